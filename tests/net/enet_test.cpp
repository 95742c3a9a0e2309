// The ENet transport and LAN discovery on real sockets, on 127.0.0.1 only: connecting,
// exchanging on both channels, leaving, a third machine turned away, a vanished peer and a
// silent host noticed, garbage datagrams shrugged off, and a waiting host found.
#include "net/discovery.h"
#include "net/enet_transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

TEnetOptions Loopback()
{
    TEnetOptions o;
    o.Bind = "127.0.0.1";
    o.ProgramVersion = "9.9.9";
    o.Name = "pond";
    return o;
}

// Polls every transport, keeping their events, until `done` holds or `seconds` pass.
class TPump {
public:
    std::map<TNetTransport*, std::vector<TNetEvent>> Events;

    bool Until(std::initializer_list<TNetTransport*> ends, const std::function<bool()>& done, double seconds)
    {
        const auto deadline = TClock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            for (TNetTransport* t : ends) {
                TNetEvent e;
                while (t->Poll(e))
                    Events[t].push_back(std::move(e));
            }
            if (done())
                return true;
            if (TClock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool Has(TNetTransport* t, TNetEventKind kind) const
    {
        auto it = Events.find(t);
        if (it != Events.end())
            for (const TNetEvent& e : it->second)
                if (e.Kind == kind)
                    return true;
        return false;
    }
    const TNetEvent* Last(TNetTransport* t, TNetEventKind kind) const
    {
        auto it = Events.find(t);
        if (it == Events.end())
            return nullptr;
        for (auto e = it->second.rbegin(); e != it->second.rend(); ++e)
            if (e->Kind == kind)
                return &*e;
        return nullptr;
    }
};

std::unique_ptr<TEnetTransport> MakeHost(const TEnetOptions& options = Loopback())
{
    std::string error;
    auto host = TEnetTransport::Host(0, options, error);
    EXPECT_TRUE(host) << error;
    if (host) {
        EXPECT_NE(host->Port(), 0);
    }
    return host;
}

std::unique_ptr<TEnetTransport> MakeJoiner(uint16_t port, const TEnetOptions& options = Loopback())
{
    std::string error;
    auto joiner = TEnetTransport::Join("127.0.0.1", port, options, error);
    EXPECT_TRUE(joiner) << error;
    return joiner;
}

// Sends raw datagrams to a port on 127.0.0.1.
void SendRaw(uint16_t port, const std::vector<uint8_t>& bytes)
{
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(s, ENET_SOCKET_NULL);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = port;
    ENetBuffer b{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    enet_socket_send(s, &to, &b, 1);
    enet_socket_destroy(s);
}

// A plain UDP socket on 127.0.0.1 that takes discovery probes and answers them as it is told.
class TFakeHost {
public:
    explicit TFakeHost(uint16_t port, const char* address = "127.0.0.1") : port_(port), address_(address) {}
    ~TFakeHost()
    {
        if (socket_ != ENET_SOCKET_NULL)
            enet_socket_destroy(socket_);
    }
    bool Open()
    {
        socket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (socket_ == ENET_SOCKET_NULL)
            return false;
        ENetAddress at{};
        enet_address_set_host_ip(&at, address_);
        at.port = port_;
        enet_socket_set_option(socket_, ENET_SOCKOPT_NONBLOCK, 1);
        return enet_socket_bind(socket_, &at) == 0;
    }
    // The port bound (the system's choice when 0 was asked for).
    uint16_t Port() const
    {
        ENetAddress at{};
        return enet_socket_get_address(socket_, &at) == 0 ? at.port : 0;
    }
    void Send(uint16_t port, const std::vector<uint8_t>& bytes)
    {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        ENetBuffer b{const_cast<uint8_t*>(bytes.data()), bytes.size()};
        enet_socket_send(socket_, &to, &b, 1);
    }
    // Datagrams waiting, read and counted.
    int Drain()
    {
        int n = 0;
        uint8_t data[NetMaxPacket + 1];
        for (;;) {
            ENetAddress from;
            ENetBuffer b;
            b.data = data;
            b.dataLength = sizeof data;
            if (enet_socket_receive(socket_, &from, &b, 1) <= 0)
                return n;
            ++n;
        }
    }
    // Waits up to 3 s for a probe; its nonce and where it came from.
    bool ReceiveProbe(uint32_t& nonce, ENetAddress& from)
    {
        const auto deadline = TClock::now() + std::chrono::seconds(3);
        uint8_t data[NetMaxPacket + 1];
        while (TClock::now() < deadline) {
            ENetBuffer b;
            b.data = data;
            b.dataLength = sizeof data;
            const int got = enet_socket_receive(socket_, &from, &b, 1);
            TNetMessage m;
            if (got > 0 && DecodePacket({data, static_cast<size_t>(got)}, m) == TNetError::None &&
                TypeOf(m) == TNetType::Probe) {
                nonce = std::get<TNetProbe>(m).Nonce;
                return true;
            }
            if (got <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Answer(const ENetAddress& to, const TNetHere& here)
    {
        const std::vector<uint8_t> bytes = EncodePacket(here);
        ENetBuffer b;
        b.data = const_cast<uint8_t*>(bytes.data());
        b.dataLength = bytes.size();
        enet_socket_send(socket_, &to, &b, 1);
    }

private:
    uint16_t port_;
    const char* address_;
    ENetSocket socket_ = ENET_SOCKET_NULL;
};

} // namespace

TEST(NetEnet, ConnectExchangeAndLeaveDespiteGarbage)
{
    auto host = MakeHost();
    ASSERT_TRUE(host);
    // Garbage first: random datagrams, ENet-looking headers, our magic with nonsense.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> junk(1 + rng() % 300);
        for (uint8_t& b : junk)
            b = static_cast<uint8_t>(rng());
        if (i % 3 == 0)
            junk[0] = 'Q', junk[1 % junk.size()] = 'V';
        SendRaw(host->Port(), junk);
    }
    TPump pump;
    pump.Until({host.get()}, [] { return false; }, 0.05);
    EXPECT_FALSE(pump.Has(host.get(), TNetEventKind::Connected));

    auto joiner = MakeJoiner(host->Port());
    ASSERT_TRUE(joiner);
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] { return host->Connected() && joiner->Connected(); }, 3));

    // A datagram longer than any message (the longest packet, with ENet's headers) must still
    // reach ENet (the discovery hook only takes its own packets).
    const std::vector<uint8_t> big(NetMaxPacket, 'Q');
    joiner->Send(TNetChannel::Reliable, big);
    const TNetHello hello{{"9.9.9", 1, 2, 3}};
    SendMessage(*joiner, hello);
    for (uint32_t t = 0; t < 5; ++t)
        SendMessage(*host, TNetKeys{1, t, t, 1, {static_cast<uint16_t>(t)}});
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] {
        return pump.Has(host.get(), TNetEventKind::Received) && pump.Has(joiner.get(), TNetEventKind::Received);
    }, 3));
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] { return pump.Events[host.get()].size() >= 3; }, 3));
    EXPECT_EQ(pump.Events[host.get()][1].Data, big);
    const TNetEvent* got = pump.Last(host.get(), TNetEventKind::Received);
    EXPECT_EQ(got->Channel, TNetChannel::Reliable);
    EXPECT_EQ(got->Data, EncodePacket(hello));
    got = pump.Last(joiner.get(), TNetEventKind::Received);
    EXPECT_EQ(got->Channel, TNetChannel::Keys);
    TNetMessage m;
    ASSERT_EQ(DecodePacket(got->Data, m), TNetError::None);
    EXPECT_EQ(std::get<TNetKeys>(m).Game, 1);
    // The round trip is measured from the acknowledgements: on loopback it falls far below
    // ENet's first guess; without a connection there is none.
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] {
        SendMessage(*joiner, hello);
        SendMessage(*host, hello);
        return joiner->RoundTripMs() < ENET_PEER_DEFAULT_ROUND_TRIP_TIME / 2 &&
               host->RoundTripMs() < ENET_PEER_DEFAULT_ROUND_TRIP_TIME / 2;
    }, 5));
    EXPECT_GT(joiner->RoundTripMs(), 0u);

    joiner->Disconnect();
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] { return pump.Has(host.get(), TNetEventKind::Disconnected); }, 3));
    EXPECT_EQ(pump.Last(host.get(), TNetEventKind::Disconnected)->End, TNetEnd::Left);
    EXPECT_EQ(pump.Last(joiner.get(), TNetEventKind::Disconnected)->End, TNetEnd::Left);
    EXPECT_FALSE(host->Connected());
    EXPECT_EQ(host->RoundTripMs(), 0u);
    EXPECT_EQ(joiner->RoundTripMs(), 0u);

    // The host waits again: the next player gets in.
    auto again = MakeJoiner(host->Port());
    ASSERT_TRUE(pump.Until({host.get(), again.get()}, [&] { return again->Connected() && host->Connected(); }, 3));
}

