// Figures for frames drawn between ticks, each beside its goal (not checked), for the loop as
// it is ("now") and as it was before ("today's": it drew before it processed, and every frame
// drew the pond as it stood):
// - per refresh rate, over the first second of a frog's highest jump: the spread of the share
//   of its arc each frame moves it (max / min, goal <= 1.2; "inf" where frames repeat), and of
//   the distance it is drawn moving per frame;
// - per refresh rate, the time from a key press to the first frame showing it (presses spread
//   over 100 ms), in frames and milliseconds;
// - the CPU per frame of a rainy level with six hard computer frogs at 60 Hz, both loops in one
//   run in turns (goal: within 5 % of today's), and what keeping and blending cost per tick and
//   per frame.
// The loop runs on a fake clock at the display's rate; only the CPU figure draws (run with
// SDL_VIDEODRIVER=offscreen). `bench_smooth --frames HZ` prints each frame of the jump at HZ.
// `bench_smooth --cpu-frames now|today N` only plays N frames of one loop, for instruction
// counts that a busy machine does not blur:
//   LP_NUM_THREADS=0 SDL_VIDEODRIVER=offscreen valgrind --tool=callgrind
//     --toggle-collect='*PlayFrames((anonymous namespace)::TDrawing&, bool, int)'
//     build/bench_smooth --cpu-frames now 40        (one line; and again with today)
#include <GL/gl.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/picture.h"
#include "flow/sky.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "shell/shell.h"
#include "world/helpers.h"

#include "build_paths.h"
#include "../tests/shell/fake_display.h"
#include "../tests/shell/scene_games.h"

namespace {

constexpr double Rates[] = {60, 75, 120, 144, 165};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

std::string TempFolder()
{
    char tmpl[] = "/tmp/qbbenchsmoothXXXXXX";
    return mkdtemp(tmpl);
}

// The shell headless, with the injected keyboard, and a settings store in `folder`.
void StartShell(const std::string& folder)
{
    Config = new TConfig("Quonbrel.cfg", folder + "/");
    StartUpHeadless(false);
    Inp.UseInjectedState(true);
    Inp.ReleaseAllInjected();
}

// Two human frogs on their pads; player 1's has landed.
void CalmGame()
{
    Inp.ReleaseAllInjected();
    SeedRandom(7);
    StartCalmGame();
    for (int i = 0; i < 200; ++i)
        ProcessTick();
}

std::string Spread(const std::vector<double>& v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    if (*lo <= 0)
        return "inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *hi / *lo);
    return text;
}

void Evenness()
{
    std::printf("  a frog's highest jump, its first second in the air: spread (max / min) per frame of the share of\n"
                "  its arc moved (goal <= 1.2) and of the distance drawn moved (the arc's speed changes)\n");
    for (double hz : Rates) {
        std::string line;
        for (bool today : {true, false}) {
            CalmGame();
            const std::vector<TFlightFrame> frames = JumpFrames(hz, today);
            std::vector<double> share, moved;
            for (size_t k = 1; k < frames.size(); ++k) {
                share.push_back(frames[k].Place - frames[k - 1].Place);
                moved.push_back(frames[k].Moved);
            }
            char text[160];
            std::snprintf(text, sizeof text, "%s: share %-6s distance %-6s", today ? "today's" : "now", Spread(share).c_str(),
                          Spread(moved).c_str());
            line += text;
            line += "   ";
        }
        std::printf("  %3.0f Hz   %s\n", hz, line.c_str());
    }
}

void EachFrame(double hz)
{
    CalmGame();
    std::printf("  %.0f Hz: frame, place on the arc (ticks), distance moved since the last frame (world units)\n", hz);
    const std::vector<TFlightFrame> now = JumpFrames(hz, false);
    CalmGame();
    const std::vector<TFlightFrame> today = JumpFrames(hz, true);
    std::printf("  %5s  %9s %9s   %9s %9s  (today's)\n", "frame", "place", "moved", "place", "moved");
    for (size_t k = 0; k < now.size() && k < today.size(); ++k)
        std::printf("  %5zu  %9.4f %9.4f   %9.4f %9.4f\n", k, now[k].Place, now[k].Moved, today[k].Place, today[k].Moved);
}

void Latency()
{
    std::printf("  key press to the first frame showing it, presses spread over 100 ms: mean (max), frames and ms\n"
                "  (goal: no later than today's at 60 Hz, a pass sooner at 144 Hz)\n");
    std::vector<double> presses;
    for (int i = 0; i < 96; ++i)
        presses.push_back(0.1 + i * 0.1 / 96);
    for (double hz : Rates) {
        std::string line;
        for (bool today : {true, false}) {
            const std::vector<double> l = PressLatencies(hz, today, presses, CalmGame);
            double sum = 0, worst = 0;
            for (double s : l) {
                sum += s;
                worst = std::max(worst, s);
            }
            const double mean = sum / l.size();
            char text[160];
            std::snprintf(text, sizeof text, "%s %.2f (%.2f) frames = %5.2f (%5.2f) ms", today ? "today's" : "now", mean * hz,
                          worst * hz, 1000 * mean, 1000 * worst);
            line += text;
            line += "   ";
        }
        std::printf("  %3.0f Hz   %s\n", hz, line.c_str());
    }
}

// A window drawing the game, as the tests' drawn games do.
struct TDrawing {
    TGLWindow Window;
    bool Open(int w, int h)
    {
        if (!Window.Create("bench", w, h) || Window.CreateContext() != TPixelFormatResult::Ok)
            return false;
        Window.Show();
        SetGLAvailable(true);
        InstallFrameHooks();
        InitGL(w, h);
        SetFixedGLState();
        return LoadTextures();
    }
    ~TDrawing()
    {
        FrameHooks = TFrameHooks{};
        glDeleteTextures(TextureSlotCount, TextureNames);
        SetGLAvailable(false);
    }
};

constexpr int W = 800, H = 600;

void RainyLevel()
{
    Config->SetInteger("Game", "NumberOfFrogs", 6);
    for (int n = 1; n <= 6; ++n)
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);
    SeedRandom(404);
    StartStormyGame(2);
    for (int i = 0; i < 300; ++i)
        ProcessTick();
}

