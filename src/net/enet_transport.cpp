#include "net/enet_transport.h"

#include "net/invite_code.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace {

// The goodbye's data word tells why the connection ended; 0 is ENet's own (a timeout).
constexpr enet_uint32 ByeLeft = 1, ByeGameFull = 2;
// The player, and room to turn away politely those who hold the ticket too (each address keeps
// one handshake at most, and nothing but the player lasts longer than HandshakeMs).
constexpr size_t HostPeers = 8;
// How often a host reads its networks again (an interface may come up while it waits).
constexpr uint32_t SubnetsEveryMs = 2000;
// How often a joiner asks the host for its ticket again (a datagram may be lost).
constexpr uint32_t AskTicketEveryMs = 250;
// ENet's own limits, which default to 32 MB each. No message is longer than NetMaxPacket, so a
// longer packet (or a fragment claiming to start one) is refused before ENet allocates it. The
// game takes every packet at each tick; a side sends some 70 a second, so a few seconds of them
// is plenty to hold while waiting (a packet past it is dropped, as a lost one would be).
constexpr size_t MaxWaitingData = 64 * 1024;

// The transport whose ENet host is being serviced, for the discovery hook.
thread_local TEnetTransport* Servicing = nullptr;

} // namespace

bool EnetStart(std::string& error)
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = enet_initialize() == 0;
        if (ok)
            std::atexit(enet_deinitialize);
    });
    if (!ok)
        error = "the network library could not start";
    return ok;
}

uint32_t NewEnetTicket()
{
    std::random_device random;
    std::uniform_int_distribution<uint32_t> pick(1, CodeMaxTicket);
    return pick(random);
}

