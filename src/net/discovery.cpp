/*
 * Sends a probe to one target address and gathers the answers into a short list of hosts. Start
 * opens the socket and sends the first probe; after that nothing happens until the caller calls
 * Probe or Poll. Poll puts each datagram through the rate limit before decoding it, then keeps
 * only Here answers that echo this object's nonce. That nonce is drawn once, in the constructor,
 * so a late answer to an earlier probe still counts.
 */
#include "net/discovery.h"

#include "net/enet_transport.h"
#include "net/protocol.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <random>

// Counts in fixed seconds, not a sliding window: with perSource 4, a source may pass four
// datagrams at 1999 ms and four more at 2000 ms.
bool TNetSourceLimit::Allow(uint64_t source, int64_t nowMs)
{
    const int64_t second = nowMs / 1000;
    // Any change of second resets the counts, even a step back, so a clock that wraps cannot leave
    // the limit stuck.
    if (second != second_) {
        second_ = second;
        all_ = 0;
        counts_.clear();
    }
    if (all_ >= total_)
        return false;
    auto it = std::find_if(counts_.begin(), counts_.end(), [&](const TCount& c) { return c.Source == source; });
    if (it == counts_.end() && counts_.size() < sources_) {
        counts_.push_back({source, 0});
        // push_back may move the entries, so the iterator is taken anew.
        it = counts_.end() - 1;
    }
    if (it != counts_.end()) {
        // Refused before all_ grows: a source past its share uses up none of the total.
        if (it->Count >= perSource_)
            return false;
        ++it->Count;
    }
    ++all_;
    return true;
}

TNetDiscovery::TNetDiscovery() { nonce_ = std::random_device{}(); }

TNetDiscovery::~TNetDiscovery()
{
    if (socket_ != -1)
        enet_socket_destroy(static_cast<ENetSocket>(socket_));
}

bool TNetDiscovery::Start(const std::string& address, uint16_t port, std::string& error)
{
    if (!EnetStart(error))
        return false;
    ENetAddress target;
    // Tries a dotted address first; only when that fails is the text looked up as a name, which
    // may block.
    if (enet_address_set_host_ip(&target, address.c_str()) != 0 && enet_address_set_host(&target, address.c_str()) != 0) {
        error = "unknown address " + address;
        return false;
    }
    const ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) {
        error = "cannot open a network socket";
        return false;
    }
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    // Without this option the system refuses to send to the broadcast address.
    enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
    socket_ = s;
    targetHost_ = target.host;
    targetPort_ = port;
    found_.clear();
    Probe();
    return true;
}

void TNetDiscovery::Probe()
{
    if (socket_ == -1)
        return;
    const std::vector<uint8_t> bytes = EncodePacket(TNetProbe{nonce_});
    ENetAddress target{targetHost_, targetPort_};
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(static_cast<ENetSocket>(socket_), &target, &buffer, 1);
}

bool TNetDiscovery::Poll()
{
    bool changed = false;
    // One byte of room beyond the largest packet, so an overlong datagram cannot pass for one of
    // exactly NetMaxPacket bytes.
    uint8_t data[NetMaxPacket + 1];
    for (int i = 0; i < 64 && socket_ != -1; ++i) { // bounded: a flood cannot hold the caller
        ENetAddress from;
        ENetBuffer buffer; // its two fields stand in another order on Windows
        buffer.data = data;
        buffer.dataLength = sizeof data;
        const int got = enet_socket_receive(static_cast<ENetSocket>(socket_), &from, &buffer, 1);
        if (got <= 0)
            break;
        const int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        // Keyed by address without port, so sending from many ports earns no larger share.
        if (!limit_.Allow(from.host, nowMs))
            continue;
        TNetMessage message;
        if (DecodePacket({data, static_cast<size_t>(got)}, message) != TNetError::None ||
            TypeOf(message) != TNetType::Here)
            continue;
        const TNetHere& here = std::get<TNetHere>(message);
        if (here.Nonce != nonce_)
            continue;
        char ip[64] = "";
        enet_address_get_host_ip(&from, ip, sizeof ip);
        // The address is the datagram's sender, but the port is the one the answer names.
        const TNetFoundHost host{ip, here.Port, here.Waiting, here.ProgramVersion, here.Name, here.Ticket};
        // One entry per address, its latest answer: a machine that answers for many ports
        // takes one line, not the whole list.
        auto known = std::find_if(found_.begin(), found_.end(),
                                  [&](const TNetFoundHost& h) { return h.Address == host.Address; });
        if (known != found_.end()) {
            // An identical answer to a repeated probe is not reported as a change.
            if (known->Port != host.Port || known->Waiting != host.Waiting || known->Name != host.Name ||
                known->ProgramVersion != host.ProgramVersion || known->Ticket != host.Ticket) {
                *known = host;
                changed = true;
            }
        } else if (found_.size() < NetMaxFoundHosts) {
            found_.push_back(host);
            changed = true;
        }
    }
    return changed;
}

// Compares text exactly, so a host name finds nothing. The pointer is into found_: a later Poll
// may overwrite the entry or move it, and Start clears the list.
const TNetFoundHost* TNetDiscovery::FoundAt(const std::string& address) const
{
    for (const TNetFoundHost& h : found_)
        if (h.Address == address)
            return &h;
    return nullptr;
}
