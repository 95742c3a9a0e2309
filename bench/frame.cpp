// Figures for the frame and the shell, each printed with its goal beside it (not checked):
// - frames per second of a full frame with a few hundred sprites at 800 x 600, 1920 x 1080 and
//   64 x 48, beside a bare loop drawing the same textured quads (and the same frame drawn one
//   quad at a time);
// - time from start to the first frame (splash, sound, textures, menu) beside a bare SDL
//   window with a GL context;
// - CPU use and peak memory of qbgame at its title and of the game's own loop in a calm level
//   (fair weather, two idle human frogs) and in a rainy level with six hard computer frogs,
//   beside a bare program that clears, draws one full-window quad and swaps 60 times a second
//   (children under the X server of DISPLAY);
// - beside each frame figure, the frames read back through the CPU (and loaded again) per 100
//   frames to keep the still layers.
// Run with SDL_VIDEODRIVER=offscreen for the GL figures; the loop figures need DISPLAY.
// The measured children: `bench_frame --bare-loop`, and `bench_frame --title`, `--calm-level`
// or `--rainy-level`, followed by `--batched` or `--one-at-a-time` and the bare loop's CPU figure.
#include <GL/gl.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "platform/app.h"
#include "platform/display.h"
#include "platform/msgbox.h"
#include "platform/progress.h"
#include "platform/window.h"
#include "shell/shell.h"

namespace {
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int Sprites = 300;
constexpr double BenchSeconds = 2.0;

struct TSprite {
    double X, Y, Half;
    int Cell;
};

std::vector<TSprite> MakeSprites()
{
    std::vector<TSprite> s;
    for (int i = 0; i < Sprites; ++i)
        s.push_back({40.0 + (i * 37) % 560, 60.0 + (i * 53) % 380, 4.0 + (i % 12), i % 16});
    return s;
}

// Read-backs through the CPU per 100 frames since `before`.
double ReadBacksPer100(const TFrameTransfers& before, int frames)
{
    return frames > 0 ? 100.0 * (FrameTransfers().ReadBacks - before.ReadBacks) / frames : 0;
}

// Frames per second of `frame` over about two seconds (each frame finished before the next),
// and the read-backs per 100 of those frames.
template <class F>
double Fps(TGLWindow& window, F frame, double* readBacks = nullptr)
{
    const TFrameTransfers before = FrameTransfers();
    int frames = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < BenchSeconds) {
        frame();
        glFinish();
        window.Swap();
        ++frames;
        elapsed = Seconds(start, Clock::now());
    }
    if (readBacks)
        *readBacks = ReadBacksPer100(before, frames);
    return frames / elapsed;
}

void BenchFrames(int w, int h, double goal)
{
    TGLWindow window;
    if (!window.Create("bench", w, h) || window.CreateContext() != TPixelFormatResult::Ok) {
        std::printf("  %dx%d: no GL context\n", w, h);
        return;
    }
    window.Show();
    SetGLAvailable(true);
    InitGL(w, h);
    if (!LoadTextures()) {
        std::printf("  textures missing (build qb_assets)\n");
        return;
    }
    SetFixedGLState();
    const std::vector<TSprite> sprites = MakeSprites();

    FrameHooks = TFrameHooks{};
    FrameHooks.Sky = [] {
        TSkyView v;
        v.Zenith = {0.3f, 0.4f, 0.6f, 1};
        v.Horizon = {0.7f, 0.73f, 0.75f, 1};
        v.Tint = {1, 1, 1, 1};
        v.Background = 7;
        return v;
    };
    FrameHooks.DrawParticles = [&] {
        EnableBlending();
        SetColor(1, 1, 1, 1);
        for (const TSprite& s : sprites)
            DrawCell(s.Cell, 5, 4, 4, s.X, s.Y, s.Half);
        DisableBlending();
    };
    double readBacks = 0;
    const double full = Fps(window, [&] { RenderFrame(w, h); }, &readBacks);
    SetBatchedDrawing(false);
    const double single = Fps(window, [&] { RenderFrame(w, h); });
    SetBatchedDrawing(true);

    // The bare loop: the same quads, straight GL, nothing else.
    const double bare = Fps(window, [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, ScreenWidth, 0, 480, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, TextureNames[5]);
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        for (const TSprite& s : sprites) {
            glTexCoord2d(0, 0);
            glVertex2d(s.X - s.Half, s.Y - s.Half);
            glTexCoord2d(0.25, 0);
            glVertex2d(s.X + s.Half, s.Y - s.Half);
            glTexCoord2d(0.25, 0.25);
            glVertex2d(s.X + s.Half, s.Y + s.Half);
            glTexCoord2d(0, 0.25);
            glVertex2d(s.X - s.Half, s.Y + s.Half);
        }
        glEnd();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
    });
    std::printf("  %4dx%-4d  full frame + %d sprites: %6.0f fps (one quad at a time %6.0f)   bare %d quads: %6.0f fps"
                "   ratio %3.0f %% (goal >= %.0f %%)   read-backs %.1f per 100 frames\n",
                w, h, Sprites, full, single, Sprites, bare, 100 * full / bare, 100 * goal, readBacks);
    FrameHooks = TFrameHooks{};
    SetGLAvailable(false);
}

