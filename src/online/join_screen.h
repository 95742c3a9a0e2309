// The join screen of `qbgame --join` without an address: the address typed (on the keyboard,
// or a character at a time with the arrows or a pad) or pasted, or one of the hosts found
// waiting on the local network chosen from a list. It shows in place of the title's menu while
// no connection is tried.
//
// Lines: the address, JOIN THIS ADDRESS, the hosts found, EXIT.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/discovery.h"
#include "online/connect.h"

struct TNetEntryInput {
    std::string Typed; // characters typed this tick
    bool Backspace = false;
    bool Up = false, Down = false, Left = false, Right = false;
    bool Select = false; // the tongue key or a pad's button
    bool Choose = false; // Enter
    bool Escape = false;
    bool Paste = false; // a paste asked for: Pasted, unless empty, takes the address's place
    std::string Pasted;
};

class TNetEntry {
public:
    enum class TChoice { None, Join, Exit };
    // The characters an address may hold; Left and Right on the address line turn its last
    // character through them, Select adds one.
    static constexpr const char* Wheel = "0123456789.:abcdefghijklmnopqrstuvwxyz-";
    static constexpr size_t MaxLength = 60;

    TChoice Step(const TNetEntryInput& in, const std::vector<TNetFoundHost>& found);
    // After Join: where to, and the ticket when a host found told it (a typed address asks).
    const std::string& Host() const { return host_; }
    uint16_t Port() const { return port_; }
    std::optional<uint32_t> Ticket() const { return ticket_; }

    // What the screen shows, and the line selected.
    std::vector<std::string> Lines(const std::vector<TNetFoundHost>& found) const;
    int Item() const { return item_; }
    const std::string& Typed() const { return typed_; }
    // A line under the list: why the last try failed.
    std::string Message;

private:
    bool Take(const std::string& text);
    std::string typed_;
    int item_ = 0;
    std::string host_;
    uint16_t port_ = 0;
    std::optional<uint32_t> ticket_;
};

// The screen itself: the hosts found on the local network, the keys read, the lines drawn.
class TJoinScreen {
public:
    // Looks for hosts by probing `probeAddress` on the game's port (the broadcast address;
    // tests: loopback), or for none when it is empty.
    explicit TJoinScreen(const std::string& probeAddress);
    ~TJoinScreen();
    TJoinScreen(const TJoinScreen&) = delete;
    TJoinScreen& operator=(const TJoinScreen&) = delete;

    enum class TOutcome { None, Join, Exit };
    // One process tick: the answers of hosts, the keys, perhaps a choice. After Join, Chosen()
    // says where to; a code that is not right is refused here.
    TOutcome Tick();
    const TJoinTarget& Chosen() const { return chosen_; }
    // What became of the join chosen: a connection is tried (`error` empty), or it could not
    // even be tried, for the reason shown under the list.
    void Tried(const std::string& error);
    // The screen shows again after a connection ended, for this reason.
    void Ended(const std::string& why);
    void Draw() const;

    const TNetEntry& Entry() const { return entry_; }

private:
    const std::vector<TNetFoundHost>& Found() const;
    TNetEntry entry_;
    std::unique_ptr<TNetDiscovery> discovery_;
    int probeTimer_ = 0;
    std::string failure_; // why the last connection ended
    TJoinTarget chosen_;
};
