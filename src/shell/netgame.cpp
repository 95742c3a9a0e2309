#include "shell/netgame.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/rollback.h"
#include "flow/sky.h"
#include "flow/state_hash.h"
#include "flow/tick.h"
#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/screen.h"
#include "menus/menus.h"
#include "net/addresses.h"
#include "net/discovery.h"
#include "net/enet_transport.h"
#include "platform/app.h"
#include "platform/clipboard.h"
#include "platform/cmdline.h"
#include "platform/keyboard.h"
#include "platform/settings_save.h"
#include "platform/startoptions.h"
#include "net/invite_code.h"
#include "shell/internet.h"
#include "shell/netentry.h"
#include "online/netplay.h"
#include "shell/options.h"
#include "shell/replay_file.h"
#include "shell/session.h"
#include "world/control.h"
#include "world/helpers.h"

namespace {

constexpr int BackspaceKey = 14;
// How long a message that ends the game stays over the pond before the title returns.
constexpr int64_t EndingMs = 1000;
// How long a refusal or a departure stays on the title's sky.
constexpr int TitleNoticeTicks = 600;
// How long a joiner by invite code keeps trying to reach the host.
constexpr uint32_t JoinByCodeMs = 30000;

// After this long waiting for the other side's keys, Escape ends the game on this side.
constexpr int64_t EscapeEndsAfterMs = 5000;

std::function<int64_t()> clockOverride;

int64_t NowMs()
{
    if (clockOverride)
        return clockOverride();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The pond as the rollback game; the hashes it works out are kept per group for a while, so
// that a confirmed tick's hash can be recorded with its groups.
class TNetWorldGame final : public TRollbackGame {
public:
    void SaveState(int slot) override { world_.SaveState(slot); }
    void LoadState(int slot) override { world_.LoadState(slot); }
    void AdvanceTick(uint16_t actions) override { world_.AdvanceTick(actions); }
    uint32_t StateHash() override
    {
        const TStateHash h = TickStateHash();
        kept_.push_back({h.Combined(), h.Groups});
        if (kept_.size() > 64)
            kept_.pop_front();
        return h.Combined();
    }
    bool Groups(uint32_t combined, TReplayHashes& groups) const
    {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            if (it->first == combined) {
                groups = it->second;
                return true;
            }
        return false;
    }

private:
    TWorldRollbackGame world_;
    std::deque<std::pair<uint32_t, TReplayHashes>> kept_;
};

// This side's keys from a recording instead of the keyboard.
struct TKeyFile {
    TReplay Replay;
    bool Loaded = false;
};

struct TNet {
    TGameOptions Options;
    std::unique_ptr<TEnetTransport> Enet; // the connection, when it is ENet's
    TNetTransport* Link = nullptr;        // the connection in use (Enet's, or a test's)
    std::unique_ptr<TNetPlay> Play;
    TNetWorldGame World;
    TKeyFile Keys;
    std::string Where; // HOST:PORT of a joiner
    std::vector<std::string> Addresses; // a host's, to tell the other player
    bool Over = false; // the connection has ended for good (a joiner)
    int ExitCode = 0;
    bool StartedOnce = false;

    // The running game.
    uint32_t Game = 0; // its number (session.h); 0 while none
    TNetStart Start;
    int64_t WaitingSince = -1; // since when the pond has been waiting for the other side (ms)
    int64_t Recorded = 0;
    TReplay Apart; // the confirmed ticks so far, written out when the games go apart
    int64_t Ending = 0; // while a message ends the game: when the title returns (steady ms)
    std::string PondNotice;
    bool KeysRanOut = false;

    std::string TitleNotice;
    int TitleNoticeTimer = 0;

    // The entry screen (--join without an address): shown while no connection is tried.
    bool Entry = false;
    TNetEntry EntryScreen;
    std::unique_ptr<TNetDiscovery> Discovery;
    int ProbeTimer = 0;
    std::string Failure; // why the last connection ended, for the entry screen
    TNetFingerprint Fingerprint;
    std::function<void()> DrawMenu; // the title's, while the entry screen may replace it
    std::unique_ptr<TInternet> Internet; // across the internet: port mapping, STUN, codes
};

TNet* net = nullptr;

void Tell(const std::string& text)
{
    std::fprintf(stderr, "qbgame: %s\n", text.c_str());
    std::fflush(stderr);
}

std::string OtherPlayer() { return net && net->Play && net->Play->IsHost() ? "PLAYER 2" : "PLAYER 1"; }

// A joiner's connection to `host`; false with the reason when it cannot even be tried.
bool Connect(const std::string& host, uint16_t port, std::string& error)
{
    TNet& n = *net;
    TEnetOptions enet;
    enet.ProgramVersion = ProgramVersion();
    enet.TimeoutMs = NetPeerTimeoutMs;
    // A host reached by invite code may sit behind a router that opens only once it has
    // been given this side's answer code: keep trying for a while.
    if (n.Options.JoinByCode)
        enet.ConnectMs = JoinByCodeMs;
    n.Where = host + ":" + std::to_string(port);
    n.Internet.reset();
    n.Enet = TEnetTransport::Join(host, port, enet, error);
    if (!n.Enet)
        return false;
    n.Link = n.Enet.get();
    uint32_t address = 0;
    if (n.Options.JoinByCode && ParseDottedAddress(host, address))
        n.Internet = TInternet::ForJoiner(*n.Enet, n.Options, Config, address, port);
    n.Play = std::make_unique<TNetPlay>(*n.Link, false, n.Fingerprint, n.Options.NetDelay);
    n.Over = false;
    n.ExitCode = 0;
    n.Failure.clear();
    return true;
}

void DrawEntry()
{
    const TNet& n = *net;
    const std::vector<TNetFoundHost> none;
    const std::vector<TNetFoundHost>& found = n.Discovery ? n.Discovery->Found() : none;
    const std::vector<std::string> lines = n.EntryScreen.Lines(found);
    BeginOverlay(640, 360);
    EnableBlending();
    SetColor(0.3, 1.0, 0.2, 1);
    PrintText("JOIN A NETWORK GAME", 1, 320, 320, 9);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The address and JOIN, the hosts found (or a line saying there is none), EXIT.
        const bool exit = i + 1 == lines.size();
        const double row = static_cast<double>(i) + (exit && found.empty() ? 1 : 0);
        const double y = 270 - 22.0 * row - (i >= 2 ? 14 : 0) - (exit ? 14 : 0);
        if (static_cast<int>(i) == n.EntryScreen.Item()) {
            SetColor(1.0, 0.6, 1.0, 1);
            PrintText(">", 0, 35, y, 6);
        } else {
            SetColor(1, 1, 1, 1);
        }
        PrintText(lines[i], 0, 60, y, 6);
    }
    if (found.empty()) {
        SetColor(0.7, 0.8, 1.0, 1);
        PrintText("NO HOST FOUND ON THIS NETWORK YET", 0, 60, 270 - 44 - 14, 5);
    }
    const std::string message = n.EntryScreen.Message.empty() ? n.Failure : n.EntryScreen.Message;
    if (!message.empty()) {
        SetColor(1.0, 0.9, 0.3, 1);
        PrintText(message, 1, 320, 40, 6);
    }
    DisableBlending();
    EndOverlay();
}

// One tick of the entry screen: the hosts found, the keys, perhaps a connection.
void EntryTick()
{
    TNet& n = *net;
    if (n.Discovery) {
        if (n.ProbeTimer-- <= 0) {
            n.Discovery->Probe();
            n.ProbeTimer = 60;
        }
        n.Discovery->Poll();
    }
    TNetEntryInput in;
    // A Ctrl that begins a paste does not also add a character: modifiers act when let go.
    Inp.ModifiersAsTaps(true);
    in.Paste = Inp.PasteAsked();
    if (in.Paste)
        in.Pasted = PastedText(ClipboardText(), TNetEntry::MaxLength);
    for (int code = 1; code < 256 && !in.Paste; ++code) {
        if (!Inp.KeyPressed(code))
            continue;
        bool steers = false; // player 1's keys move through the lines
        for (int a = 0; a < 5; ++a)
            steers = steers || KeyBindings[0][a] == code || KeyBindings[1][a] == code;
        const char c = EntryCharacter(code);
        if (c && !steers)
            in.Typed += c;
    }
    in.Backspace = Inp.KeyPressed(BackspaceKey);
    in.Up = ActionPressed(0);
    in.Down = ActionPressed(1);
    in.Left = ActionPressed(2);
    in.Right = ActionPressed(3);
    in.Select = ActionPressed(4);
    in.Choose = ChoosePressed();
    in.Escape = EscapePressed();
    const std::vector<TNetFoundHost> none;
    const TNetEntry::TChoice choice = n.EntryScreen.Step(in, n.Discovery ? n.Discovery->Found() : none);
    if (choice == TNetEntry::TChoice::Exit) {
        RequestMainWindowClose();
    } else if (choice == TNetEntry::TChoice::Join) {
        std::string error;
        n.EntryScreen.Message.clear();
        std::string host = n.EntryScreen.Host();
        uint16_t port = n.EntryScreen.Port();
        // An invite code in place of the address.
        n.Options.JoinByCode = LooksLikeCode(host);
        if (n.Options.JoinByCode) {
            const std::optional<TCodeAddress> code = DecodeCode(host);
            if (!code || code->Kind != TCodeKind::Invite) {
                n.EntryScreen.Message = "THAT CODE IS NOT RIGHT";
                std::string shown = host;
                for (char& c : shown)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                Tell(n.EntryScreen.Message + ": " + shown);
                return;
            }
            host = FormatAddress(code->Address);
            port = code->Port;
        }
        if (!Connect(host, port, error))
            n.EntryScreen.Message = error;
        else if (Winieta)
            Winieta->ShowTitle(true);
    }
}

void ShowOnTitle(const std::string& text)
{
    net->TitleNotice = text;
    net->TitleNoticeTimer = TitleNoticeTicks;
}

std::vector<std::string> TitleLines()
{
    std::vector<std::string> lines;
    if (!net || net->Game || !net->Play)
        return lines;
    if (net->TitleNoticeTimer > 0)
        lines.push_back(net->TitleNotice);
    if (net->Over)
        return lines;
    if (net->Play->IsHost()) {
        if (!net->Play->Connected()) {
            lines.push_back("WAITING FOR PLAYER 2 ON PORT " + std::to_string(net->Enet ? net->Enet->Port() : 0));
            std::string list;
            for (const std::string& a : net->Addresses)
                list += (list.empty() ? "" : "  ") + a;
            if (!list.empty())
                lines.push_back("THIS MACHINE: " + list);
        } else if (net->Play->Ready()) {
            lines.push_back("PLAYER 2 IS HERE: START NEW GAME");
        } else {
            lines.push_back("PLAYER 2 IS CONNECTING");
        }
    } else {
        if (net->Play->Ready())
            lines.push_back("WAITING FOR THE HOST TO START");
        else
            lines.push_back("CONNECTING TO " + net->Where);
    }
    if (net->Internet)
        for (const std::string& line : net->Internet->TitleLines())
            lines.push_back(line);
    return lines;
}

TNetSettings HostSettings()
{
    TNetSettings s;
    const int count = std::max(2, static_cast<int>(StoredFrogCount()));
    s.FrogCount = static_cast<uint8_t>(count);
    bool playerTwo = false;
    for (int i = 0; i < count; ++i) {
        s.Frogs[i].Control = static_cast<uint8_t>(StoredFrogControl(i + 1));
        s.Frogs[i].Color = static_cast<uint8_t>(StoredFrogColor(i + 1));
        playerTwo = playerTwo || s.Frogs[i].Control == 1;
    }
    // A network game is played by two: without a PLAYER 2 frog the second frog is theirs.
    if (!playerTwo)
        s.Frogs[1].Control = 1;
    s.StartingLevel = static_cast<uint8_t>(StoredStartingLevel());
    s.FrogsCollision = Config ? Config->GetBoolean("Game", "FrogsCollision", true) : true;
    s.WorldWidth = static_cast<uint16_t>(std::clamp<int32_t>(PlayWidth, 160, ReplayMaxWorldWidth));
    return s;
}

} // namespace

