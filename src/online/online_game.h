// The network game in the program: what --host and --join start once the title shows. It puts
// its session in charge of the ticks and its lines on the title and over the pond; a run
// (run.h) plays the connection, and `qbgame --join` without an address shows the join screen
// (join_screen.h) first and again whenever its run ends.
#pragma once

#include <memory>
#include <string>

#include "online/join_screen.h"
#include "online/run.h"
#include "shell/shell.h"

class TOnlineGame final : public TNetworkGame {
public:
    TOnlineGame();
    ~TOnlineGame() override;
    TOnlineGame(const TOnlineGame&) = delete;
    TOnlineGame& operator=(const TOnlineGame&) = delete;

    // The program's way in: the key file of --play-keys read, the fingerprint made, the
    // connection of --host or --join opened over ENet (or the join screen shown).
    bool Start(const TGameOptions& options, std::string& error) override;
    // A run made elsewhere takes the ticks as Start's would (tests: over a simulated link).
    void Play(std::unique_ptr<TNetRun> run);
    void Stop() override;
    bool Finished() const override;
    int ExitCode() const override;

    // The run playing now (null while the join screen shows).
    TNetRun* Run() const { return run_.get(); }

private:
    class TSessionPart;
    void Install();
    void Tick();
    void JoinScreenTick();

    TGameOptions options_;
    TNetFingerprint fingerprint_;
    std::optional<TReplay> keys_;
    std::unique_ptr<TJoinScreen> joinScreen_;
    std::unique_ptr<TNetRun> run_;
    std::unique_ptr<TSessionPart> session_;
    bool installed_ = false;
    int exitCode_ = 0;
    std::function<void()> drawMenu_; // the title's, while the join screen may replace it
};
