#include "online/run.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/rollback.h"
#include "flow/state_hash.h"
#include "menus/menus.h"
#include "net/transport.h"
#include "online/apart.h"
#include "online/netplay.h"
#include "online/reach.h"
#include "online/tell.h"
#include "online/typing.h"
#include "platform/app.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "shell/session.h"
#include "world/control.h"
#include "world/helpers.h"
#include "graphics/screen.h"

namespace {

constexpr int BackspaceKey = 14;
// How long a message that ends the game stays over the pond before the title returns.
constexpr int64_t EndingMs = 1000;
// How long a refusal or a departure stays on the title's sky.
constexpr int TitleNoticeTicks = 600;
// After this long waiting for the other side's keys, Escape ends the game on this side.
constexpr int64_t EscapeEndsAfterMs = 5000;
// What LET IN BY CODE takes from one paste: an answer code, or an invite code given by mistake.
constexpr size_t PastedCodeLength = 20;

} // namespace

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The pond as the rollback game; the hashes it works out are kept per group for a while, so
// that a confirmed tick's hash can be recorded with its groups.
class TNetRun::TWorld final : public TRollbackGame {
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

TNetRun::TNetRun(TNetTransport& transport, std::unique_ptr<TNetTransport> owned, std::unique_ptr<TNetReach> reach,
                 TNetRunSetup setup)
    : setup_(std::move(setup)), owned_(std::move(owned)), link_(transport), reach_(std::move(reach)),
      world_(std::make_unique<TWorld>()),
      play_(std::make_unique<TNetPlay>(link_, setup_.Host, setup_.Fingerprint, setup_.Options.NetDelay))
{
    if (!setup_.Clock)
        setup_.Clock = SteadyMs;
}

TNetRun::~TNetRun() = default;

bool TNetRun::IsHost() const { return play_->IsHost(); }

std::string TNetRun::OtherPlayer() const { return play_->IsHost() ? "PLAYER 2" : "PLAYER 1"; }

void TNetRun::ShowOnTitle(const std::string& text)
{
    titleNotice_ = text;
    titleNoticeTimer_ = TitleNoticeTicks;
}

std::vector<std::string> TNetRun::TitleLines() const
{
    std::vector<std::string> lines;
    if (game_)
        return lines;
    if (titleNoticeTimer_ > 0)
        lines.push_back(titleNotice_);
    if (over_)
        return lines;
    if (play_->IsHost()) {
        if (!play_->Connected()) {
            lines.push_back("WAITING FOR PLAYER 2 ON PORT " + std::to_string(setup_.ListenPort));
            std::string list;
            for (const std::string& a : setup_.Addresses)
                list += (list.empty() ? "" : "  ") + a;
            if (!list.empty())
                lines.push_back("THIS MACHINE: " + list);
        } else if (play_->Ready()) {
            lines.push_back("PLAYER 2 IS HERE: START NEW GAME");
        } else {
            lines.push_back("PLAYER 2 IS CONNECTING");
        }
    } else {
        if (play_->Ready())
            lines.push_back("WAITING FOR THE HOST TO START");
        else
            lines.push_back("CONNECTING TO " + setup_.Where);
    }
    if (reach_)
        for (const std::string& line : reach_->TitleLines())
            lines.push_back(line);
    return lines;
}

std::string TNetRun::PondNotice() const
{
    if (!game_)
        return {};
    if (!pondNotice_.empty())
        return pondNotice_;
    const int64_t now = Now();
    if (!play_->WaitingLong(now))
        return {};
    const std::string waiting = "WAITING FOR " + OtherPlayer();
    return EscapeEnds(now) ? waiting + "\nPRESS ESCAPE TO END THE GAME" : waiting;
}

TNetSettings TNetRun::HostSettings() const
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

// The game is over on this side: the title (when `showTitle`), the player's store and the
// window's width back.
void TNetRun::DropGame(bool showTitle)
{
    if (!game_)
        return;
    if (RunningGame() == game_)
        EndGame(showTitle);
    play_->EndGame();
    game_ = 0;
    ending_ = 0;
    waitingSince_ = -1;
    pondNotice_.clear();
    Tell(showTitle ? "back at the title" : "the game was replaced by the next");
}

// Both machines build the same pond from the host's Start: the settings in a store of the game's
// own (the player's store is left alone), the world's width held, the seed given. A game still
// running on this side ends first.
void TNetRun::BuildGame(const TNetStart& start)
{
    DropGame(false);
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
    game_ = BeginGame(game);
    recorded_ = 0;
    ending_ = 0;
    waitingSince_ = -1;
    pondNotice_.clear();
    keysRanOut_ = false;
    apart_ = TReplay{};
    apart_.ProgramVersion = ProgramVersion();
    apart_.Seed = start.Seed;
    apart_.Settings = settings;
    play_->BeginGame(*world_, start);
    Tell("network game " + std::to_string(start.Game) + " started");
}

// A message over the pond, then the title.
void TNetRun::EndWithNotice(const std::string& text)
{
    // The pond stands still under the message (the session is gone, nothing steps it).
    pondNotice_ = text;
    ending_ = Now() + EndingMs;
    Tell(text);
}

// The confirmed ticks since the last call go to the recording (and to the copy kept in case
// the games go apart).
void TNetRun::RecordConfirmed()
{
    const int64_t confirmed = play_->ConfirmedTicks();
    for (int64_t t = recorded_; t < confirmed; ++t) {
        const uint16_t actions = play_->ConfirmedActions(t);
        TReplayHashes groups{};
        const TReplayHashes* check = nullptr;
        if ((t + 1) % ReplayCheckInterval == 0) {
            const std::optional<uint32_t> hash = play_->ConfirmedHash(t + 1);
            if (hash && world_->Groups(*hash, groups))
                check = &groups;
        }
        RecordTick(actions, check);
        if (apart_.Actions.empty() || apart_.ActionsAt(t) != actions)
            apart_.Actions[t] = actions;
        if (check)
            apart_.Checks[t + 1] = groups;
        apart_.Ticks = t + 1;
    }
    recorded_ = confirmed;
}

void TNetRun::HandleEffects()
{
    for (const TTickEvent& e : play_->TakeEffects()) {
        switch (e.Kind) {
        case TTickEvent::Sound: PlaySample(e.Id, e.Positioned, e.Frequency, e.X, e.Y, e.Z); break;
        case TTickEvent::StopSound: StopSample(e.Id); break;
        case TTickEvent::LevelStarted:
            // The host's next game starts from the level reached, as after a local game; the
            // joiner's settings are not the game's.
            if (TConfig* user = PlayerStore(); play_->IsHost() && user)
                user->SetInteger("Game", "StartingLevel", e.Id);
            break;
        case TTickEvent::ResultTable:
            if (RecordingRunning() || setup_.Options.NoWindow)
                PrintResultTable(e.Lines);
            break;
        }
    }
}

void TNetRun::StartAsHost()
{
    const uint64_t seed = setup_.Options.Seed ? *setup_.Options.Seed : ClockSeed();
    const std::optional<TNetStart> start = play_->StartGame(seed, HostSettings());
    if (!start) {
        ShowOnTitle("PLAYER 2 HAS NOT JOINED YET");
        return;
    }
    startedOnce_ = true;
    BuildGame(*start);
}

void TNetRun::HandleNotices()
{
    const std::string& where = setup_.Where;
    for (const TNetNotice& notice : play_->TakeNotices()) {
        switch (notice.Kind) {
        case TNetNotice::Ready:
            Tell(play_->IsHost() ? "player 2 has joined" : "joined " + where + ", waiting for the host to start");
            break;
        case TNetNotice::Refused:
            if (play_->IsHost()) {
                ShowOnTitle(notice.Text);
                Tell("a player was turned away: " + notice.Text);
            } else {
                Tell("cannot play with " + where + ": " + notice.Text);
                failure_ = notice.Text;
                over_ = true;
                exitCode_ = 1;
            }
            break;
        case TNetNotice::GameStarted: BuildGame(notice.Start); break;
        case TNetNotice::Paused:
            if (Gra && Winieta)
                Winieta->Pause();
            Tell("paused at tick " + std::to_string(play_->CurrentTick()));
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
            pondNotice_ = notice.Text;
            const std::string path = WriteApartRecording(apart_);
            if (!path.empty())
                Tell("the game so far is recorded in " + path);
            break;
        }
        case TNetNotice::PeerLeft: {
            const std::string text = OtherPlayer() + " HAS LEFT";
            if (game_)
                EndWithNotice(text);
            else
                Tell(text);
            ShowOnTitle(text);
            failure_ = text;
            if (!play_->IsHost())
                over_ = true;
            startedOnce_ = false; // a side without a window starts again for the next player
            break;
        }
        case TNetNotice::NoAnswer:
            Tell("NO ANSWER FROM " + where);
            if (!notice.Text.empty())
                Tell(notice.Text);
            else if (reach_)
                Tell(reach_->NoAnswerHint());
            failure_ = "NO ANSWER FROM " + where;
            over_ = true;
            exitCode_ = 1;
            break;
        case TNetNotice::GameFull:
            Tell("cannot play with " + where + ": " + notice.Text);
            failure_ = notice.Text;
            over_ = true;
            exitCode_ = 1;
            break;
        }
    }
    // A joiner from the command line whose connection has ended for good closes, with its exit
    // code; one from the join screen goes back to it.
    if (over_ && !setup_.FromJoinScreen && !play_->IsHost() && exitCode_ != 0 && !setup_.Options.NoWindow)
        RequestMainWindowClose();
}