double BareFirstFrame()
{
    const auto start = Clock::now();
    {
        TGLWindow window;
        if (!window.Create("bare", 800, 600) || window.CreateContext() != TPixelFormatResult::Ok)
            return -1;
        window.Show();
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        window.Swap();
    }
    return Seconds(start, Clock::now());
}

double GameFirstFrame()
{
    const auto start = Clock::now();
    CreateAndStartUp();
    Form1->Window.MakeCurrent();
    Form1->Window.Show();
    Form1->tmrRender();
    glFinish();
    return Seconds(start, Clock::now());
}

long PeakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// CPU seconds (user + system) of a process, from /proc.
double CpuSeconds(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

// Starts `argv` under the X server of `display`, with its own settings folder.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& configHome)
{
    std::fflush(stdout); // the child's lines come after ours
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("SDL_VIDEODRIVER");
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

struct TLoopFigures {
    double CpuPercent = -1; // of one core
    double PeakMB = -1;
};

// Runs `argv` under DISPLAY, measures its CPU over five seconds after four of start-up, ends
// it and takes its peak memory.
TLoopFigures MeasureLoop(const std::vector<std::string>& argv, const std::string& display, const std::string& configHome)
{
    const pid_t pid = Spawn(argv, display, configHome);
    sleep(4); // start-up over, the loop running
    const double cpu0 = CpuSeconds(pid);
    const auto t0 = Clock::now();
    sleep(5);
    const double cpu1 = CpuSeconds(pid);
    const double wall = Seconds(t0, Clock::now());
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    // A loop that keeps running after the request to end is stopped outright.
    for (int i = 0; i < 30 && wait4(pid, &status, WNOHANG, &usage) == 0; ++i) {
        usleep(100000);
        if (i == 29) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
        }
    }
    TLoopFigures f;
    if (cpu0 >= 0 && cpu1 >= 0) {
        f.CpuPercent = 100.0 * (cpu1 - cpu0) / wall;
        f.PeakMB = usage.ru_maxrss / 1024.0;
    }
    return f;
}

double SelfCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Runs a self-measuring game loop child under DISPLAY and waits for its report.
void RunReportingLoop(const std::vector<std::string>& argv, const std::string& display, const std::string& configHome)
{
    const pid_t pid = Spawn(argv, display, configHome);
    int status = 0;
    for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(100000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        std::printf("  %s did not finish its measure\n", argv[1].c_str());
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

volatile sig_atomic_t stopLoop = 0;

// The floor: clear, one full-window gradient quad, swap, sleep to the next sixtieth of a second.
int BareLoop()
{
    signal(SIGTERM, [](int) { stopLoop = 1; });
    TGLWindow window;
    if (!window.Create("bare", 800, 600) || window.CreateContext() != TPixelFormatResult::Ok)
        return 1;
    window.Show();
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    auto next = Clock::now();
    while (!stopLoop && !QuitPosted()) {
        PumpMessages();
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glColor3d(0.3, 0.4, 0.6);
        glVertex2d(0, 0);
        glVertex2d(1, 0);
        glColor3d(0.7, 0.73, 0.75);
        glVertex2d(1, 1);
        glVertex2d(0, 1);
        glEnd();
        window.Swap();
        next += std::chrono::microseconds(16667);
        const auto now = Clock::now();
        if (next > now)
            usleep(static_cast<useconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(next - now).count()));
        else
            next = now;
    }
    return 0;
}

enum class TScene { Title, CalmLevel, RainyLevel };
const char* SceneName(TScene scene)
{
    return scene == TScene::Title ? "title" : scene == TScene::CalmLevel ? "calm level" : "rainy level";
}

void StartLevel(TScene scene);

// The game's own start-up and loop, as qbgame runs them: at the title, or with a calm level or
// a level of six hard computer frogs in the rain started at once; batched, or one quad at a
// time.
int GameLoop(TScene scene, bool batched, double floorPercent)
{
    std::string why;
    if (!OpenDisplay(why))
        return 1;
    SetCloseHandler([] { Form1->Close(); });
    SetBatchedDrawing(batched);
    CreateAndStartUp();
    if (scene != TScene::Title)
        StartLevel(scene);
    // The loop measures itself from the fourth to the ninth second: CPU and frames drawn, so
    // that the CPU per frame shows even when a busy machine keeps the loop below 60 Hz.
    const auto start = Clock::now();
    auto render = Form1->tmr.OnRender;
    Form1->tmr.OnRender = [=] {
        static int frames = 0, frames0 = 0;
        static double cpu0 = -1;
        static Clock::time_point t0;
        static TFrameTransfers transfers0;
        render();
        ++frames;
        const auto now = Clock::now();
        if (cpu0 < 0 && Seconds(start, now) >= 4) {
            cpu0 = SelfCpuSeconds();
            frames0 = frames;
            t0 = now;
            transfers0 = FrameTransfers();
        } else if (cpu0 >= 0 && Seconds(t0, now) >= 5 && floorPercent > 0) {
            const double wall = Seconds(t0, now), cpu = SelfCpuSeconds() - cpu0;
            const int n = frames - frames0;
            std::printf("  %-12s %-24s %5.1f %% of one core = %4.1f x bare, %4.1f frames/s, %5.2f ms CPU per frame,"
                        " %.1f read-backs per 100 frames\n",
                        SceneName(scene), batched ? "(game's loop, batched)" : "(one quad at a time)",
                        100 * cpu / wall, floorPercent > 0 ? 100 * cpu / wall / floorPercent : 0.0, n / wall,
                        1000 * cpu / n, ReadBacksPer100(transfers0, n));
            std::fflush(stdout);
            cpu0 = 1e300; // reported once
            PostQuitMessage();
        }
    };
    TMessageLoopEvents events;
    events.Close = [] { Form1->Close(); };
    events.Resize = [](int w, int h) { Form1->FormResize(w, h); };
    events.Activate = [] { Form1->tmr.AppActivated(); };
    events.Deactivate = [] { Form1->tmr.AppDeactivated(); };
    RunMessageLoop(Form1->Window, Form1->tmr, events);
    return 0;
}

// A calm level: two human frogs that nobody steers, fair weather. A rainy level: six hard
// computer frogs.
void StartLevel(TScene scene)
{
    const bool rain = scene == TScene::RainyLevel;
    Config->SetInteger("Game", "StartingLevel", rain ? 2 : 1);
    const int frogs = rain ? 6 : 2;
    for (int n = 1; n <= frogs; ++n)
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", rain ? 4 : n - 1);
    Gra = new TGra();
    Gra->NewGame(frogs);
    Niebo->Weather = rain ? 1 : 0;
    Niebo->Overcast = rain;
    Niebo->SetupSeason();
    Niebo->SetMidday();
}

void LoopFigures(const std::string& display, const std::string& configHome)
{
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    std::ifstream loadavg("/proc/loadavg");
    std::string load;
    std::getline(loadavg, load);
    std::printf("  loops under X (%s), load average %s\n", display.c_str(), load.c_str());
    const TLoopFigures bare = MeasureLoop({exe.string(), "--bare-loop"}, display, configHome);
    const TLoopFigures title = MeasureLoop({(exe.parent_path() / "qbgame").string()}, display, configHome);
    const TLoopFigures calm = MeasureLoop({exe.string(), "--calm-level"}, display, configHome);
    const TLoopFigures rain = MeasureLoop({exe.string(), "--rainy-level"}, display, configHome);
    if (bare.CpuPercent <= 0 || title.CpuPercent < 0 || calm.CpuPercent < 0 || rain.CpuPercent < 0) {
        std::printf("  a loop did not run (bare %.1f, title %.1f, calm %.1f, rain %.1f)\n", bare.CpuPercent,
                    title.CpuPercent, calm.CpuPercent, rain.CpuPercent);
        return;
    }
    std::printf("  bare paced SDL + GL, one full-window quad at 60 Hz: %5.1f %% of one core, peak %.0f MB\n",
                bare.CpuPercent, bare.PeakMB);
    std::printf("  qbgame at the title:                          %5.1f %% = %4.1f x bare (goal <= 3)   peak %.0f MB"
                " (goal: no more than before)\n",
                title.CpuPercent, title.CpuPercent / bare.CpuPercent, title.PeakMB);
    std::printf("  calm level, two idle human frogs:              %5.1f %% = %4.1f x bare (goal <= 3)   peak %.0f MB\n",
                calm.CpuPercent, calm.CpuPercent / bare.CpuPercent, calm.PeakMB);
    std::printf("  rainy level, six hard computer frogs:          %5.1f %% = %4.1f x bare (goal <= 4)   peak %.0f MB\n",
                rain.CpuPercent, rain.CpuPercent / bare.CpuPercent, rain.PeakMB);
    // The same loops measured from inside, batched and one quad at a time.
    const std::string floor = std::to_string(bare.CpuPercent);
    for (const char* scene : {"--title", "--calm-level", "--rainy-level"})
        for (const char* path : {"--batched", "--one-at-a-time"})
            RunReportingLoop({exe.string(), scene, path, floor}, display, configHome);
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--bare-loop")
        return BareLoop();
    if (mode == "--title" || mode == "--calm-level" || mode == "--rainy-level") {
        MakeProgramFolderCurrent();
        const bool single = argc > 2 && std::string(argv[2]) == "--one-at-a-time";
        const TScene scene = mode == "--title"        ? TScene::Title
                             : mode == "--calm-level" ? TScene::CalmLevel
                                                      : TScene::RainyLevel;
        return GameLoop(scene, !single, argc > 3 ? std::atof(argv[3]) : 0);
    }
    MakeProgramFolderCurrent(); // data/ lies beside the benchmark
    const std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    const auto configHome = std::filesystem::temp_directory_path() / ("qb_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(configHome);
    setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // A message means the start-up failed: print it instead of waiting on a dialog.
    SetMessageHandler([](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
        std::printf("  message \"%s\": %s\n", caption.c_str(), text.c_str());
        return TMsgResult::Ok;
    });
    const char* driver = getenv("SDL_VIDEODRIVER");
    std::printf("frame benchmark (video driver: %s)\n", driver ? driver : "default");

    const double bare = BareFirstFrame();
    const double game = GameFirstFrame();
    std::printf("  start to first frame: qbgame %.0f ms   bare SDL window + GL context %.0f ms   ratio %.2f (goal <= 1.5)\n",
                game * 1000, bare * 1000, game / bare);
    BenchFrames(800, 600, 0.6);
    BenchFrames(1920, 1080, 0.6);
    BenchFrames(64, 48, 0.5);
    std::printf("  peak memory (start-up and both frame loops): %.1f MB\n", PeakKilobytes() / 1024.0);

    if (!display.empty())
        LoopFigures(display, configHome.string());
    else
        std::printf("  title and level loops: no DISPLAY, not measured\n");
    std::filesystem::remove_all(configHome);
    std::fflush(stdout);
    std::_Exit(0); // skip the global objects' teardown: the program ends as the game does
}
