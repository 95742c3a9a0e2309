// Asking the router to open the game's UDP port: UPnP-IGD first (miniupnpc), then NAT-PMP
// (libnatpmp). All of it runs on a thread of its own, since finding a router takes a couple
// of seconds and the game must go on drawing meanwhile. The lease is bounded (an hour at
// most), renewed at half time while the mapper lives, and removed when it is stopped or
// destroyed; a program that dies without that leaves at most this one lease behind, which
// the router drops when it runs out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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
    int UpnpWaitMs = 1000; // for the routers' answers to discovery (per kind of router asked)
    int NatPmpWaitMs = 2000; // for each NAT-PMP answer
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
    // Removes the mapping (if any) and ends the thread; waits a few seconds at most.
    void Stop();
    // How many times the lease was renewed (for tests).
    int Renewals() const;

private:
    void Run();
    bool MapByUpnp();
    bool MapByNatPmp(bool renewing);
    void Unmap();
    bool WaitOrStop(uint32_t seconds); // true when stopped

    const uint16_t localPort_;
    const TPortMapOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    TPortMapState state_;
    int renewals_ = 0;
    // UPnP: the router's control address and service, and this machine's address on its side.
    std::string controlUrl_, serviceType_, lanAddress_;
    std::thread thread_;
};

const char* PortMapMethodName(TPortMapMethod method); // "UPnP", "NAT-PMP", ""
