#include "shell/session.h"

#include <cstdio>
#include <memory>

#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "flow/state_hash.h"
#include "flow/tick.h"
#include "graphics/screen.h"
#include "menus/menus.h"
#include "platform/cmdline.h"
#include "platform/settings_save.h"
#include "world/control.h"
#include "world/helpers.h"

namespace {

// The recording reaches the disk every three seconds of play.
constexpr int64_t FlushTicks = 180;

TLocalSession localSession;
TSession* current = nullptr;

// The running game and what it borrowed.
struct TLife {
    uint32_t Number = 0;               // 0: no game
    TConfig* UserStore = nullptr;      // the player's, while the game reads OwnStore
    std::unique_ptr<TConfig> OwnStore; // the game's settings
    bool KeepVolumes = false;
    bool PrintTables = false;
    bool HeldWidth = false; // by the game's settings
};
TLife life;
uint32_t gamesBegun = 0;

// What BeginGame tells the game's start, which NewGame announces once the slots are filled.
struct TPending {
    bool Active = false;
    std::optional<uint64_t> Seed;
};
TPending pending;

struct TRecorder {
    TReplayWriter Writer;
    bool Armed = false;     // the next game started is recorded
    uint32_t Game = 0;      // the recorded game's number
    uint16_t HumanBits = 0; // the actions that steer a frog of that game
    bool HeldWidth = false; // the recording holds the world's width
};
TRecorder recorder;

std::optional<uint64_t> fixedSeed;
std::function<void(const std::string&)> tableSink;
std::function<void(int&, int&)> viewSize;

uint16_t HumanBitsOf(const TGra& g)
{
    uint16_t bits = 0;
    for (const TFrogSlot& s : g.Slots) {
        if (s.Human)
            bits |= s.PlayerNumber == 1 ? 0x01F : 0x3E0;
    }
    return bits;
}

bool Recorded() { return life.Number != 0 && recorder.Game == life.Number && recorder.Writer.IsOpen(); }

void CloseRecording()
{
    if (recorder.Writer.IsOpen()) {
        std::string error;
        if (!recorder.Writer.Finish(error))
            std::fprintf(stderr, "qbgame: the recording was not kept: %s\n", error.c_str());
    } else if (recorder.Writer.IsCreated()) {
        // No game was started: nothing to keep.
        recorder.Writer.Discard();
    }
    const bool held = recorder.HeldWidth;
    recorder = TRecorder{};
    if (held && !life.HeldWidth)
        HoldWidth(0);
}

// Everything the running game borrowed goes back; Gra itself is the caller's.
void CloseLife()
{
    if (life.Number != 0 && recorder.Game == life.Number)
        CloseRecording();
    if (life.OwnStore) {
        if (life.KeepVolumes && life.UserStore)
            for (const char* key : {"SoundVolume", "MusicVolume"})
                if (life.OwnStore->GetInteger("Sound", key, -1) != life.UserStore->GetInteger("Sound", key, -1))
                    life.UserStore->SetInteger("Sound", key, life.OwnStore->GetInteger("Sound", key, 25));
        Config = life.UserStore;
    }
    const bool held = life.HeldWidth;
    life = TLife{};
    if (held)
        HoldWidth(0);
}

void RecordStart(TGra& g, std::optional<uint64_t>& seed)
{
    recorder.Armed = false;
    TReplay header;
    header.ProgramVersion = ProgramVersion();
    header.Seed = seed ? *seed : ClockSeed();
    seed = header.Seed;
    for (const TFrogSlot& slot : g.Slots)
        header.Settings.Frogs.push_back({slot.Control, slot.ColorIndex});
    header.Settings.StartingLevel = g.Level + 1;
    header.Settings.FrogsCollision = Config ? Config->GetBoolean("Game", "FrogsCollision", true) : true;
    header.Settings.WorldWidth = PlayWidth;
    if (!recorder.Writer.Start(header)) {
        recorder = TRecorder{};
        return;
    }
    recorder.Game = life.Number;
    recorder.HumanBits = HumanBitsOf(g);
    // The world keeps this width until the recording ends, whatever the window does.
    if (!life.HeldWidth) {
        HoldWorldWidth(PlayWidth);
        recorder.HeldWidth = true;
    }
}

// NewGame has filled the slots; the first level is not built yet.
void GameStarted(TGra& g)
{
    // A game made without BeginGame on top of another (the menus make one when no hook starts
    // their game): that one's life ends first.
    if (!pending.Active && life.Number != 0)
        CloseLife();
    life.Number = ++gamesBegun;
    // What a game would otherwise take over from whatever ran before it: the ambience's pause
    // goes on from the title or the last game, and with it the draws of the random generator.
    if (Niebo)
        Niebo->AmbienceCooldown = 0;
    std::optional<uint64_t> seed = pending.Seed ? pending.Seed : fixedSeed;
    if (recorder.Armed)
        RecordStart(g, seed);
    if (seed)
        SeedRandom(*seed);
}

void InstallHooks()
{
    GameHooks.Started = GameStarted;
    GameHooks.ResultTable = [](const std::vector<TTxtLinia>& lines) {
        if (Gra && (life.PrintTables || Recorded()))
            PrintResultTable(lines);
    };
    MenuHooks.StartGame = [] {
        CurrentSession().StartChosen();
        return true;
    };
    MenuHooks.AbortGame = [] { CurrentSession().AbortChosen(); };
}

} // namespace