namespace {

// The host-side states of a connection request not yet taken as the player's.
bool Handshaking(const ENetPeer& peer)
{
    return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
           peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED;
}

// Whether ENet's header names no peer: only a connection request may, and ENet takes one from
// any sender.
bool ForNoPeer(std::span<const uint8_t> data)
{
    return data.size() >= 2 && ((data[0] << 8 | data[1]) & ENET_PROTOCOL_MAXIMUM_PEER_ID) == ENET_PROTOCOL_MAXIMUM_PEER_ID;
}

// A connection request's fields that the gate reads, from the datagram as ENet will read it:
// the header (peer 0xFFF, as no peer is assigned yet; the sent time when flagged) and a CONNECT
// command first. False for anything else, which ENet would not take from an unknown sender.
bool ReadConnect(std::span<const uint8_t> data, uint32_t& connectId, uint32_t& ticket)
{
    if (data.size() < 2)
        return false;
    const uint16_t peerId = static_cast<uint16_t>(data[0] << 8 | data[1]);
    // No compressor is set, so ENet drops a compressed datagram anyway.
    if (peerId & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED)
        return false;
    const size_t header = (peerId & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader) : 2;
    ENetProtocolConnect connect;
    if (data.size() < header + sizeof connect)
        return false;
    std::memcpy(&connect, data.data() + header, sizeof connect);
    if ((connect.header.command & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT)
        return false;
    connectId = connect.connectID; // as ENet compares it: unconverted
    ticket = ENET_NET_TO_HOST_32(connect.data);
    return true;
}

void SetLimits(ENetHost* host)
{
    host->maximumPacketSize = NetMaxPacket;
    host->maximumWaitingData = MaxWaitingData;
}

bool SetAddress(ENetAddress& address, const std::string& host, uint16_t port, std::string& error)
{
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (!host.empty() && enet_address_set_host(&address, host.c_str()) != 0) {
        error = "unknown address " + host;
        return false;
    }
    return true;
}

} // namespace

TEnetTransport::TEnetTransport(bool host, const TEnetOptions& options) : host_(host), options_(options) {}

TEnetTransport::~TEnetTransport()
{
    if (enet_) {
        enet_host_flush(enet_);
        enet_host_destroy(enet_);
    }
}

std::unique_ptr<TEnetTransport> TEnetTransport::Host(uint16_t port, const TEnetOptions& options, std::string& error)
{
    ENetAddress address;
    if (!EnetStart(error) || !SetAddress(address, options.Bind, port, error))
        return nullptr;
    std::unique_ptr<TEnetTransport> t(new TEnetTransport(true, options));
    t->enet_ = enet_host_create(&address, HostPeers, NetChannels, 0, 0);
    if (!t->enet_) {
        error = "cannot listen on port " + std::to_string(port) + " (is it in use?)";
        return nullptr;
    }
    SetLimits(t->enet_);
    t->enet_->intercept = &TEnetTransport::Intercept;
    return t;
}

std::unique_ptr<TEnetTransport> TEnetTransport::Join(const std::string& address, uint16_t port,
                                                     const TEnetOptions& options, std::string& error)
{
    ENetAddress local, remote;
    if (!EnetStart(error) || !SetAddress(local, options.Bind, 0, error))
        return nullptr;
    if (address.empty() || !SetAddress(remote, address, port, error)) {
        if (address.empty())
            error = "no address to join";
        return nullptr;
    }
    std::unique_ptr<TEnetTransport> t(new TEnetTransport(false, options));
    t->enet_ = enet_host_create(options.Bind.empty() ? nullptr : &local, 1, NetChannels, 0, 0);
    if (!t->enet_) {
        error = "cannot open a network socket";
        return nullptr;
    }
    SetLimits(t->enet_);
    t->remoteHost_ = remote.host;
    t->remotePort_ = remote.port;
    t->enet_->intercept = &TEnetTransport::Intercept;
    t->connectStart_ = t->lastHeard_ = enet_time_get();
    if (options.FetchTicket) {
        t->fetching_ = true;
        t->fetchNonce_ = std::random_device{}();
        t->AskTicket();
    } else if (!t->Connect()) {
        error = "cannot start connecting to " + address;
        return nullptr;
    }
    return t;
}

bool TEnetTransport::Connect()
{
    const ENetAddress remote{remoteHost_, remotePort_};
    peer_ = enet_host_connect(enet_, &remote, NetChannels, options_.Ticket);
    if (!peer_)
        return false;
    enet_peer_timeout(peer_, 0, options_.TimeoutMs, options_.TimeoutMs);
    return true;
}

void TEnetTransport::AskTicket()
{
    lastAsked_ = enet_time_get();
    const std::vector<uint8_t> bytes = EncodePacket(TNetProbe{fetchNonce_});
    const ENetAddress to{remoteHost_, remotePort_};
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(enet_->socket, &to, &buffer, 1);
}

bool TEnetTransport::Poll(TNetEvent& event)
{
    if (host_)
        Sweep();
    while (events_.empty() && enet_) {
        ENetEvent e;
        Servicing = this;
        const int got = enet_host_service(enet_, &e, 0);
        Servicing = nullptr;
        if (got <= 0)
            break;
        Handle(e);
    }
    if (fetched_) {
        // The host told its ticket: connect with it, given the time a connection attempt has.
        fetching_ = fetched_ = false;
        connectStart_ = lastHeard_ = enet_time_get();
        if (!Connect())
            events_.push_back({TNetEventKind::Disconnected, {}, {}, TNetEnd::NoAnswer});
    }
    if (events_.empty())
        Watch();
    if (events_.empty())
        return false;
    event = std::move(events_.front());
    events_.pop_front();
    return true;
}

void TEnetTransport::Watch()
{
    // ENet notices a silent peer only at its resend times, which back off from the round trip it
    // measured (half a second at first), so it can take twice TimeoutMs. A live peer sends
    // something at least every ping interval, so silence for TimeoutMs is the end.
    if (fetching_) {
        const uint32_t now = enet_time_get();
        if (ENET_TIME_DIFFERENCE(now, connectStart_) >= options_.TimeoutMs) {
            fetching_ = false;
            events_.push_back({TNetEventKind::Disconnected, {}, {}, TNetEnd::NoTicket});
        } else if (ENET_TIME_DIFFERENCE(now, lastAsked_) >= AskTicketEveryMs) {
            AskTicket();
        }
        return;
    }
    if (!peer_)
        return;
    // ENet stamps a peer when it acknowledges something (0 until the first time).
    if (connected_ && peer_->lastReceiveTime != 0 && ENET_TIME_GREATER(peer_->lastReceiveTime, lastHeard_))
        lastHeard_ = peer_->lastReceiveTime;
    const uint32_t now = enet_time_get();
    if (ENET_TIME_DIFFERENCE(now, lastHeard_) < options_.TimeoutMs)
        return;
    if (TryAgain())
        return;
    const TNetEnd end = connected_ ? TNetEnd::TimedOut : TNetEnd::NoAnswer;
    enet_peer_reset(peer_);
    peer_ = nullptr;
    connected_ = false;
    events_.push_back({TNetEventKind::Disconnected, {}, {}, end});
}

bool TEnetTransport::TryAgain()
{
    const uint32_t now = enet_time_get();
    if (host_ || connected_ || ENET_TIME_DIFFERENCE(now, connectStart_) >= options_.ConnectMs)
        return false;
    // Unanswered, but the joiner goes on trying: a fresh attempt from the same socket.
    if (peer_)
        enet_peer_reset(peer_);
    if (!Connect())
        return false;
    lastHeard_ = now;
    return true;
}

void TEnetTransport::Sweep()
{
    if (!enet_)
        return;
    const uint32_t now = enet_time_get();
    slots_.resize(enet_->peerCount);
    for (size_t i = 0; i < enet_->peerCount; ++i) {
        ENetPeer& peer = enet_->peers[i];
        TSlot& slot = slots_[i];
        if (&peer == peer_ || peer.state == ENET_PEER_STATE_DISCONNECTED || peer.connectID != slot.ConnectId ||
            static_cast<int>(peer.state) != slot.State) {
            slot = {peer.connectID, static_cast<int>(peer.state), now};
            continue;
        }
        // The player's connection is watched by its own timeout; a zombie is ENet's to end.
        if (peer.state != ENET_PEER_STATE_ZOMBIE && ENET_TIME_DIFFERENCE(now, slot.Since) >= options_.HandshakeMs)
            enet_peer_reset(&peer);
    }
}

bool TEnetTransport::Admit(std::span<const uint8_t> data, uint32_t from, uint16_t fromPort)
{
    uint32_t connectId = 0, ticket = 0;
    if (!ReadConnect(data, connectId, ticket) || ticket != options_.Ticket)
        return false;
    // One handshake per address: the same request again is ENet's to ignore; a newer one (the
    // joiner tried again, or started again) takes the older one's place.
    for (size_t i = 0; i < enet_->peerCount; ++i) {
        ENetPeer& peer = enet_->peers[i];
        if (&peer == peer_ || !Handshaking(peer) || peer.address.host != from)
            continue;
        if (peer.address.port == fromPort && peer.connectID == connectId)
            return true;
        enet_peer_reset(&peer);
    }
    return true;
}

void TEnetTransport::Handle(const ENetEvent& e)
{
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (host_ && peer_ && e.peer != peer_) {
            enet_peer_disconnect(e.peer, ByeGameFull);
            return;
        }
        if (host_) {
            peer_ = e.peer;
            enet_peer_timeout(peer_, 0, options_.TimeoutMs, options_.TimeoutMs);
        }
        if (e.peer != peer_)
            return;
        connected_ = true;
        lastHeard_ = enet_time_get();
        events_.push_back({TNetEventKind::Connected, {}, {}, {}});
        return;
    case ENET_EVENT_TYPE_RECEIVE:
        if (e.peer == peer_)
            lastHeard_ = enet_time_get();
        if (e.peer == peer_ && connected_ && e.channelID < NetChannels)
            events_.push_back({TNetEventKind::Received, static_cast<TNetChannel>(e.channelID),
                               std::vector<uint8_t>(e.packet->data, e.packet->data + e.packet->dataLength), {}});
        enet_packet_destroy(e.packet);
        return;
    case ENET_EVENT_TYPE_DISCONNECT: {
        if (e.peer != peer_)
            return; // a stranger turned away, or a peer this side already left
        if (e.data == 0 && TryAgain())
            return;
        TNetEnd end = connected_ ? TNetEnd::TimedOut : TNetEnd::NoAnswer;
        if (e.data == ByeLeft)
            end = TNetEnd::Left;
        else if (e.data == ByeGameFull)
            end = TNetEnd::GameFull;
        peer_ = nullptr;
        connected_ = false;
        events_.push_back({TNetEventKind::Disconnected, {}, {}, end});
        return;
    }
    case ENET_EVENT_TYPE_NONE: return;
    }
}

