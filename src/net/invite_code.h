// Internet addresses as short codes that players pass to each other by voice, chat or paste.
//
// A code holds an IPv4 address, a UDP port and whether it is a host's invite or a joiner's
// answer: ten symbols of a 31-letter alphabet (no 0, O, 1, I or L, so nothing reads as
// something else) and a check symbol that catches any one changed symbol and any two
// neighbours swapped. Shown as XXXX-XXXX-XXX; read with case, dashes and spaces ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TCodeKind : uint8_t { Invite, Answer };

struct TCodeAddress {
    uint32_t Address = 0; // host order: 192.168.0.1 is 0xC0A80001
    uint16_t Port = 0;
    TCodeKind Kind = TCodeKind::Invite;
    bool operator==(const TCodeAddress&) const = default;
};

// The code as shown ("XXXX-XXXX-XXX", 13 characters).
std::string EncodeCode(const TCodeAddress& address);

// The address a code holds; nothing when the text is not a whole, correct code (a symbol
// changed or missing, a wrong check, port 0 or address 0.0.0.0).
std::optional<TCodeAddress> DecodeCode(std::string_view text);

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
