// A UPnP-IGD router for tests, honest or hostile: it answers discovery, serves its description
// and its WAN IP connection service over HTTP, and misbehaves where it is told to (a port that
// is no port, an answer dribbled a byte at a time, an answer that never ends, no answer at
// all, a discovery answer naming another machine). It keeps the mappings it made and what it
// was asked, for the test to look at. Linux only; never shipped.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

enum class TIgdAnswer : uint8_t {
    Honest,
    Refuse,  // a UPnP error (718, the port is taken)
    Dribble, // the honest answer, one byte every DribbleEveryMs
    Endless, // a chunked answer that never ends, as fast as it is read
    Silent,  // the request is read, nothing is ever sent back
};

struct TIgdMapping {
    std::string Client;
    uint16_t InternalPort = 0;
};

struct TFakeIgdOptions {
    std::string Address = "127.0.0.1"; // HTTP, and discovery answers unless DiscoveryFrom says
    std::string DiscoveryFrom;         // another address for discovery answers to come from
    uint16_t DiscoveryPort = 0;        // 0: any free port (see DiscoveryPort())
    bool Multicast = false;            // also listen on SSDP's group (port 1900)
    TIgdAnswer Description = TIgdAnswer::Honest;
    TIgdAnswer AddPortMapping = TIgdAnswer::Honest; // a new mapping of the asked port
    TIgdAnswer Renewal = TIgdAnswer::Honest;        // the same mapping asked again
    TIgdAnswer AddAnyPortMapping = TIgdAnswer::Honest;
    TIgdAnswer DeletePortMapping = TIgdAnswer::Honest;
    // AddAnyPortMapping's NewReservedPort as written, mapping nothing; else the router picks.
    std::optional<std::string> ReservedPort;
    // Not in a documentation range: miniupnpc takes a router reporting one for one behind
    // another router, and maps nothing through it.
    std::string ExternalAddress = "11.22.33.99";
    std::map<uint16_t, TIgdMapping> Mappings; // other machines' mappings, by external port
    int DribbleEveryMs = 100;
    bool Chunked = false; // honest answers in small chunks instead of with their length
};

// The routers the tests and the benchmark share, by name (FakeIgdPresetNames()): false for
// another name.
bool FakeIgdPreset(const std::string& name, TFakeIgdOptions& options);
std::vector<std::string> FakeIgdPresetNames();

class TFakeIgd {
public:
    ~TFakeIgd();
    bool Start(const TFakeIgdOptions& options, std::string& error);
    void Stop();

    uint16_t DiscoveryPort() const { return discoveryPort_; }
    uint16_t HttpPort() const { return httpPort_; }

    // What was asked so far: SOAP action names in order (and "GET" for the description).
    std::vector<std::string> Requests() const;
    // The external ports that DeletePortMapping named, in order.
    std::vector<uint16_t> Deleted() const;
    std::map<uint16_t, TIgdMapping> Mappings() const;
    // Whether the other side hung up on an endless answer, and what had been sent by then.
    bool EndlessCut() const { return endlessCut_; }
    uint64_t EndlessBytes() const { return endlessBytes_; }
    // A request that gets a dribbled, endless or silent answer has arrived.
    bool Stalling() const { return stalling_; }
    // Each request's line, for a log: "GET /rootDesc.xml", "AddPortMapping 24750", ...
    std::vector<std::string> Log() const;

private:
    struct TConnection;
    void Serve();
    void Answer(TConnection& c);
    std::string Soap(const std::string& action, const std::string& body, TIgdAnswer& how);

    TFakeIgdOptions options_;
    int http_ = -1, discovery_ = -1, multicast_ = -1;
    uint16_t httpPort_ = 0, discoveryPort_ = 0;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> endlessCut_ = false, stalling_ = false;
    std::atomic<uint64_t> endlessBytes_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_, log_;
    std::vector<uint16_t> deleted_;
    std::map<uint16_t, TIgdMapping> mappings_;
    std::thread thread_;
};
