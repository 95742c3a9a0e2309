// The real transport: ENet over UDP, one host and one joiner.
//
// The host listens on a port and takes the first player that connects; anyone else trying to
// join is turned away at once (the joiner's transport ends with GameFull). The host also answers
// LAN discovery probes (discovery.h) that reach its port from its own networks, so one port
// serves both.
// A peer that stops answering is dropped after TimeoutMs, and so is a connection attempt to a
// host that never answers; the ends are told as TimedOut and NoAnswer.
//
// The gate: every datagram passes ENet's intercept before ENet sees it. A connection request
// must carry the host's ticket (in ENet's connect data); one without it is dropped unanswered,
// before ENet keeps anything for it, so to whoever does not hold the ticket the port is silent
// and nothing is sent back to a forged address. A host keeps at most one handshake per address
// (a newer request from it replaces the older), and anything not its player's (a handshake, a
// goodbye) for HandshakeMs at most.
#pragma once

#include "net/addresses.h"
#include "net/discovery.h"
#include "net/transport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

constexpr uint16_t NetDefaultPort = 24750;

// Starts ENet once for the process; false with the reason when it cannot.
bool EnetStart(std::string& error);

// A fresh secret for a hosting run: random, from 1 to CodeMaxTicket (it goes into the invite code).
uint32_t NewEnetTicket();

struct TEnetOptions {
    // The local address to listen on or send from ("" for every interface); tests use 127.0.0.1.
    std::string Bind;
    // How long a silent peer (or a host that does not answer a joiner) is given.
    uint32_t TimeoutMs = 3000;
    // What a host tells discovery probes.
    std::string ProgramVersion = "?";
    std::string Name;
    // A joiner keeps trying to reach the host this long (0: one attempt of TimeoutMs), a fresh
    // attempt whenever one goes unanswered, so that a host whose router opens only once it has
    // sent to this side (hole punching) is reached when it does.
    uint32_t ConnectMs = 0;
    // The host: what a connection request must carry to be answered at all. The joiner: what
    // it carries, from the invite code or the host's discovery answer. 0 on both sides is a
    // host open to every connection.
    uint32_t Ticket = 0;
    // A joiner given only the host's address: it first asks the host for its ticket (a
    // discovery probe from the game's own socket, answered on the host's own networks), for
    // TimeoutMs at most, then connects with it; unanswered, it ends with NoTicket.
    bool FetchTicket = false;
    // How long a host keeps a connection that is not its player's: a handshake under way (one
    // round trip, and a resend or two, on a working link), or a goodbye to one turned away.
    uint32_t HandshakeMs = 2000;
};

// A datagram on the game's socket that is neither ENet's nor discovery's (a STUN answer, a
// hole-punching datagram): the hook returns true when it took it. Addresses in host order.
using TEnetDatagramHook = std::function<bool(std::span<const uint8_t> data, uint32_t address, uint16_t port)>;

class TEnetTransport final : public TNetTransport {
public:
    // Waits for a player on `port` (0: a free port, see Port()). Null with the reason on failure.
    static std::unique_ptr<TEnetTransport> Host(uint16_t port, const TEnetOptions& options, std::string& error);
    // Starts connecting to `address` on `port`; Connected or Disconnected (NoAnswer, GameFull)
    // follows. A name (not a dotted address) is looked up at once, which may take a moment.
    static std::unique_ptr<TEnetTransport> Join(const std::string& address, uint16_t port, const TEnetOptions& options,
                                                std::string& error);
    // Flushes a pending goodbye and closes the socket; the other side is not told otherwise.
    ~TEnetTransport() override;

    bool Poll(TNetEvent& event) override;
    void Send(TNetChannel channel, std::span<const uint8_t> data) override;
    bool Connected() const override { return connected_; }
    void Disconnect() override;

    // The local port.
    uint16_t Port() const;
    // ENet's smoothed round trip to the peer, 0 without one.
    uint32_t RoundTripMs() const;
    // A host: the connections it keeps that are not its player's (handshakes, goodbyes).
    size_t Others() const;
    // The host's ticket, or the one a joiner carries (once fetched).
    uint32_t Ticket() const { return options_.Ticket; }

    // Sends one datagram from the game's own socket (STUN asks the router's mapping of it).
    void SendDatagram(uint32_t address, uint16_t port, std::span<const uint8_t> data);
    // Offers every received datagram to `hook` before ENet and discovery see it (null: none).
    void SetDatagramHook(TEnetDatagramHook hook) { hook_ = std::move(hook); }

private:
    TEnetTransport(bool host, const TEnetOptions& options);
    void Handle(const struct _ENetEvent& event);
    void Watch();
    void Sweep(); // a host: ends what is not its player's once it has lasted HandshakeMs
    // A host: whether a datagram addressed to no peer yet (a connection request) may reach ENet.
    bool Admit(std::span<const uint8_t> data, uint32_t from, uint16_t fromPort);
    bool TryAgain(); // a joiner's fresh attempt while ConnectMs lasts
    bool Connect();  // a joiner's attempt, with the ticket it has
    void AskTicket(); // a joiner's probe for the host's ticket
    static int Intercept(_ENetHost* host, struct _ENetEvent* event);

    bool host_;
    TEnetOptions options_;
    _ENetHost* enet_ = nullptr;
    _ENetPeer* peer_ = nullptr; // the one other side (connecting or connected)
    bool connected_ = false;
    uint32_t lastHeard_ = 0; // ENet's clock: the last sign of life, or when a joiner began connecting
    std::deque<TNetEvent> events_;
    TEnetDatagramHook hook_;
    uint32_t remoteHost_ = 0; // a joiner's host (ENet's byte order) and port, for new attempts
    uint16_t remotePort_ = 0;
    uint32_t connectStart_ = 0;
    // A joiner asking for the ticket: the probe's nonce, when it was last sent, and whether the
    // answer came.
    bool fetching_ = false, fetched_ = false;
    uint32_t fetchNonce_ = 0;
    uint32_t lastAsked_ = 0;
    // Discovery answers: a few a second to each address (a joiner asking for the ticket, again
    // after a lost answer or a quick second try, and its join screen's list), so that probes
    // flooded from one address (or forged as a victim's) neither crowd out a real joiner's nor
    // flood it back.
    static constexpr int AnswersPerAddress = 5;
    TNetSourceLimit answerLimit_{AnswersPerAddress, 200, 64};
    // Each ENet peer slot's connection and state when the host first saw them (ENet's clock).
    struct TSlot {
        uint32_t ConnectId = 0;
        int State = 0;
        uint32_t Since = 0;
    };
    std::vector<TSlot> slots_;
    // This machine's networks, for discovery answers (refreshed now and then).
    std::vector<TSubnet> subnets_;
    uint32_t subnetsAt_ = 0;
    bool subnetsRead_ = false;
};
