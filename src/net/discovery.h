// Finding a waiting host on the local network: the joiner sends a small Probe datagram to the
// game's port at the broadcast address; every host there answers with Here (enet_transport.h
// answers on its game port, and only to machines on its own networks), which tells the ticket
// a connection to it must carry. A joiner given a host's address probes that address alone to
// learn it. Tests point the probe at 127.0.0.1 instead. Anyone who hears the probe can answer
// it, so the list is capped, keeps one entry per address (its latest answer) and each source's
// answers are limited.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* NetBroadcastAddress = "255.255.255.255";

// The hosts kept, one per address: as many as the entry screen shows above its EXIT line.
// Answers from further addresses are dropped.
constexpr size_t NetMaxFoundHosts = 6;

// Datagrams taken per source and second: each source at most `perSource`, all together at
// most `total`. At most `sources` sources are told apart in a second; more of them (a flood of
// spoofed addresses) count towards the total only. A source that floods is held to its own
// share, so it cannot crowd out the others; memory stays bounded.
class TNetSourceLimit {
public:
    TNetSourceLimit(int perSource, int total, size_t sources) : perSource_(perSource), total_(total), sources_(sources) {}
    // True when one more datagram from `source` may be handled at `nowMs`.
    bool Allow(uint64_t source, int64_t nowMs);

private:
    struct TCount {
        uint64_t Source;
        int Count;
    };
    int perSource_, total_;
    size_t sources_;
    int64_t second_ = -1;
    int all_ = 0;
    std::vector<TCount> counts_;
};

struct TNetFoundHost {
    std::string Address; // dotted, as the answer came from
    uint16_t Port = 0;
    bool Waiting = false; // false: a game with two players is running there
    std::string ProgramVersion;
    std::string Name;
    uint32_t Ticket = 0; // what a connection must carry (0: the host told none)
};

class TNetDiscovery {
public:
    TNetDiscovery();
    ~TNetDiscovery();
    TNetDiscovery(const TNetDiscovery&) = delete;
    TNetDiscovery& operator=(const TNetDiscovery&) = delete;

    // Opens a socket and sends the first probe to `address` on `port`. False with the reason.
    bool Start(const std::string& address, uint16_t port, std::string& error);
    // Sends another probe (a datagram may be lost; the entry screen asks again now and then).
    void Probe();
    // Reads the answers that have arrived; true when the list changed. Never blocks.
    bool Poll();
    const std::vector<TNetFoundHost>& Found() const { return found_; }
    // The host that answered from `address` (dotted), if one did.
    const TNetFoundHost* FoundAt(const std::string& address) const;

private:
    intptr_t socket_ = -1;
    uint32_t nonce_ = 0;
    uint32_t targetHost_ = 0;
    uint16_t targetPort_ = 0;
    std::vector<TNetFoundHost> found_;
    // Answers per address: a source that floods cannot make the list redraw without end.
    TNetSourceLimit limit_{4, 64, 32};
};
