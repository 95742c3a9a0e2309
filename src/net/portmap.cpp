/*
 * A worker thread obtains one UDP port mapping, keeps it leased and removes it on stop. Run tries
 * UPnP and then NAT-PMP within one shared time budget, publishes the outcome through Done, and
 * then sleeps half a lease between renewals until Stop wakes it. After construction state_ is
 * written only by that thread and under mutex_, so the thread may read it without the lock while
 * State() copies it under the lock. stopping_ ends the sleep and also reaches the mapping and
 * renewal budgets.
 */
#include "net/portmap.h"

#include <algorithm>
#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <poll.h>
#endif
#include <natpmp.h>

namespace {

constexpr const char* Description = "Quonbrel Vesk";
constexpr uint32_t MaxLeaseSeconds = 3600;

std::string Dotted(uint32_t address)
{
    in_addr a{};
    a.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// One NAT-PMP answer within the budget; libnatpmp's own retries would go on for minutes.
int NatPmpAnswer(natpmp_t& n, natpmpresp_t& answer, const TUpnpBudget& budget)
{
    for (;;) {
        const int r = readnatpmpresponseorretry(&n, &answer);
        if (r != NATPMP_TRYAGAIN)
            return r;
        // A short wait at a time: libnatpmp resends on its own clock, and a call-off is seen soon.
        const int left = std::min(budget.LeftMs(), 20);
        // A spent budget comes back as NATPMP_TRYAGAIN, which callers treat like any other nonzero
        // result: no answer.
        if (left <= 0)
            return NATPMP_TRYAGAIN;
#ifdef _WIN32
        fd_set set;
        FD_ZERO(&set);
        FD_SET(n.s, &set);
        // At most 20 ms, so the microseconds stay at or below 20000 and the seconds can be 0.
        timeval wait{0, left * 1000};
        select(0, &set, nullptr, nullptr, &wait);
#else
        pollfd p{n.s, POLLIN, 0};
        poll(&p, 1, left);
#endif
    }
}

#ifdef _WIN32
// The mapper's own hold on Winsock, whatever else the program has started.
struct TWinsock {
    bool Ok = false;
    TWinsock()
    {
        WSADATA data;
        Ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~TWinsock()
    {
        // Winsock counts its starts, so only a successful one may be paired with a cleanup.
        if (Ok)
            WSACleanup();
    }
};
#endif

} // namespace

const char* PortMapMethodName(TPortMapMethod method)
{
    switch (method) {
    case TPortMapMethod::Upnp: return "UPnP";
    case TPortMapMethod::NatPmp: return "NAT-PMP";
    case TPortMapMethod::None: break;
    }
    return "";
}

TPortMapper::TPortMapper(uint16_t localPort, const TPortMapOptions& options)
    : localPort_(localPort), options_(options)
{
    // Started in the body, when all members exist, since Run uses the mutex, the options and the
    // state at once.
    thread_ = std::thread([this] { Run(); });
}

// Joining here is required: destroying a std::thread that is still joinable ends the program.
TPortMapper::~TPortMapper() { Stop(); }

// The copy may already show a method and port while Done is still false, because the mapping is
// stored before Run publishes the result.
TPortMapState TPortMapper::State() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

int TPortMapper::Renewals() const
{
    std::lock_guard lock(mutex_);
    return renewals_;
}

void TPortMapper::Stop()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock although it is atomic: otherwise the worker could test it, miss the
        // notification and sleep out its whole wait.
        stopping_ = true;
    }
    wake_.notify_all();
    // False on a second call, so an explicit Stop() followed by the destructor joins once.
    if (thread_.joinable())
        thread_.join();
}

// Gives the predicate's value: true at once if the stop came before the wait, false when the time
// ran out.
bool TPortMapper::WaitOrStop(uint32_t seconds)
{
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_.load(); });
}