TEST(NetEnet, AThirdMachineIsTurnedAway)
{
    auto host = MakeHost();
    ASSERT_TRUE(host);
    auto first = MakeJoiner(host->Port());
    TPump pump;
    ASSERT_TRUE(pump.Until({host.get(), first.get()}, [&] { return host->Connected() && first->Connected(); }, 3));
    auto third = MakeJoiner(host->Port());
    ASSERT_TRUE(pump.Until({host.get(), first.get(), third.get()},
                           [&] { return pump.Has(third.get(), TNetEventKind::Disconnected); }, 3));
    EXPECT_EQ(pump.Last(third.get(), TNetEventKind::Disconnected)->End, TNetEnd::GameFull);
    EXPECT_FALSE(third->Connected());
    // The game goes on untouched.
    EXPECT_TRUE(host->Connected());
    EXPECT_TRUE(first->Connected());
    EXPECT_EQ(pump.Events[host.get()].size(), 1u); // its own player's Connected, nothing else
    SendMessage(*first, TNetPause{1, 60});
    ASSERT_TRUE(pump.Until({host.get(), first.get()}, [&] { return pump.Has(host.get(), TNetEventKind::Received); }, 3));
}

// Quiet but living peers stay connected long past the timeout (ENet's pings keep them alive,
// also while one side only streams unreliable keys).
TEST(NetEnet, QuietPeersStayConnected)
{
    TEnetOptions quick = Loopback();
    quick.TimeoutMs = 1500;
    auto host = MakeHost(quick);
    ASSERT_TRUE(host);
    auto joiner = MakeJoiner(host->Port(), quick);
    TPump pump;
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] { return host->Connected() && joiner->Connected(); }, 3));
    uint32_t tick = 0;
    pump.Until({host.get(), joiner.get()}, [&] {
        if (++tick % 16 == 0)
            SendMessage(*host, TNetKeys{1, 0, tick, 1, {1}});
        return !host->Connected() || !joiner->Connected();
    }, 3.5);
    EXPECT_TRUE(host->Connected());
    EXPECT_TRUE(joiner->Connected());
    EXPECT_FALSE(pump.Has(host.get(), TNetEventKind::Disconnected));
    EXPECT_FALSE(pump.Has(joiner.get(), TNetEventKind::Disconnected));
}

