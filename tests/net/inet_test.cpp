// Port mapping and STUN against real routers and a real STUN server: these cases run only in
// the namespaces of tests/inet/portmap_stun.sh, which says what to expect through the
// environment; anywhere else they are skipped.
#include "net/invite_code.h"
#include "net/portmap.h"
#include "net/stun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An unset variable and an empty one both give "", so the tests below can decide to skip with
// empty() alone. The null check matters because a std::string must not be built from a null
// pointer.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Milliseconds on the steady clock, which setting the system time does not move. The starting
// point is arbitrary, so only differences between two calls mean anything.
uint64_t NowMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Whether the UPnP router holds a UDP mapping of that external port (asked afresh, apart from
// the mapper under test).
bool UpnpHolds(uint16_t port)
{
    int error = 0;
    UPNPDev* devices = upnpDiscover(1000, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
    if (!devices)
        return false;
    UPNPUrls urls{};
    IGDdatas data{};
    char lan[64] = {};
    const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
    // The list can go already here: UPNP_GetValidIGD has filled urls and data with what the query
    // below needs.
    freeUPNPDevlist(devices);
    bool holds = false;
    // 1 means a connected gateway. Other nonzero results also name a device, but not one whose
    // mappings can be relied on, so they count as not holding the port.
    if (found == 1) {
        char client[64] = {}, clientPort[8] = {}, description[80] = {}, enabled[8] = {}, lease[16] = {};
        // Only the return code counts; the buffers are there because the call writes the entry's
        // details into them.
        holds = UPNP_GetSpecificPortMappingEntry(urls.controlURL, data.first.servicetype, std::to_string(port).c_str(),
                                                 "UDP", nullptr, client, clientPort, description, enabled,
                                                 lease) == UPNPCOMMAND_SUCCESS;
    }
    // Any nonzero result may have allocated the URLs, so this tests more widely than the query
    // above.
    if (found)
        FreeUPNPUrls(&urls);
    return holds;
}

TEST(Inet, PortMapping)
{
    const std::string expect = Env("QB_INET_PORTMAP"); // upnp, natpmp or none
    if (expect.empty())
        GTEST_SKIP() << "runs in tests/inet's namespaces only";
    uint32_t external = 0;
    ASSERT_TRUE(ParseDottedAddress(Env("QB_INET_EXTERNAL"), external));
    const uint16_t port = 24750;
    TPortMapOptions options;
    options.LeaseSeconds = 4; // renewed every 2 s
    options.UpnpWaitMs = 1000;
    options.NatPmpWaitMs = 1000;
    TPortMapper mapper(port, options);
    const uint64_t start = NowMs();
    // The loop only reads the state, so the mapper has to progress by itself. The 10 s cap turns a
    // mapper that never finishes into a failed assertion instead of a hang.
    while (!mapper.State().Done && NowMs() - start < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const TPortMapState state = mapper.State();
    const uint64_t doneAt = NowMs();
    ASSERT_TRUE(state.Done);
    std::printf("port mapping: %s after %llu ms\n", expect.c_str(), static_cast<unsigned long long>(NowMs() - start));
    // With no router to map the port, the mapper must still finish, and leave a note saying why it
    // has no mapping.
    if (expect == "none") {
        EXPECT_EQ(state.Method, TPortMapMethod::None);
        EXPECT_FALSE(state.Note.empty());
        return;
    }
    EXPECT_EQ(state.Method, expect == "upnp" ? TPortMapMethod::Upnp : TPortMapMethod::NatPmp);
    EXPECT_EQ(state.ExternalAddress, external);
    EXPECT_EQ(state.ExternalPort, port);
    if (expect == "upnp") {
        EXPECT_TRUE(UpnpHolds(port));
    }
    // Past the first lease (4 s, renewed every 2 s): still held, since it was renewed.
    while (mapper.Renewals() < 2 && NowMs() - doneAt < 15000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(mapper.Renewals(), 2);
    // Renewals 2 s apart put the second about 4 s after the mapping was made. The bound is 3500
    // because doneAt is taken a little later than that, after up to 20 ms of sleep.
    EXPECT_GE(NowMs() - doneAt, 3500u); // not sooner than the lease asks
    if (expect == "upnp") {
        EXPECT_TRUE(UpnpHolds(port));
    }
    // The router is asked straight afterwards, so the mapping must be gone by the time Stop
    // returns.
    mapper.Stop();
    EXPECT_EQ(mapper.State().Method, TPortMapMethod::None);
    if (expect == "upnp") {
        EXPECT_FALSE(UpnpHolds(port));
    }
}

TEST(Inet, Stun)
{
    const std::string server = Env("QB_INET_STUN");
    if (server.empty())
        GTEST_SKIP() << "runs in tests/inet's namespaces only";
    uint32_t external = 0;
    ASSERT_TRUE(ParseDottedAddress(Env("QB_INET_EXTERNAL"), external));
    std::vector<TStunEndpoint> servers;
    std::string error;
    ASSERT_TRUE(ResolveStunServer(server, servers, error)) << error;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // A fixed local port, so that the port the server reports can be compared with it at the end.
    // The address stays zero, which binds every interface.
    local.sin_port = htons(24751);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    TStunClient client;
    const uint64_t start = NowMs();
    client.Start(servers, start);
    // The client never touches the socket: Due says what to send at the given time, and Take is
    // fed what arrives. The loop has no deadline of its own and ends when the client leaves
    // Asking, whether it learned an address or not.
    while (client.State() == TStunClient::TState::Asking) {
        for (const auto& d : client.Due(NowMs())) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            // Endpoints hold address and port in host byte order; sockets want network order,
            // hence the conversion here and its reverse on receipt.
            to.sin_addr.s_addr = htonl(d.To.Address);
            to.sin_port = htons(d.To.Port);
            sendto(s, d.Data.data(), d.Data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        pollfd p{s, POLLIN, 0};
        // Waiting at most 20 ms brings the loop back to Due even when nothing arrives, so a
        // repeated request is not held up by a silent server.
        if (poll(&p, 1, 20) == 1) {
            uint8_t data[1500];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n = recvfrom(s, data, sizeof data, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n > 0)
                client.Take({data, static_cast<size_t>(n)}, {ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)});
        }
    }
    close(s);
    ASSERT_EQ(client.State(), TStunClient::TState::Learned);
    std::printf("STUN: %s after %llu ms\n", FormatEndpoint(client.Mapped().Address, client.Mapped().Port).c_str(),
                static_cast<unsigned long long>(NowMs() - start));
    EXPECT_EQ(client.Mapped().Address, external);
    // A router that keeps the port (an ordinary home router) shows it unchanged.
    if (Env("QB_INET_KEEPS_PORT") == "1") {
        EXPECT_EQ(client.Mapped().Port, 24751);
    }
}

} // namespace
