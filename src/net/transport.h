// One connection between the two sides, whatever carries it: ENet over UDP in the game
// (enet_transport.h), a simulated link on a virtual clock in tests (simlink.h).
#pragma once

#include "net/protocol.h"

#include <cstdint>
#include <span>
#include <vector>

enum class TNetChannel : uint8_t {
    Keys = 0,     // unreliable and sequenced: a packet older than one already delivered is dropped
    Reliable = 1, // every packet arrives, once, in order
};
constexpr int NetChannels = 2;

enum class TNetEventKind : uint8_t { Connected, Received, Disconnected };

// Why a connection ended.
enum class TNetEnd : uint8_t {
    Left,     // this side or the other said goodbye
    TimedOut, // the other side stopped answering
    NoAnswer, // the host never answered the connection attempt
    GameFull, // the host already has its second player
    NoTicket, // a joiner given only the address: the host did not tell its ticket when asked
};

struct TNetEvent {
    TNetEventKind Kind = TNetEventKind::Received;
    TNetChannel Channel = TNetChannel::Reliable; // of a received packet
    std::vector<uint8_t> Data;                   // a received packet's bytes, unchecked
    TNetEnd End = TNetEnd::Left;                 // of a disconnection
};

class TNetTransport {
public:
    virtual ~TNetTransport() = default;
    // Does the transport's pending work (receives, resends, timeouts) and hands out the next
    // event; false when none is waiting. Never blocks.
    virtual bool Poll(TNetEvent& event) = 0;
    // Queues a packet for the other side; dropped when there is no connection.
    virtual void Send(TNetChannel channel, std::span<const uint8_t> data) = 0;
    virtual bool Connected() const = 0;
    // Says goodbye to the other side; this side's Disconnected (Left) event follows.
    virtual void Disconnect() = 0;
};

// Encodes a message and sends it on the channel its type travels on.
void SendMessage(TNetTransport& transport, const TNetMessage& message);
