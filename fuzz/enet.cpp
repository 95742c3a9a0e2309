// Raw datagrams from three senders on 127.0.0.1 into a real host's socket, through the
// transport's gate and ENet: nothing may fault, and a sender that never sent a connection
// request with the host's ticket (nor a discovery probe, which a prober on the host's own
// machine is answered) must get not one byte back, whatever else it sent.
//
// Input: records of [sender][length][bytes], each sent as one datagram, the host serviced
// after each.
#include "net/enet_transport.h"

#include <enet/enet.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

namespace {

constexpr uint32_t Ticket = 0x1D2C3B4A;
constexpr int Senders = 3;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "gate: %s\n", what);
    std::abort();
}

uint32_t BigEndian32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// ENet's connection request as it stands on the wire: a header for no peer yet (0xFFF, not
// compressed; two bytes more with the sent-time flag), then a 48-byte CONNECT whose last four
// bytes are its data, the ticket.
bool CarriesTheTicket(std::span<const uint8_t> d)
{
    if (d.size() < 2)
        return false;
    const unsigned peer = static_cast<unsigned>(d[0]) << 8 | d[1];
    if ((peer & 0x0FFF) != 0x0FFF || (peer & 0x4000) != 0)
        return false;
    const size_t header = (peer & 0x8000) ? 4 : 2;
    return d.size() >= header + 48 && (d[header] & 0x0F) == 2 && BigEndian32(&d[header + 44]) == Ticket;
}

bool IsProbe(std::span<const uint8_t> d)
{
    TNetMessage m;
    return DecodePacket(d, m) == TNetError::None && TypeOf(m) == TNetType::Probe;
}

struct TSenders {
    std::array<ENetSocket, Senders> Sockets{};
    TSenders()
    {
        std::string error;
        if (!EnetStart(error))
            Fail(error.c_str());
        for (ENetSocket& s : Sockets) {
            s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
            ENetAddress at{};
            enet_address_set_host_ip(&at, "127.0.0.1");
            if (s == ENET_SOCKET_NULL || enet_socket_bind(s, &at) != 0)
                Fail("cannot open a sender's socket");
            enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
        }
    }
    // Bytes waiting for a sender, read away.
    size_t Drain(int i)
    {
        size_t bytes = 0;
        uint8_t data[4096];
        for (;;) {
            ENetAddress from;
            ENetBuffer b;
            b.data = data;
            b.dataLength = sizeof data;
            const int got = enet_socket_receive(Sockets[static_cast<size_t>(i)], &from, &b, 1);
            if (got <= 0)
                return bytes;
            bytes += static_cast<size_t>(got);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSenders senders;
    for (int i = 0; i < Senders; ++i)
        senders.Drain(i); // whatever the last input's host said after its end
    TEnetOptions options;
    options.Bind = "127.0.0.1";
    options.Ticket = Ticket;
    std::string error;
    const std::unique_ptr<TEnetTransport> host = TEnetTransport::Host(0, options, error);
    if (!host)
        Fail(error.c_str());
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = host->Port();

    std::array<bool, Senders> keyed{};
    TNetEvent event;
    for (size_t at = 0; at + 2 <= size;) {
        const int sender = data[at] % Senders;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const std::span<const uint8_t> datagram(data + at + 2, length);
        at += 2 + length;
        keyed[static_cast<size_t>(sender)] =
            keyed[static_cast<size_t>(sender)] || CarriesTheTicket(datagram) || IsProbe(datagram);
        ENetBuffer b;
        b.data = const_cast<uint8_t*>(datagram.data());
        b.dataLength = datagram.size();
        enet_socket_send(senders.Sockets[static_cast<size_t>(sender)], &to, &b, 1);
        while (host->Poll(event)) {
        }
    }
    while (host->Poll(event)) {
    }
    for (int i = 0; i < Senders; ++i)
        if (senders.Drain(i) != 0 && !keyed[static_cast<size_t>(i)])
            Fail("a sender without the ticket was answered");
    return 0;
}
