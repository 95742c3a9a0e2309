// This side's address as the internet sees it, learned by STUN from the game's own socket
// (another socket would get another mapping from the router): the servers' names are looked up
// on a thread of their own, so that a name server that does not answer cannot hold the game,
// and then asked through the socket the caller sends with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/stun.h"

class TConfig;

// The STUN servers asked when neither --stun nor the settings file names any.
extern const char* const DefaultStunServers;

// The servers named by --stun, else by the settings file's [Network] StunServers, else the
// default list: names or addresses with an optional port, separated by spaces or commas;
// "none" for none.
std::vector<std::string> StunServerList(const std::string& option, const TConfig* settings);

// Sends one datagram from the game's socket (addresses in host order).
using TDatagramSend = std::function<void(uint32_t address, uint16_t port, std::span<const uint8_t> data)>;

class TPublicAddress {
public:
    explicit TPublicAddress(std::vector<std::string> servers);
    ~TPublicAddress();
    TPublicAddress(const TPublicAddress&) = delete;
    TPublicAddress& operator=(const TPublicAddress&) = delete;

    // Begins: the names are looked up (with none to ask, it is over at once).
    void Start();
    bool Started() const { return started_; }
    // Once per tick: the requests due go out through `send`.
    void Step(int64_t nowMs, const TDatagramSend& send);
    // A datagram received on the socket: true when it was a STUN message (an answer, or the
    // other side's hole-punching datagram), which is then dropped.
    bool Take(std::span<const uint8_t> data, uint32_t address, uint16_t port);
    // Learned, failed or not asked.
    bool Over() const { return over_; }
    // The address and port the internet sees, once learned.
    std::optional<TStunEndpoint> Learned() const;

    struct TLookup;

private:
    std::vector<std::string> servers_;
    std::shared_ptr<TLookup> lookup_;
    TStunClient stun_;
    bool started_ = false, over_ = false;
};
