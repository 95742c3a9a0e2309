#include "net/portmap.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <sys/select.h>
#endif
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>

namespace {

constexpr const char* Description = "Quonbrel Vesk";
constexpr uint32_t MaxLeaseSeconds = 3600;

uint32_t ParseAddress(const char* text)
{
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1)
        return 0;
    return ntohl(a.s_addr);
}

// One NAT-PMP answer within `waitMs`; libnatpmp's own retries would go on for minutes.
int NatPmpAnswer(natpmp_t& n, natpmpresp_t& answer, int waitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const int r = readnatpmpresponseorretry(&n, &answer);
        if (r != NATPMP_TRYAGAIN)
            return r;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return NATPMP_TRYAGAIN;
        timeval wait{};
        getnatpmprequesttimeout(&n, &wait);
        const long leftUs = static_cast<long>(left.count()) * 1000;
        if (wait.tv_sec * 1000000L + wait.tv_usec > leftUs || wait.tv_sec < 0) {
            wait.tv_sec = leftUs / 1000000;
            wait.tv_usec = leftUs % 1000000;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(n.s, &set);
        select(static_cast<int>(n.s) + 1, &set, nullptr, nullptr, &wait); // the count is ignored on Windows
    }
}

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
    thread_ = std::thread([this] { Run(); });
}

TPortMapper::~TPortMapper() { Stop(); }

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
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool TPortMapper::WaitOrStop(uint32_t seconds)
{
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopping_; });
}

void TPortMapper::Run()
{
    std::string note;
    bool mapped = false;
    if (options_.TryUpnp) {
        mapped = MapByUpnp();
        if (!mapped)
            note = "no UPnP router answered or it refused the port";
    }
    if (!mapped && options_.TryNatPmp && !WaitOrStop(0)) {
        mapped = MapByNatPmp(false);
        if (!mapped)
            note += std::string(note.empty() ? "" : "; ") + "no NAT-PMP router answered or it refused the port";
    }
    {
        std::lock_guard lock(mutex_);
        state_.Done = true;
        if (!mapped)
            state_.Note = note.empty() ? "port mapping is off" : note;
    }
    if (!mapped)
        return;
    const uint32_t lease = std::min(options_.LeaseSeconds, MaxLeaseSeconds);
    while (!WaitOrStop(std::max(lease / 2, 1u))) {
        const bool renewed = state_.Method == TPortMapMethod::Upnp ? MapByUpnp() : MapByNatPmp(true);
        std::lock_guard lock(mutex_);
        if (renewed)
            ++renewals_;
    }
    Unmap();
}

bool TPortMapper::MapByUpnp()
{
    const std::string port = std::to_string(localPort_);
    const std::string lease = std::to_string(std::min(options_.LeaseSeconds, MaxLeaseSeconds));
    if (controlUrl_.empty()) {
        int error = 0;
        UPNPDev* devices = upnpDiscover(options_.UpnpWaitMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &error);
        if (!devices)
            return false;
        UPNPUrls urls{};
        IGDdatas data{};
        char lan[64] = {};
        const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
        freeUPNPDevlist(devices);
        if (found == 1) { // a router that says its internet side is up
            controlUrl_ = urls.controlURL;
            serviceType_ = data.first.servicetype;
            lanAddress_ = lan;
        }
        if (found != 0)
            FreeUPNPUrls(&urls);
        if (controlUrl_.empty())
            return false;
    }
    // A renewal asks for the port it has; a first mapping for the game's own port, and when
    // that is taken (another machine hosts behind this router), for any port.
    const bool renewing = state_.Method == TPortMapMethod::Upnp;
    std::string external = renewing ? std::to_string(state_.ExternalPort) : port;
    int r = UPNP_AddPortMapping(controlUrl_.c_str(), serviceType_.c_str(), external.c_str(), port.c_str(),
                                lanAddress_.c_str(), Description, "UDP", nullptr, lease.c_str());
    if (r != UPNPCOMMAND_SUCCESS && !renewing) {
        char reserved[8] = {};
        r = UPNP_AddAnyPortMapping(controlUrl_.c_str(), serviceType_.c_str(), port.c_str(), port.c_str(),
                                   lanAddress_.c_str(), Description, "UDP", nullptr, lease.c_str(), reserved);
        if (r == UPNPCOMMAND_SUCCESS)
            external = reserved;
    }
    if (r != UPNPCOMMAND_SUCCESS)
        return false;
    char address[40] = {};
    const uint32_t externalAddress =
        UPNP_GetExternalIPAddress(controlUrl_.c_str(), serviceType_.c_str(), address) == UPNPCOMMAND_SUCCESS
            ? ParseAddress(address)
            : 0;
    std::lock_guard lock(mutex_);
    state_.Method = TPortMapMethod::Upnp;
    state_.ExternalPort = static_cast<uint16_t>(std::stoi(external));
    if (externalAddress)
        state_.ExternalAddress = externalAddress;
    return true;
}

bool TPortMapper::MapByNatPmp(bool renewing)
{
    natpmp_t n{};
    if (initnatpmp(&n, 0, 0) != 0)
        return false;
    natpmpresp_t answer{};
    uint32_t externalAddress = 0;
    if (!renewing && sendpublicaddressrequest(&n) >= 0 && NatPmpAnswer(n, answer, options_.NatPmpWaitMs) == 0 &&
        answer.type == NATPMP_RESPTYPE_PUBLICADDRESS)
        externalAddress = ntohl(answer.pnu.publicaddress.addr.s_addr);
    const uint16_t wanted = renewing ? state_.ExternalPort : localPort_;
    bool ok = false;
    if ((renewing || externalAddress) &&
        sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, localPort_, wanted,
                                  std::min(options_.LeaseSeconds, MaxLeaseSeconds)) >= 0 &&
        NatPmpAnswer(n, answer, options_.NatPmpWaitMs) == 0 && answer.type == NATPMP_RESPTYPE_UDPPORTMAPPING &&
        answer.pnu.newportmapping.lifetime > 0) {
        ok = true;
        std::lock_guard lock(mutex_);
        state_.Method = TPortMapMethod::NatPmp;
        state_.ExternalPort = answer.pnu.newportmapping.mappedpublicport;
        if (externalAddress)
            state_.ExternalAddress = externalAddress;
    }
    closenatpmp(&n);
    return ok;
}

void TPortMapper::Unmap()
{
    if (state_.Method == TPortMapMethod::Upnp) {
        const std::string external = std::to_string(state_.ExternalPort);
        UPNP_DeletePortMapping(controlUrl_.c_str(), serviceType_.c_str(), external.c_str(), "UDP", nullptr);
    } else if (state_.Method == TPortMapMethod::NatPmp) {
        natpmp_t n{};
        if (initnatpmp(&n, 0, 0) == 0) {
            natpmpresp_t answer{};
            // Lifetime 0 removes the mapping of this private port.
            if (sendnewportmappingrequest(&n, NATPMP_PROTOCOL_UDP, localPort_, 0, 0) >= 0)
                NatPmpAnswer(n, answer, options_.NatPmpWaitMs);
            closenatpmp(&n);
        }
    }
    std::lock_guard lock(mutex_);
    state_.Method = TPortMapMethod::None;
    state_.ExternalPort = 0;
}
