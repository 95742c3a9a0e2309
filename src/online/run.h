// One hosting or joining run of the network game, from the connection to its end: the title's
// lines and notices, the games built from the host's Start on both machines and played through
// the rollback session (netplay.h), the in-game menu on both sides, the effects, the recording,
// the record kept of a game that went apart, and the ways it ends.
//
// The run knows its connection only as a TNetTransport; whatever made the connection (ENet's,
// connect.h; a test's simulated link) hands it over with what reaching the other side adds
// (reach.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/protocol.h"
#include "net/transport.h"
#include "online/reach.h"
#include "shell/options.h"
#include "shell/replay_file.h"

class TNetPlay;

// How a run is made.
struct TNetRunSetup {
    bool Host = false;
    TGameOptions Options;
    TNetFingerprint Fingerprint;
    // The clock the run reads, in milliseconds.
    std::function<int64_t()> Clock;
    // A joiner's host as told ("HOST:PORT"); a host's port and addresses, to tell player 2.
    std::string Where;
    uint16_t ListenPort = 0;
    std::vector<std::string> Addresses;
    // This side's keys from a recording (--play-keys) instead of the keyboard.
    std::optional<TReplay> Keys;
    // A joiner that came from the join screen goes back to it at the end instead of closing.
    bool FromJoinScreen = false;
};

// The steady clock in milliseconds, the program's.
int64_t SteadyMs();

class TNetRun {
public:
    // Over `transport`, which the run owns when `owned` holds it; `reach` is what reaching the
    // other side across the internet adds (null: nothing), let go before the transport.
    TNetRun(TNetTransport& transport, std::unique_ptr<TNetTransport> owned, std::unique_ptr<TNetReach> reach,
            TNetRunSetup setup);
    ~TNetRun();
    TNetRun(const TNetRun&) = delete;
    TNetRun& operator=(const TNetRun&) = delete;

    // The network's part of one process tick: the conversation, the running game, the title.
    void Tick();
    // START NEW GAME while the connection lasts (the host starts a game; a joiner waits for
    // it), and ABORT GAME while a game of the run is on the pond.
    void StartChosen();
    void AbortChosen();
    // Ends a game that runs, says goodbye and lets the goodbye go out.
    void Leave();

    // Lines for the title while no game runs.
    std::vector<std::string> TitleLines() const;
    // A notice over the pond while a game runs (empty: none).
    std::string PondNotice() const;

    bool IsHost() const;
    // The connection has ended for good (a joiner's).
    bool Over() const { return over_; }
    // A game of this run is on the pond.
    bool Playing() const { return game_ != 0; }
    // The program's exit code as this run sees it: 1 after the host never answered or refused.
    int ExitCode() const { return exitCode_; }
    // Why the connection ended, for the join screen.
    const std::string& Failure() const { return failure_; }

private:
    class TWorld;
    int64_t Now() const { return setup_.Clock(); }
    std::string OtherPlayer() const;
    void ShowOnTitle(const std::string& text);
    void DropGame(bool showTitle = true);
    void BuildGame(const TNetStart& start);
    void StartAsHost();
    void EndWithNotice(const std::string& text);
    void HandleNotices();
    void HandleEffects();
    void RecordConfirmed();
    void LocalKeys(uint8_t& keys, bool& escape);
    // Whether the pond has waited for the other side long enough that Escape ends the game.
    bool EscapeEnds(int64_t now) const;
    void WatchWait(int64_t now);
    void TitleTick();
    TNetSettings HostSettings() const;

    TNetRunSetup setup_;
    // Let go in the reverse order: the conversation, then the helper, then the connection.
    std::unique_ptr<TNetTransport> owned_;
    TNetTransport& link_;
    std::unique_ptr<TNetReach> reach_;
    std::unique_ptr<TWorld> world_;
    std::unique_ptr<TNetPlay> play_;

    bool over_ = false;
    int exitCode_ = 0;
    std::string failure_;
    bool startedOnce_ = false;
    bool keysRanOut_ = false;

    // The running game.
    uint32_t game_ = 0; // its number (session.h); 0 while none
    int64_t waitingSince_ = -1; // since when the pond has been waiting for the other side (ms)
    int64_t recorded_ = 0;
    TReplay apart_; // the confirmed ticks so far, written out when the games go apart
    int64_t ending_ = 0; // while a message ends the game: when the title returns (ms)
    std::string pondNotice_;

    std::string titleNotice_;
    int titleNoticeTimer_ = 0;
};
