// Rollback without a network: the two players' keys meet here. The local player's keys come
// every tick; the other player's may come several ticks late. The session predicts the keys
// it lacks (the last keys known), plays ahead, and when a key arrives that differs from its
// prediction it restores the state saved before that tick and plays forward again. Up to
// MaxLead ticks (250 ms) are predicted; beyond that the session waits for the other side.
//
// The seam to the game is small: save the state (into one of a ring of slots), load it, play
// one tick with agreed keys, hash the state. The effects of a tick (sounds, tables, the level
// reached) are collected per tick and handed out once, when their tick is confirmed (both
// players' keys known), or for sounds, in SoundsWhenPlayed mode, as soon as the tick is first
// played: a sound that a rollback takes back before it was handed out is dropped, one handed
// out plays on and is not handed out again when its tick is played again.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "flow/snapshot.h"
#include "flow/state_hash.h"
#include "flow/tick.h"

constexpr int MaxLead = 15;
// The other side's keys reach at most this far beyond the local keys given: it plays at most
// MaxLead ticks past our keys it holds, and both sides read keys a few ticks before playing
// them. Keys further ahead come from a broken sender and are refused, so nothing piles up.
constexpr int MaxRemoteAhead = 2 * MaxLead;

class TRollbackGame {
public:
    virtual ~TRollbackGame() = default;
    virtual void SaveState(int slot) = 0;
    virtual void LoadState(int slot) = 0;
    // One tick with the agreed actions (bit a for action a: player 1's five, then player 2's).
    virtual void AdvanceTick(uint16_t actions) = 0;
    virtual uint32_t StateHash() = 0;
};

// The world's hash as a tick sees the world: with the game's running flag set.
TStateHash TickStateHash();

// The pond as the rollback game: snapshots of the whole world, StepWorld, the state hash.
// The game's running flag is the program's, not the pond's: the in-game menu clears it between
// ticks while a network game stands paused. A rollback leaves it as it stands (taking it from a
// snapshot would resume the game without RETURN TO GAME), and the hash sees it as every tick
// sees it, set (TickStateHash), so that a side that hashes a tick after its menu opened agrees
// with one that hashed it before.
class TWorldRollbackGame final : public TRollbackGame {
public:
    void SaveState(int slot) override;
    void LoadState(int slot) override;
    void AdvanceTick(uint16_t actions) override { StepWorld(actions); }
    uint32_t StateHash() override;

private:
    std::vector<TWorldSnapshot> slots_;
};

// One effect of a tick, as the session hands it out.
struct TTickEvent {
    enum TKind : uint8_t { Sound, StopSound, LevelStarted, ResultTable } Kind = Sound;
    int64_t Tick = 0;
    int32_t Id = 0; // the sound, or the level
    bool Positioned = false;
    int32_t Frequency = 0;
    double X = 0, Y = 0, Z = 0;
    std::vector<TTxtLinia> Lines;

    bool SameAs(const TTickEvent& o) const;
};

struct TSessionEvent {
    enum TKind : uint8_t { Running, Waiting, Resumed, TimeSync } Kind = Running;
    int64_t Tick = 0;
    int32_t TicksAhead = 0; // TimeSync: how far this side runs ahead of the other's keys
};

class TRollbackSession {
public:
    enum class TSoundMode { WhenConfirmed, WhenPlayed };

    // `localPlayer` 0 or 1: whose five actions AddLocalKeys gives.
    TRollbackSession(TRollbackGame& game, int localPlayer, TSoundMode sounds = TSoundMode::WhenPlayed);

    // The local player's keys for the next tick to play (five bits: up, down, left, right,
    // tongue). Ignored while the session waits, when keys for that tick are already given.
    void AddLocalKeys(uint8_t keys);
    // The other player's keys for `tick`, in any order and any number of times. False (and
    // nothing taken) beyond MaxRemoteAhead ticks past the local keys given.
    bool AddRemoteKeys(int64_t tick, uint8_t keys);
    // Corrects a wrong prediction if one came to light, then plays the next tick unless that
    // would predict more than MaxLead ticks (then the session waits) or the local keys for it
    // have not been given: false when no tick was played.
    bool Advance();

    // The effects ready to be handled, in tick order; each is handed out once.
    std::vector<TTickEvent> TakeEffects();
    std::vector<TSessionEvent> TakeSessionEvents();

    int64_t CurrentTick() const { return tick_; }       // ticks played
    int64_t ConfirmedTicks() const { return confirmed_; } // ticks played with both players' real keys
    int64_t Rollbacks() const { return rollbacks_; }
    int64_t TicksReplayed() const { return replayed_; }
    // Remote keys held for ticks not yet reached (at most MaxRemoteAhead and a few).
    size_t EarlyKeys() const { return early_.size(); }
    // Tick t -> the state's hash after t ticks, for every confirmed multiple of 60.
    const std::map<int64_t, uint32_t>& ConfirmedHashes() const { return hashes_; }

private:
    struct TTickRecord {
        uint8_t Local = 0;
        uint8_t Remote = 0;       // the keys used (real or predicted)
        bool RemoteKnown = false; // real keys have arrived
        uint32_t SavedHash = 0;   // of the state before this tick, when that tick is a multiple of 60
        std::vector<TTickEvent> Effects;
    };
    class TCollector;

    TTickRecord& Record(int64_t tick);
    uint8_t Predict(int64_t tick) const;
    uint16_t Actions(const TTickRecord& r) const;
    void PlayTick(int64_t tick);
    void RollBackTo(int64_t tick);
    void Confirm();
    void HandOut(TTickRecord& r, int64_t tick, bool confirmed);
    static int Slot(int64_t tick) { return static_cast<int>(tick % (MaxLead + 2)); }

    TRollbackGame& game_;
    int localPlayer_;
    TSoundMode soundMode_;
    int64_t tick_ = 0, confirmed_ = 0, rollbacks_ = 0, replayed_ = 0;
    int64_t localKeysFor_ = 0; // the next tick that takes local keys
    int64_t firstWrong_ = -1;  // the earliest tick played with a wrong prediction
    int64_t latestRemote_ = -1; // the latest tick the other side's keys came for
    uint8_t lastConfirmedRemote_ = 0;
    bool waiting_ = false, started_ = false;
    std::deque<TTickRecord> records_; // from tick recordsBase_ on
    int64_t recordsBase_ = 0;
    std::map<int64_t, uint8_t> early_; // remote keys for ticks not yet recorded
    std::vector<TTickEvent> ready_, handedOut_;
    std::vector<TSessionEvent> events_;
    std::map<int64_t, uint32_t> hashes_;
};