// A joiner that vanishes without a word (its process killed) is noticed by the host, and a
// host that never answers by the joiner; each end is told which it was.
TEST(NetEnet, VanishedPeerAndSilentHostAreNoticed)
{
    auto host = MakeHost();
    ASSERT_TRUE(host);
    auto joiner = MakeJoiner(host->Port());
    TPump pump;
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] { return host->Connected() && joiner->Connected(); }, 3));
    joiner.reset(); // gone without a goodbye
    const auto vanished = TClock::now();
    ASSERT_TRUE(pump.Until({host.get()}, [&] { return pump.Has(host.get(), TNetEventKind::Disconnected); }, 5))
        << "a vanished peer must be noticed within 5 s";
    EXPECT_EQ(pump.Last(host.get(), TNetEventKind::Disconnected)->End, TNetEnd::TimedOut);
    std::printf("vanished peer noticed after %.2f s\n", std::chrono::duration<double>(TClock::now() - vanished).count());

    // A socket that takes datagrams and never answers.
    ENetSocket silent = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress at{};
    enet_address_set_host_ip(&at, "127.0.0.1");
    ASSERT_EQ(enet_socket_bind(silent, &at), 0);
    ASSERT_EQ(enet_socket_get_address(silent, &at), 0);
    TEnetOptions quick = Loopback();
    quick.TimeoutMs = 1500;
    auto lonely = MakeJoiner(at.port, quick);
    TPump lonelyPump;
    ASSERT_TRUE(lonelyPump.Until({lonely.get()}, [&] { return lonelyPump.Has(lonely.get(), TNetEventKind::Disconnected); }, 10));
    EXPECT_EQ(lonelyPump.Last(lonely.get(), TNetEventKind::Disconnected)->End, TNetEnd::NoAnswer);
    EXPECT_FALSE(lonelyPump.Has(lonely.get(), TNetEventKind::Connected));
    enet_socket_destroy(silent);
}

