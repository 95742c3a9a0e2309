/*
 * Keys are queued by tick on both sides: the outbox drops its front as ticks are confirmed, while
 * the inbox fills slots in any order and moves its count over the unbroken run.
 */
#include "net/keys.h"

#include <algorithm>

namespace {
// Lies just above the 16 key bits, so a tick with no keys (0x10000) differs from an empty slot
// (0).
constexpr uint32_t Known = 1u << 16;
}

void TKeyOutbox::Add(uint16_t keys) { pending_.push_back(keys); }

void TKeyOutbox::Confirm(uint32_t received)
{
    // With confirmed_ 10 and 3 pending, only 11 to 13 pass; a larger count would erase beyond the
    // queue's end.
    if (received <= confirmed_ || received > Ticks())
        return;
    pending_.erase(pending_.begin(), pending_.begin() + (received - confirmed_));
    confirmed_ = received;
}

TNetKeys TKeyOutbox::Packet(uint16_t game, uint32_t received) const
{
    TNetKeys p;
    p.Game = game;
    p.Received = received;
    p.FirstTick = confirmed_;
    p.Count = static_cast<uint8_t>(std::min<size_t>(pending_.size(), NetMaxKeyTicks));
    std::copy_n(pending_.begin(), p.Count, p.Keys.begin());
    return p;
}

bool TKeyInbox::Take(const TNetKeys& packet)
{
    // In 64 bits a first tick near the top of uint32_t cannot wrap round to a small end.
    const uint64_t first = packet.FirstTick, end = first + packet.Count;
    if (end > static_cast<uint64_t>(received_) + Window || end > limit_)
        return false;
    // Check the whole packet before taking any of it.
    for (uint64_t t = std::max<uint64_t>(first, base_); t < end; ++t) {
        const size_t i = static_cast<size_t>(t - base_);
        if (i < slots_.size() && (slots_[i] & Known) && (slots_[i] & 0xFFFF) != packet.Keys[t - first])
            return false;
    }
    for (uint64_t t = std::max<uint64_t>(first, base_); t < end; ++t) {
        const size_t i = static_cast<size_t>(t - base_);
        if (i >= slots_.size())
            slots_.resize(i + 1, 0);
        slots_[i] = Known | packet.Keys[t - first];
    }
    while (received_ - base_ < slots_.size() && (slots_[received_ - base_] & Known))
        ++received_;
    return true;
}

uint16_t TKeyInbox::At(uint32_t tick) const
{
    if (tick < base_ || tick >= received_)
        return 0;
    return static_cast<uint16_t>(slots_[tick - base_] & 0xFFFF);
}

void TKeyInbox::Forget(uint32_t tick)
{
    // Stopping at received_ keeps base_ from passing it, so received_ - base_ in Take cannot wrap.
    tick = std::min(tick, received_);
    if (tick <= base_)
        return;
    slots_.erase(slots_.begin(), slots_.begin() + (tick - base_));
    base_ = tick;
}