// This side's keys for the next key tick, and Escape.
void TNetRun::LocalKeys(uint8_t& keys, bool& escape)
{
    if (!setup_.Keys) {
        keys = static_cast<uint8_t>(LiveActionBits() & 0x1F);
        escape = EscapePressed();
        return;
    }
    const TReplay& file = *setup_.Keys;
    const int64_t t = play_->NextKeyTick();
    keys = 0;
    escape = false;
    if (t < file.Ticks) {
        const uint16_t bits = file.ActionsAt(t);
        keys = static_cast<uint8_t>((play_->IsHost() ? bits : bits >> 5) & 0x1F);
    } else if (!keysRanOut_) {
        // The file's keys are all played: this side ends the game, as ABORT GAME would.
        keysRanOut_ = true;
        escape = true;
        Tell("the keys of the file are played: ending the game");
    }
}

// The wait is timed from the tick it began, so it is watched every tick the game runs.
void TNetRun::WatchWait(int64_t now)
{
    if (!play_->WaitingLong(now))
        waitingSince_ = -1;
    else if (waitingSince_ < 0)
        waitingSince_ = now - NetWaitNoticeMs;
}

bool TNetRun::EscapeEnds(int64_t now) const
{
    return play_->WaitingLong(now) && waitingSince_ >= 0 && now - waitingSince_ >= EscapeEndsAfterMs;
}

