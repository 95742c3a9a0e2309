/*
 * Plays ticks ahead on predicted keys and takes them back when the real ones differ. Keys enter
 * through AddLocalKeys and AddRemoteKeys into one record per tick; Advance then corrects,
 * confirms, plays one tick and confirms again. PlayTick saves the state before each tick and
 * gathers its effects in the record, from where they pass to ready_ and out through TakeEffects.
 * Records start at the first unconfirmed tick, because a confirmed one is never replayed.
 */
#include "flow/rollback.h"

#include <algorithm>

#include "flow/game.h"
#include "flow/state_hash.h"

void TWorldRollbackGame::SaveState(int slot)
{
    // Slots are made on first use; later saves reuse the storage of the snapshot already there.
    if (slots_.size() <= static_cast<size_t>(slot))
        slots_.resize(static_cast<size_t>(slot) + 1);
    SaveWorld(slots_[static_cast<size_t>(slot)]);
}

void TWorldRollbackGame::LoadState(int slot)
{
    const bool running = Gra && Gra->Running;
    LoadWorld(slots_.at(static_cast<size_t>(slot)));
    if (Gra)
        Gra->Running = running;
}

TStateHash TickStateHash()
{
    if (!Gra || Gra->Running)
        return HashWorldState();
    Gra->Running = true;
    const TStateHash hash = HashWorldState();
    Gra->Running = false;
    return hash;
}

uint32_t TWorldRollbackGame::StateHash() { return TickStateHash().Combined(); }

bool TTickEvent::SameAs(const TTickEvent& o) const
{
    if (Kind != o.Kind || Tick != o.Tick || Id != o.Id)
        return false;
    // A table counts as the same by the text of its lines alone.
    if (Kind == ResultTable) {
        if (Lines.size() != o.Lines.size())
            return false;
        for (size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].Text != o.Lines[i].Text)
                return false;
        return true;
    }
    // Exact comparison: a replayed sound whose position or frequency moved at all counts as a new
    // one.
    return Positioned == o.Positioned && Frequency == o.Frequency && X == o.X && Y == o.Y && Z == o.Z;
}

// Gathers one tick's effects instead of handling them.
class TRollbackSession::TCollector final : public TTickEffects {
public:
    TCollector(std::vector<TTickEvent>& into, int64_t tick) : into_(into), tick_(tick) {}
    void Sound(int id, bool positioned, int frequency, double x, double y, double z) override
    {
        TTickEvent e;
        e.Kind = TTickEvent::Sound;
        e.Tick = tick_;
        e.Id = id;
        e.Positioned = positioned;
        e.Frequency = frequency;
        e.X = x;
        e.Y = y;
        e.Z = z;
        into_.push_back(std::move(e));
    }
    void StopSound(int id) override { Add(TTickEvent::StopSound, id); }
    void LevelStarted(int level) override { Add(TTickEvent::LevelStarted, level); }
    void ResultTable(const std::vector<TTxtLinia>& lines) override { Add(TTickEvent::ResultTable, 0).Lines = lines; }

private:
    TTickEvent& Add(TTickEvent::TKind kind, int32_t id)
    {
        TTickEvent e;
        e.Kind = kind;
        e.Tick = tick_;
        e.Id = id;
        into_.push_back(std::move(e));
        return into_.back();
    }
    std::vector<TTickEvent>& into_;
    int64_t tick_;
};

namespace {
bool IsSound(const TTickEvent& e) { return e.Kind == TTickEvent::Sound || e.Kind == TTickEvent::StopSound; }
} // namespace

TRollbackSession::TRollbackSession(TRollbackGame& game, int localPlayer, TSoundMode sounds)
    : game_(game), localPlayer_(localPlayer == 1 ? 1 : 0), soundMode_(sounds)
{
}

// Appends records up to `tick` and moves keys that came early into them. The tick must not lie
// before recordsBase_, or the index below would be negative.
TRollbackSession::TTickRecord& TRollbackSession::Record(int64_t tick)
{
    while (recordsBase_ + static_cast<int64_t>(records_.size()) <= tick) {
        const int64_t t = recordsBase_ + static_cast<int64_t>(records_.size());
        records_.emplace_back();
        const auto it = early_.find(t);
        if (it != early_.end()) {
            records_.back().Remote = it->second;
            records_.back().RemoteKnown = true;
            early_.erase(it);
        }
    }
    return records_[static_cast<size_t>(tick - recordsBase_)];
}

