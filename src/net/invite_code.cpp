#include "net/invite_code.h"

#include <array>
#include <cctype>

namespace {

constexpr std::string_view Alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
constexpr uint64_t Base = 31; // prime: every weight of the check has an inverse
constexpr int DataSymbols = 10; // 31^10 > 2^49: address, port and kind
constexpr int CodeSymbols = DataSymbols + 1;
static_assert(Alphabet.size() == Base);

int SymbolValue(char c)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const size_t at = Alphabet.find(upper);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Weighted sum: one changed symbol moves it by weight * change, two swapped neighbours by
// the difference of their values; neither is a multiple of 31.
int CheckOf(const std::array<int, DataSymbols>& digits)
{
    uint64_t sum = 0;
    for (int i = 0; i < DataSymbols; ++i)
        sum += static_cast<uint64_t>(i + 1) * static_cast<uint64_t>(digits[static_cast<size_t>(i)]);
    return static_cast<int>(sum % Base);
}

// The symbols of a text, separators left out; false on any other character or a wrong count.
bool Symbols(std::string_view text, std::array<int, CodeSymbols>& out, size_t& count)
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
    return ok && count == CodeSymbols;
}

} // namespace

std::string EncodeCode(const TCodeAddress& address)
{
    uint64_t value = (static_cast<uint64_t>(address.Kind == TCodeKind::Answer) << 48) |
                     (static_cast<uint64_t>(address.Address) << 16) | address.Port;
    std::array<int, DataSymbols> digits{};
    for (int i = DataSymbols - 1; i >= 0; --i) {
        digits[static_cast<size_t>(i)] = static_cast<int>(value % Base);
        value /= Base;
    }
    std::string plain;
    for (const int d : digits)
        plain += Alphabet[static_cast<size_t>(d)];
    plain += Alphabet[static_cast<size_t>(CheckOf(digits))];
    return plain.substr(0, 4) + "-" + plain.substr(4, 4) + "-" + plain.substr(8);
}

std::optional<TCodeAddress> DecodeCode(std::string_view text)
{
    std::array<int, CodeSymbols> symbols{};
    size_t count = 0;
    if (!Symbols(text, symbols, count))
        return std::nullopt;
    std::array<int, DataSymbols> digits{};
    uint64_t value = 0;
    for (int i = 0; i < DataSymbols; ++i) {
        digits[static_cast<size_t>(i)] = symbols[static_cast<size_t>(i)];
        value = value * Base + static_cast<uint64_t>(symbols[static_cast<size_t>(i)]);
    }
    if (CheckOf(digits) != symbols[DataSymbols] || value >> 49 != 0)
        return std::nullopt;
    TCodeAddress out;
    out.Kind = (value >> 48) != 0 ? TCodeKind::Answer : TCodeKind::Invite;
    out.Address = static_cast<uint32_t>(value >> 16);
    out.Port = static_cast<uint16_t>(value);
    if (out.Address == 0 || out.Port == 0)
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
    return separated && symbols + 1 >= CodeSymbols && symbols <= CodeSymbols + 1;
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
