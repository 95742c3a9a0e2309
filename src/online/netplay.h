// One side of a network game: the conversation with the other side over a transport, and the
// game itself run through a rollback session. It knows nothing of windows, menus or the
// settings store; the run that plays it builds the pond when a game starts, feeds the keys,
// handles the effects and the notices, and records the confirmed ticks.
//
// The host is player 1, the joiner player 2. After the two fingerprints have been compared the
// host starts games; each game's keys travel as one word per tick (the five actions, and bit 5
// for Escape), every packet repeating the ticks the other side has not confirmed.
//
// Pausing is part of the keys: Escape pressed on either side at that side's key tick t stops
// both games after tick t + MaxLead + 1 is reached. Neither side can have played that far
// before it learns of the Escape (a session never predicts more than MaxLead ticks), so both
// stop at the same tick without a round of messages. CONTINUE and ABORT GAME are only
// possible while both stand at that tick, so a reliable message settles them.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "flow/rollback.h"
#include "net/keys.h"
#include "net/protocol.h"
#include "net/timesync.h"
#include "net/transport.h"
#include "online/gate.h"

constexpr uint16_t NetEscapeBit = 0x20;
// Keys beyond these bits come from a broken sender.
constexpr uint16_t NetKeyMask = 0x3F;
// How long the other side's keys may be missing before the pond says so.
constexpr int64_t NetWaitNoticeMs = 500;
// How long the other side may be silent before it counts as gone: with a second of the
// message that says so, the title returns well within five seconds.
constexpr uint32_t NetPeerTimeoutMs = 2500;
// How often pings go out (the round trip they measure is for the figures).
constexpr int64_t NetPingEveryMs = 250;
// The most ticks a side reads its keys before playing them (its input delay).
constexpr int NetMaxInputDelay = 3;
// Pauses the other side has left before this side reached them, and hashes of ticks this side
// has not confirmed, within the ticks the other side may have reached: one or two of each at
// most; a side that leaves more pending is broken.
constexpr size_t NetMaxPending = 4;
// How far the other side's keys may reach beyond ours: it plays at most MaxLead ticks past the
// keys of ours it holds, and reads its own up to its input delay and one tick before playing
// them. A key tick beyond that comes from a broken sender.
constexpr int NetMaxKeysAhead = MaxLead + NetMaxInputDelay + 1;

struct TNetNotice {
    enum TKind : uint8_t {
        Ready,      // the fingerprints match: the host may start games
        Refused,    // the other side (or this one) will not play: Text says why; the connection ends
        GameStarted, // the joiner: the host started a game (Start holds it); the pond must be built
        Paused,     // both games stand still at the same tick: the in-game menu opens
        Continued,  // the other side chose CONTINUE
        Aborted,    // the other side chose ABORT GAME: back to the title
        WentApart,  // the full-state hashes differ, or the other side broke the protocol: the game ends
        PeerLeft,   // the other side closed, crashed or vanished
        NoAnswer,   // the host never answered (Text: why, when more is known)
        GameFull,   // the host already has its second player
    } Kind = Ready;
    std::string Text;
    TNetStart Start;
    int64_t Tick = 0; // WentApart: the tick whose hashes differ, or this side's tick when it broke
    std::string Detail; // WentApart, the other side broken: what it sent, for the log
};

// What a joiner given only an address says when the host did not tell its ticket.
extern const char* const NoTicketText;

// What a side says when the fingerprints differ, in the players' words.
std::string MismatchText(TNetMismatch mismatch, const TNetFingerprint& mine, const TNetFingerprint& theirs);
std::string RefuseText(TNetRefuseReason reason);

struct TNetPlayStats {
    int64_t Rollbacks = 0, TicksReplayed = 0, LongestRollback = 0;
    int64_t Slowed = 0; // process ticks given up to let the other side catch up
};

// What a side holds for the other side's messages, entry by entry: every count has a small bound
// whatever the other side sends (the keys and hashes of the ticks played are not counted: they
// grow with the game, one entry per tick, at this side's own pace).
struct TNetPlayHeld {
    size_t InboxTicks = 0;  // the other side's keys waiting for a gap to close
    size_t EarlyKeys = 0;   // its keys for ticks the session has not reached
    size_t Escapes = 0;     // Escapes still to stop the game
    size_t Continues = 0;   // pauses the other side already left
    size_t TheirHashes = 0; // its hashes of ticks this side has not confirmed
    size_t Notices = 0;
    size_t Total() const { return InboxTicks + EarlyKeys + Escapes + Continues + TheirHashes + Notices; }
};

class TNetPlay {
public:
    // `inputDelay` (0..3): ticks between reading this side's keys and playing them.
    TNetPlay(TNetTransport& transport, bool host, const TNetFingerprint& fingerprint, int inputDelay);
    ~TNetPlay();

    // The network's work, once per process tick whatever runs: receives and answers messages,
    // feeds the other side's keys to the game and, while the game stands paused, corrects it.
    void Pump(int64_t nowMs);
    std::vector<TNetNotice> TakeNotices();

