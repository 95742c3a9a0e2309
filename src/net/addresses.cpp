/*
 * Lists this machine's IPv4 addresses as text and its IPv4 subnets as numbers, tests whether an
 * address lies on one of those subnets, and reads the machine's name. Each query has a Windows and
 * a POSIX version, and both pass their results through the same helpers, which drop duplicates.
 * Subnets are kept in host byte order, so an address given to OnSubnets must be in host order too.
 * A failed query is not reported: the address list and the name come back empty, and the subnet
 * list holds only loopback.
 */
#include "net/addresses.h"

#include <algorithm>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>
#endif

namespace {
constexpr size_t MaxSubnets = 64;
// Starts both versions of LocalSubnets, so programs on the same machine count as neighbours even
// when the interfaces cannot be read.
constexpr TSubnet Loopback{0x7F000000, 0xFF000000};

// Takes both values in host byte order and stores the network's base, which OnSubnets relies on:
// 0x0A010203 with mask 0xFFFFFF00 is kept as 0x0A010200. A second interface on the same network
// adds nothing, and networks past MaxSubnets are dropped.
void AddSubnet(std::vector<TSubnet>& out, uint32_t address, uint32_t mask)
{
    // A mask wider than a /8 names no local network (a misconfigured or odd interface): it
    // would make the whole internet a neighbour.
    if ((mask & 0xFF000000u) != 0xFF000000u)
        return;
    const TSubnet s{address & mask, mask};
    for (const TSubnet& o : out)
        if (o.Address == s.Address && o.Mask == s.Mask)
            return;
    if (out.size() < MaxSubnets)
        out.push_back(s);
}

// The caller must have checked that the family is AF_INET, since the cast reads the address as
// IPv4.
void AddAddress(std::vector<std::string>& out, const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) && std::find(out.begin(), out.end(), text) == out.end())
        out.emplace_back(text);
}
} // namespace

// Compares only the bits under each mask, so the entries must hold bases already masked. An empty
// list matches nothing.
bool OnSubnets(const std::vector<TSubnet>& subnets, uint32_t address)
{
    for (const TSubnet& s : subnets)
        if ((address & s.Mask) == s.Address)
            return true;
    return false;
}

#ifdef _WIN32

std::vector<std::string> LocalAddresses()
{
    std::vector<std::string> out;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    constexpr ULONG Flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // On overflow the call writes the size it needs into size, and the next round allocates that.
    // The count is limited because adapters may be added between two calls.
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, Flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return out;
    // The list's nodes and the addresses they point to lie inside buffer, which must stay alive
    // and unresized during the walk.
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next)
            if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET)
                AddAddress(out, u->Address.lpSockaddr);
    }
    return out;
}

std::vector<TSubnet> LocalSubnets()
{
    std::vector<TSubnet> out{Loopback};
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    constexpr ULONG Flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, Flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return out;
    for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        // Loopback adapters are not skipped here, unlike in LocalAddresses; one that repeats the
        // first entry is dropped by AddSubnet.
        if (a->OperStatus != IfOperStatusUp)
            continue;
        for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next) {
            if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET || u->OnLinkPrefixLength > 32)
                continue;
            const auto* in = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
            // A prefix of 24 gives 0xFFFFFF00. Zero is handled apart because shifting a 32-bit
            // value by 32 is undefined; its mask of 0 is then refused by AddSubnet. Prefixes above
            // 32 were skipped above, as they would make the shift count negative.
            const uint32_t mask = u->OnLinkPrefixLength == 0 ? 0 : ~uint32_t{0} << (32 - u->OnLinkPrefixLength);
            AddSubnet(out, ntohl(in->sin_addr.s_addr), mask);
        }
    }
    return out;
}

std::string MachineName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size))
        return {};
    return name;
}

#else

std::vector<std::string> LocalAddresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface can be listed without an address, so the null test must come before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) ||
            (a->ifa_flags & IFF_LOOPBACK))
            continue;
        AddAddress(out, a->ifa_addr);
    }
    // Safe to free here because AddAddress has copied each address into a string.
    freeifaddrs(list);
    return out;
}

std::vector<TSubnet> LocalSubnets()
{
    std::vector<TSubnet> out{Loopback};
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || !a->ifa_netmask || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP))
            continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        const auto* mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask);
        // The system gives both values in network byte order; they are swapped here to match
        // Loopback and the masks AddSubnet checks.
        AddSubnet(out, ntohl(in->sin_addr.s_addr), ntohl(mask->sin_addr.s_addr));
    }
    freeifaddrs(list);
    return out;
}

std::string MachineName()
{
    char name[256] = {};
    // A name that is cut short may come without its terminator. Offering one byte less than the
    // zeroed array holds keeps a final zero in place.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

#endif
