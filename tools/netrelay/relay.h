// A small lossy UDP relay for tests: it listens on a loopback port and forwards every datagram
// to a target port on 127.0.0.1, and the target's answers back to whoever last sent, each after
// a delay with jitter, and some lost, drawn from a fixed seed. One client at a time; loopback
// only (it sends to 127.0.0.1 and takes datagrams only from 127.0.0.0/8).
#pragma once

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

struct TRelayOptions {
    int DelayMs = 0;  // one way
    int JitterMs = 0; // each datagram's delay varies by up to this much either way
    double Loss = 0;  // share of datagrams dropped, each way
    uint32_t Seed = 1;
};

struct TRelayStats {
    uint64_t Forwarded[2] = {0, 0}; // [0] client to target, [1] target to client
    uint64_t Dropped[2] = {0, 0};
};

class TUdpRelay {
public:
    ~TUdpRelay();
    // Listens on 127.0.0.1:listenPort (0: a free port, see Port()) for the target's port.
    bool Open(uint16_t listenPort, uint16_t targetPort, const TRelayOptions& options, std::string& error);
    uint16_t Port() const;
    // Takes what has arrived and sends what has fallen due by `nowMs` (any steady clock).
    void Pump(int64_t nowMs);
    // Pumps on the steady clock until `stop` is set, or for at most `seconds`.
    void Run(const std::atomic<bool>& stop, double seconds);
    const TRelayStats& Stats() const { return stats_; }

private:
    struct TDatagram {
        int64_t At;
        int Direction;
        std::vector<uint8_t> Bytes;
    };
    void Take(intptr_t socket, int direction, int64_t nowMs);

    TRelayOptions options_;
    std::mt19937 rng_;
    intptr_t front_ = -1; // the client's side
    intptr_t back_ = -1;  // towards the target
    uint32_t loopback_ = 0;
    uint16_t targetPort_ = 0;
    uint32_t clientHost_ = 0;
    uint16_t clientPort_ = 0;
    std::vector<TDatagram> queue_;
    TRelayStats stats_;
};
