#include "net/invite_code.h"

#include <array>
#include <cctype>

namespace {

constexpr std::string_view Alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr uint64_t Base = 31; // prime: every weight of the check has an inverse
static_assert(Alphabet.size() == Base);
// An answer: kind, address and port, 49 bits (31^10 > 2^49). An invite: the ticket above them,
// 79 bits (31^16 > 2^79).
constexpr int LowBits = 49;
constexpr uint64_t LowMask = (uint64_t{1} << LowBits) - 1;
constexpr int AnswerSymbols = 10, InviteSymbols = 16;
constexpr int MaxSymbols = InviteSymbols + 1;

// A code's number: the ticket (High) above the kind, address and port (Low).
struct TValue {
    uint64_t High = 0, Low = 0;
};

int SymbolValue(char c)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = Alphabet.find(upper);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Weighted sum: one changed symbol moves it by weight * change, two swapped neighbours by
// the difference of their values (the check itself weighs one more than the last symbol);
// with weights below 31, none of these is a multiple of 31.
int CheckOf(const int* digits, int count)
{
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<uint64_t>(i + 1) * static_cast<uint64_t>(digits[i]);
    return static_cast<int>(sum % Base);
}

// The symbols of a text, separators left out; false on any other character or a count that
// is neither an answer's nor an invite's.
bool Symbols(std::string_view text, std::array<int, MaxSymbols>& out, size_t& count)
{
    count = 0;
    bool ok = true;
    for (const char c : text) {
        if (c == '-' || c == ' ' || c == '\t')
            continue;
        const int v = SymbolValue(c);
        if (v < 0)
            ok = false;
        if (count < out.size() && v >= 0)
            out[count] = v;
        ++count;
    }
    return ok && (count == AnswerSymbols + 1 || count == InviteSymbols + 1);
}

// Divides the value by 31 in place and gives the remainder; High stays below 2^32, so the
// partial sums fit in 64 bits.
int TakeDigit(TValue& v)
{
    const uint64_t highRest = v.High % Base;
    v.High /= Base;
    const uint64_t low = (highRest << LowBits) | v.Low;
    v.Low = low / Base;
    return static_cast<int>(low % Base);
}

std::string Grouped(const std::string& plain)
{
    if (plain.size() == AnswerSymbols + 1)
        return plain.substr(0, 4) + "-" + plain.substr(4, 4) + "-" + plain.substr(8);
    return plain.substr(0, 6) + "-" + plain.substr(6, 6) + "-" + plain.substr(12);
}

} // namespace

bool CodeAddressUsable(const TCodeAddress& address)
{
    const uint32_t first = address.Address >> 24;
    // 0/8 is "this network", 127/8 this machine (a code is always for another one: one machine
    // joins itself by address), 224/4 multicast, 240/4 reserved and the broadcast address.
    if (first == 0 || first == 127 || first >= 224)
        return false;
    if (address.Kind == TCodeKind::Answer)
        return address.Port != 0 && address.Ticket == 0;
    return address.Port >= CodeMinInvitePort && address.Ticket >= 1 && address.Ticket <= CodeMaxTicket;
}

std::string EncodeCode(const TCodeAddress& address)
{
    const bool invite = address.Kind == TCodeKind::Invite;
    TValue value;
    value.High = invite ? (address.Ticket & CodeMaxTicket) : 0;
    value.Low = (static_cast<uint64_t>(address.Kind == TCodeKind::Answer) << 48) |
                (static_cast<uint64_t>(address.Address) << 16) | address.Port;
    const int symbols = invite ? InviteSymbols : AnswerSymbols;
    std::array<int, InviteSymbols> digits{};
    for (int i = symbols - 1; i >= 0; --i)
        digits[static_cast<size_t>(i)] = TakeDigit(value);
    std::string plain;
    for (int i = 0; i < symbols; ++i)
        plain += Alphabet[static_cast<size_t>(digits[static_cast<size_t>(i)])];
    plain += Alphabet[static_cast<size_t>(CheckOf(digits.data(), symbols))];
    return Grouped(plain);
}

std::optional<TCodeAddress> DecodeCode(std::string_view text)
{
    std::array<int, MaxSymbols> symbols{};
    size_t count = 0;
    if (!Symbols(text, symbols, count))
        return std::nullopt;
    const int data = static_cast<int>(count) - 1;
    if (CheckOf(symbols.data(), data) != symbols[static_cast<size_t>(data)])
        return std::nullopt;
    TValue value;
    for (int i = 0; i < data; ++i) {
        const uint64_t low = value.Low * Base + static_cast<uint64_t>(symbols[static_cast<size_t>(i)]);
        value.High = value.High * Base + (low >> LowBits);
        value.Low = low & LowMask;
    }
    TCodeAddress out;
    out.Kind = (value.Low >> 48) != 0 ? TCodeKind::Answer : TCodeKind::Invite;
    // Each length holds one kind: the shorter codes with an invite's kind are invites of an
    // older version, without a ticket, which no host answers.
    const bool fits = data == InviteSymbols ? out.Kind == TCodeKind::Invite && value.High <= CodeMaxTicket
                                            : out.Kind == TCodeKind::Answer && value.High == 0;
    if (!fits)
        return std::nullopt;
    out.Address = static_cast<uint32_t>(value.Low >> 16);
    out.Port = static_cast<uint16_t>(value.Low);
    out.Ticket = static_cast<uint32_t>(value.High);
    if (!CodeAddressUsable(out))
        return std::nullopt;
    return out;
}

bool LooksLikeCode(std::string_view text)
{
    if (DecodeCode(text))
        return true;
    size_t symbols = 0;
    bool separated = false;
    for (const char c : text) {
        if (c == '.' || c == ':')
            return false;
        if (c == '-' || c == ' ')
            separated = true;
        else if (std::isalnum(static_cast<unsigned char>(c)))
            ++symbols;
        else
            return false;
    }
    // A symbol short or one too many of either length.
    const auto near = [&](size_t length) { return symbols + 1 >= length && symbols <= length + 1; };
    return separated && (near(AnswerSymbols + 1) || near(InviteSymbols + 1));
}

std::string FormatAddress(uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::string FormatEndpoint(uint32_t address, uint16_t port) { return FormatAddress(address) + ":" + std::to_string(port); }

bool ParseDottedAddress(std::string_view text, uint32_t& address)
{
    uint32_t value = 0;
    int parts = 0;
    size_t i = 0;
    while (parts < 4) {
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        uint32_t part = 0;
        size_t digits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            part = part * 10 + static_cast<uint32_t>(text[i] - '0');
            if (++digits > 3 || part > 255)
                return false;
            ++i;
        }
        value = (value << 8) | part;
        if (++parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    if (i != text.size())
        return false;
    address = value;
    return true;
}