TEST(NetEnet, DiscoveryFindsAWaitingHostOnItsGamePort)
{
    TEnetOptions options = Loopback();
    options.Ticket = 0x2BADCAFE & 0x3FFFFFFF;
    auto host = MakeHost(options);
    ASSERT_TRUE(host);
    TPump pump;
    auto find = [&](TNetDiscovery& d) {
        std::string error;
        EXPECT_TRUE(d.Start("127.0.0.1", host->Port(), error)) << error;
        return pump.Until({host.get()}, [&] { return d.Poll() || !d.Found().empty(); }, 3);
    };
    TNetDiscovery before;
    ASSERT_TRUE(find(before));
    ASSERT_EQ(before.Found().size(), 1u);
    const TNetFoundHost& h = before.Found()[0];
    EXPECT_EQ(h.Address, "127.0.0.1");
    EXPECT_EQ(h.Port, host->Port());
    EXPECT_TRUE(h.Waiting);
    EXPECT_EQ(h.ProgramVersion, "9.9.9");
    EXPECT_EQ(h.Name, "pond");
    EXPECT_EQ(h.Ticket, options.Ticket) << "a prober on the host's own machine is told the ticket";
    EXPECT_EQ(before.FoundAt("127.0.0.1"), &h);
    EXPECT_EQ(before.FoundAt("127.0.0.2"), nullptr);

    // Probes do not disturb a joiner, and a host with its player says it is no longer waiting.
    auto joiner = MakeJoiner(host->Port(), options);
    ASSERT_TRUE(pump.Until({host.get(), joiner.get()}, [&] { return host->Connected() && joiner->Connected(); }, 3));
    TNetDiscovery after;
    ASSERT_TRUE(find(after));
    EXPECT_FALSE(after.Found()[0].Waiting);
    EXPECT_TRUE(joiner->Connected());

    // A port where nobody answers: the probe goes unanswered and nothing is found. The
    // discovery stays usable: once something answers there, an answer for another probe is
    // ignored while one for this probe is found. (The port is held all along, so that no other
    // test's socket takes it meanwhile.)
    TFakeHost late(0);
    ASSERT_TRUE(late.Open());
    const uint16_t closed = late.Port();
    TNetDiscovery nobody;
    std::string error;
    ASSERT_TRUE(nobody.Start("127.0.0.1", closed, error)) << error;
    pump.Until({}, [] { return false; }, 0.1);
    EXPECT_FALSE(nobody.Poll());
    EXPECT_TRUE(nobody.Found().empty());

    late.Drain();
    nobody.Probe();
    uint32_t nonce = 0;
    ENetAddress from{};
    ASSERT_TRUE(late.ReceiveProbe(nonce, from));
    TNetHere answer{nonce + 1, closed, true, "9.9.9", "late"};
    late.Answer(from, answer);
    pump.Until({}, [] { return false; }, 0.1);
    EXPECT_FALSE(nobody.Poll());
    EXPECT_TRUE(nobody.Found().empty());
    answer.Nonce = nonce;
    late.Answer(from, answer);
    ASSERT_TRUE(pump.Until({}, [&] { return nobody.Poll(); }, 3));
    ASSERT_EQ(nobody.Found().size(), 1u);
    EXPECT_EQ(nobody.Found()[0].Name, "late");
    EXPECT_EQ(nobody.Found()[0].Port, closed);
}

