#include "online/connect.h"

#include "config/config.h"
#include "net/addresses.h"
#include "net/enet_transport.h"
#include "net/invite_code.h"
#include "online/internet.h"
#include "online/netplay.h"
#include "online/tell.h"
#include "platform/cmdline.h"

namespace {

// How long a joiner by invite code keeps trying to reach the host.
constexpr uint32_t JoinByCodeMs = 30000;

TEnetOptions EnetOptions()
{
    TEnetOptions enet;
    enet.ProgramVersion = ProgramVersion();
    enet.TimeoutMs = NetPeerTimeoutMs;
    return enet;
}

} // namespace

std::unique_ptr<TNetRun> OpenHostRun(TNetRunSetup setup, std::string& error)
{
    TEnetOptions enet = EnetOptions();
    enet.Name = MachineName();
    // The run's secret: only a connection that carries it is answered (the invite code holds
    // it; machines on this one's networks are told it when they ask).
    enet.Ticket = NewEnetTicket();
    std::unique_ptr<TEnetTransport> transport = TEnetTransport::Host(setup.Options.Port, enet, error);
    if (!transport)
        return nullptr;
    setup.Host = true;
    setup.ListenPort = transport->Port();
    setup.Addresses = LocalAddresses();
    Tell("waiting for player 2 on port " + std::to_string(transport->Port()));
    TEnetTransport& link = *transport;
    std::unique_ptr<TNetReach> internet = TInternet::ForHost(link, setup.Options, Config);
    return std::make_unique<TNetRun>(link, std::move(transport), std::move(internet), std::move(setup));
}

std::unique_ptr<TNetRun> OpenJoinRun(const TJoinTarget& target, TNetRunSetup setup, std::string& error)
{
    const std::string& host = target.Host;
    const uint16_t port = target.Port;
    const bool byCode = target.ByCode;
    TEnetOptions enet = EnetOptions();
    // A host reached by invite code may sit behind a router that opens only once it has been
    // given this side's answer code: keep trying for a while.
    if (byCode)
        enet.ConnectMs = JoinByCodeMs;
    enet.Ticket = target.Ticket.value_or(0);
    enet.FetchTicket = !target.Ticket;
    std::unique_ptr<TEnetTransport> transport = TEnetTransport::Join(host, port, enet, error);
    if (!transport)
        return nullptr;
    setup.Host = false;
    setup.Options.JoinByCode = byCode;
    setup.Where = host + ":" + std::to_string(port);
    Tell((enet.FetchTicket ? "asking " + setup.Where + " for its ticket, to join it" : "joining " + setup.Where));
    TEnetTransport& link = *transport;
    std::unique_ptr<TNetReach> internet;
    uint32_t address = 0;
    if (byCode && ParseDottedAddress(host, address))
        internet = TInternet::ForJoiner(link, setup.Options, Config, address, port);
    return std::make_unique<TNetRun>(link, std::move(transport), std::move(internet), std::move(setup));
}
