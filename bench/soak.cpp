// Soak run: six hard computer frogs play 100 levels at full speed, without a window, sound or
// rendering, through the same tick as the game. Prints the tick rate and what happened; exits
// non-zero when something left the field or turned into a NaN. scripts/soak runs it under
// AddressSanitizer, which also reports leaks at exit.
//
//   bench_soak [levels] [starting level] [seed]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "config/config.h"
#include "flow/game.h"
#include "flow/particles.h"
#include "flow/ripples.h"
#include "flow/sky.h"
#include "graphics/screen.h"
#include "shell/shell.h"
#include "world/control.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

namespace {

bool Finite(double v) { return std::isfinite(v); }

// A day lasts 5599 ticks and an eat-all level releases a fly every 100 ticks or so: a level
// that runs this long is stuck.
constexpr long long StuckLevelTicks = 200'000;

void PrintPond()
{
    std::fprintf(stderr, "level %d, goal %d, flies left %d, max flies %d, time %d\n", Gra->Level, Gra->Goal,
                 Gra->FliesLeft, Gra->MaxFlies, Niebo->Time);
    for (const auto& f : Zaby)
        std::fprintf(stderr, "  frog %d at %.1f, %.1f state %d tongue %d target %p\n", f->Number, f->X, f->Y,
                     int(f->State), int(f->TongueOut), static_cast<void*>(f->Target));
    for (const auto& m : Muchy)
        std::fprintf(stderr, "  fly %p at %.1f, %.1f v %.2f, %.2f target %.1f, %.1f\n", static_cast<void*>(m.get()),
                     m->X, m->Y, m->VX, m->VY, m->TargetX, m->TargetY);
    for (const auto& p : Liscie)
        std::fprintf(stderr, "  pad at %.1f radius %.1f\n", p->X, p->Radius);
}

// Everything the pond holds is a real number, frogs and flies near the field.
bool WorldIsSane(std::string& why)
{
    for (const auto& f : Zaby)
        if (!Finite(f->X) || !Finite(f->Y) || f->X < -200 || f->X > PlayWidth + 200) {
            why = "frog at " + std::to_string(f->X) + ", " + std::to_string(f->Y);
            return false;
        }
    for (const auto& m : Muchy)
        if (!Finite(m->X) || !Finite(m->Y)) {
            why = "fly at " + std::to_string(m->X) + ", " + std::to_string(m->Y);
            return false;
        }
    for (const auto& p : Particles)
        if (!Finite(p->X) || !Finite(p->Y)) {
            why = "particle not finite";
            return false;
        }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int levels = argc > 1 ? std::atoi(argv[1]) : 100;
    int startLevel = argc > 2 ? std::atoi(argv[2]) : 1;
    uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20261215;
    if (levels < 1 || startLevel < 1 || startLevel > 39) {
        std::fprintf(stderr, "usage: bench_soak [levels >= 1] [starting level 1..39] [seed]\n");
        return 2;
    }

    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qbsoak" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Config = new TConfig("Quonbrel.cfg", folder.string() + "/");
    for (int n = 1; n <= 6; ++n)
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);
    Config->SetInteger("Game", "StartingLevel", startLevel);

    SeedRandom(seed);
    SetDefaultKeys();
    SetProjection(1280, 720);
    Niebo = new TNiebo();
    Gra = new TGra();
    Gra->NewGame(6);

    long long ticks = 0, points = 0;
    size_t peakParticles = 0, peakRipples = 0, peakFlies = 0;
    int finished = 0, lastLevel = Gra->Level;
    bool wasFinished = false;
    long long levelStart = 0;
    std::string why;
    auto start = std::chrono::steady_clock::now();
    while (finished < levels) {
        UpdateWorld();
        ++ticks;
        if (Gra->LevelFinished && !wasFinished) {
            ++finished;
            for (const TFrogSlot& s : Gra->Slots)
                points += s.LevelScore;
        }
        if (wasFinished && !Gra->LevelFinished)
            levelStart = ticks; // the next level was built
        wasFinished = Gra->LevelFinished;
        lastLevel = Gra->Level;
        peakParticles = std::max(peakParticles, Particles.size());
        peakRipples = std::max(peakRipples, Ripples.size());
        peakFlies = std::max(peakFlies, Muchy.size());
        if ((ticks & 255) == 0 && !WorldIsSane(why))
            break;
        if (!Gra->LevelFinished && ticks - levelStart > StuckLevelTicks) {
            PrintPond();
            why = "a level never ended";
            break;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("soak: %d levels (last level %d), %lld ticks in %.2f s: %.0f ticks/s (%.1f x real time)\n",
                finished, lastLevel, ticks, seconds, ticks / seconds, ticks / seconds / 60.0);
    std::printf("soak: %lld points eaten by 6 hard computer frogs; peaks: %zu flies, %zu particles, %zu ripples\n",
                points, peakFlies, peakParticles, peakRipples);

    delete Gra;
    Gra = nullptr;
    ClearWorld();
    delete Niebo;
    Niebo = nullptr;
    delete Config;
    Config = nullptr;
    std::filesystem::remove_all(folder);

    if (!why.empty()) {
        std::fprintf(stderr, "soak: FAILED after %lld ticks: %s\n", ticks, why.c_str());
        return 1;
    }
    return 0;
}
