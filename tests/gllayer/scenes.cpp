// qbscenes: draws a fixed set of the game's scenes (the title, a menu, a level of each season
// in its weather, a calm level, the in-game menu, a result table) from a fixed seed and writes
// each frame to <folder>/<scene>.ppm. Every build makes it: tests/gllayer/compare.sh sets the
// pictures of a build drawing through the GL layer beside those of a build drawing through the
// desktop's OpenGL. Each scene is drawn one quad at a time, batched, and batched again from
// the still layers the frame keeps. Ends with status 1 when a scene cannot be reached or drawn.
//
//   qbscenes <folder>
//   qbscenes --compare <folder> <folder> <tolerance>
// The second form compares the pictures of the same names in two folders and tells, for each,
// how many pixels differ and by how much at most in a channel; status 1 when a picture is
// missing or differs by more than the tolerance (0 to 255) anywhere.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "graphics/textures.h"
#include "menus/menus.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/shell.h"
#include "world/helpers.h"
#include "shell/scene_games.h"
#include "build_paths.h"

namespace {

enum Key { Escape = 1, Down = 208, Select = 157 };
constexpr int W = 800, H = 600;

std::string outFolder;
std::vector<std::string> messages;
std::unique_ptr<TGLWindow> window;
int failures = 0;

void Fail(const std::string& why)
{
    std::fprintf(stderr, "qbscenes: %s\n", why.c_str());
    ++failures;
}

void Tick(int n = 1)
{
    for (int i = 0; i < n; ++i)
        ProcessTick();
}

// Held for three ticks, let go for three.
void Tap(int key, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        Inp.SetInjectedKey(key, true);
        Tick(3);
        Inp.SetInjectedKey(key, false);
        Tick(3);
    }
}

std::vector<unsigned char> Render(bool batched)
{
    SetBatchedDrawing(batched);
    RenderFrame(W, H);
    glFinish();
    std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    window->Swap();
    return px;
}

void Write(const std::vector<unsigned char>& px, const std::string& name)
{
    // Two blank pictures would match as well as two drawn ones.
    std::set<unsigned> colours;
    for (size_t i = 0; i < px.size(); i += 4)
        colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
    if (colours.size() <= 50)
        Fail(name + ": hardly anything drawn");
    const std::string path = outFolder + "/" + name + ".ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        Fail("cannot write " + path);
        return;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", W, H);
    for (int y = H - 1; y >= 0; --y) // GL rows come bottom-up
        for (int x = 0; x < W; ++x)
            std::fwrite(&px[(static_cast<size_t>(y) * W + x) * 4], 1, 3, f);
    std::fclose(f);
}

// The scene as it stands, each way the frame can draw it.
void Shoot(const std::string& scene)
{
    Write(Render(false), scene + "-single");
    Write(Render(true), scene + "-batched");
    Render(true); // drawn the same twice: the still layers are kept now ...
    Write(Render(true), scene + "-kept"); // ... and drawn from
}

// A new game of six frogs at `level`, in the season's rain or snow, a while after midday.
bool PlayLevel(int level)
{
    StartStormyGame(level);
    Tick(500);
    return Gra->Running;
}

// Two human frogs on their pads in fair weather.
bool PlayCalmLevel()
{
    StartCalmGame();
    Tick(100);
    return Gra->Running;
}

void DrawScenes()
{
    Tick(60);
    if (!Winieta)
        return Fail("no title menu");
    Shoot("title");
    Tap(Down, 2);
    Tap(Select);
    if (Winieta->Screen != 1)
        return Fail("the frogs settings did not open");
    Shoot("frogs_settings");
    const char* seasons[] = {"summer", "autumn", "winter", "spring"};
    for (int level = 1; level <= 4; ++level) {
        if (!PlayLevel(level))
            return Fail("level " + std::to_string(level) + " did not start");
        Shoot(std::string(seasons[Niebo->Season]) + "_level");
    }
    Tap(Escape);
    if (Gra->Running || Winieta->Screen != 3)
        return Fail("the in-game menu did not open");
    Shoot("ingame_menu");
    if (!PlayLevel(2))
        return Fail("level 2 did not start again");
    Gra->FinishLevel();
    Tick(30);
    if (!Gra->LevelFinished)
        return Fail("no result table");
    Shoot("result_table");
    if (!PlayCalmLevel())
        return Fail("the calm level did not start");
    Shoot("calm_level");
}

