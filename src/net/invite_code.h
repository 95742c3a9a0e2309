// Internet addresses as short codes that players pass to each other by voice, chat or paste.
//
// Symbols of a 31-letter alphabet (no 0, O, 1, I or L, so nothing reads as something else)
// and a check symbol that catches any one changed symbol and any two neighbours swapped; read
// with case, dashes and spaces ignored.
// - An invite code (the host's) holds its IPv4 address, its UDP port and its ticket, the
//   secret a connection to it must carry: sixteen symbols and the check, shown as
//   XXXXXX-XXXXXX-XXXXX.
// - An answer code (a joiner's, for the host to send to) holds an address and a port: ten
//   symbols and the check, shown as XXXX-XXXX-XXX.
// Codes only name addresses a player can mean: no 0/8, loopback, multicast, reserved or
// broadcast address; an invite code no port below 1024 either (a router may map an answer's
// port to any).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TCodeKind : uint8_t { Invite, Answer };

// The largest ticket an invite code holds (30 bits).
constexpr uint32_t CodeMaxTicket = (1u << 30) - 1;
// The lowest port an invite code names: below it are the system's services.
constexpr uint16_t CodeMinInvitePort = 1024;

struct TCodeAddress {
    uint32_t Address = 0; // host order: 192.168.0.1 is 0xC0A80001
    uint16_t Port = 0;
    TCodeKind Kind = TCodeKind::Invite;
    uint32_t Ticket = 0; // an invite's, 1 to CodeMaxTicket (higher bits are not kept); 0 in an answer
    bool operator==(const TCodeAddress&) const = default;
};

// The code as shown. It is made for any address, but only one that CodeAddressUsable allows
// reads back.
std::string EncodeCode(const TCodeAddress& address);

// The address a code holds; nothing when the text is not a whole, correct code (a symbol
// changed or missing, a wrong check) or names nothing a player can mean (CodeAddressUsable).
std::optional<TCodeAddress> DecodeCode(std::string_view text);

// Whether a code may name this address and port: a unicast address outside 0/8 and loopback,
// a port from 1 (an invite's from CodeMinInvitePort), an invite with a ticket and an answer
// without one.
bool CodeAddressUsable(const TCodeAddress& address);

// Whether a text given where a host's name or address may also stand was meant as a code:
// one that decodes, or one with dashes or spaces of about a code's length and no dot or
// colon (a mistyped code is refused as such rather than looked up as a machine's name).
bool LooksLikeCode(std::string_view text);

// "A.B.C.D".
std::string FormatAddress(uint32_t address);
// "A.B.C.D:PORT".
std::string FormatEndpoint(uint32_t address, uint16_t port);
// Reads "A.B.C.D" into host order; false when it is not a dotted IPv4 address.
bool ParseDottedAddress(std::string_view text, uint32_t& address);
