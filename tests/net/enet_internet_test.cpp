// The ENet transport's parts for play across the internet, on 127.0.0.1 only: a joiner that
// keeps trying reaches a host that starts listening late (as one whose router opens only once
// it has been told the joiner's address), and gives up when its time is over; datagrams that
// are neither ENet's nor discovery's reach the hook, with their sender, and a datagram sent
// from the game's socket leaves from the game's port.
#include "net/enet_transport.h"
#include "net/stun.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

TEnetOptions Loopback(uint32_t timeoutMs, uint32_t connectMs)
{
    TEnetOptions o;
    o.Bind = "127.0.0.1";
    o.TimeoutMs = timeoutMs;
    o.ConnectMs = connectMs;
    return o;
}

// A UDP socket on loopback that takes datagrams and never answers: a port where no host is
// (yet). It holds the port until it is closed, so that no other test running beside this one
// can take it meanwhile.
class TQuietPort {
public:
    TQuietPort()
    {
        std::string error;
        EXPECT_TRUE(EnetStart(error)) << error;
        socket_ = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        ENetAddress at{};
        enet_address_set_host_ip(&at, "127.0.0.1");
        EXPECT_EQ(enet_socket_bind(socket_, &at), 0);
        EXPECT_EQ(enet_socket_get_address(socket_, &at), 0);
        port_ = at.port;
    }
    ~TQuietPort() { Close(); }
    uint16_t Port() const { return port_; }
    // Frees the port for a host to listen on.
    void Close()
    {
        if (socket_ != ENET_SOCKET_NULL)
            enet_socket_destroy(socket_);
        socket_ = ENET_SOCKET_NULL;
    }

private:
    ENetSocket socket_ = ENET_SOCKET_NULL;
    uint16_t port_ = 0;
};

// Polls until an event of `kind` comes, or `seconds` pass.
bool WaitFor(std::initializer_list<TEnetTransport*> ends, TEnetTransport* who, TNetEventKind kind, double seconds,
             TNetEnd* end = nullptr)
{
    const auto deadline = TClock::now() + std::chrono::duration<double>(seconds);
    while (TClock::now() < deadline) {
        for (TEnetTransport* t : ends) {
            TNetEvent e;
            while (t && t->Poll(e))
                if (t == who && e.Kind == kind) {
                    if (end)
                        *end = e.End;
                    return true;
                }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(NetEnetInternet, JoinerKeepsTryingUntilTheHostIsThere)
{
    TQuietPort quiet;
    const uint16_t port = quiet.Port();
    std::string error;
    // Each attempt lasts 300 ms; the joiner goes on for 4 s. The host opens after 1 s, when a
    // single attempt would long have given up.
    auto joiner = TEnetTransport::Join("127.0.0.1", port, Loopback(300, 4000), error);
    ASSERT_TRUE(joiner) << error;
    EXPECT_FALSE(WaitFor({joiner.get()}, joiner.get(), TNetEventKind::Disconnected, 1.0));
    quiet.Close();
    auto host = TEnetTransport::Host(port, Loopback(300, 0), error);
    ASSERT_TRUE(host) << error;
    EXPECT_TRUE(WaitFor({host.get(), joiner.get()}, joiner.get(), TNetEventKind::Connected, 3.0));
}

TEST(NetEnetInternet, JoinerGivesUpWhenItsTimeIsOver)
{
    const TQuietPort quiet;
    const uint16_t port = quiet.Port();
    std::string error;
    const auto start = TClock::now();
    auto joiner = TEnetTransport::Join("127.0.0.1", port, Loopback(300, 1200), error);
    ASSERT_TRUE(joiner) << error;
    TNetEnd end{};
    ASSERT_TRUE(WaitFor({joiner.get()}, joiner.get(), TNetEventKind::Disconnected, 5.0, &end));
    EXPECT_EQ(end, TNetEnd::NoAnswer);
    const double took = std::chrono::duration<double>(TClock::now() - start).count();
    // Not before its time is over: ENet's clock counts whole milliseconds, so its 1200 may be
    // a little over 1199 real ones.
    EXPECT_GE(took, 1.199);
    EXPECT_LT(took, 3.0); // and not long after: one attempt more at most
}

TEST(NetEnetInternet, ForeignDatagramsReachTheHook)
{
    std::string error;
    auto host = TEnetTransport::Host(0, Loopback(1000, 0), error);
    ASSERT_TRUE(host) << error;
    auto joiner = TEnetTransport::Join("127.0.0.1", host->Port(), Loopback(1000, 0), error);
    ASSERT_TRUE(joiner) << error;
    std::vector<std::pair<uint32_t, uint16_t>> heard; // senders of STUN-shaped datagrams
    host->SetDatagramHook([&](std::span<const uint8_t> data, uint32_t address, uint16_t port) {
        if (!IsStunMessage(data))
            return false; // ENet's own handshake goes on to ENet
        heard.push_back({address, port});
        return true;
    });
    const auto connected = TClock::now() + std::chrono::seconds(3);
    while (!(host->Connected() && joiner->Connected()) && TClock::now() < connected) {
        TNetEvent e;
        host->Poll(e);
        joiner->Poll(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(host->Connected() && joiner->Connected());
    // From the joiner's game socket: the host's hook sees it from the joiner's game port, and
    // the connection is not disturbed.
    const std::vector<uint8_t> request = EncodeStunRequest({1, 2, 3});
    joiner->SendDatagram(0x7F000001, host->Port(), request);
    const auto deadline = TClock::now() + std::chrono::seconds(2);
    while (heard.empty() && TClock::now() < deadline) {
        TNetEvent e;
        host->Poll(e);
        joiner->Poll(e);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 0x7F000001u);
    EXPECT_EQ(heard[0].second, joiner->Port());
    EXPECT_TRUE(host->Connected());
    EXPECT_TRUE(joiner->Connected());
    host->SetDatagramHook(nullptr);
}

} // namespace