void TSession::StartChosen()
{
    // A game that exists (paused behind the title) is not replaced from the title.
    if (Gra)
        return;
    BeginGame({});
    if (Config)
        SaveSettingsOrSay(*Config, "qbgame");
}

void TSession::AbortChosen() { EndGame(); }

void TSession::FocusLost()
{
    // As Escape would: the in-game menu holds the level until the player comes back.
    if (Gra && Gra->Running && Winieta)
        Winieta->Pause();
}

void TLocalSession::Tick()
{
    if (Gra && Gra->Running)
        StepGame(LiveActionBits(), EscapePressed());
    else if (Winieta)
        Winieta->Step();
}

void SetSession(TSession* session)
{
    InstallHooks();
    current = session;
}

TSession& CurrentSession() { return current ? *current : localSession; }

void SessionTick()
{
    InstallHooks();
    if (life.Number != 0 && !Gra)
        CloseLife();
    CurrentSession().Tick();
}

uint32_t BeginGame(const TGameStart& start)
{
    InstallHooks();
    EndGame(false);
    if (start.Settings) {
        // The game reads its settings from a store of its own: a copy of the player's (volumes
        // and the like) with the game settings in it. The player's store is left alone.
        const TReplaySettings& set = *start.Settings;
        life.UserStore = Config;
        life.OwnStore = std::make_unique<TConfig>("Quonbrel.cfg", "");
        if (Config)
            life.OwnStore->LoadFromText(Config->SaveToText());
        const int frogs = static_cast<int>(set.Frogs.size());
        life.OwnStore->SetInteger("Game", "NumberOfFrogs", frogs);
        for (int i = 0; i < frogs; ++i) {
            life.OwnStore->SetInteger("Game", "Frog" + std::to_string(i + 1) + "_control", set.Frogs[i].Control);
            life.OwnStore->SetInteger("Game", "Frog" + std::to_string(i + 1) + "_color", set.Frogs[i].Color);
        }
        life.OwnStore->SetInteger("Game", "StartingLevel", set.StartingLevel);
        life.OwnStore->SetBoolean("Game", "FrogsCollision", set.FrogsCollision);
        Config = life.OwnStore.get();
        HoldWidth(set.WorldWidth);
        life.HeldWidth = true;
    }
    life.KeepVolumes = start.KeepVolumes;
    life.PrintTables = start.PrintTables;
    pending.Active = true;
    pending.Seed = start.Seed;
    Gra = new TGra();
    Gra->NewGame(start.Settings ? static_cast<int>(start.Settings->Frogs.size()) : StoredFrogCount());
    pending = TPending{};
    return life.Number;
}

void EndGame(bool showTitle)
{
    if (!Gra && life.Number == 0)
        return;
    if (showTitle && Gra && Winieta)
        Winieta->ShowTitle(true);
    delete Gra;
    Gra = nullptr;
    CloseLife();
}

uint32_t RunningGame() { return Gra ? life.Number : 0; }

void StepGame(uint16_t actions, bool escape)
{
    const bool recorded = Recorded();
    if (recorded)
        recorder.Writer.Tick(static_cast<uint16_t>(actions & recorder.HumanBits));
    StepWorld(actions);
    if (escape) {
        if (Winieta)
            Winieta->Pause();
        else
            Gra->Running = false;
    }
    if (recorded) {
        const int64_t t = recorder.Writer.Ticks();
        if (t % ReplayCheckInterval == 0)
            recorder.Writer.Check(HashWorldState().Groups);
        if (t % FlushTicks == 0)
            recorder.Writer.Flush();
    }
}

void RecordTick(uint16_t actions, const TReplayHashes* check)
{
    if (!Recorded())
        return;
    recorder.Writer.Tick(static_cast<uint16_t>(actions & recorder.HumanBits));
    const int64_t t = recorder.Writer.Ticks();
    if (t % ReplayCheckInterval == 0 && check)
        recorder.Writer.Check(*check);
    if (t % FlushTicks == 0)
        recorder.Writer.Flush();
}

TConfig* PlayerStore() { return life.OwnStore ? life.UserStore : Config; }

void SetViewSize(std::function<void(int&, int&)> size) { viewSize = std::move(size); }

void HoldWidth(int32_t width)
{
    HoldWorldWidth(width);
    int w = 800, h = 600;
    if (viewSize)
        viewSize(w, h);
    SetProjection(w, h);
}

void SeedEveryGame(std::optional<uint64_t> seed)
{
    fixedSeed = seed;
    InstallHooks();
}

bool StartRecordingTo(const std::string& path, std::string& error)
{
    InstallHooks();
    if (recorder.Writer.IsCreated())
        CloseRecording();
    // The file is made at once: a recording that cannot be kept is known before anything is played.
    if (!recorder.Writer.Create(path, error))
        return false;
    recorder.Armed = true;
    return true;
}

void EndRecording()
{
    if (recorder.Writer.IsCreated() || recorder.Armed)
        CloseRecording();
}

bool RecordingRunning() { return recorder.Writer.IsOpen(); }

void PrintResultTable(const std::vector<TTxtLinia>& lines)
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

void SetTableOutput(std::function<void(const std::string&)> sink) { tableSink = std::move(sink); }