void TEnetTransport::Send(TNetChannel channel, std::span<const uint8_t> data)
{
    if (!connected_ || !peer_)
        return;
    const bool reliable = channel == TNetChannel::Reliable;
    // Unreliable packets on a channel are sequenced by ENet: an older one arriving late is dropped.
    ENetPacket* packet = enet_packet_create(data.data(), data.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(peer_, static_cast<enet_uint8>(channel), packet) != 0)
        enet_packet_destroy(packet);
}

void TEnetTransport::Disconnect()
{
    if (fetching_) {
        fetching_ = fetched_ = false;
        events_.push_back({TNetEventKind::Disconnected, {}, {}, TNetEnd::Left});
        return;
    }
    if (!peer_)
        return;
    if (connected_)
        enet_peer_disconnect(peer_, ByeLeft);
    else
        enet_peer_reset(peer_); // still connecting: nothing to say goodbye to
    const bool wasConnected = connected_;
    peer_ = nullptr;
    connected_ = false;
    if (wasConnected || !host_)
        events_.push_back({TNetEventKind::Disconnected, {}, {}, TNetEnd::Left});
}

uint16_t TEnetTransport::Port() const
{
    ENetAddress address{};
    if (!enet_ || enet_socket_get_address(enet_->socket, &address) != 0)
        return 0;
    return address.port;
}

