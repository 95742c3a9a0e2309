/*
 * Each end keeps a queue of events stamped with the virtual time at which they fall due. Send
 * passes a packet to Carry, which draws its fate and pushes it into the other end's queue, and
 * Poll hands out the earliest item that is due. Both ends share one clock, one set of options and
 * one generator, so the order of calls on either end decides the draws.
 */
#include "net/simlink.h"

#include <algorithm>

struct TSimItem {
    int64_t At = 0;
    uint64_t Order = 0; // ties keep the order of sending
    uint64_t Seq = 0;   // of a key packet
    TNetEvent Event;
};

class TSimLink::TEnd final : public TNetTransport {
public:
    TEnd(TSimLink& link) : link_(link) {}

    bool Poll(TNetEvent& event) override
    {
        for (;;) {
            auto due = std::min_element(queue_.begin(), queue_.end(), [](const TSimItem& a, const TSimItem& b) {
                return a.At != b.At ? a.At < b.At : a.Order < b.Order;
            });
            if (due == queue_.end() || due->At > link_.now_)
                return false;
            TSimItem item = std::move(*due);
            queue_.erase(due);
            TNetEvent& e = item.Event;
            // The other end may go on sending until it sees the goodbye; what then arrives here is
            // dropped.
            if (e.Kind == TNetEventKind::Received && !connected_)
                continue;
            if (e.Kind == TNetEventKind::Received && e.Channel == TNetChannel::Keys && link_.options_.Sequenced) {
                // Arrivals numbered 5, 7, 6, 7 hand out 5 and 7: the 6 is older and the second 7
                // is a copy.
                if (item.Seq <= lastKeySeq_)
                    continue;
                lastKeySeq_ = item.Seq;
            }
            if (e.Kind == TNetEventKind::Connected) {
                connected_ = true;
                connecting_ = false;
            }
            if (e.Kind == TNetEventKind::Disconnected) {
                // When both ends disconnect, the other's goodbye can fall due after this end has
                // handed out its own event; it is skipped, so the caller is not told twice.
                if (!connected_ && !connecting_)
                    continue;
                connected_ = connecting_ = false;
                queue_.clear();
            }
            event = std::move(e);
            return true;
        }
    }

    void Send(TNetChannel channel, std::span<const uint8_t> data) override
    {
        if (connected_)
            link_.Carry(*this, channel, data);
    }

    bool Connected() const override { return connected_; }

    void Disconnect() override
    {
        if (!connected_)
            return;
        // The goodbye travels reliably, after everything already sent.
        TEnd& other = Other();
        if (!link_.cut_)
            Push(other, std::max(link_.now_ + link_.OneWay(), reliableAt_), 0, {TNetEventKind::Disconnected, {}, {}, TNetEnd::Left});
        queue_.clear();
        Push(*this, link_.now_, 0, {TNetEventKind::Disconnected, {}, {}, TNetEnd::Left});
        connected_ = false;
        connecting_ = true; // until its own event is handed out
    }

    TEnd& Other() { return link_.ends_[0].get() == this ? *link_.ends_[1] : *link_.ends_[0]; }
    void Push(TEnd& to, int64_t at, uint64_t seq, TNetEvent event) { to.queue_.push_back({at, order_++, seq, std::move(event)}); }

    TSimLink& link_;
    std::vector<TSimItem> queue_;
    bool connected_ = false;
    bool connecting_ = false;
    uint64_t order_ = 0;
    uint64_t nextKeySeq_ = 1;
    uint64_t lastKeySeq_ = 0;
    int64_t reliableAt_ = 0; // when this end's last reliable packet arrives at the other
    TSimLinkStats stats_;
};

TSimLink::TSimLink(const TSimLinkOptions& options) : options_(options), rng_(options.Seed)
{
    ends_[0] = std::make_unique<TEnd>(*this);
    ends_[1] = std::make_unique<TEnd>(*this);
}

// Defined here, where TEnd is complete, because unique_ptr must see the whole type to delete it.
TSimLink::~TSimLink() = default;

