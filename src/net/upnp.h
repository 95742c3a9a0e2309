// Talking to UPnP-IGD routers with every exchange bounded. Any device on the LAN may answer
// discovery, so whatever it says is outside input: each exchange has a deadline (the whole
// exchange, however slowly the bytes come) and may be cut short by the caller at any moment,
// no answer is read past a size cap, numbers are read without exceptions, and a router is
// only ever contacted at the address its discovery answer came from. miniupnpc parses the
// descriptions; the sockets are ours, since its own reads wait five seconds each and keep
// whatever a device sends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How long an exchange may take, and what ends it early.
struct TUpnpBudget {
    std::chrono::steady_clock::time_point Until;
    const std::atomic<bool>* Abort = nullptr; // when set, the exchange ends at once

    static TUpnpBudget For(int ms, const std::atomic<bool>* abort = nullptr);
    // This budget, ending `ms` from now at the latest.
    TUpnpBudget Within(int ms) const;
    // Milliseconds left; 0 when the time is over or the exchange is called off.
    int LeftMs() const;
};

// A router's WAN connection service, reached at Address:Port.
struct TUpnpRouter {
    uint32_t Address = 0; // host order
    uint16_t Port = 0;
    std::string ControlPath;
    std::string ServiceType;
    uint32_t LanAddress = 0; // this machine's address on the router's side, host order
};

struct TUpnpDiscovery {
    uint32_t Address = 0xEFFFFFFAu; // SSDP's multicast group, 239.255.255.250
    uint16_t Port = 1900;
    int WaitMs = 1000; // for discovery answers
    int ExchangeWaitMs = 2000; // for each description
};

constexpr size_t UpnpMaxRouters = 4; // descriptions read, whatever the number of answers
constexpr size_t UpnpMaxAnswerBytes = 64 * 1024; // a router's HTTP answer, headers included

// A router's HTTP answer to one request, read as it comes: the status, and the body by its
// length, in chunks, or up to the end of the connection; no more than UpnpMaxAnswerBytes in
// all. Each byte is looked at a bounded number of times, so an answer sent a byte at a time
// costs no more than one sent at once.
class THttpReader {
public:
    enum class TStep { More, Done, Bad };
    TStep Feed(const char* data, size_t size);
    TStep End(); // the connection ended

    int Status = 0;
    std::string Body;

private:
    TStep Advance();
    bool ReadHeaders();
    TStep Unchunk();

    std::string raw_;
    size_t scan_ = 0; // how far the end of the headers was looked for
    size_t bodyAt_ = std::string::npos;
    size_t at_ = 0; // the next chunk's size line
    long long length_ = -1;
    bool chunked_ = false;
};

// Asks where the routers are and reads their descriptions: those with a WAN IP or PPP
// connection service whose control address is the device's own.
std::vector<TUpnpRouter> DiscoverUpnpRouters(const TUpnpDiscovery& how, const TUpnpBudget& budget);

struct TUpnpAnswer {
    bool Ok = false; // HTTP 200 without a UPnP error
    int ErrorCode = 0; // the router's UPnP error code, when it sent one
    std::vector<std::pair<std::string, std::string>> Values;
    // The value of an answer's argument, "" when there is none.
    std::string Value(std::string_view name) const;
};

// One SOAP action of the router's connection service.
TUpnpAnswer UpnpCall(const TUpnpRouter& router, const char* action,
                     const std::vector<std::pair<const char*, std::string>>& arguments, const TUpnpBudget& budget);

// The parts of a router's words, apart from the sockets (for the tests and the fuzzer):
// - a SOAP answer's values, and whether it is a success (HTTP status 200, no UPnP error);
TUpnpAnswer ParseUpnpAnswer(int status, std::string_view body);
// - a description fetched from `location`: its WAN connection service, when the service's
//   control address is on the same machine (all but LanAddress is filled in);
bool ParseUpnpDescription(std::string_view body, const std::string& location, TUpnpRouter& router);
// - a discovery answer from `from` (host order): its LOCATION, when that is an http address of
//   the machine that answered.
bool ParseSsdpAnswer(std::string_view datagram, uint32_t from, std::string& location);

// A port as a router writes it: digits only, 1 to 65535 (blanks around are allowed); 0 for
// anything else.
uint16_t ParseUpnpPort(std::string_view text);

// Whether an IPv4 address (host order) may be a machine's internet address as a router tells
// it: not in 0/8, 127/8, 224/4 (multicast) or 240/4 (reserved, broadcast).
bool IsPublicCandidate(uint32_t address);
// A dotted IPv4 address such as that; 0 for anything else.
uint32_t ParseUpnpAddress(std::string_view text);