// Anyone who hears the broadcast probe can answer it: the list keeps a few hosts, one line per
// address however many ports it answers for, and a source that answers again and again is held
// to a few answers a second.
TEST(NetEnet, DiscoveryKeepsAFewHostsAndLimitsEachSource)
{
    TFakeHost listener(0);
    ASSERT_TRUE(listener.Open());
    TNetDiscovery d;
    std::string error;
    ASSERT_TRUE(d.Start("127.0.0.1", listener.Port(), error)) << error;
    uint32_t nonce = 0;
    ENetAddress joiner{};
    ASSERT_TRUE(listener.ReceiveProbe(nonce, joiner));
    TPump pump;

    // One machine answers for six ports: it takes one line, and its latest answer replaces it.
    TFakeHost multi(0, "127.0.0.2");
    ASSERT_TRUE(multi.Open());
    for (uint16_t port = 2000; port < 2000 + NetMaxFoundHosts; ++port)
        multi.Answer(joiner, {nonce, port, true, "9.9.9", "multi"});
    ASSERT_TRUE(pump.Until({}, [&] { d.Poll(); return !d.Found().empty(); }, 3));
    d.Poll(); // the rest was sent before and has arrived on loopback
    ASSERT_EQ(d.Found().size(), 1u);
    EXPECT_EQ(d.Found()[0].Address, "127.0.0.2");
    EXPECT_TRUE(pump.Until({}, [&] {
        multi.Answer(joiner, {nonce, 2100, true, "9.9.9", "multi"});
        d.Poll();
        return d.Found()[0].Port == 2100;
    }, 3));
    EXPECT_EQ(d.Found().size(), 1u);

    // Forty more machines: the list fills up and holds no more.
    std::vector<std::string> addresses;
    for (int i = 0; i < 40; ++i)
        addresses.push_back("127.0.1." + std::to_string(10 + i));
    std::vector<std::unique_ptr<TFakeHost>> fakes;
    for (int i = 0; i < 40; ++i) {
        fakes.push_back(std::make_unique<TFakeHost>(0, addresses[static_cast<size_t>(i)].c_str()));
        ASSERT_TRUE(fakes.back()->Open());
        fakes.back()->Answer(joiner, {nonce, static_cast<uint16_t>(1000 + i), true, "9.9.9", "fake"});
    }
    ASSERT_TRUE(pump.Until({}, [&] { d.Poll(); return d.Found().size() == NetMaxFoundHosts; }, 3));
    d.Poll(); // whatever else was sent before has arrived on loopback: none of it is kept
    EXPECT_EQ(d.Found().size(), NetMaxFoundHosts);

    // One listed source answers 50 times at once, the last answer new: only its first few count.
    const uint16_t port = d.Found()[1].Port;
    TFakeHost& chatty = *fakes[port - 1000];
    for (int i = 0; i < 50; ++i)
        chatty.Answer(joiner, {nonce, port, i % 2 == 0, "9.9.9", i == 49 ? "last" : "fake"});
    pump.Until({}, [&] { d.Poll(); return false; }, 0.2);
    ASSERT_EQ(d.Found().size(), NetMaxFoundHosts);
    EXPECT_EQ(d.Found()[1].Port, port);
    EXPECT_EQ(d.Found()[1].Name, "fake") << "a source's 50th answer in one second was taken";
}

// Each source is held to its share; past the sources it tells apart in a second, all sources
// together are held to the total, so a flood from forged addresses is bounded too.
TEST(NetEnet, SourceLimitHoldsEachSourceAndAllTogether)
{
    TNetSourceLimit limit(2, 10, 4);
    int allowed = 0;
    for (int i = 0; i < 5; ++i)
        allowed += limit.Allow(7, 1000);
    EXPECT_EQ(allowed, 2) << "one source";
    for (uint64_t source = 100; source < 200; ++source)
        allowed += limit.Allow(source, 1500);
    EXPECT_EQ(allowed, 10) << "a hundred sources, more than it tells apart";
    EXPECT_FALSE(limit.Allow(8, 1999));
    EXPECT_TRUE(limit.Allow(7, 2000)) << "the next second";
}

// A flood of probes from one address neither hides the host from a real joiner nor makes the
// host flood that address back.
TEST(NetEnet, AFloodOfProbesFromOneAddressLeavesTheHostFound)
{
    auto host = MakeHost();
    ASSERT_TRUE(host);
    TFakeHost flooder(0, "127.0.0.2"); // loopback all the same
    ASSERT_TRUE(flooder.Open());
    const std::vector<uint8_t> probe = EncodePacket(TNetProbe{12345});
    TPump pump;
    int sent = 0, answered = 0;
    const auto start = TClock::now();
    auto flood = [&] {
        for (int i = 0; i < 20; ++i, ++sent)
            flooder.Send(host->Port(), probe);
        answered += flooder.Drain();
    };
    pump.Until({host.get()}, [&] { flood(); return false; }, 0.3);
    TNetDiscovery d;
    std::string error;
    ASSERT_TRUE(d.Start("127.0.0.1", host->Port(), error)) << error;
    EXPECT_TRUE(pump.Until({host.get()}, [&] { flood(); return d.Poll(); }, 3)) << "the host was hidden by the flood";
    pump.Until({host.get()}, [&] { flood(); return false; }, 0.1);
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    EXPECT_GT(sent, 200);
    EXPECT_GE(answered, 1);
    EXPECT_LE(answered, 5 * (static_cast<int>(seconds) + 2)) << "more than five answers a second";
}