void StoreNetSettings(TConfig& store, const TNetSettings& settings)
{
    store.SetInteger("Game", "NumberOfFrogs", settings.FrogCount);
    for (int i = 0; i < settings.FrogCount; ++i) {
        store.SetInteger("Game", "Frog" + std::to_string(i + 1) + "_control", settings.Frogs[i].Control);
        store.SetInteger("Game", "Frog" + std::to_string(i + 1) + "_color", settings.Frogs[i].Color);
    }
    store.SetInteger("Game", "StartingLevel", settings.StartingLevel);
    store.SetBoolean("Game", "FrogsCollision", settings.FrogsCollision);
}

namespace {

// The game is over on this side: the title (when `showTitle`), the player's store and the
// window's width back.
void DropGame(bool showTitle = true)
{
    TNet& n = *net;
    if (!n.Game)
        return;
    if (RunningGame() == n.Game)
        EndGame(showTitle);
    n.Play->EndGame();
    n.Game = 0;
    n.Ending = 0;
    n.WaitingSince = -1;
    n.PondNotice.clear();
    Tell(showTitle ? "back at the title" : "the game was replaced by the next");
}

// Both machines build the same pond from the host's Start: the settings in a store of the game's
// own (the player's store is left alone), the world's width held, the seed given. A game still
// running on this side ends first.
void BuildGame(const TNetStart& start)
{
    TNet& n = *net;
    DropGame(false);
    n.Start = start;
    const TNetSettings& set = start.Settings;
    TReplaySettings settings;
    for (int i = 0; i < set.FrogCount; ++i)
        settings.Frogs.push_back({set.Frogs[i].Control, set.Frogs[i].Color});
    settings.StartingLevel = set.StartingLevel;
    settings.FrogsCollision = set.FrogsCollision;
    settings.WorldWidth = set.WorldWidth;
    TGameStart game;
    game.Settings = settings;
    game.Seed = start.Seed;
    game.KeepVolumes = true;
    n.Game = BeginGame(game);
    n.Recorded = 0;
    n.Ending = 0;
    n.WaitingSince = -1;
    n.PondNotice.clear();
    n.KeysRanOut = false;
    n.Apart = TReplay{};
    n.Apart.ProgramVersion = ProgramVersion();
    n.Apart.Seed = start.Seed;
    n.Apart.Settings = settings;
    n.Play->BeginGame(n.World, start);
    Tell("network game " + std::to_string(start.Game) + " started");
}

// A message over the pond, then the title.
void EndWithNotice(const std::string& text)
{
    // The pond stands still under the message (the session is gone, nothing steps it).
    net->PondNotice = text;
    net->Ending = NowMs() + EndingMs;
    Tell(text);
}

std::string WriteApart()
{
    TNet& n = *net;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
    std::error_code ec;
    std::filesystem::create_directories(SettingsFolder(), ec);
    const std::string path =
        (std::filesystem::path(SettingsFolder()) / (std::string("apart-") + stamp + ".qbr")).string();
    std::string error;
    if (!WriteReplayFile(path, n.Apart, error)) {
        Tell("the recording of the game could not be written: " + error);
        return {};
    }
    return path;
}

// The confirmed ticks since the last call go to the recording (and to the copy kept in case
// the games go apart).
void RecordConfirmed()
{
    TNet& n = *net;
    const int64_t confirmed = n.Play->ConfirmedTicks();
    for (int64_t t = n.Recorded; t < confirmed; ++t) {
        const uint16_t actions = n.Play->ConfirmedActions(t);
        TReplayHashes groups{};
        const TReplayHashes* check = nullptr;
        if ((t + 1) % ReplayCheckInterval == 0) {
            const std::optional<uint32_t> hash = n.Play->ConfirmedHash(t + 1);
            if (hash && n.World.Groups(*hash, groups))
                check = &groups;
        }
        RecordTick(actions, check);
        if (n.Apart.Actions.empty() || n.Apart.ActionsAt(t) != actions)
            n.Apart.Actions[t] = actions;
        if (check)
            n.Apart.Checks[t + 1] = groups;
        n.Apart.Ticks = t + 1;
    }
    n.Recorded = confirmed;
}

void HandleEffects()
{
    TNet& n = *net;
    for (const TTickEvent& e : n.Play->TakeEffects()) {
        switch (e.Kind) {
        case TTickEvent::Sound: PlaySample(e.Id, e.Positioned, e.Frequency, e.X, e.Y, e.Z); break;
        case TTickEvent::StopSound: StopSample(e.Id); break;
        case TTickEvent::LevelStarted:
            // The host's next game starts from the level reached, as after a local game; the
            // joiner's settings are not the game's.
            if (TConfig* user = PlayerStore(); n.Play->IsHost() && user)
                user->SetInteger("Game", "StartingLevel", e.Id);
            break;
        case TTickEvent::ResultTable:
            if (RecordingRunning() || n.Options.NoWindow)
                PrintResultTable(e.Lines);
            break;
        }
    }
}

void StartAsHost()
{
    TNet& n = *net;
    const uint64_t seed = n.Options.Seed ? *n.Options.Seed : ClockSeed();
    const std::optional<TNetStart> start = n.Play->StartGame(seed, HostSettings());
    if (!start) {
        ShowOnTitle("PLAYER 2 HAS NOT JOINED YET");
        return;
    }
    n.StartedOnce = true;
    BuildGame(*start);
}

void HandleNotices()
{
    TNet& n = *net;
    for (const TNetNotice& notice : n.Play->TakeNotices()) {
        switch (notice.Kind) {
        case TNetNotice::Ready:
            Tell(n.Play->IsHost() ? "player 2 has joined" : "joined " + n.Where + ", waiting for the host to start");
            break;
        case TNetNotice::Refused:
            if (n.Play->IsHost()) {
                ShowOnTitle(notice.Text);
                Tell("a player was turned away: " + notice.Text);
            } else {
                Tell("cannot play with " + n.Where + ": " + notice.Text);
                n.Failure = notice.Text;
                n.Over = true;
                n.ExitCode = 1;
            }
            break;
        case TNetNotice::GameStarted: BuildGame(notice.Start); break;
        case TNetNotice::Paused:
            if (Gra && Winieta)
                Winieta->Pause();
            Tell("paused at tick " + std::to_string(n.Play->CurrentTick()));
            break;
        case TNetNotice::Continued:
            if (Gra)
                Gra->Running = true;
            Tell("the other side continued the game");
            break;
        case TNetNotice::Aborted:
            Tell("the other side ended the game");
            DropGame();
            break;
        case TNetNotice::WentApart: {
            EndWithNotice(notice.Text + " (tick " + std::to_string(notice.Tick) + ")");
            net->PondNotice = notice.Text;
            const std::string path = WriteApart();
            if (!path.empty())
                Tell("the game so far is recorded in " + path);
            break;
        }
        case TNetNotice::PeerLeft: {
            const std::string text = OtherPlayer() + " HAS LEFT";
            if (n.Game)
                EndWithNotice(text);
            else
                Tell(text);
            ShowOnTitle(text);
            n.Failure = text;
            if (!n.Play->IsHost())
                n.Over = true;
            n.StartedOnce = false; // a side without a window starts again for the next player
            break;
        }
        case TNetNotice::NoAnswer:
            Tell("NO ANSWER FROM " + n.Where);
            if (n.Internet)
                Tell(n.Internet->NoAnswerHint());
            n.Failure = "NO ANSWER FROM " + n.Where;
            n.Over = true;
            n.ExitCode = 1;
            break;
        case TNetNotice::GameFull:
            Tell("cannot play with " + n.Where + ": " + notice.Text);
            n.Failure = notice.Text;
            n.Over = true;
            n.ExitCode = 1;
            break;
        }
    }
    // A joiner from the command line whose connection has ended for good closes, with its exit
    // code; one from the entry screen goes back to it.
    if (n.Over && !n.Entry && !n.Play->IsHost() && n.ExitCode != 0 && !n.Options.NoWindow)
        RequestMainWindowClose();
}

// This side's keys for the next key tick, and Escape.
void LocalKeys(uint8_t& keys, bool& escape)
{
    TNet& n = *net;
    if (!n.Keys.Loaded) {
        keys = static_cast<uint8_t>(LiveActionBits() & 0x1F);
        escape = EscapePressed();
        return;
    }
    const int64_t t = n.Play->NextKeyTick();
    keys = 0;
    escape = false;
    if (t < n.Keys.Replay.Ticks) {
        const uint16_t bits = n.Keys.Replay.ActionsAt(t);
        keys = static_cast<uint8_t>((n.Play->IsHost() ? bits : bits >> 5) & 0x1F);
    } else if (!n.KeysRanOut) {
        // The file's keys are all played: this side ends the game, as ABORT GAME would.
        n.KeysRanOut = true;
        escape = true;
        Tell("the keys of the file are played: ending the game");
    }
}

} // namespace