void TPortMapper::Run()
{
#ifdef _WIN32
    // Declared first so that it is destroyed last, after Unmap has used its sockets.
    const TWinsock winsock;
#endif
    // The first result is due by then, however the routers answer; Stop() calls it off.
    const TUpnpBudget first = TUpnpBudget::For(options_.AnswerWithinMs, &stopping_);
    std::string note;
    const auto tell = [&note](const char* why) { note += std::string(note.empty() ? "" : "; ") + why; };
    bool mapped = false;
    if (options_.TryUpnp) {
        mapped = MapByUpnp(first);
        if (!mapped)
            tell("no UPnP router answered or it refused the port");
    }
    // NAT-PMP gets only what UPnP left of the shared budget, and is skipped when nothing is left.
    if (!mapped && options_.TryNatPmp && first.LeftMs() > 0) {
        mapped = MapByNatPmp(false, first);
        if (!mapped)
            tell("no NAT-PMP router answered or it refused the port");
    }
    if (!mapped && (options_.TryUpnp || options_.TryNatPmp) && first.LeftMs() == 0 && !stopping_)
        tell("the router did not answer in time");
    {
        std::lock_guard lock(mutex_);
        state_.Done = true;
        if (!mapped)
            state_.Note = note.empty() ? "port mapping is off" : note;
    }
    // Without a mapping the thread ends here and does not try again; Stop() still has to join it.
    if (!mapped)
        return;
    const uint32_t lease = std::min(options_.LeaseSeconds, MaxLeaseSeconds);
    // A lease of 3600 waits 1800 seconds; a lease of 0 or 1 halves to 0 and is raised to 1, which
    // keeps the loop from renewing without pause.
    while (!WaitOrStop(std::max(lease / 2, 1u))) {
        // A failed renewal leaves the state as it was and is tried again after the next half
        // lease.
        const bool renewed = state_.Method == TPortMapMethod::Upnp
                                 ? RenewByUpnp()
                                 : MapByNatPmp(true, TUpnpBudget::For(options_.NatPmpWaitMs, &stopping_));
        std::lock_guard lock(mutex_);
        if (renewed)
            ++renewals_;
    }
    Unmap();
}

bool TPortMapper::MapByUpnp(const TUpnpBudget& budget)
{
    TUpnpDiscovery how;
    how.Address = options_.DiscoveryAddress;
    how.Port = options_.DiscoveryPort;
    how.WaitMs = options_.UpnpWaitMs;
    how.ExchangeWaitMs = options_.ExchangeWaitMs;
    const auto call = [&](const TUpnpRouter& r, const char* action,
                          const std::vector<std::pair<const char*, std::string>>& arguments) {
        return UpnpCall(r, action, arguments, budget.Within(options_.ExchangeWaitMs));
    };
    // The first router whose internet side is up.
    const std::vector<TUpnpRouter> routers = DiscoverUpnpRouters(how, budget);
    // The search stops at the first match, so routers further down the list cost no exchange.
    const auto connected = std::find_if(routers.begin(), routers.end(), [&](const TUpnpRouter& r) {
        return call(r, "GetStatusInfo", {}).Value("NewConnectionStatus") == "Connected";
    });
    if (connected == routers.end())
        return false;
    const TUpnpRouter& router = *connected;
    const std::string port = std::to_string(localPort_);
    // Kept as text because the same string is sent as the internal client and later compared with
    // the router's entry.
    const std::string lan = Dotted(router.LanAddress);
    const std::string lease = std::to_string(std::min(options_.LeaseSeconds, MaxLeaseSeconds));
    const auto mapping = [&](const std::string& external) {
        return std::vector<std::pair<const char*, std::string>>{
            {"NewRemoteHost", ""},      {"NewExternalPort", external},
            {"NewProtocol", "UDP"},     {"NewInternalPort", port},
            {"NewInternalClient", lan}, {"NewEnabled", "1"},
            {"NewPortMappingDescription", Description}, {"NewLeaseDuration", lease}};
    };
    // The game's own port, and when that is taken (another machine hosts behind this
    // router), any port the router picks.
    uint16_t external = 0;
    // The external port is first asked to equal the local one; in the fallback the same number is
    // only a wish, and the port granted is read from the answer.
    if (call(router, "AddPortMapping", mapping(port)).Ok)
        external = localPort_;
    else if (const TUpnpAnswer any = call(router, "AddAnyPortMapping", mapping(port)); any.Ok)
        external = ParseUpnpPort(any.Value("NewReservedPort"));
    if (!external)
        return false;
    // Only a mapping the router shows pointing at this machine's port is taken, and later
    // removed: what else an answer named may be another machine's.
    const TUpnpAnswer entry = call(router, "GetSpecificPortMappingEntry",
                                   {{"NewRemoteHost", ""}, {"NewExternalPort", std::to_string(external)}, {"NewProtocol", "UDP"}});
    if (!entry.Ok || ParseUpnpPort(entry.Value("NewInternalPort")) != localPort_ || entry.Value("NewInternalClient") != lan)
        return false;
    // The address is optional: a 0 leaves ExternalAddress unset and the mapping still counts.
    const uint32_t address = ParseUpnpAddress(call(router, "GetExternalIPAddress", {}).Value("NewExternalIPAddress"));
    // Locked only once the exchanges are over, so State() is not held up by a slow router.
    std::lock_guard lock(mutex_);
    router_ = router;
    state_.Method = TPortMapMethod::Upnp;
    state_.ExternalPort = external;
    if (address)
        state_.ExternalAddress = address;
    return true;
}

