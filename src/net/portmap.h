// Asking the router to open the game's UDP port: UPnP-IGD first, then NAT-PMP (libnatpmp).
// All of it runs on a thread of its own, since finding a router takes a moment and the game
// must go on drawing meanwhile. The lease is bounded (an hour at most), renewed at half time
// while the mapper lives, and removed when it is stopped or destroyed; a program that dies
// without that leaves at most this one lease behind, which the router drops when it runs out.
//
// Whatever answers is untrusted (any LAN device may answer UPnP discovery): the first result
// is known within AnswerWithinMs however the routers answer, Stop() returns within about
// UnmapWaitMs, no answer is kept past a small cap, and only a mapping the router has shown
// to point at this machine's port is ever removed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "net/upnp.h"

enum class TPortMapMethod : uint8_t { None, Upnp, NatPmp };

struct TPortMapState {
    bool Done = false; // false while the router is still being asked
    TPortMapMethod Method = TPortMapMethod::None;
    uint32_t ExternalAddress = 0; // host order; 0 when the router did not tell
    uint16_t ExternalPort = 0;
    std::string Note; // why nothing was mapped, for standard error
};

struct TPortMapOptions {
    uint32_t LeaseSeconds = 3600;
    int UpnpWaitMs = 1000; // for the routers' answers to discovery
    int NatPmpWaitMs = 2000; // for each NAT-PMP answer
    int ExchangeWaitMs = 2000; // for each whole answer of a UPnP router
    int AnswerWithinMs = 8000; // the first result is known by then, mapped or not
    int UnmapWaitMs = 500; // for removing the mapping when stopped
    // Where UPnP discovery asks: SSDP's multicast group, or one device.
    uint32_t DiscoveryAddress = TUpnpDiscovery{}.Address;
    uint16_t DiscoveryPort = TUpnpDiscovery{}.Port;
    bool TryUpnp = true;
    bool TryNatPmp = true;
};

class TPortMapper {
public:
    TPortMapper(uint16_t localPort, const TPortMapOptions& options);
    ~TPortMapper(); // Stop()
    TPortMapper(const TPortMapper&) = delete;
    TPortMapper& operator=(const TPortMapper&) = delete;

    TPortMapState State() const;
    // Calls off any exchange under way, removes the mapping (if any) and ends the thread.
    void Stop();
    // How many times the lease was renewed (for tests).
    int Renewals() const;

private:
    void Run();
    bool MapByUpnp(const TUpnpBudget& budget);
    bool RenewByUpnp();
    bool MapByNatPmp(bool renewing, const TUpnpBudget& budget);
    void Unmap();
    bool WaitOrStop(uint32_t seconds); // true when stopped

    const uint16_t localPort_;
    const TPortMapOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_ = false;
    TPortMapState state_;
    int renewals_ = 0;
    TUpnpRouter router_; // the UPnP router holding the mapping
    std::thread thread_;
};

const char* PortMapMethodName(TPortMapMethod method); // "UPnP", "NAT-PMP", ""
