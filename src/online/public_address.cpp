/*
 * Picks the STUN servers and carries the exchange with them forward one Step at a time. Start
 * hands the names to a detached thread, which leaves its results in a shared TLookup; a later Step
 * collects them once, starts the STUN client and sends what it has due. Answers enter through
 * Take, but with servers to ask, over_ is set only by the next Step, so Learned can give the
 * address slightly earlier.
 */
#include "online/public_address.h"

#include <mutex>
#include <sstream>
#include <thread>

#include "config/config.h"
#include "online/tell.h"

const char* const DefaultStunServers = "stun.l.google.com:19302 stun1.l.google.com:19302 stun.cloudflare.com:3478";

// The names looked up, shared with the thread that looks them up, which may outlive the asker.
struct TPublicAddress::TLookup {
    std::mutex Mutex;
    bool Done = false;
    std::vector<TStunEndpoint> Found;
    std::vector<std::string> Errors;
};

std::vector<std::string> StunServerList(const std::string& option, const TConfig* settings)
{
    std::string text = option;
    if (text.empty() && settings)
        text = settings->GetString("Network", "StunServers", "");
    if (text.empty())
        text = DefaultStunServers;
    // Commas become spaces so one split serves both: "a:1,b" gives "a:1" and "b", and doubled
    // separators leave no empty names.
    for (char& c : text)
        if (c == ',')
            c = ' ';
    std::istringstream words(text);
    std::vector<std::string> out;
    std::string w;
    while (words >> w)
        out.push_back(w);
    // Only a lone "none" empties the list; beside other names it stays a name.
    if (out.size() == 1 && (out[0] == "none" || out[0] == "NONE"))
        out.clear();
    return out;
}

TPublicAddress::TPublicAddress(std::vector<std::string> servers) : servers_(std::move(servers)) {}

TPublicAddress::~TPublicAddress() = default;

void TPublicAddress::Start()
{
    started_ = true;
    if (servers_.empty()) {
        over_ = true;
        return;
    }
    lookup_ = std::make_shared<TLookup>();
    // The thread holds its own copies and never `this`, so the object may be destroyed during a
    // lookup.
    std::thread([lookup = lookup_, names = servers_] {
        std::vector<TStunEndpoint> found;
        std::vector<std::string> errors;
        for (const std::string& n : names) {
            std::string error;
            if (!ResolveStunServer(n, found, error))
                errors.push_back(error);
        }
        // Locked only after the slow lookups, so Step never waits on them.
        std::lock_guard lock(lookup->Mutex);
        lookup->Found = found;
        lookup->Errors = errors;
        lookup->Done = true;
    }).detach();
}

void TPublicAddress::Step(int64_t nowMs, const TDatagramSend& send)
{
    if (!started_ || over_)
        return;
    if (lookup_) {
        std::lock_guard lock(lookup_->Mutex);
        if (!lookup_->Done)
            return;
        for (const std::string& e : lookup_->Errors)
            Tell(e);
        stun_.Start(lookup_->Found, static_cast<uint64_t>(nowMs));
    }
    // Reset outside the guard's block: dropping the last reference inside would destroy a locked
    // mutex.
    lookup_.reset();
    for (const TStunClient::TDatagram& d : stun_.Due(static_cast<uint64_t>(nowMs)))
        send(d.To.Address, d.To.Port, d.Data);
    if (stun_.State() == TStunClient::TState::Learned || stun_.State() == TStunClient::TState::Failed)
        over_ = true;
}

bool TPublicAddress::Take(std::span<const uint8_t> data, uint32_t address, uint16_t port)
{
    return stun_.Take(data, {address, port});
}

std::optional<TStunEndpoint> TPublicAddress::Learned() const
{
    if (stun_.State() != TStunClient::TState::Learned)
        return std::nullopt;
    return stun_.Mapped();
}
