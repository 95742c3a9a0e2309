// Rollback figures, each printed with its goal beside it (not checked):
// - the size of a snapshot of the whole pond in fair weather, rain and snow (six hard computer
//   frogs, after 900 ticks of play);
// - saving and restoring a snapshot;
// - the worst rollback: a late key that takes back 15 ticks in snow with six hard frogs and 15
//   flies, played again (restore, 15 ticks, a snapshot before each) and the new tick, in ms and
//   as a share of a 60 Hz frame (16.7 ms).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/rollback.h"
#include "flow/sky.h"
#include "flow/snapshot.h"
#include "graphics/screen.h"
#include "shell/shell.h"
#include "world/flies.h"
#include "world/helpers.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micro(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A game of six hard computer frogs at a level of the given weather, played `ticks` ticks.
void Pond(int weather, int ticks)
{
    for (uint64_t seed = 1;; ++seed) {
        SeedRandom(seed);
        delete Gra;
        Gra = new TGra();
        Config->SetInteger("Game", "StartingLevel", weather == 2 ? 3 : 1);
        Gra->NewGame(6);
        if (Niebo->Weather == weather)
            break;
    }
    for (int t = 0; t < ticks; ++t)
        StepWorld(0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    Config = new TConfig("Quonbrel.cfg", "");
    StartUpHeadless(false);
    Config->SetInteger("Game", "NumberOfFrogs", 6);
    for (int n = 1; n <= 6; ++n)
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);

    std::printf("Snapshots of the whole pond (six hard computer frogs, after 900 ticks):\n");
    const char* names[3] = {"fair", "rain", "snow"};
    for (int weather = 0; weather < 3; ++weather) {
        Pond(weather, 900);
        TWorldSnapshot s;
        SaveWorld(s);
        std::vector<double> save, load;
        for (int i = 0; i < 2000; ++i) {
            const auto a = Clock::now();
            SaveWorld(s);
            const auto b = Clock::now();
            LoadWorld(s);
            const auto c = Clock::now();
            save.push_back(Micro(b - a));
            load.push_back(Micro(c - b));
        }
        std::printf("  %-4s: %6zu bytes (%3zu particles); save %5.1f us, restore %5.1f us, together %5.1f us"
                    " (goal: tens of microseconds)\n",
                    names[weather], s.Bytes(), s.Particles.size(), Median(save), Median(load),
                    Median(save) + Median(load));
    }

    // The worst rollback: 15 ticks predicted, then a late key that differs from the first of them.
    Pond(2, 900);
    while (Muchy.size() < 15)
        Muchy.push_back(TMucha::CreateRandom());
    Gra->MaxFlies = 15;
    TWorldSnapshot start;
    SaveWorld(start);
    std::vector<double> costs;
    double plainTick = 0;
    for (int rep = 0; rep < 60; ++rep) {
        LoadWorld(start);
        TWorldRollbackGame game;
        TRollbackSession session(game, 0, TRollbackSession::TSoundMode::WhenPlayed);
        for (int t = 0; t < MaxLead; ++t) {
            session.AddLocalKeys(0);
            session.Advance();
        }
        session.TakeEffects();
        session.AddRemoteKeys(0, 0x01); // player 2 jumped at the first predicted tick
        session.AddLocalKeys(0);
        const auto a = Clock::now();
        session.Advance();
        const auto b = Clock::now();
        if (session.TicksReplayed() != MaxLead) {
            std::fprintf(stderr, "bench_rollback: %lld ticks played again, not %d\n",
                         static_cast<long long>(session.TicksReplayed()), MaxLead);
            return 1;
        }
        costs.push_back(Micro(b - a) / 1000.0);
        // The same 16 ticks played straight, for comparison.
        LoadWorld(start);
        const auto c = Clock::now();
        for (int t = 0; t <= MaxLead; ++t)
            StepWorld(0);
        plainTick += Micro(Clock::now() - c) / 1000.0 / (MaxLead + 1);
    }
    plainTick /= 60;
    const double median = Median(costs), worst = *std::max_element(costs.begin(), costs.end());
    std::printf("Worst rollback (15 ticks taken back in snow, six hard frogs, 15 flies, %zu particles):\n",
                start.Particles.size());
    std::printf("  median %.3f ms = %4.1f%% of a 16.7 ms frame, slowest of 60 %.3f ms (goal: at most 2 ms)\n", median,
                median / (1000.0 / 60.0) * 100.0, worst);
    std::printf("  one plain tick of that pond: %.3f ms; the rollback costs %.1f plain ticks\n", plainTick,
                median / plainTick);
    delete Gra;
    Gra = nullptr;
    delete Config;
    Config = nullptr;
    return 0;
}
