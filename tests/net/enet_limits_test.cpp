// A peer that speaks ENet but not our game, on 127.0.0.1 only: packets beyond what the
// protocol ever sends never reach the game, and the host keeps the connection and takes the
// packets that fit.
#include "net/enet_transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

TEST(EnetLimits, PacketsLongerThanAnyMessageNeverReachTheGame)
{
    std::string error;
    TEnetOptions o;
    o.Bind = "127.0.0.1";
    std::unique_ptr<TEnetTransport> host = TEnetTransport::Host(0, o, error);
    ASSERT_TRUE(host) << error;

    // The hostile peer: a bare ENet host with ENet's own limits.
    ENetAddress local{}, remote{};
    enet_address_set_host(&local, "127.0.0.1");
    enet_address_set_host(&remote, "127.0.0.1");
    remote.port = host->Port();
    ENetHost* peerHost = enet_host_create(&local, 1, 2, 0, 0);
    ASSERT_NE(peerHost, nullptr);
    ENetPeer* peer = enet_host_connect(peerHost, &remote, 2, 0);
    ASSERT_NE(peer, nullptr);

    std::vector<TNetEvent> events;
    bool connected = false, sent = false;
    int rounds = 0;
    const auto deadline = TClock::now() + std::chrono::seconds(5);
    auto fits = [](const std::vector<uint8_t>& d) { return d.size() == 64; };
    while (TClock::now() < deadline) {
        ENetEvent e;
        while (enet_host_service(peerHost, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT)
                connected = true;
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        }
        if (connected && !sent) {
            // A megabyte in fragments on the reliable channel, a packet one byte over the limit
            // on the other.
            std::vector<uint8_t> big(1 << 20, 'x'), over(NetMaxPacket + 1, 'y');
            ASSERT_EQ(enet_peer_send(peer, 1, enet_packet_create(big.data(), big.size(), ENET_PACKET_FLAG_RELIABLE)), 0);
            ASSERT_EQ(enet_peer_send(peer, 0, enet_packet_create(over.data(), over.size(), 0)), 0);
            enet_host_flush(peerHost);
            sent = true;
        } else if (sent && ++rounds % 20 == 0) {
            // Then, now and then, one that fits (a datagram shared with a refused packet is
            // dropped whole, as a lost one).
            std::vector<uint8_t> fit(64, 'z');
            enet_peer_send(peer, 0, enet_packet_create(fit.data(), fit.size(), 0));
            enet_host_flush(peerHost);
        }
        TNetEvent ev;
        while (host->Poll(ev))
            events.push_back(std::move(ev));
        if (std::any_of(events.begin(), events.end(), [&](const TNetEvent& x) { return fits(x.Data); }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A little longer, for the megabyte's last fragments to arrive had they been taken.
    const auto settle = TClock::now() + std::chrono::milliseconds(300);
    while (TClock::now() < settle) {
        ENetEvent e;
        while (enet_host_service(peerHost, &e, 0) > 0)
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        TNetEvent ev;
        while (host->Poll(ev))
            events.push_back(std::move(ev));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(sent);
    bool fitted = false;
    for (const TNetEvent& e : events) {
        EXPECT_LE(e.Data.size(), NetMaxPacket);
        fitted = fitted || fits(e.Data);
    }
    EXPECT_TRUE(fitted);
    EXPECT_TRUE(host->Connected());
    enet_host_destroy(peerHost);
}

} // namespace