void TRollbackSession::AddLocalKeys(uint8_t keys)
{
    if (localKeysFor_ != tick_)
        return;
    // The mask keeps five bits, so that Actions can pack both players without one spilling into
    // the other.
    Record(tick_).Local = keys & 0x1F;
    ++localKeysFor_;
}

bool TRollbackSession::AddRemoteKeys(int64_t tick, uint8_t keys)
{
    keys &= 0x1F;
    // With local keys given up to tick 9, localKeysFor_ is 10 and tick 39 is the last one
    // accepted.
    if (tick >= localKeysFor_ + MaxRemoteAhead)
        return false;
    // A late repeat for a confirmed tick is no error: it is accepted and has no effect.
    if (tick < confirmed_ || tick < 0)
        return true;
    latestRemote_ = std::max(latestRemote_, tick);
    if (tick >= recordsBase_ + static_cast<int64_t>(records_.size())) {
        // emplace keeps the first keys that came for a tick, as the RemoteKnown check does for
        // recorded ticks.
        early_.emplace(tick, keys);
        return true;
    }
    TTickRecord& r = Record(tick);
    if (r.RemoteKnown)
        return true;
    r.RemoteKnown = true;
    // Only a tick already played with other keys needs a rollback. The earliest one is kept, since
    // replaying from there corrects the later ones too.
    if (tick < tick_ && r.Remote != keys && (firstWrong_ < 0 || tick < firstWrong_))
        firstWrong_ = tick;
    r.Remote = keys;
    return true;
}

uint8_t TRollbackSession::Predict(int64_t tick) const
{
    // Looks back for the nearest real keys: with ticks 7 and 9 known, tick 8 takes those of 7.
    // Once the records are used up, the last confirmed keys serve, or none at the start.
    for (int64_t t = tick - 1; t >= recordsBase_; --t) {
        const TTickRecord& r = records_[static_cast<size_t>(t - recordsBase_)];
        if (r.RemoteKnown)
            return r.Remote;
    }
    return lastConfirmedRemote_;
}

uint16_t TRollbackSession::Actions(const TTickRecord& r) const
{
    // Player 1 fills bits 0 to 4 and player 2 bits 5 to 9 on both sides, whoever is local. Local
    // 0x01 and remote 0x10 give 0x201 for local player 0, and 0x30 for local player 1.
    const uint16_t local = r.Local, remote = r.Remote;
    return localPlayer_ == 0 ? static_cast<uint16_t>(local | (remote << 5))
                             : static_cast<uint16_t>(remote | (local << 5));
}

void TRollbackSession::PlayTick(int64_t tick)
{
    TTickRecord& r = Record(tick);
    // A replay predicts again, so a corrected tick also changes the guesses for the unknown ticks
    // after it.
    if (!r.RemoteKnown)
        r.Remote = Predict(tick);
    // The save must come before AdvanceTick: the slot holds the state that RollBackTo needs to
    // play this very tick again.
    game_.SaveState(Slot(tick));
    if (tick % 60 == 0)
        r.SavedHash = game_.StateHash();
    r.Effects.clear();
    TCollector collector(r.Effects, tick);
    SetTickEffects(&collector);
    game_.AdvanceTick(Actions(r));
    SetTickEffects(nullptr);
    if (soundMode_ == TSoundMode::WhenPlayed) {
        // A sound already handed out for this tick is not handed out again when the tick is
        // played again; one the tick no longer makes plays on.
        std::vector<bool> used(handedOut_.size(), false);
        // Each handed-out sound can match only once, so two equal sounds in a tick need two
        // earlier ones to be held back.
        for (const TTickEvent& e : r.Effects) {
            if (!IsSound(e))
                continue;
            bool found = false;
            for (size_t i = 0; i < handedOut_.size() && !found; ++i) {
                if (!used[i] && handedOut_[i].SameAs(e)) {
                    used[i] = true;
                    found = true;
                }
            }
            if (!found)
                ready_.push_back(e);
        }
    }
}

