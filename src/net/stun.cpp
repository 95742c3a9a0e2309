/*
 * Builds STUN binding requests, checks and decodes the answers, turns server names into endpoints,
 * and runs the timing of asking. The caller resolves names into a list, gives it to
 * TStunClient::Start, then keeps calling Due for datagrams to send and passes what arrives to
 * Take. Each server has its own transaction id, and an answer counts only when both its sender and
 * its id match. Addresses are in host order throughout and turned to network order byte by byte in
 * the messages.
 */
#include "net/stun.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

// Message types and attribute types are numbered separately, so BindingRequest and MappedAddress
// may share a value.
constexpr uint16_t BindingRequest = 0x0001;
constexpr uint16_t BindingSuccess = 0x0101;
constexpr uint16_t MappedAddress = 0x0001;
constexpr uint16_t XorMappedAddress = 0x0020;
constexpr uint8_t FamilyIpv4 = 0x01;
// Of a name's addresses, only the first few are looked at.
constexpr size_t MaxAddressesRead = 16;

// Big-endian, and without a bounds check: the caller has made sure that the bytes are there.
uint16_t Read16(std::span<const uint8_t> d, size_t at) { return static_cast<uint16_t>(d[at] << 8 | d[at + 1]); }
uint32_t Read32(std::span<const uint8_t> d, size_t at)
{
    // Each byte is widened before the shift, as a byte of 0x80 or more shifted by 24 would not fit
    // an int.
    return static_cast<uint32_t>(d[at]) << 24 | static_cast<uint32_t>(d[at + 1]) << 16 |
           static_cast<uint32_t>(d[at + 2]) << 8 | d[at + 3];
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Whether an address may be asked, or believed as this machine's: not 0/8 (this network),
// 224/4 (multicast) or 240/4 (reserved, and the broadcast address).
bool IsAskable(uint32_t address)
{
    const uint32_t top = address >> 24;
    return top != 0 && top < 224;
}

TStunTransactionId NewTransactionId()
{
    static std::random_device device;
    TStunTransactionId id{};
    for (auto& b : id)
        b = static_cast<uint8_t>(device());
    return id;
}

} // namespace

std::vector<uint8_t> EncodeStunRequest(const TStunTransactionId& id)
{
    std::vector<uint8_t> out;
    out.reserve(StunHeaderSize);
    Put16(out, BindingRequest);
    // The length field leaves out the 20-byte header, so a request without attributes says 0.
    Put16(out, 0);
    Put16(out, static_cast<uint16_t>(StunMagicCookie >> 16));
    Put16(out, static_cast<uint16_t>(StunMagicCookie));
    out.insert(out.end(), id.begin(), id.end());
    return out;
}

bool IsStunMessage(std::span<const uint8_t> data)
{
    // The two top bits of a STUN message are zero, its length counts whole 4-byte words and
    // covers the rest of the datagram exactly, and the cookie stands at bytes 4 to 7.
    if (data.size() < StunHeaderSize || (data[0] & 0xC0) != 0)
        return false;
    const uint16_t length = Read16(data, 2);
    return length % 4 == 0 && data.size() == StunHeaderSize + length && Read32(data, 4) == StunMagicCookie;
}

std::optional<TStunEndpoint> DecodeStunAnswer(std::span<const uint8_t> data, const TStunTransactionId& id)
{
    if (!IsStunMessage(data) || Read16(data, 0) != BindingSuccess)
        return std::nullopt;
    for (size_t i = 0; i < id.size(); ++i)
        if (data[8 + i] != id[i])
            return std::nullopt;
    // The attributes may come in either order, so both kinds are collected and the choice is made
    // after the walk.
    std::optional<TStunEndpoint> plain, xored;
    size_t at = StunHeaderSize;
    while (at + 4 <= data.size()) {
        const uint16_t type = Read16(data, at);
        const uint16_t length = Read16(data, at + 2);
        const size_t value = at + 4;
        if (value + length > data.size())
            return std::nullopt; // an attribute running past the message: malformed
        // The value holds an unused byte, the family, two bytes of port and four of address; a
        // length of at least 8 keeps these reads inside the attribute.
        if ((type == XorMappedAddress || type == MappedAddress) && length >= 8 && data[value + 1] == FamilyIpv4) {
            TStunEndpoint e{Read32(data, value + 4), Read16(data, value + 2)};
            if (type == XorMappedAddress) {
                // The port is masked with the cookie's upper half, 0x2112: 0x41BC on the wire is
                // 0x60AE, port 24750. The address is masked with the whole cookie.
                e.Port = static_cast<uint16_t>(e.Port ^ (StunMagicCookie >> 16));
                e.Address ^= StunMagicCookie;
                if (!xored)
                    xored = e;
            } else if (!plain) {
                plain = e;
            }
        }
        // A length of 5 gives (5 + 3) / 4 * 4 = 8, so the next attribute starts 8 bytes after this
        // value.
        at = value + (length + 3u) / 4u * 4u; // values are padded to whole words
    }
    const std::optional<TStunEndpoint> found = xored ? xored : plain;
    if (found && (!IsAskable(found->Address) || found->Port == 0))
        return std::nullopt;
    return found;
}