uint64_t DataFolderHash(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    if (ec)
        return 0;
    std::sort(files.begin(), files.end());
    uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            h ^= static_cast<uint8_t>(data[i]);
            h *= 0x100000001b3ull;
        }
    };
    std::vector<char> buffer(1 << 16);
    for (const fs::path& p : files) {
        const std::string name = p.lexically_relative(folder).generic_string();
        mix(name.c_str(), name.size() + 1);
        std::ifstream in(p, std::ios::binary);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            mix(buffer.data(), static_cast<size_t>(in.gcount()));
        }
    }
    return h;
}

uint64_t TickFingerprintHash()
{
    // Nothing of this run reaches the outside: no sound, no recording, no settings file.
    class TQuiet final : public TTickEffects {
        void Sound(int, bool, int, double, double, double) override {}
        void StopSound(int) override {}
        void LevelStarted(int) override {}
        void ResultTable(const std::vector<TTxtLinia>&) override {}
    } quiet;
    TConfig* const user = Config;
    TConfig own("Quonbrel.cfg", "");
    TNetSettings fixed;
    fixed.FrogCount = 6;
    const uint8_t controls[6] = {0, 1, 4, 4, 3, 2};
    for (int i = 0; i < 6; ++i)
        fixed.Frogs[i] = {controls[i], static_cast<uint8_t>(i)};
    fixed.StartingLevel = 3;
    fixed.FrogsCollision = true;
    StoreNetSettings(own, fixed);
    Config = &own;
    const TGameHooks hooks = GameHooks;
    GameHooks = TGameHooks{};
    SetTickEffects(&quiet);
    HoldWidth(640);
    // As every game starts: nothing of the title's ambience carries over.
    if (Niebo)
        Niebo->AmbienceCooldown = 0;
    TGra* const before = Gra;
    Gra = new TGra();
    SeedRandom(0x5142564E45544650ull);
    Gra->NewGame(6);
    for (int t = 0; t < 600; ++t) {
        // Both players hop, turn and shoot on rhythms of their own.
        const uint16_t one = (t % 90 < 10 ? 1 : 0) | (t % 70 < 20 ? 8 : 0) | (t % 45 == 0 ? 16 : 0);
        const uint16_t two = (t % 110 < 8 ? 1 : 0) | (t % 80 < 30 ? 4 : 0) | (t % 55 == 3 ? 16 : 0);
        StepWorld(static_cast<uint16_t>(one | (two << 5)));
    }
    const TStateHash h = HashWorldState();
    delete Gra;
    Gra = before;
    ClearWorld();
    HoldWidth(0);
    SetTickEffects(nullptr);
    GameHooks = hooks;
    Config = user;
    uint64_t out = 0xcbf29ce484222325ull;
    for (uint32_t g : h.Groups)
        out = (out ^ g) * 0x100000001b3ull;
    return out;
}

