#include "online/hole_punch.h"

#include <algorithm>
#include <random>

#include "net/stun.h"

THolePunch::THolePunch() : datagram_(EncodeStunRequest({}))
{
    datagram_[1] = 0x11; // a binding indication: no answer is asked for
    std::random_device random;
    for (size_t i = 8; i < datagram_.size(); ++i)
        datagram_[i] = static_cast<uint8_t>(random());
}

void THolePunch::Aim(uint32_t address, uint16_t port)
{
    address_ = address;
    port_ = port;
    pending_ = true; // from the next tick on, which knows the time
}

void THolePunch::Step(int64_t now, bool connected, const TDatagramSend& send)
{
    if (pending_) {
        pending_ = false;
        until_ = now + ForMs;
        next_ = now;
    }
    if (until_ <= 0 || now < next_)
        return;
    if (now >= until_ || connected) {
        until_ = 0;
        return;
    }
    send(address_, port_, datagram_);
    next_ = std::max(next_ + EveryMs, now);
}