void TRollbackSession::RollBackTo(int64_t tick)
{
    ++rollbacks_;
    // Slots repeat every 17 ticks, and at most 15 ticks are unconfirmed, so the slot still holds
    // the state before this tick: the save of tick 20 in slot 3 is overwritten only by tick 37.
    game_.LoadState(Slot(tick));
    // Effects of the taken-back ticks not handed out yet are dropped.
    ready_.erase(std::remove_if(ready_.begin(), ready_.end(), [&](const TTickEvent& e) { return e.Tick >= tick; }),
                 ready_.end());
    for (int64_t t = tick; t < tick_; ++t) {
        PlayTick(t);
        ++replayed_;
    }
}

void TRollbackSession::Confirm()
{
    // Stops at the first tick without real keys, even when later ones are known, so effects and
    // hashes follow tick order.
    while (confirmed_ < tick_ && Record(confirmed_).RemoteKnown) {
        TTickRecord& r = Record(confirmed_);
        for (TTickEvent& e : r.Effects)
            if (soundMode_ == TSoundMode::WhenConfirmed || !IsSound(e))
                ready_.push_back(std::move(e));
        r.Effects.clear();
        lastConfirmedRemote_ = r.Remote;
        ++confirmed_;
        // Handed-out sounds are remembered only to compare with a replay, which a confirmed tick
        // no longer gets.
        handedOut_.erase(std::remove_if(handedOut_.begin(), handedOut_.end(),
                                        [&](const TTickEvent& e) { return e.Tick < confirmed_; }),
                         handedOut_.end());
        // The hash belongs to the state before tick confirmed_. With confirmed_ at 60 and tick_ at
        // 64 the game has moved on, so the hash saved by PlayTick is used; with both at 60 the
        // live state is the right one.
        if (confirmed_ % 60 == 0)
            hashes_[confirmed_] = confirmed_ < tick_ ? Record(confirmed_).SavedHash : game_.StateHash();
    }
    while (recordsBase_ < confirmed_ && !records_.empty()) {
        records_.pop_front();
        ++recordsBase_;
    }
}

bool TRollbackSession::Advance()
{
    // The correction must precede Confirm, which would otherwise pass on the effects of a tick
    // played with wrong keys.
    if (firstWrong_ >= 0) {
        const int64_t from = firstWrong_;
        firstWrong_ = -1;
        RollBackTo(from);
    }
    Confirm();
    if (localKeysFor_ <= tick_)
        return false; // no local keys for the tick yet
    // With 100 ticks confirmed, tick 114 is still played and tick 115 waits.
    if (tick_ - confirmed_ >= MaxLead) {
        if (!waiting_ && started_)
            events_.push_back({TSessionEvent::Waiting, tick_, 0});
        waiting_ = true;
        return false;
    }
    if (!started_)
        events_.push_back({TSessionEvent::Running, tick_, 0});
    else if (waiting_)
        events_.push_back({TSessionEvent::Resumed, tick_, 0});
    started_ = true;
    waiting_ = false;
    PlayTick(tick_);
    ++tick_;
    // If the remote keys for this tick came early, it is confirmed at once and its effects are
    // ready now.
    Confirm();
    // With tick_ at 120 and the latest remote keys for tick 111, this side is 8 ahead and reports
    // 4.
    if (tick_ % 60 == 0) {
        // How far this side runs ahead of the other's keys; the game answers by waiting a little.
        const int32_t ahead = static_cast<int32_t>(tick_ - 1 - latestRemote_);
        if (ahead >= 3)
            events_.push_back({TSessionEvent::TimeSync, tick_, ahead / 2});
    }
    return true;
}

std::vector<TTickEvent> TRollbackSession::TakeEffects()
{
    // Sounds of newer ticks may have been queued before the confirmed effects of older ones. The
    // stable sort keeps the order within a tick.
    std::stable_sort(ready_.begin(), ready_.end(),
                     [](const TTickEvent& a, const TTickEvent& b) { return a.Tick < b.Tick; });
    for (const TTickEvent& e : ready_)
        if (e.Tick >= confirmed_)
            handedOut_.push_back(e);
    std::vector<TTickEvent> out;
    out.swap(ready_);
    return out;
}

std::vector<TSessionEvent> TRollbackSession::TakeSessionEvents()
{
    std::vector<TSessionEvent> out;
    out.swap(events_);
    return out;
}