TNetFingerprint MakeFingerprint()
{
    TNetFingerprint f;
    f.ProgramVersion = ProgramVersion();
    f.RecordingFormat = ReplayFormatVersion;
    f.DataHash = DataFolderHash("data");
    f.RunHash = TickFingerprintHash();
    return f;
}

namespace {

// Whether the pond has waited for the other side long enough that Escape ends the game.
bool EscapeEndsWait(int64_t now)
{
    TNet& n = *net;
    if (!n.Play->WaitingLong(now)) {
        n.WaitingSince = -1;
        return false;
    }
    if (n.WaitingSince < 0)
        n.WaitingSince = now - NetWaitNoticeMs;
    return now - n.WaitingSince >= EscapeEndsAfterMs;
}

// The network game's session: the conversation pumped every tick, the game built from the
// host's Start and run through the rollback session, the in-game menu on both sides. Without a
// network game the title (and a local game, once the connection is over) play as at home.
class TNetSession final : public TSession {
public:
    void Tick() override;
    void StartChosen() override
    {
        if (!net->Play || net->Over) {
            // The connection is over: the title plays locally again.
            TSession::StartChosen();
            return;
        }
        if (net->Play->IsHost())
            StartAsHost();
        // A joiner waits for the host.
    }
    void AbortChosen() override
    {
        if (!net->Game) {
            TSession::AbortChosen();
            return;
        }
        net->Play->Abort();
        DropGame();
    }
    void FocusLost() override
    {
        // The other player plays on: a network game pauses only by a player's Escape.
        if (!net->Game)
            TSession::FocusLost();
    }
    bool PlaysInBackground() const override { return true; }
};

TNetSession netSession;

// What both ways of starting share once the connection (or the entry screen) is there.
void Install()
{
    TNet& n = *net;
    n.DrawMenu = FrameHooks.DrawMenu;
    FrameHooks.DrawMenu = [] {
        if (net && net->Entry && !net->Play)
            DrawEntry();
        else if (net && net->DrawMenu)
            net->DrawMenu();
    };
    SetSession(&netSession);
    MenuHooks.TitleNotice = [] { return TitleLines(); };
    FrameHooks.Notice = [] {
        if (!net || !net->Game)
            return std::string();
        if (!net->PondNotice.empty())
            return net->PondNotice;
        const int64_t now = NowMs();
        if (!net->Play->WaitingLong(now))
            return std::string();
        const std::string waiting = "WAITING FOR " + OtherPlayer();
        return EscapeEndsWait(now) ? waiting + "\nPRESS ESCAPE TO END THE GAME" : waiting;
    };
}

} // namespace