void TNetRun::Tick()
{
    const int64_t now = Now();
    play_->Pump(now);
    if (reach_)
        reach_->Tick(now, play_->Connected());
    HandleNotices();
    if (titleNoticeTimer_ > 0)
        --titleNoticeTimer_;
    if (game_ && RunningGame() != game_) {
        // The game went without this side's word (cannot happen through the menus, which are
        // watched below): tell the other side.
        play_->Abort();
        DropGame();
    }
    if (!game_) {
        TitleTick();
        return;
    }
    if (ending_ > 0) {
        if (now >= ending_)
            DropGame();
    } else if (!play_->GameRunning()) {
        DropGame();
    } else if (!play_->Paused()) {
        uint8_t keys = 0;
        bool escape = false;
        LocalKeys(keys, escape);
        WatchWait(now);
        if (EscapeEnds(now) && escape) {
            // The other side keeps the link but sends no keys: this side need not wait.
            Tell("ended the game after waiting for " + OtherPlayer());
            play_->Abort();
            DropGame();
        } else {
            play_->GameTick(keys, escape, now);
            HandleNotices();
        }
    } else if (Winieta) {
        if (keysRanOut_) {
            // A side steered by a file ends the game once it stands paused.
            play_->Abort();
            DropGame();
        } else {
            // ABORT GAME ends the game through AbortChosen.
            Winieta->Step();
            if (game_ && Gra && Gra->Running) {
                play_->Continue();
                Tell("continued the game");
            }
        }
    }
    if (game_ && play_->GameRunning()) {
        HandleEffects();
        RecordConfirmed();
    }
}

// No network game on the pond: the title, or a local game once the connection is over.
void TNetRun::TitleTick()
{
    std::string typed;
    const bool letIn = reach_ && play_->IsHost() && reach_->TakesCodes();
    const bool pasted = letIn && Inp.PasteAsked();
    if (pasted) {
        reach_->Paste(PastedText(ClipboardText(), PastedCodeLength));
    } else if (letIn) {
        // LET IN BY CODE: an answer code typed on the host's title; the menu does not move
        // under the letters typed.
        // Space chooses the menu's line, as everywhere, and no code holds one.
        for (const char c : TypedText())
            if (c != ' ')
                typed += c;
        reach_->Type(typed, Inp.KeyPressed(BackspaceKey));
    }
    if (Gra && Gra->Running)
        StepGame(LiveActionBits(), EscapePressed());
    else if (Winieta && typed.empty() && !pasted)
        Winieta->Step();
    // While the title takes pasted codes, a Ctrl (a tongue key) that begins a Ctrl+V does not
    // also choose the line: Ctrl, Shift and GUI choose when let go alone.
    Inp.ModifiersAsTaps(letIn && !(Gra && Gra->Running));
    // Without a window there is nobody to choose START NEW GAME: the host starts at once.
    if (setup_.Options.NoWindow && play_->IsHost() && play_->Ready() && !startedOnce_ && !game_)
        StartAsHost();
}

void TNetRun::StartChosen()
{
    if (play_->IsHost())
        StartAsHost();
    // A joiner waits for the host.
}

void TNetRun::AbortChosen()
{
    play_->Abort();
    DropGame();
}

void TNetRun::Leave()
{
    if (game_)
        DropGame();
    play_->Leave();
    // The goodbye goes out before the socket closes.
    TNetEvent e;
    for (int i = 0; i < 3 && link_.Poll(e); ++i) {
    }
}
