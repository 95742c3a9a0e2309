// The lossy relay for end-to-end tests: datagrams both ways, each held for its delay and some
// dropped; and a real ENet connection works through it, packets held for the relay's delay.
#include "net/enet_transport.h"
#include "relay.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TSocket {
    ENetSocket S;
    uint16_t Port = 0;
    TSocket()
    {
        S = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        EXPECT_EQ(enet_socket_bind(S, &a), 0);
        enet_socket_set_option(S, ENET_SOCKOPT_NONBLOCK, 1);
        enet_socket_get_address(S, &a);
        Port = a.port;
    }
    ~TSocket() { enet_socket_destroy(S); }
    void Send(uint16_t port, uint32_t n)
    {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        ENetBuffer b{&n, sizeof n};
        enet_socket_send(S, &to, &b, 1);
    }
    // The next datagram's number and the port it came from; false when none is waiting.
    bool Receive(uint32_t& n, uint16_t& from)
    {
        ENetAddress a{};
        ENetBuffer b{&n, sizeof n};
        if (enet_socket_receive(S, &a, &b, 1) != sizeof n)
            return false;
        from = a.port;
        return true;
    }
};

} // namespace

TEST(NetRelay, ForwardsBothWaysWithDelayAndLoss)
{
    std::string error;
    ASSERT_TRUE(EnetStart(error)) << error;
    TSocket client, server;
    TUdpRelay relay;
    ASSERT_TRUE(relay.Open(0, server.Port, {40, 0, 0.3, 11}, error)) << error;
    constexpr uint32_t Count = 200;
    std::map<uint32_t, int64_t> sentAt;
    for (uint32_t i = 0; i < Count; ++i) {
        sentAt[i] = NowMs();
        client.Send(relay.Port(), i);
    }
    int atServer = 0, atClient = 0;
    // Until every datagram is accounted for both ways (a busy machine may be slow to get there).
    const TRelayStats& stats = relay.Stats();
    const int64_t end = NowMs() + 5000;
    while (NowMs() < end && (stats.Forwarded[0] + stats.Dropped[0] < Count ||
                             stats.Forwarded[1] + stats.Dropped[1] < static_cast<uint64_t>(atServer) ||
                             static_cast<uint64_t>(atClient) < stats.Forwarded[1])) {
        relay.Pump(NowMs());
        uint32_t n;
        uint16_t from;
        while (server.Receive(n, from)) {
            ASSERT_LT(n, Count);
            EXPECT_GE(NowMs() - sentAt[n], 40); // held for its delay
            ++atServer;
            server.Send(from, n + 1000); // answer whoever sent: the relay's far side
        }
        while (client.Receive(n, from)) {
            EXPECT_EQ(from, relay.Port());
            ASSERT_GE(n, 1000u);
            EXPECT_GE(NowMs() - sentAt[n - 1000], 80); // a whole round trip
            ++atClient;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 30% lost each way: about 140 there and 98 back.
    EXPECT_EQ(static_cast<uint64_t>(atServer), relay.Stats().Forwarded[0]);
    EXPECT_EQ(relay.Stats().Forwarded[0] + relay.Stats().Dropped[0], Count);
    EXPECT_GT(atServer, 110);
    EXPECT_LT(atServer, 170);
    EXPECT_EQ(static_cast<uint64_t>(atClient), relay.Stats().Forwarded[1]);
    EXPECT_GT(atClient, 70);
    EXPECT_LT(atClient, 125);
}

TEST(NetRelay, EnetConnectsThroughIt)
{
    TEnetOptions o;
    o.Bind = "127.0.0.1";
    std::string error;
    auto host = TEnetTransport::Host(0, o, error);
    ASSERT_TRUE(host) << error;
    TUdpRelay relay;
    ASSERT_TRUE(relay.Open(0, host->Port(), {50, 10, 0.05, 3}, error)) << error;
    auto joiner = TEnetTransport::Join("127.0.0.1", relay.Port(), o, error);
    ASSERT_TRUE(joiner) << error;
    int received = 0;
    bool sent = false;
    int64_t sentAt = 0, arrivedAt = 0;
    const int64_t end = NowMs() + 4000;
    while (NowMs() < end && received < 20) {
        relay.Pump(NowMs());
        TNetEvent e;
        while (host->Poll(e))
            if (e.Kind == TNetEventKind::Received && ++received == 20)
                arrivedAt = NowMs();
        while (joiner->Poll(e)) {
        }
        if (joiner->Connected() && !sent) {
            for (uint32_t i = 0; i < 20; ++i)
                SendMessage(*joiner, TNetPause{1, i});
            sent = true;
            sentAt = NowMs();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sent);
    EXPECT_EQ(received, 20); // reliable packets all came through the 5% loss
    EXPECT_GE(arrivedAt - sentAt, 40); // one way: 50 ms less at most 10 of jitter
}
