// Figures for the frame and the shell (printed, not checked):
// - frames per second of a full frame with a few hundred sprites at 800 x 600 and 1920 x 1080,
//   beside a bare loop drawing the same textured quads;
// - time from start to the first frame (splash, sound, textures, menu) beside a bare SDL
//   window with a GL context;
// - peak memory;
// - CPU use of the idle title loop (a qbgame child under the X server of DISPLAY, if any).
// Run with SDL_VIDEODRIVER=offscreen for the GL figures; the idle-loop figure needs DISPLAY.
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

#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "platform/app.h"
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

// Frames per second of `frame` over about two seconds (each frame finished before the next).
template <class F>
double Fps(TGLWindow& window, F frame)
{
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
    return frames / elapsed;
}

void BenchFrames(int w, int h)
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
    const double full = Fps(window, [&] { RenderFrame(w, h); });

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
    std::printf("  %4dx%-4d  full frame + %d sprites: %7.0f fps   bare %d quads: %7.0f fps\n", w, h, Sprites, full,
                Sprites, bare);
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

void IdleTitleCpu(const std::filesystem::path& game, const std::string& display, const std::string& configHome)
{
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("SDL_VIDEODRIVER");
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
        execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    sleep(4); // start-up over, the title loop running
    const double cpu0 = CpuSeconds(pid);
    const auto t0 = Clock::now();
    sleep(5);
    const double cpu1 = CpuSeconds(pid);
    const double wall = Seconds(t0, Clock::now());
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (cpu0 < 0 || cpu1 < 0)
        std::printf("  idle title loop: qbgame did not run\n");
    else
        std::printf("  idle title loop under X (%s): %.1f %% of one core\n", display.c_str(),
                    100.0 * (cpu1 - cpu0) / wall);
}
} // namespace

int main()
{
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
    std::printf("  start to first frame: qbgame %.0f ms   bare SDL window + GL context %.0f ms\n", game * 1000,
                bare * 1000);
    BenchFrames(800, 600);
    BenchFrames(1920, 1080);
    std::printf("  peak memory (start-up and both frame loops): %.1f MB\n", PeakKilobytes() / 1024.0);

    if (!display.empty()) {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
        IdleTitleCpu(exe.parent_path() / "qbgame", display, configHome.string());
    } else {
        std::printf("  idle title loop: no DISPLAY, not measured\n");
    }
    std::filesystem::remove_all(configHome);
    std::fflush(stdout);
    std::_Exit(0); // skip the global objects' teardown: the program ends as the game does
}