void TEnetTransport::SendDatagram(uint32_t address, uint16_t port, std::span<const uint8_t> data)
{
    if (!enet_)
        return;
    const ENetAddress to{ENET_HOST_TO_NET_32(address), port};
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(data.data());
    buffer.dataLength = data.size();
    enet_socket_send(enet_->socket, &to, &buffer, 1);
}

size_t TEnetTransport::Others() const
{
    size_t n = 0;
    for (size_t i = 0; enet_ && i < enet_->peerCount; ++i)
        n += &enet_->peers[i] != peer_ && enet_->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
    return n;
}

uint32_t TEnetTransport::RoundTripMs() const { return connected_ && peer_ ? peer_->roundTripTime : 0; }

int TEnetTransport::Intercept(ENetHost* host, ENetEvent*)
{
    TEnetTransport* self = Servicing;
    if (!self || self->enet_ != host)
        return 0;
    const std::span<const uint8_t> data{host->receivedData, host->receivedDataLength};
    if (self->hook_ && self->hook_(data, ENET_NET_TO_HOST_32(host->receivedAddress.host), host->receivedAddress.port))
        return 1;
    TNetMessage message;
    const TNetError error = DecodePacket(data, message);
    // ENet's own datagrams go on to ENet, which judges them itself, but for connection requests,
    // which pass the gate first. None starts with our magic: read as ENet's header, "QV" names a
    // compressed packet for peer 342, and there is neither.
    if (error == TNetError::NotOurs || error == TNetError::TooShort) {
        if (!ForNoPeer(data))
            return 0; // for a peer: ENet checks that it comes from that peer's address
        // A joiner takes no connections at all.
        return self->host_ && self->Admit(data, host->receivedAddress.host, host->receivedAddress.port) ? 0 : 1;
    }
    if (!self->host_) {
        // A joiner's question for the ticket is answered with the nonce it sent, which only the
        // host it asked has seen (the answer may come from another of its addresses).
        if (self->fetching_ && error == TNetError::None && TypeOf(message) == TNetType::Here &&
            std::get<TNetHere>(message).Nonce == self->fetchNonce_) {
            self->options_.Ticket = std::get<TNetHere>(message).Ticket;
            self->fetched_ = true;
        }
        return 1;
    }
    if (error != TNetError::None || TypeOf(message) != TNetType::Probe)
        return 1; // ours but not a probe: nothing to answer
    // Discovery is for the host's own networks: a probe from anywhere else gets no answer, so
    // the ticket stays on the local network and nothing is reflected to a forged address.
    const uint32_t now = host->serviceTime;
    if (!self->subnetsRead_ || ENET_TIME_DIFFERENCE(now, self->subnetsAt_) >= SubnetsEveryMs) {
        self->subnets_ = LocalSubnets();
        self->subnetsAt_ = now;
        self->subnetsRead_ = true;
    }
    if (!OnSubnets(self->subnets_, ENET_NET_TO_HOST_32(host->receivedAddress.host)))
        return 1;
    if (!self->answerLimit_.Allow(host->receivedAddress.host, now))
        return 1; // a flood of probes is not answered in kind
    TNetHere here;
    here.Nonce = std::get<TNetProbe>(message).Nonce;
    here.Port = host->address.port ? host->address.port : self->Port();
    here.Waiting = self->peer_ == nullptr;
    here.ProgramVersion = self->options_.ProgramVersion;
    here.Name = self->options_.Name;
    here.Ticket = self->options_.Ticket;
    const std::vector<uint8_t> bytes = EncodePacket(here);
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    return 1;
}
