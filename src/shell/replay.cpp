#include "shell/replay.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "flow/state_hash.h"
#include "graphics/screen.h"
#include "menus/menus.h"
#include "platform/cmdline.h"
#include "platform/keyboard.h"
#include "shell/shell.h"
#include "world/control.h"
#include "world/flies.h"
#include "world/frogs.h"
#include "world/helpers.h"
#include "world/pads.h"

namespace {

// The recording reaches the disk every three seconds of play.
constexpr int64_t FlushTicks = 180;

enum class TMode { None, Record, Replay };

struct TSession {
    TMode Mode = TMode::None;
    // Recording.
    std::string Path;
    TReplayWriter Writer;
    bool Armed = false;     // waiting for the game to start
    TGra* Game = nullptr;   // the recorded or replayed game
    uint16_t HumanBits = 0; // the actions that steer a frog of this game
    // Replay.
    TReplay Replay;
    bool Headless = false;
    int64_t Tick = 0;
    int64_t DivergedAt = -1;
    int DivergedGroup = -1; // the first group of state that differed there
    TConfig* OwnConfig = nullptr; // the store the game reads during a replay
    TConfig* UserConfig = nullptr;
};

TSession& Session()
{
    static TSession s;
    return s;
}

std::function<void(const std::string&)> tableSink;
// Set by SeedEveryGame: the seed of every game started (tests).
std::optional<uint64_t> fixedSeed;

void PrintTable(const std::vector<TTxtLinia>& lines)
{
    for (const TTxtLinia& line : lines) {
        const std::string text = ReplayTextUtf8(line.Text);
        if (tableSink) {
            tableSink(text);
        } else {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        }
    }
    if (!tableSink)
        std::fflush(stdout);
}

uint16_t HumanBitsOf(const TGra& g)
{
    uint16_t bits = 0;
    for (const TFrogSlot& s : g.Slots) {
        if (s.Human)
            bits |= s.PlayerNumber == 1 ? 0x01F : 0x3E0;
    }
    return bits;
}

// The world's width held (or let go, with 0) and the projection made again for the window as
// it is (without one, for a client of 800 x 600).
void HoldWidth(int32_t width, bool headless)
{
    HoldWorldWidth(width);
    int w = 800, h = 600;
    if (!headless && Form1)
        Form1->Window.DrawableSize(w, h);
    SetProjection(w, h);
}

void RecordStart(TGra& g)
{
    TSession& s = Session();
    if (!s.Armed)
        return;
    s.Armed = false;
    TReplay header;
    header.ProgramVersion = ProgramVersion();
    header.Seed = fixedSeed ? *fixedSeed : ClockSeed();
    SeedRandom(header.Seed);
    for (const TFrogSlot& slot : g.Slots)
        header.Settings.Frogs.push_back({slot.Control, slot.ColorIndex});
    header.Settings.StartingLevel = g.Level + 1;
    header.Settings.FrogsCollision = Config ? Config->GetBoolean("Game", "FrogsCollision", true) : true;
    header.Settings.WorldWidth = PlayWidth;
    if (!s.Writer.Start(header)) {
        s.Mode = TMode::None;
        return;
    }
    // The world keeps this width until the recording ends, whatever the window does.
    HoldWorldWidth(PlayWidth);
    s.Game = &g;
    s.HumanBits = HumanBitsOf(g);
}

void ReplayStart(TGra& g)
{
    TSession& s = Session();
    SeedRandom(s.Replay.Seed);
    s.Game = &g;
}

// What a game would otherwise take over from whatever ran before it: the ambience's pause
// goes on from the title or the last game, and with it the draws of the random generator.
void ForgetThePast()
{
    if (Niebo)
        Niebo->AmbienceCooldown = 0;
}

void InstallHooks()
{
    GameHooks.Started = [](TGra& g) {
        ForgetThePast();
        if (Session().Mode == TMode::Record)
            RecordStart(g);
        else if (Session().Mode == TMode::Replay)
            ReplayStart(g);
        else if (fixedSeed)
            SeedRandom(*fixedSeed);
    };
    GameHooks.ResultTable = [](const std::vector<TTxtLinia>& lines) {
        if (Session().Mode != TMode::None && Gra == Session().Game && Gra)
            PrintTable(lines);
    };
}

TReplayHashes StateHashes()
{
    return HashWorldState().Groups;
}

} // namespace

void SeedEveryGame(std::optional<uint64_t> seed)
{
    fixedSeed = seed;
    InstallHooks();
}

bool StartRecordingTo(const std::string& path, std::string& error)
{
    TSession& s = Session();
    s = TSession{};
    // The file is made at once: a recording that cannot be kept is known before anything is played.
    if (!s.Writer.Create(path, error))
        return false;
    s.Mode = TMode::Record;
    s.Path = path;
    s.Armed = true;
    InstallHooks();
    return true;
}

bool RecordingRunning() { return Session().Mode == TMode::Record && Session().Writer.IsOpen(); }

void EndRecording()
{
    TSession& s = Session();
    if (s.Mode != TMode::Record)
        return;
    if (s.Writer.IsOpen()) {
        std::string error;
        if (!s.Writer.Finish(error))
            std::fprintf(stderr, "qbgame: the recording was not kept: %s\n", error.c_str());
        HoldWidth(0, Form1 == nullptr);
    } else {
        // No game was started: nothing to keep.
        s.Writer.Discard();
    }
    s.Mode = TMode::None;
    s.Game = nullptr;
}