void AddStunEndpoints(const std::vector<uint32_t>& addresses, uint16_t port, std::vector<TStunEndpoint>& out)
{
    // A name may stand for many addresses (a DNS answer is outside input too): a couple are
    // enough to reach a service, and each costs a request a round.
    size_t taken = 0;
    for (const uint32_t address : addresses) {
        const TStunEndpoint e{address, port};
        if (taken == StunAddressesPerName)
            break;
        if (!IsAskable(address) || std::find(out.begin(), out.end(), e) != out.end())
            continue;
        out.push_back(e);
        ++taken;
    }
}

bool ResolveStunServer(const std::string& text, std::vector<TStunEndpoint>& out, std::string& error)
{
    std::string name = text;
    uint16_t port = StunDefaultPort;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        name = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, 10);
        // A number too large for strtoul comes back as the largest unsigned long, so the upper
        // limit refuses it too. "host:" fails on the empty digits.
        if (digits.empty() || *end != '\0' || value == 0 || value > 65535) {
            error = "a STUN server's port must be 1 to 65535: " + text;
            return false;
        }
        port = static_cast<uint16_t>(value);
    }
    if (name.empty()) {
        error = "no STUN server name in " + text;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the lookup from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
        error = "cannot find the STUN server " + name;
        return false;
    }
    std::vector<uint32_t> addresses;
    for (const addrinfo* a = found; a && addresses.size() < MaxAddressesRead; a = a->ai_next)
        if (a->ai_family == AF_INET && a->ai_addr && a->ai_addrlen >= sizeof(sockaddr_in))
            addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr));
    freeaddrinfo(found);
    // True means that the name was found; out gains nothing if its addresses were already there or
    // cannot be asked.
    AddStunEndpoints(addresses, port, out);
    return true;
}

void TStunClient::Start(const std::vector<TStunEndpoint>& servers, uint64_t nowMs)
{
    // New ids are drawn for every start, so a late answer to an earlier start no longer matches.
    asks_.clear();
    for (const TStunEndpoint& s : servers)
        if (asks_.size() < MaxServers)
            asks_.push_back({s, NewTransactionId()});
    state_ = asks_.empty() ? TState::Failed : TState::Asking;
    sent_ = 0;
    nextMs_ = nowMs;
    waitMs_ = FirstWaitMs;
}

std::vector<TStunClient::TDatagram> TStunClient::Due(uint64_t nowMs)
{
    std::vector<TDatagram> out;
    if (state_ != TState::Asking || nowMs < nextMs_)
        return out;
    // Called on time, rounds go out at 0, 0.5, 1.5, 3.5 and 7.5 s, and the call at 15.5 s fails.
    // Only a call to Due notices this.
    if (sent_ == Tries) {
        state_ = TState::Failed;
        return out;
    }
    // The same transaction is repeated, so a late answer to an earlier copy still counts.
    for (const TAsk& a : asks_)
        out.push_back({a.Server, EncodeStunRequest(a.Id)});
    ++sent_;
    // Counted from this call and not from the planned time, so a late caller does not get several
    // rounds in a burst.
    nextMs_ = nowMs + waitMs_;
    waitMs_ *= 2;
    return out;
}

bool TStunClient::Take(std::span<const uint8_t> data, const TStunEndpoint& from)
{
    if (!IsStunMessage(data))
        return false;
    // Answers still coming in after the first good one are taken off the caller's hands but do not
    // change the result.
    if (state_ != TState::Asking)
        return true;
    for (const TAsk& a : asks_) {
        if (!(a.Server == from))
            continue;
        if (const std::optional<TStunEndpoint> mapped = DecodeStunAnswer(data, a.Id)) {
            mapped_ = *mapped;
            state_ = TState::Learned;
        }
    }
    return true;
}
