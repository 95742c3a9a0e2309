// Feeds one side of a network game a sequence of messages made from the input, as a hostile
// other side would send them, between ticks of the side's own game: whatever comes, the side
// never faults, what it holds for the other side's messages stays within its bound, and the
// heap grows by no more than a small amount over the whole sequence.
#include "flow/rollback.h"
#include "net/simlink.h"
#include "counter_game.h"
#include "online/netplay.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

[[noreturn]] void Fail(const char* what, size_t value)
{
    std::fprintf(stderr, "network session: %s (%zu)\n", what, value);
    std::abort();
}

const TNetFingerprint Print{"1.0.0", 2, 77, 99};

class TInput {
public:
    explicit TInput(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Empty() const { return at_ >= bytes_.size(); }
    uint8_t U8() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
    // A tick near `base`: mostly a little before or after it, sometimes anywhere.
    uint32_t TickNear(int64_t base)
    {
        const uint8_t how = U8();
        if (how >= 0xF0)
            return U32() & NetMaxTick;
        const int64_t t = base + static_cast<int8_t>(how);
        return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, NetMaxTick));
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// The most the side may hold at any time (see TNetPlayHeld): the other side's keys from the
// first missing tick to the limit, those fed early to the session, Escapes from the last pause
// on, a few pauses and hashes, and one frame's notices; each a couple of NetMaxKeysAhead at
// most. Anything that grows with the messages passes it soon.
constexpr size_t HeldBound = 8 * NetMaxKeysAhead;
// The heap beyond what the side held after its game started: its history grows by a few bytes
// a tick, and the link holds one frame's packets.
constexpr size_t HeapBound = size_t(1) << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TInput in(std::span<const uint8_t>(data, size));
    const uint8_t setup = in.U8();
    const bool sideHosts = setup & 1;
    TSimLinkOptions o;
    o.DelayMs = (setup >> 1) & 0x3F;
    TSimLink link(o);
    TCounterGame game;
    TNetPlay side(sideHosts ? link.Host() : link.Joiner(), sideHosts, Print, setup >> 6);
    TNetTransport& other = sideHosts ? link.Joiner() : link.Host();
    link.Connect();
    size_t baseline = 0;
    int frames = 0, unpolled = 0;

    auto frame = [&](uint8_t keys) {
        ++frames;
        unpolled = 0;
        link.Advance(17);
        side.Pump(link.Now());
        for (const TNetNotice& n : side.TakeNotices())
            if (n.Kind == TNetNotice::GameStarted)
                side.BeginGame(game, n.Start);
        if (side.GameRunning() && !side.Paused())
            side.GameTick(keys & 0x1F, keys & 0x20, link.Now());
        if (side.Paused() && (keys & 0xC0) == 0xC0)
            side.Continue();
        else if (side.Paused() && keys == 0x80)
            side.Abort();
        side.TakeEffects();
        for (const TNetNotice& n : side.TakeNotices())
            if (n.Kind == TNetNotice::GameStarted)
                side.BeginGame(game, n.Start);
        TNetEvent e;
        while (other.Poll(e)) {
        }
        const size_t held = side.Held().Total();
        if (held > HeldBound)
            Fail("holds too much for the other side", held);
        if (baseline && __sanitizer_get_current_allocated_bytes() > baseline + HeapBound)
            Fail("the heap grew", __sanitizer_get_current_allocated_bytes() - baseline);
    };
    for (int i = 0; i < 10; ++i)
        frame(0);
    // Mostly a greeting that matches, so that games are played.
    if ((setup & 0x80) == 0 || in.U8() < 0xE0)
        SendMessage(other, TNetHello{Print});
    for (int i = 0; i < 10; ++i)
        frame(0);
    TNetSettings settings;
    settings.Frogs[1].Control = 1;
    if (sideHosts) {
        if (const std::optional<TNetStart> start = side.StartGame(5, settings))
            side.BeginGame(game, *start);
    } else {
        SendMessage(other, TNetStart{1, 5, settings});
    }
    for (int i = 0; i < 5; ++i)
        frame(0);
    baseline = __sanitizer_get_current_allocated_bytes();

    // The side's own history grows a few bytes a tick; a few minutes of game keep it small.
    constexpr int MaxFrames = 20000;
    while (!in.Empty() && frames < MaxFrames) {
        // The link keeps what is sent until the side's next frame: not the side's memory.
        if (++unpolled > 256)
            frame(0);
        const uint8_t op = in.U8();
        const uint16_t gameNumber = (op & 0x80) ? in.U16() : side.GameNumber();
        const int64_t now = side.NextKeyTick();
        switch (op & 0x0F) {
        case 0:
        case 1:
        case 2: frame(in.U8()); break;
        case 3:
        case 4: {
            TNetKeys k;
            k.Game = gameNumber;
            k.Received = in.TickNear(now);
            k.FirstTick = in.TickNear(now);
            k.Count = static_cast<uint8_t>(in.U8() % (NetMaxKeyTicks + 1));
            if (k.FirstTick > NetMaxTick - k.Count)
                k.FirstTick = NetMaxTick - k.Count;
            const uint16_t word = in.U8() & NetKeyMask;
            for (uint8_t i = 0; i < k.Count; ++i)
                k.Keys[i] = word;
            SendMessage(other, k);
            break;
        }
        case 5: {
            const uint32_t t = in.TickNear(now / NetHashInterval) % (NetMaxTick / NetHashInterval);
            SendMessage(other, TNetHash{gameNumber, (t + 1) * NetHashInterval, in.U8()});
            break;
        }
        case 6: SendMessage(other, TNetContinue{gameNumber, in.TickNear(now)}); break;
        case 7: SendMessage(other, TNetAbort{gameNumber, in.TickNear(now)}); break;
        case 8: SendMessage(other, TNetPause{gameNumber, in.TickNear(now)}); break;
        case 9: SendMessage(other, TNetPing{in.U32(), in.TickNear(now)}); break;
        case 10: SendMessage(other, TNetPong{in.U8(), in.TickNear(now)}); break;
        case 11: SendMessage(other, TNetStart{gameNumber, in.U32(), settings}); break;
        case 12: SendMessage(other, TNetHello{Print}); break;
        case 13: SendMessage(other, TNetRefuse{static_cast<TNetRefuseReason>(1 + in.U8() % 6)}); break;
        case 14:
            for (int i = in.U8() % 16; i > 0; --i)
                frame(0);
            break;
        default: {
            // Many of one message at once: a flood.
            const int n = 1 + in.U8() * 4;
            const uint32_t first = in.TickNear(now);
            for (int i = 0; i < n; ++i) {
                if (op & 0x10)
                    SendMessage(other, TNetContinue{gameNumber, std::min(first + static_cast<uint32_t>(i), NetMaxTick)});
                else
                    SendMessage(other, TNetHash{gameNumber, (first / NetHashInterval + 1 + static_cast<uint32_t>(i)) * NetHashInterval, 1});
            }
            frame(0);
            break;
        }
        }
    }
    for (int i = 0; i < 3; ++i)
        frame(0);
    return 0;
}
