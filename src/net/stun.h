// Learning the address and port the internet sees for a UDP socket: a STUN binding request
// (RFC 5389/8489) and its answer's XOR-MAPPED-ADDRESS. The messages are sent from the
// game's own socket, since another socket would get another mapping from the router; so
// this holds no socket: the caller sends what Due() gives and hands received datagrams to
// Take(). Times are the caller's milliseconds, so tests run it on a virtual clock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr uint16_t StunDefaultPort = 3478;
constexpr uint32_t StunMagicCookie = 0x2112A442;
constexpr size_t StunHeaderSize = 20;

using TStunTransactionId = std::array<uint8_t, 12>;

struct TStunEndpoint {
    uint32_t Address = 0; // host order
    uint16_t Port = 0;
    bool operator==(const TStunEndpoint&) const = default;
};

// A binding request with that transaction id (20 bytes, no attributes).
std::vector<uint8_t> EncodeStunRequest(const TStunTransactionId& id);

// Whether a datagram is a STUN message at all (header shape and magic cookie): the game's
// socket also receives ENet's and discovery's datagrams, and this tells them apart.
bool IsStunMessage(std::span<const uint8_t> data);

// The mapped address of a binding success answer to the request `id`: XOR-MAPPED-ADDRESS,
// or the old MAPPED-ADDRESS from servers that send only that. Nothing for another
// transaction, an error answer, a malformed message, an IPv6 address, or an address that no
// machine has (0/8, multicast, reserved or broadcast).
std::optional<TStunEndpoint> DecodeStunAnswer(std::span<const uint8_t> data, const TStunTransactionId& id);

// Turns "HOST[:PORT]" into endpoints (port 3478 when none is given); a name is looked up,
// which may take a moment, and at most StunAddressesPerName of its addresses are added (none
// in 0/8, 224/4 or 240/4). False with the reason.
constexpr size_t StunAddressesPerName = 2;
bool ResolveStunServer(const std::string& text, std::vector<TStunEndpoint>& out, std::string& error);
// Adds a name's addresses (host order) with that port as ResolveStunServer does: at most
// StunAddressesPerName new ones, none that cannot be asked.
void AddStunEndpoints(const std::vector<uint32_t>& addresses, uint16_t port, std::vector<TStunEndpoint>& out);

// Asks a few servers at once, repeating the request on a doubling interval, and keeps the
// first good answer from a server it asked.
class TStunClient {
public:
    enum class TState { Idle, Asking, Learned, Failed };
    struct TDatagram {
        TStunEndpoint To;
        std::vector<uint8_t> Data;
    };

    // Starts asking `servers`, the first MaxServers of them (an empty list fails at once).
    void Start(const std::vector<TStunEndpoint>& servers, uint64_t nowMs);
    // The requests due by now (the first at once, then after 0.5, 1, 2 and 4 s more); after
    // the last wait without an answer the state is Failed.
    std::vector<TDatagram> Due(uint64_t nowMs);
    // Offers a received datagram: true when it is a STUN message (the caller drops it then),
    // whether or not it was a good answer. Only an answer from a server asked, to the request
    // sent to that server, counts.
    bool Take(std::span<const uint8_t> data, const TStunEndpoint& from);

    TState State() const { return state_; }
    // The address learned (valid when Learned).
    TStunEndpoint Mapped() const { return mapped_; }

    static constexpr int Tries = 5;
    static constexpr size_t MaxServers = 8;
    static constexpr uint64_t FirstWaitMs = 500;

private:
    struct TAsk {
        TStunEndpoint Server;
        TStunTransactionId Id{};
    };
    std::vector<TAsk> asks_;
    TState state_ = TState::Idle;
    TStunEndpoint mapped_;
    int sent_ = 0; // rounds sent
    uint64_t nextMs_ = 0;
    uint64_t waitMs_ = FirstWaitMs;
};
