/*
 * Shuttles UDP datagrams between a client and a target through two non-blocking sockets, front_
 * facing the client and back_ facing the target. Open must succeed before anything moves. Each
 * Pump drains both sockets through Take, which filters, drops or stamps every datagram with a due
 * time, then sends whatever in queue_ is due. Run repeats Pump about once a millisecond on the
 * caller's thread.
 */
#include "relay.h"

#include "net/enet_transport.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

ENetSocket Sock(intptr_t s) { return static_cast<ENetSocket>(s); }

bool IsLoopback(uint32_t host)
{
    // ENet keeps addresses in network byte order: the first byte in memory is the first octet.
    return reinterpret_cast<const uint8_t*>(&host)[0] == 127;
}

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

TUdpRelay::~TUdpRelay()
{
    if (front_ != -1)
        enet_socket_destroy(Sock(front_));
    if (back_ != -1)
        enet_socket_destroy(Sock(back_));
}

bool TUdpRelay::Open(uint16_t listenPort, uint16_t targetPort, const TRelayOptions& options, std::string& error)
{
    options_ = options;
    rng_.seed(options.Seed);
    targetPort_ = targetPort;
    if (!EnetStart(error))
        return false;
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    loopback_ = address.host;
    // The socket is stored in its member before bind, so the destructor still closes it when a
    // later step fails. Only front_ gets listenPort; back_ binds to port 0 and the system picks
    // one.
    for (intptr_t* s : {&front_, &back_}) {
        const ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (socket == ENET_SOCKET_NULL) {
            error = "cannot open a socket";
            return false;
        }
        *s = socket;
        address.port = s == &front_ ? listenPort : 0;
        if (enet_socket_bind(socket, &address) != 0) {
            error = "cannot listen on 127.0.0.1:" + std::to_string(address.port);
            return false;
        }
        // Take reads until nothing is waiting, so a blocking socket would stall Pump there.
        enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    }
    return true;
}

uint16_t TUdpRelay::Port() const
{
    // Asks the system for the bound port, which gives the real number when Open was passed 0.
    ENetAddress address{};
    return front_ != -1 && enet_socket_get_address(Sock(front_), &address) == 0 ? address.port : 0;
}

void TUdpRelay::Take(intptr_t socket, int direction, int64_t nowMs)
{
    uint8_t data[65536];
    // The cap bounds one call, so a steady flood cannot keep Pump from sending.
    for (int i = 0; i < 1000; ++i) {
        ENetAddress from{};
        ENetBuffer buffer{data, sizeof data};
        const int got = enet_socket_receive(Sock(socket), &from, &buffer, 1);
        if (got <= 0)
            return;
        if (!IsLoopback(from.host))
            continue;
        // The client is noted before the loss draw, so even a dropped datagram redirects later
        // answers to its sender.
        if (direction == 0) {
            clientHost_ = from.host;
            clientPort_ = from.port;
        } else if (from.port != targetPort_) {
            continue; // only the target answers through the back socket
        }
        // The draw keeps 24 bits: Loss 0.25 drops values below 4194304 of 16777216, and Loss 1
        // drops all.
        if (options_.Loss > 0 && static_cast<double>(rng_() >> 8) < options_.Loss * static_cast<double>(1u << 24)) {
            stats_.Dropped[direction]++;
            continue;
        }
        // With JitterMs 5 the remainder is 0 to 10, so the shift is -5 to +5; a negative total
        // delay counts as 0.
        int delay = options_.DelayMs;
        if (options_.JitterMs > 0)
            delay += static_cast<int>(rng_() % static_cast<uint32_t>(2 * options_.JitterMs + 1)) - options_.JitterMs;
        queue_.push_back({nowMs + std::max(delay, 0), direction, std::vector<uint8_t>(data, data + got)});
    }
}

void TUdpRelay::Pump(int64_t nowMs)
{
    if (front_ == -1)
        return;
    Take(front_, 0, nowMs);
    Take(back_, 1, nowMs);
    // Due datagrams go out in the order of their times (jitter may reorder them, as on a real path).
    std::stable_sort(queue_.begin(), queue_.end(), [](const TDatagram& a, const TDatagram& b) { return a.At < b.At; });
    size_t sent = 0;
    for (; sent < queue_.size() && queue_[sent].At <= nowMs; ++sent) {
        TDatagram& d = queue_[sent];
        // Answers go to the client known at sending time, not at arrival. Port 0 means no client
        // has been heard yet, and the datagram is discarded uncounted.
        ENetAddress to{d.Direction == 0 ? loopback_ : clientHost_, d.Direction == 0 ? targetPort_ : clientPort_};
        if (to.port == 0)
            continue;
        ENetBuffer buffer{d.Bytes.data(), d.Bytes.size()};
        enet_socket_send(Sock(d.Direction == 0 ? back_ : front_), &to, &buffer, 1);
        stats_.Forwarded[d.Direction]++;
    }
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(sent));
}

void TUdpRelay::Run(const std::atomic<bool>& stop, double seconds)
{
    // Datagrams still queued when the loop ends are not sent.
    const int64_t end = SteadyMs() + static_cast<int64_t>(seconds * 1000);
    while (!stop && SteadyMs() < end) {
        Pump(SteadyMs());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