TNetTransport& TSimLink::Host() { return *ends_[0]; }
TNetTransport& TSimLink::Joiner() { return *ends_[1]; }
const TSimLinkStats& TSimLink::HostStats() const { return ends_[0]->stats_; }
const TSimLinkStats& TSimLink::JoinerStats() const { return ends_[1]->stats_; }

void TSimLink::Connect()
{
    cut_ = false;
    for (auto& end : ends_) {
        end->connecting_ = true;
        // Both key counters start over together: with an old lastKeySeq_, the new packets numbered
        // from 1 would be dropped as stale.
        end->lastKeySeq_ = 0;
        end->nextKeySeq_ = 1;
        end->reliableAt_ = 0;
        end->Push(*end, now_ + options_.DelayMs, 0, {TNetEventKind::Connected, {}, {}, {}});
    }
}

void TSimLink::Cut()
{
    cut_ = true;
    for (auto& end : ends_) {
        end->queue_.clear();
        if (end->connected_ || end->connecting_)
            end->Push(*end, now_ + options_.TimeoutMs, 0, {TNetEventKind::Disconnected, {}, {}, TNetEnd::TimedOut});
    }
}

void TSimLink::Advance(int64_t ms) { now_ += std::max<int64_t>(ms, 0); }

int TSimLink::OneWay()
{
    // With JitterMs 5 the remainder is 0 to 10, so the jitter is -5 to 5. The clamp below keeps a
    // jitter larger than the delay from placing an arrival before its sending.
    const int jitter = options_.JitterMs > 0 ? static_cast<int>(rng_() % static_cast<uint32_t>(2 * options_.JitterMs + 1)) - options_.JitterMs : 0;
    return std::max(0, options_.DelayMs + jitter);
}

// With p 0.25 a draw below 4194304 of 16777216 counts. A p of 0 returns before drawing, so it uses
// up no random number.
bool TSimLink::Chance(double p)
{
    // 24 bits of the generator: the same on every standard library, unlike its distributions.
    return p > 0 && static_cast<double>(rng_() >> 8) < p * static_cast<double>(1u << 24);
}

void TSimLink::Carry(TEnd& from, TNetChannel channel, std::span<const uint8_t> data)
{
    from.stats_.Packets++;
    from.stats_.Bytes += data.size();
    if (cut_)
        return;
    TEnd& to = from.Other();
    TNetEvent event{TNetEventKind::Received, channel, std::vector<uint8_t>(data.begin(), data.end()), {}};
    if (channel == TNetChannel::Reliable) {
        // Sent again a resend time after each loss; never before an earlier reliable packet.
        const int64_t resend = 2 * (options_.DelayMs + options_.JitterMs) + 30;
        // With a delay of 50 and a jitter of 10, resend is 150: two losses put the arrival 300 ms
        // later than without them.
        int64_t at = now_;
        while (Chance(options_.Loss)) {
            from.stats_.Lost++;
            at += resend;
        }
        // A packet that overtakes a delayed one is held to the same time, and the tie then falls
        // to Order, which keeps the order of sending.
        at = std::max(at + OneWay(), from.reliableAt_);
        from.reliableAt_ = at;
        from.Push(to, at, 0, std::move(event));
        return;
    }
    const uint64_t seq = from.nextKeySeq_++;
    if (Chance(options_.Loss)) {
        from.stats_.Lost++;
        return;
    }
    int64_t at = now_ + OneWay();
    if (Chance(options_.Reorder)) {
        from.stats_.Reordered++;
        at += 1 + static_cast<int64_t>(rng_() % static_cast<uint32_t>(2 * options_.DelayMs + 50));
    }
    if (Chance(options_.Duplicate)) {
        from.stats_.Duplicated++;
        // The copy has a delay of its own and the same number, so Poll can tell it is a double. It
        // must be pushed before the event is moved away below.
        from.Push(to, now_ + OneWay(), seq, event);
    }
    from.Push(to, at, seq, std::move(event));
}