bool ReadPpm(const std::string& path, int& w, int& h, std::vector<unsigned char>& rgb)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    int maxValue = 0;
    const bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxValue) == 3 && std::fgetc(f) != EOF && w > 0 &&
                    h > 0 && maxValue == 255;
    if (ok) {
        rgb.resize(static_cast<size_t>(w) * h * 3);
        const bool whole = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
        std::fclose(f);
        return whole;
    }
    std::fclose(f);
    return false;
}

int Compare(const std::string& a, const std::string& b, int tolerance)
{
    int compared = 0, worst = 0;
    for (const auto& entry : std::filesystem::directory_iterator(a)) {
        if (entry.path().extension() != ".ppm")
            continue;
        const std::string name = entry.path().filename().string();
        int wa = 0, ha = 0, wb = 0, hb = 0;
        std::vector<unsigned char> pa, pb;
        if (!ReadPpm(entry.path().string(), wa, ha, pa) || !ReadPpm(b + "/" + name, wb, hb, pb) || wa != wb ||
            ha != hb) {
            Fail(name + ": missing, unreadable or of another size in one of the folders");
            continue;
        }
        ++compared;
        size_t differing = 0;
        int most = 0, atX = 0, atY = 0;
        for (size_t i = 0; i < pa.size(); i += 3) {
            int d = 0;
            for (int k = 0; k < 3; ++k)
                d = std::max(d, std::abs(pa[i + k] - pb[i + k]));
            if (d > 0)
                ++differing;
            if (d > most) {
                most = d;
                atX = static_cast<int>(i / 3 % wa);
                atY = static_cast<int>(i / 3 / wa);
            }
        }
        worst = std::max(worst, most);
        std::printf("%-28s %8zu pixels differ, by at most %3d", name.c_str(), differing, most);
        if (most > 0)
            std::printf(" (first such at %d, %d from the top left)", atX, atY);
        std::printf("\n");
        if (most > tolerance)
            Fail(name + ": differs by more than " + std::to_string(tolerance));
    }
    if (compared == 0)
        Fail("no pictures in " + a);
    std::printf("%d pictures compared; largest difference in a channel: %d\n", compared, worst);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--compare")
        return Compare(argv[2], argv[3], std::atoi(argv[4]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: qbscenes <folder> | qbscenes --compare <folder> <folder> <tolerance>\n");
        return 2;
    }
    outFolder = std::filesystem::absolute(argv[1]).string();
    std::filesystem::create_directories(outFolder);
    char tmpl[] = "/tmp/qbscenesXXXXXX";
    const std::string settings = mkdtemp(tmpl);
    std::filesystem::current_path(std::filesystem::path(QB_DATA_DIR).parent_path());
    SetMessageHandler([](const std::string& caption, const std::string& text, TMsgButtons, TMsgIcon) {
        messages.push_back(caption + ": " + text);
        return TMsgResult::Ok;
    });
    Config = new TConfig("Quonbrel.cfg", settings + "/");
    // Six hard computer frogs: the busiest pond the settings allow.
    Config->SetInteger("Game", "NumberOfFrogs", 6);
    for (int n = 1; n <= 6; ++n)
        Config->SetInteger("Game", "Frog" + std::to_string(n) + "_control", 4);

    window = std::make_unique<TGLWindow>();
    if (!window->Create("scenes", W, H) || window->CreateContext() != TPixelFormatResult::Ok) {
        std::fprintf(stderr, "qbscenes: no window with a GL context\n");
        return 1;
    }
    window->Show();
    SetGLAvailable(true);
    if (!StartUpHeadless(false)) {
        std::fprintf(stderr, "qbscenes: the start-up failed\n");
        return 1;
    }
    // The title again, its season drawn from the seed.
    SeedRandom(2027);
    Winieta->ShowTitle(false);
    InstallFrameHooks();
    InitGL(W, H);
    SetFixedGLState();
    if (!LoadTextures())
        Fail("the pictures did not load: " + (messages.empty() ? std::string() : messages[0]));
    else {
        Inp.UseInjectedState(true);
        Inp.ReleaseAllInjected();
        DrawScenes();
    }
    for (const std::string& m : messages)
        Fail("message shown: " + m);

    Inp.ReleaseAllInjected();
    Inp.UseInjectedState(false);
    FrameHooks = TFrameHooks{};
    delete Gra;
    Gra = nullptr;
    ClearWorld();
    delete Winieta;
    Winieta = nullptr;
    glDeleteTextures(TextureSlotCount, TextureNames);
    SetGLAvailable(false);
    window.reset();
    delete Config;
    Config = nullptr;
    std::filesystem::remove_all(settings);
    return failures ? 1 : 0;
}
