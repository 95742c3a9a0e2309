// The host's gate, against strangers on 127.0.0.x while a real player joins again and again:
// whoever connects without the host's ticket (or with a wrong one) gets not one byte back and
// costs the host no connection, whatever it does next; one address that holds the ticket keeps
// one handshake at most; and the player with the ticket gets in every time, within 2 s.
#include "net/enet_transport.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

constexpr uint32_t Ticket = 0x1234567;

TEnetOptions Loopback(uint32_t ticket)
{
    TEnetOptions o;
    o.Bind = "127.0.0.1";
    o.ProgramVersion = "9.9.9";
    o.Ticket = ticket;
    return o;
}

void PutU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    PutU16(b, static_cast<uint16_t>(v >> 16));
    PutU16(b, static_cast<uint16_t>(v));
}

// ENet's connection request, as a client sends it (big-endian on the wire): no peer yet, the
// sent time, and a CONNECT command that wants an acknowledgement.
std::vector<uint8_t> ConnectDatagram(uint32_t connectId, uint32_t ticket)
{
    std::vector<uint8_t> b;
    PutU16(b, 0xFFF | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME);
    PutU16(b, static_cast<uint16_t>(enet_time_get()));
    b.push_back(static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_CONNECT) | static_cast<uint8_t>(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
    b.push_back(0xFF); // ENet's control channel
    PutU16(b, 1);      // reliable sequence number
    PutU16(b, 0);      // the sender's peer
    b.push_back(0xFF); // session ids: let the host choose
    b.push_back(0xFF);
    for (const uint32_t v : {1392u, 65536u, 2u, 0u, 0u, 5000u, 2u, 2u, connectId, ticket})
        PutU32(b, v); // mtu, window, channels, bandwidths, throttle, connect id, data
    return b;
}

// The acknowledgement of a host's VERIFY_CONNECT as a sender that never heard it would guess it:
// for one peer slot and session, with the present time as its sent time.
std::vector<uint8_t> GuessedAck(uint16_t peer, uint16_t session)
{
    std::vector<uint8_t> b;
    PutU16(b, static_cast<uint16_t>(peer | session << ENET_PROTOCOL_HEADER_SESSION_SHIFT | ENET_PROTOCOL_HEADER_FLAG_SENT_TIME));
    PutU16(b, static_cast<uint16_t>(enet_time_get()));
    b.push_back(ENET_PROTOCOL_COMMAND_ACKNOWLEDGE);
    b.push_back(0xFF);
    PutU16(b, 0);
    PutU16(b, 1);                                         // the VERIFY_CONNECT's sequence number
    PutU16(b, static_cast<uint16_t>(enet_time_get() - 1)); // its sent time, about
    return b;
}

// A stranger: does its thing a little at every step; says how many bytes it was sent.
class TStranger {
public:
    virtual ~TStranger() = default;
    virtual void Step(uint16_t hostPort) = 0;
    virtual size_t BytesBack() = 0;
};

// A real ENet client that connects with `ticket` and, once connected (it never should be),
// greets wrongly, echoes what it hears, or keeps silent; whenever it is dropped or refused it
// connects again at once, as a stranger keeping a seat would.
class TEnetStranger final : public TStranger {
public:
    enum class TWay { Silent, WrongHello, EchoHello };
    TEnetStranger(const char* address, uint32_t ticket, TWay way) : ticket_(ticket), way_(way)
    {
        ENetAddress local{};
        enet_address_set_host_ip(&local, address);
        host_ = enet_host_create(&local, 1, NetChannels, 0, 0);
    }
    ~TEnetStranger() override
    {
        if (host_)
            enet_host_destroy(host_);
    }
    void Step(uint16_t hostPort) override
    {
        if (!host_)
            return;
        const uint32_t now = enet_time_get();
        if (!peer_ || ENET_TIME_DIFFERENCE(now, since_) > 300) {
            if (peer_)
                enet_peer_reset(peer_);
            ENetAddress to{};
            enet_address_set_host_ip(&to, "127.0.0.1");
            to.port = hostPort;
            peer_ = enet_host_connect(host_, &to, NetChannels, ticket_);
            since_ = now;
        }
        ENetEvent e;
        while (enet_host_service(host_, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT && way_ == TWay::WrongHello)
                Send(EncodePacket(TNetHello{{"6.6.6", 6, 6, 6}}));
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                if (way_ == TWay::EchoHello)
                    Send({e.packet->data, e.packet->data + e.packet->dataLength});
                enet_packet_destroy(e.packet);
            }
            if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                peer_ = nullptr;
        }
    }
    size_t BytesBack() override { return host_ ? host_->totalReceivedData : 0; }
    bool Ready() const { return host_ != nullptr; }

private:
    void Send(const std::vector<uint8_t>& bytes)
    {
        if (peer_)
            enet_peer_send(peer_, static_cast<enet_uint8>(TNetChannel::Reliable),
                           enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    uint32_t ticket_;
    TWay way_;
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    uint32_t since_ = 0;
};

// Raw datagrams from sockets of its own: connection requests never followed up (half-open), or
// followed by acknowledgements guessed for every peer slot and session.
class TRawStranger final : public TStranger {
public:
    enum class TWay { HalfOpen, GuessedAcks };
    TRawStranger(std::vector<std::string> addresses, uint32_t ticket, TWay way) : ticket_(ticket), way_(way)
    {
        for (const std::string& a : addresses) {
            const ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
            ENetAddress at{};
            enet_address_set_host_ip(&at, a.c_str());
            if (s == ENET_SOCKET_NULL || enet_socket_bind(s, &at) != 0) {
                ready_ = false;
                continue;
            }
            enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
            sockets_.push_back(s);
        }
    }
    ~TRawStranger() override
    {
        for (const ENetSocket s : sockets_)
            enet_socket_destroy(s);
    }
    void Step(uint16_t hostPort) override
    {
        for (const ENetSocket s : sockets_) {
            SendTo(s, hostPort, ConnectDatagram(random_(), ticket_));
            if (way_ == TWay::GuessedAcks)
                for (uint16_t peer = 0; peer < 8; ++peer)
                    for (uint16_t session = 0; session < 4; ++session)
                        SendTo(s, hostPort, GuessedAck(peer, session));
        }
    }
    size_t BytesBack() override
    {
        for (const ENetSocket s : sockets_) {
            uint8_t data[4096];
            for (;;) {
                ENetAddress from;
                ENetBuffer b;
                b.data = data;
                b.dataLength = sizeof data;
                const int got = enet_socket_receive(s, &from, &b, 1);
                if (got <= 0)
                    break;
                bytes_ += static_cast<size_t>(got);
            }
        }
        return bytes_;
    }
    bool Ready() const { return ready_; }

private:
    static void SendTo(ENetSocket s, uint16_t port, const std::vector<uint8_t>& bytes)
    {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        ENetBuffer b;
        b.data = const_cast<uint8_t*>(bytes.data());
        b.dataLength = bytes.size();
        enet_socket_send(s, &to, &b, 1);
    }
    uint32_t ticket_;
    TWay way_;
    std::vector<ENetSocket> sockets_;
    std::mt19937 random_{5};
    size_t bytes_ = 0;
    bool ready_ = true;
};

std::vector<std::string> Addresses(int first, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back("127.0.2." + std::to_string(first + i));
    return out;
}

struct TStrangerCase {
    const char* What;
    std::function<std::unique_ptr<TStranger>()> Make;
    bool Answered; // holds the ticket: answered, but held to one handshake
};

// One stranger at work, first alone, then while the player joins and leaves again and again.
void AgainstStranger(const TStrangerCase& c)
{
    constexpr int Joins = 10;
    std::string error;
    std::unique_ptr<TEnetTransport> host = TEnetTransport::Host(0, Loopback(Ticket), error);
    ASSERT_TRUE(host) << error;
    const std::unique_ptr<TStranger> stranger = c.Make();
    int hostEvents = 0;
    size_t mostOthers = 0;
    auto pump = [&](TEnetTransport* joiner, const std::function<bool()>& done, double seconds) {
        const auto deadline = TClock::now() + std::chrono::duration<double>(seconds);
        while (TClock::now() < deadline) {
            stranger->Step(host->Port());
            TNetEvent e;
            while (host->Poll(e))
                ++hostEvents;
            while (joiner && joiner->Poll(e)) {
            }
            if (!joiner) // the player's own handshake and goodbye count as others too
                mostOthers = std::max(mostOthers, host->Others());
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    pump(nullptr, [] { return false; }, 0.5);
    for (int join = 0; join < Joins; ++join) {
        std::unique_ptr<TEnetTransport> player = TEnetTransport::Join("127.0.0.1", host->Port(), Loopback(Ticket), error);
        ASSERT_TRUE(player) << error;
        ASSERT_TRUE(pump(player.get(), [&] { return player->Connected() && host->Connected(); }, 2.0))
            << "join " << join << " did not get in within 2 s";
        player->Disconnect();
        ASSERT_TRUE(pump(player.get(), [&] { return !host->Connected(); }, 3.0));
    }
    EXPECT_EQ(hostEvents, 2 * Joins) << "the host heard of someone else than its player";
    if (c.Answered) {
        EXPECT_GT(stranger->BytesBack(), 0u);
        EXPECT_EQ(mostOthers, 1u) << "one address kept more or less than one handshake";
    } else {
        EXPECT_EQ(stranger->BytesBack(), 0u) << "bytes sent back to a stranger";
        EXPECT_EQ(mostOthers, 0u) << "a stranger cost the host a connection";
    }
}

} // namespace

TEST(NetEnetGate, StrangersGetNoAnswerAndThePlayerGetsInEveryTime)
{
    std::string error;
    ASSERT_TRUE(EnetStart(error)) << error;
    using E = TEnetStranger;
    using R = TRawStranger;
    const TStrangerCase cases[] = {
        {"connects without a ticket, from the player's own address (as behind one router)",
         [] { return std::make_unique<E>("127.0.0.1", 0, E::TWay::Silent); }, false},
        {"connects with a wrong ticket", [] { return std::make_unique<E>("127.0.2.2", Ticket ^ 0x40, E::TWay::Silent); }, false},
        {"would greet wrongly", [] { return std::make_unique<E>("127.0.2.3", 0, E::TWay::WrongHello); }, false},
        {"would echo the host's Hello", [] { return std::make_unique<E>("127.0.2.4", Ticket + 1, E::TWay::EchoHello); }, false},
        {"floods half-open requests from 32 addresses", [] { return std::make_unique<R>(Addresses(10, 32), 0, R::TWay::HalfOpen); }, false},
        {"keeps silent, guessing the acknowledgements", [] { return std::make_unique<R>(Addresses(50, 4), 0, R::TWay::GuessedAcks); }, false},
        {"floods half-open requests with the ticket, from one address",
         [] { return std::make_unique<R>(std::vector<std::string>(4, "127.0.2.90"), Ticket, R::TWay::HalfOpen); }, true},
    };
    for (const TStrangerCase& c : cases) {
        SCOPED_TRACE(c.What);
        AgainstStranger(c);
    }
}

// Whatever the host keeps for others than its player ends after HandshakeMs: a handshake
// never completed, from an address that holds the ticket.
TEST(NetEnetGate, AHandshakeNeverCompletedEndsSoon)
{
    std::string error;
    TEnetOptions o = Loopback(Ticket);
    o.HandshakeMs = 300;
    std::unique_ptr<TEnetTransport> host = TEnetTransport::Host(0, o, error);
    ASSERT_TRUE(host) << error;
    TRawStranger once({"127.0.2.95"}, Ticket, TRawStranger::TWay::HalfOpen);
    once.Step(host->Port());
    TNetEvent e;
    const auto deadline = TClock::now() + std::chrono::seconds(3);
    while (host->Others() == 0 && TClock::now() < deadline)
        host->Poll(e);
    ASSERT_EQ(host->Others(), 1u) << "the request with the ticket was not taken";
    const auto kept = TClock::now();
    while (host->Others() != 0 && TClock::now() < deadline)
        host->Poll(e);
    EXPECT_EQ(host->Others(), 0u);
    EXPECT_GE(TClock::now() - kept, std::chrono::milliseconds(250));
}

// A joiner takes no connections: a request sent to its port is dropped unanswered, also once
// its own attempt has ended and ENet would have room for one.
TEST(NetEnetGate, AJoinerTakesNoConnections)
{
    std::string error;
    ASSERT_TRUE(EnetStart(error)) << error;
    ENetSocket silent = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress at{};
    enet_address_set_host_ip(&at, "127.0.0.1");
    ASSERT_EQ(enet_socket_bind(silent, &at), 0);
    ASSERT_EQ(enet_socket_get_address(silent, &at), 0);
    TEnetOptions o = Loopback(Ticket);
    o.TimeoutMs = 300;
    std::unique_ptr<TEnetTransport> joiner = TEnetTransport::Join("127.0.0.1", at.port, o, error);
    ASSERT_TRUE(joiner) << error;
    TRawStranger stranger({"127.0.2.96"}, Ticket, TRawStranger::TWay::HalfOpen);
    bool over = false;
    const auto deadline = TClock::now() + std::chrono::seconds(3);
    TNetEvent e;
    while (!over && TClock::now() < deadline) {
        while (joiner->Poll(e))
            over = over || e.Kind == TNetEventKind::Disconnected;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(over);
    for (int i = 0; i < 50; ++i) {
        stranger.Step(joiner->Port());
        while (joiner->Poll(e))
            ADD_FAILURE() << "an event after the end";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(stranger.BytesBack(), 0u);
    enet_socket_destroy(silent);
}

// A joiner given only the address asks the host for its ticket first and gets in with it; one
// that asks nobody, or is not told, ends with NoTicket once its time is over; one that neither
// holds the ticket nor asks is not answered at all.
TEST(NetEnetGate, AJoinerByAddressAsksForTheTicket)
{
    std::string error;
    std::unique_ptr<TEnetTransport> host = TEnetTransport::Host(0, Loopback(Ticket), error);
    ASSERT_TRUE(host) << error;
    TEnetOptions asking = Loopback(0);
    asking.FetchTicket = true;
    asking.TimeoutMs = 600;
    auto until = [&](std::initializer_list<TEnetTransport*> ends, TEnetTransport* who, TNetEventKind kind, TNetEnd* end) {
        const auto deadline = TClock::now() + std::chrono::seconds(3);
        while (TClock::now() < deadline) {
            for (TEnetTransport* t : ends) {
                TNetEvent e;
                while (t->Poll(e))
                    if (t == who && e.Kind == kind) {
                        if (end)
                            *end = e.End;
                        return true;
                    }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };

    std::unique_ptr<TEnetTransport> joiner = TEnetTransport::Join("127.0.0.1", host->Port(), asking, error);
    ASSERT_TRUE(joiner) << error;
    EXPECT_FALSE(joiner->Connected());
    ASSERT_TRUE(until({host.get(), joiner.get()}, joiner.get(), TNetEventKind::Connected, nullptr));
    EXPECT_EQ(joiner->Ticket(), Ticket);
    joiner.reset();

    TEnetOptions plain = Loopback(0);
    plain.TimeoutMs = 600;
    std::unique_ptr<TEnetTransport> stranger = TEnetTransport::Join("127.0.0.1", host->Port(), plain, error);
    ASSERT_TRUE(stranger) << error;
    TNetEnd end{};
    ASSERT_TRUE(until({host.get(), stranger.get()}, stranger.get(), TNetEventKind::Disconnected, &end));
    EXPECT_EQ(end, TNetEnd::NoAnswer);

    ENetSocket silent = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress at{};
    enet_address_set_host_ip(&at, "127.0.0.1");
    ASSERT_EQ(enet_socket_bind(silent, &at), 0);
    ASSERT_EQ(enet_socket_get_address(silent, &at), 0);
    std::unique_ptr<TEnetTransport> lonely = TEnetTransport::Join("127.0.0.1", at.port, asking, error);
    ASSERT_TRUE(lonely) << error;
    const auto start = TClock::now();
    ASSERT_TRUE(until({lonely.get()}, lonely.get(), TNetEventKind::Disconnected, &end));
    EXPECT_EQ(end, TNetEnd::NoTicket);
    EXPECT_GE(TClock::now() - start, std::chrono::milliseconds(550));
    // It asked again meanwhile (a datagram may be lost), from its own socket, and no more.
    int asked = 0;
    uint8_t data[512];
    for (;;) {
        ENetAddress from;
        ENetBuffer b;
        b.data = data;
        b.dataLength = sizeof data;
        enet_socket_set_option(silent, ENET_SOCKOPT_NONBLOCK, 1);
        if (enet_socket_receive(silent, &from, &b, 1) <= 0)
            break;
        ++asked;
        EXPECT_EQ(from.port, lonely->Port());
    }
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 4);
    enet_socket_destroy(silent);
}
