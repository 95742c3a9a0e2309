// Feeds arbitrary bytes to the network packet decoder: it must never fault, and whatever it
// takes must encode back to the very same bytes (so nothing is read loosely); key packets it
// takes then go through the key inbox, which must hold its own rules.
#include "net/keys.h"
#include "net/protocol.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "network packet: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TNetMessage message;
    uint8_t version = 0;
    if (DecodePacket(std::span<const uint8_t>(data, size), message, &version) != TNetError::None)
        return 0;
    std::vector<uint8_t> again = EncodePacket(message);
    if (again.size() != size)
        Fail("the taken packet encodes to another length");
    again[2] = version;
    for (size_t i = 0; i < size; ++i)
        if (again[i] != data[i])
            Fail("the taken packet encodes to other bytes");
    if (auto* keys = std::get_if<TNetKeys>(&message)) {
        TKeyInbox inbox;
        const bool taken = inbox.Take(*keys);
        if (taken != (static_cast<uint64_t>(keys->FirstTick) + keys->Count <= TKeyInbox::Window))
            Fail("the inbox judged the window wrongly");
        if (taken && keys->FirstTick == 0 && inbox.Received() != keys->Count)
            Fail("the inbox lost ticks");
    }
    return 0;
}