void WatchRecordedGame()
{
    TSession& s = Session();
    if (s.Mode == TMode::Record && s.Writer.IsOpen() && Gra != s.Game)
        EndRecording();
    // The replayed game went some other way than by its end or Escape (ABORT GAME in the
    // in-game menu): the title already shows, the rest is given back.
    else if (s.Mode == TMode::Replay && Gra != s.Game)
        EndReplay();
}

void BeginReplay(const TReplay& replay, bool headless)
{
    TSession& s = Session();
    s = TSession{};
    s.Mode = TMode::Replay;
    s.Replay = replay;
    s.Headless = headless;
    InstallHooks();

    // The game reads its settings from a store of its own: a copy of the player's (volumes and
    // the like) with the recorded game settings in it. The player's store is never written.
    s.UserConfig = Config;
    s.OwnConfig = new TConfig("Quonbrel.cfg", "");
    if (Config)
        s.OwnConfig->LoadFromText(Config->SaveToText());
    const TReplaySettings& set = replay.Settings;
    const int frogs = static_cast<int>(set.Frogs.size());
    s.OwnConfig->SetInteger("Game", "NumberOfFrogs", frogs);
    for (int i = 0; i < frogs; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Frog%d_control", i + 1);
        s.OwnConfig->SetInteger("Game", key, set.Frogs[i].Control);
        std::snprintf(key, sizeof key, "Frog%d_color", i + 1);
        s.OwnConfig->SetInteger("Game", key, set.Frogs[i].Color);
    }
    s.OwnConfig->SetInteger("Game", "StartingLevel", set.StartingLevel);
    s.OwnConfig->SetBoolean("Game", "FrogsCollision", set.FrogsCollision);
    Config = s.OwnConfig;

    HoldWidth(set.WorldWidth, headless);
    delete Gra;
    Gra = new TGra();
    Gra->NewGame(frogs);
    SteerFromRecording(true, 0);
}

void EndReplay()
{
    TSession& s = Session();
    if (s.Mode != TMode::Replay)
        return;
    SteerFromRecording(false);
    // The game still runs (its end, Escape, the program closing): the title takes its place.
    if (Gra && Gra == s.Game) {
        if (Winieta)
            Winieta->ShowTitle(true);
        delete Gra;
        Gra = nullptr;
    }
    Config = s.UserConfig;
    delete s.OwnConfig;
    s.OwnConfig = nullptr;
    HoldWidth(0, s.Headless);
    s.Mode = TMode::None;
    s.Game = nullptr;
}

bool ReplayRunning() { return Session().Mode == TMode::Replay; }

int64_t ReplayDivergedAt() { return Session().DivergedAt; }

int ReplayDivergedGroup() { return Session().DivergedGroup; }

bool BeforeWorldTick(uint16_t& actions)
{
    TSession& s = Session();
    actions = LiveActionBits();
    if (s.Mode == TMode::Record && s.Writer.IsOpen() && Gra == s.Game) {
        s.Writer.Tick(static_cast<uint16_t>(actions & s.HumanBits));
    } else if (s.Mode == TMode::Replay) {
        // Escape or a pad's Start ends a replay, never opening the in-game menu.
        if (Gra != s.Game || s.Tick >= s.Replay.Ticks || (!s.Headless && EscapePressed())) {
            EndReplay();
            return false;
        }
        actions = s.Replay.ActionsAt(s.Tick);
    }
    return true;
}

void AfterWorldTick()
{
    TSession& s = Session();
    if (s.Mode == TMode::Record && s.Writer.IsOpen() && Gra == s.Game) {
        const int64_t t = s.Writer.Ticks();
        if (t % ReplayCheckInterval == 0)
            s.Writer.Check(StateHashes());
        if (t % FlushTicks == 0)
            s.Writer.Flush();
    } else if (s.Mode == TMode::Replay) {
        const int64_t t = ++s.Tick;
        if (s.DivergedAt < 0) {
            const auto it = s.Replay.Checks.find(t);
            if (it != s.Replay.Checks.end()) {
                TStateHash recorded;
                recorded.Groups = it->second;
                const int group = recorded.FirstDifference(HashWorldState());
                if (group >= 0) {
                    s.DivergedAt = t;
                    s.DivergedGroup = group;
                }
            }
        }
    }
}

void RecordConfirmedTick(uint16_t actions, const TReplayHashes* check)
{
    TSession& s = Session();
    if (s.Mode != TMode::Record || !s.Writer.IsOpen() || Gra != s.Game)
        return;
    s.Writer.Tick(static_cast<uint16_t>(actions & s.HumanBits));
    const int64_t t = s.Writer.Ticks();
    if (t % ReplayCheckInterval == 0 && check)
        s.Writer.Check(*check);
    if (t % FlushTicks == 0)
        s.Writer.Flush();
}

void PrintResultTable(const std::vector<TTxtLinia>& lines) { PrintTable(lines); }

void SetTableOutput(std::function<void(const std::string&)> sink) { tableSink = std::move(sink); }

int VerifyReplay(const TReplay& replay, const std::string& name)
{
    // Nothing is read from or written to the player's settings: the store lives in memory.
    Config = new TConfig("Quonbrel.cfg", "");
    Inp.UseInjectedState(true);
    StartUpHeadless(false);
    BeginReplay(replay, true);
    while (ReplayRunning())
        ProcessTick();
    const int64_t diverged = ReplayDivergedAt();
    const int group = ReplayDivergedGroup();
    delete Config;
    Config = nullptr;
    if (diverged >= 0) {
        std::fprintf(stderr, "qbgame: %s: the game went differently from the recording by tick %lld, first in the %s\n",
                     name.c_str(), static_cast<long long>(diverged),
                     StateGroupName(static_cast<TStateGroup>(group)));
        return 1;
    }
    return 0;
}
