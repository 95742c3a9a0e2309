#include "online/online_game.h"

#include "graphics/frame.h"
#include "menus/menus.h"
#include "net/discovery.h"
#include "online/connect.h"
#include "online/fingerprint.h"
#include "online/tell.h"
#include "platform/app.h"
#include "platform/keyboard.h"
#include "shell/session.h"

// The network game's session: the join screen or the run has each tick. Without a game of the
// run the title (and a local game, once the connection is over) play as at home.
class TOnlineGame::TSessionPart final : public TSession {
public:
    explicit TSessionPart(TOnlineGame& game) : game_(game) {}
    void Tick() override { game_.Tick(); }
    void StartChosen() override
    {
        TNetRun* run = game_.Run();
        if (!run || run->Over()) {
            // The connection is over: the title plays locally again.
            TSession::StartChosen();
            return;
        }
        run->StartChosen();
    }
    void AbortChosen() override
    {
        TNetRun* run = game_.Run();
        if (!run || !run->Playing()) {
            TSession::AbortChosen();
            return;
        }
        run->AbortChosen();
    }
    void FocusLost() override
    {
        // The other player plays on: a network game pauses only by a player's Escape.
        if (!game_.Run() || !game_.Run()->Playing())
            TSession::FocusLost();
    }
    bool PlaysInBackground() const override { return true; }

private:
    TOnlineGame& game_;
};

TOnlineGame::TOnlineGame() : session_(std::make_unique<TSessionPart>(*this)) {}

TOnlineGame::~TOnlineGame() { Stop(); }

bool TOnlineGame::Start(const TGameOptions& options, std::string& error)
{
    Stop();
    options_ = options;
    if (!options.PlayKeys.empty()) {
        TReplay keys;
        const TReplayReadResult read = ReadReplayFile(options.PlayKeys, keys);
        if (read.Error != TReplayError::None) {
            error = ReplayErrorMessage(options.PlayKeys, read);
            return false;
        }
        keys_ = std::move(keys);
    }
    fingerprint_ = MakeFingerprint();
    if (Winieta)
        Winieta->ShowTitle(true);
    TNetRunSetup setup;
    setup.Options = options;
    setup.Fingerprint = fingerprint_;
    setup.Keys = keys_;
    if (options.Join && options.JoinAddress.empty()) {
        joinScreen_ = std::make_unique<TJoinScreen>(NetBroadcastAddress);
    } else if (options.Host) {
        run_ = OpenHostRun(std::move(setup), error);
        if (!run_)
            return false;
    } else {
        TJoinTarget target{options.JoinAddress, options.Port, options.JoinByCode, std::nullopt};
        if (options.JoinByCode)
            target.Ticket = options.JoinTicket;
        run_ = OpenJoinRun(target, std::move(setup), error);
        if (!run_)
            return false;
    }
    Install();
    return true;
}

void TOnlineGame::Play(std::unique_ptr<TNetRun> run)
{
    Stop();
    run_ = std::move(run);
    if (Winieta)
        Winieta->ShowTitle(true);
    Install();
}

// What every way of starting shares once the connection (or the join screen) is there.
void TOnlineGame::Install()
{
    installed_ = true;
    exitCode_ = 0;
    drawMenu_ = FrameHooks.DrawMenu;
    FrameHooks.DrawMenu = [this] {
        if (joinScreen_ && !run_)
            joinScreen_->Draw();
        else if (drawMenu_)
            drawMenu_();
    };
    SetSession(session_.get());
    MenuHooks.TitleNotice = [this] { return run_ ? run_->TitleLines() : std::vector<std::string>{}; };
    FrameHooks.Notice = [this] { return run_ ? run_->PondNotice() : std::string(); };
}

void TOnlineGame::Tick()
{
    // Only the screens that take pasted codes read the modifiers as taps (they say so below).
    Inp.ModifiersAsTaps(false);
    // A joiner from the join screen whose connection has ended goes back to it.
    if (joinScreen_ && run_ && run_->Over() && !run_->Playing()) {
        joinScreen_->Ended(run_->Failure());
        run_.reset();
    }
    if (run_)
        run_->Tick();
    else if (joinScreen_)
        JoinScreenTick();
}

void TOnlineGame::JoinScreenTick()
{
    const TJoinScreen::TOutcome outcome = joinScreen_->Tick();
    if (outcome == TJoinScreen::TOutcome::Exit) {
        RequestMainWindowClose();
    } else if (outcome == TJoinScreen::TOutcome::Join) {
        const TJoinTarget& join = joinScreen_->Chosen();
        TNetRunSetup setup;
        setup.Options = options_;
        setup.Fingerprint = fingerprint_;
        setup.Keys = keys_;
        setup.FromJoinScreen = true;
        std::string error;
        run_ = OpenJoinRun(join, std::move(setup), error);
        joinScreen_->Tried(error);
        if (run_ && Winieta)
            Winieta->ShowTitle(true);
    }
}

void TOnlineGame::Stop()
{
    if (!installed_)
        return;
    installed_ = false;
    Inp.ModifiersAsTaps(false);
    if (run_) {
        run_->Leave();
        exitCode_ = run_->ExitCode();
    }
    SetSession(nullptr);
    MenuHooks.TitleNotice = nullptr;
    FrameHooks.Notice = nullptr;
    if (drawMenu_)
        FrameHooks.DrawMenu = drawMenu_;
    drawMenu_ = nullptr;
    joinScreen_.reset();
    run_.reset(); // the router's port mapping is removed here
}

bool TOnlineGame::Finished() const { return run_ && run_->Over(); }

int TOnlineGame::ExitCode() const { return installed_ && run_ ? run_->ExitCode() : exitCode_; }