bool StartNetwork(const TGameOptions& options, std::string& error)
{
    delete net;
    net = new TNet;
    TNet& n = *net;
    n.Options = options;
    if (!options.PlayKeys.empty()) {
        const TReplayReadResult read = ReadReplayFile(options.PlayKeys, n.Keys.Replay);
        if (read.Error != TReplayError::None) {
            error = ReplayErrorMessage(options.PlayKeys, read);
            return false;
        }
        n.Keys.Loaded = true;
    }
    n.Fingerprint = MakeFingerprint();
    if (Winieta)
        Winieta->ShowTitle(true);
    TEnetOptions enet;
    enet.ProgramVersion = ProgramVersion();
    enet.TimeoutMs = NetPeerTimeoutMs;
    if (options.Join && options.JoinAddress.empty()) {
        n.Entry = true;
        n.Discovery = std::make_unique<TNetDiscovery>();
        std::string why;
        if (!n.Discovery->Start(NetBroadcastAddress, NetDefaultPort, why)) {
            n.Discovery.reset();
            n.Failure = "NO SEARCH FOR HOSTS ON THIS NETWORK";
            Tell("cannot look for hosts on the local network: " + why);
        }
    } else if (options.Host) {
        enet.Name = MachineName();
        n.Enet = TEnetTransport::Host(options.Port, enet, error);
        if (!n.Enet)
            return false;
        n.Link = n.Enet.get();
        n.Addresses = LocalAddresses();
        Tell("waiting for player 2 on port " + std::to_string(n.Enet->Port()));
        n.Play = std::make_unique<TNetPlay>(*n.Link, true, n.Fingerprint, options.NetDelay);
        n.Internet = TInternet::ForHost(*n.Enet, options, Config);
    } else if (!Connect(options.JoinAddress, options.Port, error)) {
        return false;
    }
    Install();
    return true;
}