    bool Connected() const { return transport_.Connected(); }
    // Fingerprints compared and alike: games may be played.
    bool Ready() const { return gate_.Ready(); }
    bool IsHost() const { return host_; }
    bool GameRunning() const { return session_ != nullptr; }
    bool Paused() const { return paused_; }
    int LocalPlayer() const { return host_ ? 0 : 1; }

    // The host: the Start message for a new game with these settings (the game number filled
    // in); it is sent at once. Build the pond from it, then call BeginGame. Null when not ready.
    std::optional<TNetStart> StartGame(uint64_t seed, const TNetSettings& settings);
    // The pond of `start` is built: the game runs through `game` from tick 0.
    void BeginGame(TRollbackGame& game, const TNetStart& start);
    // One process tick of the running game (not while paused): this side's keys now (five
    // action bits) and whether Escape went down. Plays at most one tick.
    void GameTick(uint8_t keys, bool escape, int64_t nowMs);
    // The in-game menu's choices, while paused.
    void Continue();
    void Abort();
    // The game ends here without a word to the other side (it learns otherwise, or has left).
    void EndGame();
    // Says goodbye; the transport's end follows.
    void Leave();

    std::vector<TTickEvent> TakeEffects();
    // Waiting for the other side's keys for at least NetWaitNoticeMs.
    bool WaitingLong(int64_t nowMs) const { return waitingSince_ >= 0 && nowMs - waitingSince_ >= NetWaitNoticeMs; }

    int64_t CurrentTick() const;
    // The tick the next keys given to GameTick are for (they are played inputDelay ticks late).
    int64_t NextKeyTick() const { return static_cast<int64_t>(localKeys_.size()); }
    int64_t ConfirmedTicks() const;
    // The agreed actions of a confirmed tick (bit a for action a, both players).
    uint16_t ConfirmedActions(int64_t tick) const;
    // The full-state hash after `tick` confirmed ticks (a multiple of NetHashInterval), if known.
    std::optional<uint32_t> ConfirmedHash(int64_t tick) const;
    uint16_t GameNumber() const { return game_; }
    const TNetPlayStats& Stats() const { return stats_; }
    TNetPlayHeld Held() const;
    const TNetTimeSync& TimeSync() const { return sync_; }
    // How many ticks this side runs ahead of the other (it gives up ticks above one).
    double TicksAhead() const { return ahead_; }

private:
    void Send(const TNetMessage& message);
    // Does what the seat's gate (gate.h) asks: drops a side that never greeted, lets a refused
    // one go.
    void GuardSeat(int64_t nowMs);
    void Handle(const TNetMessage& message, int64_t nowMs);
    void Received(const std::vector<uint8_t>& bytes, int64_t nowMs);
    void TakeKeys(const TNetKeys& keys);
    void NoteEscape(int64_t keyTick);
    void AddLocalWord(uint16_t word);
    // The other side sent what no working program sends: the game ends here, and it is told.
    void Broken(const std::string& detail);
    void AfterTicks(int64_t nowMs);
    void CheckHashes();
    void TakeHash(const TNetHash& hash);
    void TakeContinue(const TNetContinue& cont);
    void WentApart(int64_t tick);
    void Notice(TNetNotice::TKind kind, const std::string& text = {});
    void Refuse(TNetRefuseReason reason, const std::string& text);
    void SendKeys();
    // The tick both games stop before, from the Escapes known: none (INT64_MAX) when none counts.
    int64_t PausePoint() const;

    TNetTransport& transport_;
    bool host_;
    TNetFingerprint fingerprint_;
    int inputDelay_; // 0..NetMaxInputDelay
    TSeatGate gate_; // who keeps the seat: the greeting, the refusals, their deadlines
    bool leaving_ = false;
    int64_t now_ = 0;
    std::vector<TNetNotice> notices_;

    // The running game.
    uint16_t game_ = 0;
    std::unique_ptr<TRollbackSession> session_;
    TKeyOutbox outbox_;
    TKeyInbox inbox_;
    std::vector<uint16_t> localKeys_;   // this side's key words by tick (escape bit included)
    std::vector<uint16_t> remoteKeys_;  // the other side's, as they arrived without a gap
    int64_t givenToSession_ = 0; // local ticks handed to the session
    int64_t fedRemote_ = 0;      // remote ticks handed to the session
    std::set<int64_t> escapes_;  // key ticks with Escape, either side
    int64_t pauseFloor_ = 0;     // only Escapes from this key tick on still count
    bool paused_ = false;
    int64_t pausedAt_ = -1;
    std::set<int64_t> continued_; // pause ticks ahead that the other side already left
    bool pendingEscape_ = false;
    uint8_t pendingKeys_ = 0;  // keys pressed on ticks whose keys were not read
    uint8_t lastReadKeys_ = 0; // the keys of the last key word taken
    std::map<int64_t, uint64_t> theirs_; // tick not yet confirmed here -> the other side's hash
    size_t hashesSent_ = 0;
    int64_t waitingSince_ = -1;
    TNetTimeSync sync_;
    int64_t lastPing_ = -1'000'000;
    int slowCounter_ = 0;
    double ahead_ = 0; // ticks this side runs ahead of the other in time, smoothed
    TNetPlayStats stats_;
};