// Sends the first request again for the external port already held: local port 5000 mapped at 6000
// asks for 6000. Nothing in state_ changes, whatever the answer.
bool TPortMapper::RenewByUpnp()
{
    const std::string port = std::to_string(localPort_);
    const TUpnpAnswer renewed = UpnpCall(
        router_, "AddPortMapping",
        {{"NewRemoteHost", ""}, {"NewExternalPort", std::to_string(state_.ExternalPort)}, {"NewProtocol", "UDP"},
         {"NewInternalPort", port}, {"NewInternalClient", Dotted(router_.LanAddress)}, {"NewEnabled", "1"},
         {"NewPortMappingDescription", Description},
         {"NewLeaseDuration", std::to_string(std::min(options_.LeaseSeconds, MaxLeaseSeconds))}},
        TUpnpBudget::For(options_.ExchangeWaitMs, &stopping_));
    return renewed.Ok;
}

// The first run asks for the public address and then for the mapping; a renewal asks for the
// mapping alone. Each step may wait up to NatPmpWaitMs, within the budget passed in.
bool TPortMapper::MapByNatPmp(bool renewing, const TUpnpBudget& budget)
{
    natpmp_t n{};
    if (initnatpmp(&n, 0, 0) != 0)
        return false;
    natpmpresp_t answer{};
    uint32_t externalAddress = 0;
    if (!renewing && sendpublicaddressrequest(&n) >= 0 &&
        NatPmpAnswer(n, answer, budget.Within(options_.NatPmpWaitMs)) == 0 &&
        answer.type == NATPMP_RESPTYPE_PUBLICADDRESS &&
        IsPublicCandidate(ntohl(answer.pnu.publicaddress.addr.s_addr)))
        externalAddress = ntohl(answer.pnu.publicaddress.addr.s_addr);
    // A renewal names the port held now, so that an address already given out can stay valid.
    const uint16_t wanted = renewing ? state_.ExternalPort : localPort_;
    bool ok = false;
    // A first mapping is not requested unless a public address was accepted; a renewal relies on
    // the one stored earlier.
    if ((renewing || externalAddress) &&
        sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, localPort_, wanted,
                                  std::min(options_.LeaseSeconds, MaxLeaseSeconds)) >= 0 &&
        NatPmpAnswer(n, answer, budget.Within(options_.NatPmpWaitMs)) == 0 &&
        answer.type == NATPMP_RESPTYPE_UDPPORTMAPPING && answer.pnu.newportmapping.lifetime > 0 &&
        answer.pnu.newportmapping.privateport == localPort_ && answer.pnu.newportmapping.mappedpublicport != 0) {
        ok = true;
        std::lock_guard lock(mutex_);
        state_.Method = TPortMapMethod::NatPmp;
        // The router may grant another port than the one wanted, so the stored port follows its
        // answer on renewals too.
        state_.ExternalPort = answer.pnu.newportmapping.mappedpublicport;
        if (externalAddress)
            state_.ExternalAddress = externalAddress;
    }
    // Reached on success and failure alike once the handle is open, so its socket is closed each
    // time.
    closenatpmp(&n);
    return ok;
}

// Runs after stopping_ is set, so its budget is made without that flag, unlike those for mapping
// and renewing.
void TPortMapper::Unmap()
{
    // The program is ending: the removal has a short time of its own, and its answer matters
    // little (the lease runs out anyway).
    const TUpnpBudget budget = TUpnpBudget::For(options_.UnmapWaitMs);
    if (state_.Method == TPortMapMethod::Upnp) {
        UpnpCall(router_, "DeletePortMapping",
                 {{"NewRemoteHost", ""}, {"NewExternalPort", std::to_string(state_.ExternalPort)}, {"NewProtocol", "UDP"}},
                 budget);
    } else if (state_.Method == TPortMapMethod::NatPmp) {
        natpmp_t n{};
        if (initnatpmp(&n, 0, 0) == 0) {
            natpmpresp_t answer{};
            // Lifetime 0 removes the mapping of this private port.
            if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, localPort_, 0, 0) >= 0)
                NatPmpAnswer(n, answer, budget);
            closenatpmp(&n);
        }
    }
    // Cleared whether or not the router answered; Done and ExternalAddress keep their values.
    std::lock_guard lock(mutex_);
    state_.Method = TPortMapMethod::None;
    state_.ExternalPort = 0;
}