void StartNetworkOn(TNetTransport& transport, bool host, const TGameOptions& options, const TNetFingerprint& fingerprint)
{
    delete net;
    net = new TNet;
    TNet& n = *net;
    n.Options = options;
    n.Fingerprint = fingerprint;
    n.Link = &transport;
    n.Where = "TEST";
    n.Play = std::make_unique<TNetPlay>(transport, host, fingerprint, options.NetDelay);
    if (Winieta)
        Winieta->ShowTitle(true);
    Install();
}

void SetNetClock(std::function<int64_t()> nowMs) { clockOverride = std::move(nowMs); }

bool NetFinished() { return net && net->Over; }

int NetExitCode() { return net ? net->ExitCode : 0; }

namespace {

void TNetSession::Tick()
{
    TNet& n = *net;
    // Only the screens that take pasted codes read the modifiers as taps (they say so below).
    Inp.ModifiersAsTaps(false);
    // A joiner from the entry screen whose connection has ended goes back to it.
    if (n.Entry && n.Play && n.Over && !n.Game) {
        n.Play.reset();
        n.Internet.reset();
        n.Link = nullptr;
        n.Enet.reset();
        n.Over = false;
        n.ExitCode = 0;
        n.EntryScreen.Message.clear();
    }
    if (!n.Play) {
        EntryTick();
        return;
    }
    const int64_t now = NowMs();
    n.Play->Pump(now);
    if (n.Internet)
        n.Internet->Tick(now, n.Play->Connected());
    HandleNotices();
    if (n.TitleNoticeTimer > 0)
        --n.TitleNoticeTimer;
    if (n.Game && RunningGame() != n.Game) {
        // The game went without this side's word (cannot happen through the menus, which are
        // watched below): tell the other side.
        n.Play->Abort();
        DropGame();
    }
    if (n.Game) {
        if (n.Ending > 0) {
            if (now >= n.Ending)
                DropGame();
        } else if (!n.Play->GameRunning()) {
            DropGame();
        } else if (!n.Play->Paused()) {
            uint8_t keys = 0;
            bool escape = false;
            LocalKeys(keys, escape);
            // Watched every tick: the wait is timed from the tick it began.
            if (EscapeEndsWait(now) && escape) {
                // The other side keeps the link but sends no keys: this side need not wait.
                Tell("ended the game after waiting for " + OtherPlayer());
                n.Play->Abort();
                DropGame();
            } else {
                n.Play->GameTick(keys, escape, now);
                HandleNotices();
            }
        } else if (Winieta) {
            if (n.KeysRanOut) {
                // A side steered by a file ends the game once it stands paused.
                n.Play->Abort();
                DropGame();
            } else {
                // ABORT GAME ends the game through AbortChosen.
                Winieta->Step();
                if (n.Game && Gra && Gra->Running) {
                    n.Play->Continue();
                    Tell("continued the game");
                }
            }
        }
        if (n.Game && n.Play->GameRunning()) {
            HandleEffects();
            RecordConfirmed();
        }
    } else {
        std::string typed;
        const bool letIn = n.Internet && n.Play->IsHost() && !n.Options.NoWindow;
        const bool pasted = letIn && Inp.PasteAsked();
        if (pasted) {
            n.Internet->Paste(PastedText(ClipboardText(), 16));
        } else if (letIn) {
            // LET IN BY CODE: an answer code typed on the host's title; the menu does not
            // move under the letters typed.
            for (int code = 1; code < 256; ++code)
                if (Inp.KeyPressed(code))
                    if (const char c = EntryCharacter(code))
                        typed += c;
            n.Internet->Type(typed, Inp.KeyPressed(BackspaceKey));
        }
        // The title, or a local game once the connection is over.
        if (Gra && Gra->Running)
            StepGame(LiveActionBits(), EscapePressed());
        else if (Winieta && typed.empty() && !pasted)
            Winieta->Step();
        // While the title takes pasted codes, a Ctrl (a tongue key) that begins a Ctrl+V does
        // not also choose the line: Ctrl, Shift and GUI choose when let go alone.
        Inp.ModifiersAsTaps(letIn && !(Gra && Gra->Running));
        // Without a window there is nobody to choose START NEW GAME: the host starts at once.
        if (n.Options.NoWindow && n.Play->IsHost() && n.Play->Ready() && !n.StartedOnce && !n.Game)
            StartAsHost();
    }
}

} // namespace

void StopNetwork()
{
    if (!net)
        return;
    Inp.ModifiersAsTaps(false);
    if (net->Game)
        DropGame();
    if (net->Play)
        net->Play->Leave();
    // The goodbye goes out before the socket closes.
    TNetEvent e;
    if (net->Link)
        for (int i = 0; i < 3 && net->Link->Poll(e); ++i) {
        }
    SetSession(nullptr);
    MenuHooks.TitleNotice = nullptr;
    FrameHooks.Notice = nullptr;
    if (net->DrawMenu)
        FrameHooks.DrawMenu = net->DrawMenu;
    net->Discovery.reset();
    net->Play.reset();
    net->Internet.reset(); // the router's port mapping is removed here
    net->Link = nullptr;
    net->Enet.reset();
}
