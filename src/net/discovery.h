// Finding a waiting host on the local network: the joiner sends a small Probe datagram to the
// game's port at the broadcast address; every host there answers with Here (enet_transport.h
// answers on its game port). Tests point the probe at 127.0.0.1 instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* NetBroadcastAddress = "255.255.255.255";

struct TNetFoundHost {
    std::string Address; // dotted, as the answer came from
    uint16_t Port = 0;
    bool Waiting = false; // false: a game with two players is running there
    std::string ProgramVersion;
    std::string Name;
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

private:
    intptr_t socket_ = -1;
    uint32_t nonce_ = 0;
    uint32_t targetHost_ = 0;
    uint16_t targetPort_ = 0;
    std::vector<TNetFoundHost> found_;
};