// `frames` frames of one loop at 60 Hz, drawn and finished; CPU seconds they took.
double PlayFrames(TDrawing& drawing, bool today, int frames)
{
    TFakeDisplay display(60, today);
    display.OnFrame = [&](const TFrameSeen& f) {
        if (today)
            RenderFrame(W, H);
        else
            RenderLoopFrame(W, H, f.Fraction);
        glFinish();
        drawing.Window.Swap();
    };
    const double start = CpuSeconds();
    for (int i = 0; i < frames; ++i)
        display.Pass();
    return CpuSeconds() - start;
}

void CpuPerFrame()
{
    TDrawing drawing;
    if (!drawing.Open(W, H)) {
        std::printf("  no GL context or pictures: no CPU figure\n");
        return;
    }
    RainyLevel();
    // Turns of a second each, the two loops alternating on the same level, so that the machine's
    // other work falls on both alike.
    constexpr int Turns = 12, Frames = 60;
    double cpu[2] = {0, 0};
    PlayFrames(drawing, false, Frames); // warm up
    for (int turn = 0; turn < Turns; ++turn)
        for (bool today : {turn % 2 == 0, turn % 2 != 0})
            cpu[today ? 1 : 0] += PlayFrames(drawing, today, Frames);
    const double now = 1000 * cpu[0] / (Turns * Frames), before = 1000 * cpu[1] / (Turns * Frames);
    std::printf("  rainy level, 6 hard computer frogs, %dx%d at 60 Hz: %.3f ms CPU per frame, today's %.3f ms:"
                " %+.1f %% (goal within 5 %%)\n",
                W, H, now, before, 100 * (now / before - 1));

    // What the pictures themselves cost, without drawing.
    constexpr int Reps = 2000;
    auto time = [](const std::function<void()>& f) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Reps; ++i)
            f();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / Reps;
    };
    PictureTickBegins();
    const double keep = time(KeepPictureBeforeTick);
    PictureTickEnds();
    LoopProcessTick();
    const double at0 = time([] { ChoosePicture(0); });
    const double blend = time([] { ChoosePicture(0.5); });
    std::printf("  the same pond (%zu particles, %zu ripples, %zu flies): keeping it %.1f us a tick, a frame at a fraction"
                " of 0 %.2f us, a blended frame %.1f us\n",
                Particles.size(), Ripples.size(), Muchy.size(), keep, at0, blend);
}

int CpuFramesOnly(bool today, int frames)
{
    TDrawing drawing;
    if (!drawing.Open(W, H))
        return 1;
    RainyLevel();
    PlayFrames(drawing, today, frames);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
    const std::string folder = TempFolder();
    StartShell(folder);
    int code = 0;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) {
        EachFrame(std::atof(argv[2]));
    } else if (argc == 4 && std::strcmp(argv[1], "--cpu-frames") == 0) {
        code = CpuFramesOnly(std::strcmp(argv[2], "today") == 0, std::atoi(argv[3]));
    } else if (argc == 1) {
        Evenness();
        Latency();
        CpuPerFrame();
    } else {
        std::fprintf(stderr, "usage: bench_smooth [--frames HZ | --cpu-frames now|today N]\n");
        code = 2;
    }
    delete Gra;
    Gra = nullptr;
    ClearWorld();
    delete Config;
    Config = nullptr;
    std::filesystem::remove_all(folder);
    return code;
}
