/*
 * Packs a WebRTC session description into a short text code and back, so that an invite and its
 * answer can travel as plain text. ParseSdp takes the credentials, fingerprint, setup role and
 * candidates out of an SDP, and WriteSdp builds an SDP from them. Encoding picks the candidates
 * that fit a byte budget, lays everything out with Pack and writes it with ToText; decoding goes
 * back through FromSymbols and Unpack. An answer carries a tag computed from its invite, so
 * DecodeAnswer and AnswerInText need that same invite at hand.
 */
#include "net/rtc_code.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// The layout, byte by byte: a header (the format in the high nibble, the kind in bit 0, the
// setup role in bits 1 and 2), the lengths of the user fragment and the password, their
// characters six bits each, the fingerprint, the number of candidates and each candidate
// (its type and family, its address, its port), an answer's tag of its invite, and the CRC.
constexpr uint8_t Format = 0x10;
// These bounds hold on both sides, as ParseSdp and Unpack both go through ValidCredentials; each
// length must also fit the single byte Pack gives it.
constexpr size_t MinUfrag = 4, MaxUfrag = 32;  // a browser's are 4 to 16 characters
constexpr size_t MinPwd = 22, MaxPwd = 64;     // 22 to 32
// Unpack refuses a larger count, so lowering this makes longer codes already handed out
// unreadable.
constexpr size_t MaxCandidates = 8;
constexpr size_t TagBytes = 2;
constexpr size_t CrcBytes = 4;
// The most bytes a code's candidates leave it (before it is written as text): an invite within
// about 135 characters, so that a link with it stays under about 200; an answer within a line.
constexpr size_t InviteBudget = 100;
// 150 bytes are 1200 bits, which makes at most 240 symbols of five bits.
constexpr size_t AnswerBudget = 150;

// A character's position here is the six-bit value Pack stores, so the order is part of the code's
// format.
constexpr std::string_view IceChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The same idea for the invite's text, with '-' and '_' as the last two because '+' and '/' can
// have a meaning of their own in a link.
constexpr std::string_view LinkChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Crockford's: no I, L, O or U; a reader takes I and L for 1 and O for 0.
constexpr std::string_view AnswerChars = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// Computes the common reflected CRC-32 bit by bit, without a table. The inversion on entry and
// exit lets a former result be passed as `crc` to carry on over more bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// --- Bits and text ---------------------------------------------------------------------------
class TBitWriter {
public:
    // Appends the low `bits` bits of value, highest first: Put(5, 3) adds 1, 0, 1. Higher bits of
    // value are ignored.
    void Put(uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1u));
            if (++used_ == 8) {
                out_.push_back(acc_);
                acc_ = 0;
                used_ = 0;
            }
        }
    }
    std::vector<uint8_t> Done()
    {
        // A started byte is filled up with zeros on the right, so 10 bits become 2 bytes with 6
        // bits of padding, which the reading side checks.
        if (used_)
            out_.push_back(static_cast<uint8_t>(acc_ << (8 - used_)));
        used_ = 0;
        return std::move(out_);
    }

private:
    std::vector<uint8_t> out_;
    uint8_t acc_ = 0;
    int used_ = 0;
};

// Reads bits in the order TBitWriter put them. It keeps only a pointer, so the bytes must outlive
// the reader.
class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Get(int bits, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < bits; ++i) {
            // When the data ends midway, value holds the bits read so far and must not be used.
            if (pos_ >= size_ * 8)
                return false;
            value = (value << 1) | ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1u);
            ++pos_;
        }
        return true;
    }
    // The padding up to the next whole byte, which must be zero.
    bool Align()
    {
        uint32_t pad = 0;
        // The outer % 8 gives 0 instead of 8 at a whole byte; at bit 10 it gives the 6 bits that
        // are left.
        return Get(static_cast<int>((8 - pos_ % 8) % 8), pad) && pad == 0;
    }
    size_t Byte() const { return pos_ / 8; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Bytes as text of `bits`-bit symbols from `alphabet`.
std::string ToText(const std::vector<uint8_t>& bytes, std::string_view alphabet, int bits)
{
    std::string out;
    TBitReader in(bytes.data(), bytes.size());
    const size_t total = bytes.size() * 8;
    for (size_t done = 0; done < total; done += static_cast<size_t>(bits)) {
        uint32_t v = 0;
        const int take = static_cast<int>(std::min<size_t>(static_cast<size_t>(bits), total - done));
        in.Get(take, v);
        // A last group with too few bits is moved up and filled with zeros: the byte 0xFF in
        // six-bit symbols gives 63 and then binary 11 as 110000, which is 48.
        out += alphabet[v << (bits - take)];
    }
    return out;
}

// The bytes of symbols' values; false when the leftover bits are not zero or not fewer than a byte.
bool FromSymbols(const std::vector<uint8_t>& values, int bits, std::vector<uint8_t>& out)
{
    TBitWriter w;
    for (const uint8_t v : values)
        w.Put(v, bits);
    const size_t total = values.size() * static_cast<size_t>(bits);
    // Left-over bits that amount to a whole symbol mean one symbol too many, which ToText never
    // writes: three five-bit symbols are 15 bits, one byte and 7 left over.
    if (total % 8 >= static_cast<size_t>(bits))
        return false;
    out = w.Done();
    // Done made an extra byte of the left-over bits. It must be zero, or several texts would
    // decode to the same bytes, and then it is dropped.
    if (total % 8) {
        if (out.back() != 0)
            return false;
        out.pop_back();
    }
    return true;
}

// --- Addresses -------------------------------------------------------------------------------
bool ParseV4(std::string_view s, std::array<uint8_t, 16>& out)
{
    int part = 0;
    size_t i = 0;
    for (; part < 4; ++part) {
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
        unsigned v = 0;
        size_t digits = 0;
        // Stopping at a fourth digit keeps v small however long the number is, and the digit count
        // below then refuses it.
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && digits < 4) {
            v = v * 10 + static_cast<unsigned>(s[i++] - '0');
            ++digits;
        }
        if (v > 255 || digits > 3)
            return false;
        out[static_cast<size_t>(part)] = static_cast<uint8_t>(v);
        if (part < 3) {
            if (i >= s.size() || s[i] != '.')
                return false;
            ++i;
        }
    }
    return i == s.size();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads hexadecimal groups and at most one "::". The mixed form with a dotted IPv4 tail and zone
// suffixes are refused, since only ':' may follow a group. `out` is written only on success.
bool ParseV6(std::string_view s, std::array<uint8_t, 16>& out)
{
    // Groups before and after a "::".
    std::vector<uint16_t> head, tail;
    std::vector<uint16_t>* groups = &head;
    bool gap = false;
    size_t i = 0;
    // A leading "::" is taken here because the loop expects a digit first. "::" alone leaves no
    // groups and gives the all-zero address.
    if (s.substr(0, 2) == "::") {
        gap = true;
        groups = &tail;
        i = 2;
    }
    while (i < s.size()) {
        unsigned v = 0;
        size_t digits = 0;
        while (i < s.size() && HexValue(s[i]) >= 0) {
            v = v * 16 + static_cast<unsigned>(HexValue(s[i++]));
            if (++digits > 4)
                return false;
        }
        if (digits == 0)
            return false;
        groups->push_back(static_cast<uint16_t>(v));
        if (i == s.size())
            break;
        if (s[i] != ':')
            return false;
        ++i;
        // After the gap the groups go to the tail: "fe80::1" puts fe80 in head and 1 in tail.
        if (i < s.size() && s[i] == ':') {
            if (gap)
                return false;
            gap = true;
            groups = &tail;
            ++i;
        } else if (i == s.size()) {
            // A single colon at the end, as in "1:2:", is refused; "fe80::" took the branch above
            // and is complete.
            return false;
        }
    }
    const size_t count = head.size() + tail.size();
    // A "::" must stand for at least one group, so at most 7 may be written beside it; without one
    // all 8 are needed.
    if (gap ? count > 7 : count != 8)
        return false;
    std::array<uint16_t, 8> all{};
    std::copy(head.begin(), head.end(), all.begin());
    // The tail is set against the end, and the groups between keep the zeros of `all`.
    std::copy(tail.begin(), tail.end(), all.end() - static_cast<std::ptrdiff_t>(tail.size()));
    for (size_t g = 0; g < 8; ++g) {
        out[2 * g] = static_cast<uint8_t>(all[g] >> 8);
        out[2 * g + 1] = static_cast<uint8_t>(all[g] & 0xFF);
    }
    return true;
}

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx.local"
bool ParseMdns(std::string_view s, std::array<uint8_t, 16>& out)
{
    constexpr std::string_view Suffix = ".local";
    // The 36 characters are 32 hexadecimal digits and 4 dashes, so the name packs into 16 bytes,
    // no more than an IPv6 address.
    if (s.size() != 36 + Suffix.size() || s.substr(36) != Suffix)
        return false;
    size_t n = 0;
    for (size_t i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (s[i] == '-'))
            return false;
        if (dash)
            continue;
        const int v = HexValue(s[i]);
        if (v < 0)
            return false;
        // n counts digits without the dashes. An even one sets the high half and clears the low
        // half, and the next one fills it.
        if (n % 2 == 0)
            out[n / 2] = static_cast<uint8_t>(v << 4);
        else
            out[n / 2] = static_cast<uint8_t>(out[n / 2] | v);
        ++n;
    }
    return true;
}

// Writes an address in a form the parsers above accept. IPv6 comes out as eight groups without
// "::", and the .local name in lower case.
std::string FormatCandidateAddress(const TRtcCandidate& c)
{
    static const char* const Hex = "0123456789abcdef";
    const auto& a = c.Address;
    std::string out;
    switch (c.Family) {
    case TRtcCandidate::V4:
        for (size_t i = 0; i < 4; ++i)
            out += (i ? "." : "") + std::to_string(a[i]);
        break;
    case TRtcCandidate::V6:
        for (size_t g = 0; g < 8; ++g) {
            char group[8];
            const unsigned v = static_cast<unsigned>(a[2 * g] << 8 | a[2 * g + 1]);
            std::snprintf(group, sizeof group, "%x", v);
            out += (g ? ":" : "") + std::string(group);
        }
        break;
    case TRtcCandidate::Mdns:
        for (size_t i = 0; i < 16; ++i) {
            // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping that ParseMdns
            // expects.
            if (i == 4 || i == 6 || i == 8 || i == 10)
                out += '-';
            out += Hex[a[i] >> 4];
            out += Hex[a[i] & 15];
        }
        out += ".local";
        break;
    }
    return out;
}

// Addresses a code may name: no unspecified, loopback, multicast or broadcast ones, to which
// nobody's browser should be sent.
bool Unicast(const TRtcCandidate& c)
{
    const auto& a = c.Address;
    // First bytes from 224 up take in multicast and the broadcast address.
    if (c.Family == TRtcCandidate::V4)
        return a[0] != 0 && a[0] != 127 && a[0] < 224;
    if (c.Family == TRtcCandidate::V6) {
        // Fifteen zero bytes and a last one of 0 or 1 are "::" and "::1"; a first byte of 0xFF is
        // IPv6 multicast.
        const bool zero = std::all_of(a.begin(), a.begin() + 15, [](uint8_t b) { return b == 0; });
        return a[0] != 0xFF && !(zero && a[15] <= 1);
    }
    return true;
}

size_t AddressBytes(TRtcCandidate::TFamily f) { return f == TRtcCandidate::V4 ? 4 : 16; }

bool ParseCandidate(std::string_view line, TRtcCandidate& out)
{
    // "candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> ..."
    std::vector<std::string_view> f;
    size_t i = 0;
    // Only the first eight fields are split off, with runs of spaces counting as one gap. Whatever
    // follows the type, such as a related address, is not read.
    while (i < line.size() && f.size() < 8) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (i > start)
            f.push_back(line.substr(start, i - start));
    }
    // Only component 1 is taken. The fields at 1 to 7 exist once the size test has passed, so the
    // order of these tests matters.
    if (f.size() < 8 || f[1] != "1" || f[6] != "typ")
        return false;
    std::string transport(f[2]);
    for (char& c : transport)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (transport != "udp")
        return false;
    // The IPv4 attempt may leave bytes behind when it fails, but the other two parsers set all 16
    // on success.
    if (ParseV4(f[4], out.Address))
        out.Family = TRtcCandidate::V4;
    else if (ParseV6(f[4], out.Address))
        out.Family = TRtcCandidate::V6;
    else if (ParseMdns(f[4], out.Address))
        out.Family = TRtcCandidate::Mdns;
    else
        return false;
    unsigned port = 0;
    // Five digits at most keep port at 99999 or less, so the sum cannot overflow before the range
    // test.
    if (f[5].empty() || f[5].size() > 5)
        return false;
    for (const char c : f[5]) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (port == 0 || port > 65535)
        return false;
    out.Port = static_cast<uint16_t>(port);
    if (f[7] == "host")
        out.Type = TRtcCandidate::Host;
    else if (f[7] == "srflx")
        out.Type = TRtcCandidate::ServerReflexive;
    else if (f[7] == "prflx")
        out.Type = TRtcCandidate::PeerReflexive;
    else if (f[7] == "relay")
        out.Type = TRtcCandidate::Relay;
    else
        return false;
    // This needs both Family and Address, so it comes last; a caller must not use `out` when the
    // result is false.
    return Unicast(out);
}

// --- The binary form -------------------------------------------------------------------------
uint16_t InviteTag(const TRtcDescription& invite)
{
    std::vector<uint8_t> key(invite.Ufrag.begin(), invite.Ufrag.end());
    // The separator keeps "ab" with "c" apart from "a" with "bc".
    key.push_back(':');
    key.insert(key.end(), invite.Pwd.begin(), invite.Pwd.end());
    key.insert(key.end(), invite.Fingerprint.begin(), invite.Fingerprint.end());
    return static_cast<uint16_t>(Crc32(key.data(), key.size()) & 0xFFFF);
}

// One byte for type and family, then the address and two for the port: 7 bytes for IPv4, 19 for
// the others.
size_t CandidateBytes(const TRtcCandidate& c) { return 1 + AddressBytes(c.Family) + 2; }

// Counts what Pack writes besides the candidates and must follow its layout. A 4-character
// fragment and a 24-character password take 168 bits or 21 bytes, so an invite needs 3 + 21 + 32 +
// 1 + 4 = 61 and an answer 63.
size_t FixedBytes(const TRtcDescription& d)
{
    return 3 + (6 * (d.Ufrag.size() + d.Pwd.size()) + 7) / 8 + d.Fingerprint.size() + 1 +
           (d.Answer ? TagBytes : 0) + CrcBytes;
}

// Pack looks each character up in IceChars without testing the result, so a description must meet
// this before it is packed.
bool ValidCredentials(const TRtcDescription& d)
{
    auto ice = [](const std::string& s) { return s.find_first_not_of(IceChars) == std::string::npos; };
    return d.Ufrag.size() >= MinUfrag && d.Ufrag.size() <= MaxUfrag && d.Pwd.size() >= MinPwd &&
           d.Pwd.size() <= MaxPwd && ice(d.Ufrag) && ice(d.Pwd);
}

std::vector<uint8_t> Pack(const TRtcDescription& d, uint16_t tag)
{
    std::vector<uint8_t> out;
    // An answer whose setup value is 1 gets 0x10 | 1 | 2 = 0x13.
    out.push_back(static_cast<uint8_t>(Format | (d.Answer ? 1 : 0) | (static_cast<uint8_t>(d.Setup) << 1)));
    out.push_back(static_cast<uint8_t>(d.Ufrag.size()));
    out.push_back(static_cast<uint8_t>(d.Pwd.size()));
    TBitWriter chars;
    // Both strings share one run of bits, padded only at its end; the two length bytes tell Unpack
    // where to split it.
    for (const char c : d.Ufrag + d.Pwd)
        chars.Put(static_cast<uint32_t>(IceChars.find(c)), 6);
    const std::vector<uint8_t> packed = chars.Done();
    out.insert(out.end(), packed.begin(), packed.end());
    out.insert(out.end(), d.Fingerprint.begin(), d.Fingerprint.end());
    const size_t count = std::min(d.Candidates.size(), MaxCandidates);
    out.push_back(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const TRtcCandidate& c = d.Candidates[i];
        out.push_back(static_cast<uint8_t>(c.Type << 2 | c.Family));
        out.insert(out.end(), c.Address.begin(), c.Address.begin() + static_cast<std::ptrdiff_t>(AddressBytes(c.Family)));
        out.push_back(static_cast<uint8_t>(c.Port >> 8));
        out.push_back(static_cast<uint8_t>(c.Port & 0xFF));
    }
    if (d.Answer) {
        out.push_back(static_cast<uint8_t>(tag >> 8));
        out.push_back(static_cast<uint8_t>(tag & 0xFF));
    }
    // The CRC covers all bytes before it, the header and an answer's tag included, and goes out
    // highest byte first as Unpack rebuilds it.
    const uint32_t crc = Crc32(out.data(), out.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(crc >> shift));
    return out;
}

// The description in `bytes`, and the tag of an answer; false unless every byte is where it
// belongs and the CRC agrees.
bool Unpack(const std::vector<uint8_t>& bytes, bool answer, TRtcDescription& d, uint16_t& tag)
{
    // The least that lets the three leading bytes and the CRC be read at all.
    if (bytes.size() < 3 + CrcBytes)
        return false;
    const size_t body = bytes.size() - CrcBytes;
    uint32_t crc = 0;
    for (size_t i = body; i < bytes.size(); ++i)
        crc = crc << 8 | bytes[i];
    // Mistyped or cut codes mostly end here. A matching CRC says nothing about the fields, so
    // every length below is still held against `body`.
    if (Crc32(bytes.data(), body) != crc)
        return false;
    const uint8_t header = bytes[0];
    // The kind must be the one the caller expects, so an invite pasted as an answer is refused.
    // Setup value 3 and bit 3 have no meaning and are refused too.
    if ((header & 0xF0) != Format || (header & 1) != (answer ? 1 : 0) || (header >> 1 & 3) > 2 || (header & 0x08))
        return false;
    d = TRtcDescription{};
    d.Answer = answer;
    d.Setup = static_cast<TRtcDescription::TSetup>(header >> 1 & 3);
    const size_t ufrag = bytes[1], pwd = bytes[2];
    size_t at = 3;
    const size_t charBytes = (6 * (ufrag + pwd) + 7) / 8;
    // Both lengths come from single bytes, so the sum cannot overflow, and this test guarantees
    // that every Get(6) below finds its bits.
    if (at + charBytes > body)
        return false;
    TBitReader chars(bytes.data() + at, charBytes);
    for (size_t i = 0; i < ufrag + pwd; ++i) {
        uint32_t v = 0;
        chars.Get(6, v);
        (i < ufrag ? d.Ufrag : d.Pwd) += IceChars[v];
    }
    // The padding must be zero and the lengths in range, which also refuses a code with empty
    // credentials.
    if (!chars.Align() || !ValidCredentials(d))
        return false;
    at += charBytes;
    // The extra byte is the candidate count read further down.
    if (at + d.Fingerprint.size() + 1 > body)
        return false;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + d.Fingerprint.size()), d.Fingerprint.begin());
    at += d.Fingerprint.size();
    const size_t count = bytes[at++];
    if (count > MaxCandidates)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (at >= body)
            return false;
        TRtcCandidate c;
        const uint8_t kind = bytes[at++];
        // The high four bits must be zero and family 3 does not exist; all four type values are
        // valid.
        if (kind >> 4 || (kind & 3) > 2)
            return false;
        c.Type = static_cast<TRtcCandidate::TType>(kind >> 2);
        c.Family = static_cast<TRtcCandidate::TFamily>(kind & 3);
        const size_t n = AddressBytes(c.Family);
        if (at + n + 2 > body)
            return false;
        std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n),
                  c.Address.begin());
        at += n;
        c.Port = static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
        at += 2;
        // The same rules as for a parsed or chosen candidate. One bad entry refuses the whole code
        // instead of being skipped.
        if (c.Port == 0 || !Unicast(c))
            return false;
        d.Candidates.push_back(c);
    }
    if (answer) {
        if (at + TagBytes > body)
            return false;
        tag = static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
        at += TagBytes;
    }
    // Everything must end exactly at the CRC, so spare bytes are refused.
    return at == body;
}

std::vector<TRtcCandidate> Fitting(const TRtcDescription& d, size_t budget)
{
    std::vector<TRtcCandidate> out;
    // The fixed part is counted first. When it alone fills the budget no candidate is taken, and
    // the code is still written.
    size_t used = FixedBytes(d);
    // One that does not fit is passed over and smaller ones after it still get a chance: with 85
    // of 100 bytes used, an IPv6 candidate would make 104, but an IPv4 one makes 92.
    for (const TRtcCandidate& c : ChooseCandidates(d.Candidates))
        if (used + CandidateBytes(c) <= budget) {
            out.push_back(c);
            used += CandidateBytes(c);
        }
    return out;
}

// Must accept the same characters as DecodeAnswer, dashes and the look-alikes I, L and O included,
// or AnswerInText would pass over good words.
bool IsAnswerSymbol(char c)
{
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return AnswerChars.find(u) != std::string_view::npos || u == 'I' || u == 'L' || u == 'O' || c == '-';
}

} // namespace

bool ParseSdp(std::string_view sdp, TRtcDescription& out, std::string& error)
{
    out = TRtcDescription{};
    bool fingerprint = false;
    size_t i = 0;
    while (i < sdp.size()) {
        size_t end = sdp.find('\n', i);
        if (end == std::string_view::npos)
            end = sdp.size();
        std::string_view line = sdp.substr(i, end - i);
        i = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto value = [&](std::string_view key, std::string_view& v) {
            if (line.substr(0, key.size()) != key)
                return false;
            v = line.substr(key.size());
            return true;
        };
        std::string_view v;
        // The first value wins; a repeated line matches none of the later branches and is ignored.
        if (value("a=ice-ufrag:", v) && out.Ufrag.empty()) {
            out.Ufrag = v;
        } else if (value("a=ice-pwd:", v) && out.Pwd.empty()) {
            out.Pwd = v;
        } else if (value("a=fingerprint:", v) && !fingerprint) {
            const size_t space = v.find(' ');
            std::string algorithm(v.substr(0, space));
            for (char& c : algorithm)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Another hash is skipped and not treated as an error, so a later sha-256 line can
            // still serve.
            if (algorithm != "sha-256" || space == std::string_view::npos)
                continue;
            const std::string_view hex = v.substr(space + 1);
            // 32 pairs of digits with 31 colons between them are 95 characters. The fixed size
            // keeps the indexes below inside the text.
            if (hex.size() != 32 * 3 - 1)
                continue;
            bool ok = true;
            for (size_t b = 0; b < 32 && ok; ++b) {
                const int hi = HexValue(hex[3 * b]), lo = HexValue(hex[3 * b + 1]);
                ok = hi >= 0 && lo >= 0 && (b == 31 || hex[3 * b + 2] == ':');
                // A bad digit stores a senseless byte, but then `fingerprint` stays false, and a
                // later good line overwrites all 32.
                out.Fingerprint[b] = static_cast<uint8_t>(hi << 4 | lo);
            }
            fingerprint = ok;
        } else if (value("a=setup:", v)) {
            out.Setup = v == "active" ? TRtcDescription::Active
                        : v == "passive" ? TRtcDescription::Passive : TRtcDescription::ActPass;
        } else if (value("a=candidate:", v)) {
            TRtcCandidate c;
            // substr(2) drops "a=", as ParseCandidate counts "candidate:..." as its first field.
            // Lines it refuses, such as TCP ones, are left out without failing the parse.
            if (ParseCandidate(line.substr(2), c) && out.Candidates.size() < 64)
                out.Candidates.push_back(c);
        }
    }
    if (out.Ufrag.empty() || out.Pwd.empty()) {
        error = "the description has no ICE credentials";
        return false;
    }
    if (!ValidCredentials(out)) {
        error = "the description's ICE credentials are not of the length or characters a code holds";
        return false;
    }
    if (!fingerprint) {
        error = "the description has no SHA-256 fingerprint";
        return false;
    }
    return true;
}

std::string WriteSdp(const TRtcDescription& d)
{
    static const char* const Hex = "0123456789ABCDEF";
    // The session's number: anything the description keeps for its life.
    uint64_t id = 0;
    for (size_t i = 0; i < 8; ++i)
        id = id << 8 | d.Fingerprint[i];
    // Clearing the top bit keeps the number within a signed 64-bit integer for readers that parse
    // it as one.
    id &= 0x7FFFFFFFFFFFFFFFull;
    std::string s = "v=0\r\no=- " + std::to_string(id) +
                    " 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\na=msid-semantic: WMS\r\n"
                    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\n";
    for (size_t i = 0; i < d.Candidates.size(); ++i) {
        const TRtcCandidate& c = d.Candidates[i];
        // Both tables are indexed by c.Type, so their order must follow TRtcCandidate::TType.
        static const uint32_t TypePreference[] = {126, 100, 110, 0};
        static const char* const TypeName[] = {"host", "srflx", "prflx", "relay"};
        // The usual ICE formula, with 255 for component 1. The index lowers the middle part, so
        // among candidates of one type earlier ones rank higher: a host candidate at index 0 gets
        // 2130706431.
        const uint32_t priority = (TypePreference[c.Type] << 24) + ((65535u - static_cast<uint32_t>(i)) << 8) + 255;
        s += "a=candidate:" + std::to_string(i + 1) + " 1 udp " + std::to_string(priority) + " " +
             FormatCandidateAddress(c) + " " + std::to_string(c.Port) + " typ " + TypeName[c.Type] + "\r\n";
    }
    s += "a=ice-ufrag:" + d.Ufrag + "\r\na=ice-pwd:" + d.Pwd + "\r\na=ice-options:trickle\r\na=fingerprint:sha-256 ";
    for (size_t b = 0; b < d.Fingerprint.size(); ++b) {
        s += Hex[d.Fingerprint[b] >> 4];
        s += Hex[d.Fingerprint[b] & 15];
        if (b + 1 < d.Fingerprint.size())
            s += ':';
    }
    // Indexed by d.Setup, so the order must follow TRtcDescription::TSetup.
    static const char* const Setup[] = {"actpass", "active", "passive"};
    s += std::string("\r\na=setup:") + Setup[d.Setup] + "\r\na=mid:0\r\na=sctp-port:5000\r\na=max-message-size:262144\r\n";
    return s;
}

std::vector<TRtcCandidate> ChooseCandidates(const std::vector<TRtcCandidate>& all)
{
    struct TKind {
        TRtcCandidate::TType Type;
        int Family; // -1: any
        size_t Most;
    };
    // Rows run from most to least wanted, and Fitting hands out its bytes in this order. They
    // allow 7 candidates in all, within MaxCandidates. Peer-reflexive ones have no row and are
    // never chosen.
    static const TKind Order[] = {
        {TRtcCandidate::ServerReflexive, TRtcCandidate::V4, 2},
        {TRtcCandidate::ServerReflexive, TRtcCandidate::V6, 1},
        {TRtcCandidate::Host, TRtcCandidate::V4, 1},
        {TRtcCandidate::Host, TRtcCandidate::Mdns, 1},
        {TRtcCandidate::Host, TRtcCandidate::V6, 1},
        {TRtcCandidate::Relay, -1, 1},
    };
    std::vector<TRtcCandidate> out;
    for (const TKind& k : Order) {
        size_t taken = 0;
        for (const TRtcCandidate& c : all) {
            if (taken == k.Most || out.size() == MaxCandidates)
                break;
            if (c.Type != k.Type || (k.Family >= 0 && c.Family != k.Family) || !Unicast(c) || c.Port == 0)
                continue;
            // The same address and port seen twice (a router that keeps the port shows the
            // local one again) is tried once.
            const bool seen = std::any_of(out.begin(), out.end(), [&](const TRtcCandidate& o) {
                return o.Family == c.Family && o.Address == c.Address && o.Port == c.Port;
            });
            // A duplicate does not use up the row's allowance, so the next different address can
            // still take the place.
            if (!seen) {
                out.push_back(c);
                ++taken;
            }
        }
    }
    return out;
}

std::string EncodeInvite(const TRtcDescription& offer)
{
    TRtcDescription d = offer;
    // The kind is set before Fitting because FixedBytes counts the tag for answers only; the 0
    // passed to Pack is not written for an invite.
    d.Answer = false;
    d.Candidates = Fitting(d, InviteBudget);
    return ToText(Pack(d, 0), LinkChars, 6);
}

std::optional<TRtcDescription> DecodeInvite(std::string_view text)
{
    std::vector<uint8_t> values;
    for (const char c : text) {
        const size_t v = LinkChars.find(c);
        // Nothing is skipped or corrected here, not even a space, and upper and lower case differ;
        // InviteInAddress does the trimming for links.
        if (v == std::string_view::npos)
            return std::nullopt;
        values.push_back(static_cast<uint8_t>(v));
    }
    std::vector<uint8_t> bytes;
    TRtcDescription d;
    uint16_t tag = 0;
    if (!FromSymbols(values, 6, bytes) || !Unpack(bytes, false, d, tag))
        return std::nullopt;
    return d;
}

std::string_view InviteInAddress(std::string_view address)
{
    constexpr std::string_view Key = "#join=";
    const size_t at = address.find(Key);
    // Without the key the whole text is returned, so a bare code pasted by itself works too.
    if (at == std::string_view::npos)
        return address;
    std::string_view code = address.substr(at + Key.size());
    // Whatever a chat program added after the link (a full stop, a bracket) is not the code's.
    size_t end = 0;
    // "#join=AbC9)." gives "AbC9". The result is a view into the caller's text and lives no longer
    // than it.
    while (end < code.size() && LinkChars.find(code[end]) != std::string_view::npos)
        ++end;
    return code.substr(0, end);
}

std::string EncodeAnswer(const TRtcDescription& answer, const TRtcDescription& invite)
{
    TRtcDescription d = answer;
    d.Answer = true;
    d.Candidates = Fitting(d, AnswerBudget);
    // The tag comes from the invite as this side holds it. A decoded invite gives the same one as
    // the original, since its credentials and fingerprint pass through the code unchanged.
    return ToText(Pack(d, InviteTag(invite)), AnswerChars, 5);
}

TRtcAnswerCheck DecodeAnswer(std::string_view text, const TRtcDescription& invite, TRtcDescription& out)
{
    std::vector<uint8_t> values;
    for (const char c : text) {
        // Dashes and white space carry no value, so an answer may be grouped or broken across
        // lines.
        if (c == '-' || std::isspace(static_cast<unsigned char>(c)))
            continue;
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        u = u == 'O' ? '0' : u == 'I' || u == 'L' ? '1' : u;
        const size_t v = AnswerChars.find(u);
        if (v == std::string_view::npos)
            return TRtcAnswerCheck::NotRight;
        values.push_back(static_cast<uint8_t>(v));
    }
    std::vector<uint8_t> bytes;
    TRtcDescription d;
    uint16_t tag = 0;
    if (!FromSymbols(values, 5, bytes) || !Unpack(bytes, true, d, tag))
        return TRtcAnswerCheck::NotRight;
    // Tested only after the CRC has agreed, so OtherInvite means an intact answer to a different
    // invite and not a typing error.
    if (tag != InviteTag(invite))
        return TRtcAnswerCheck::OtherInvite;
    out = std::move(d);
    return TRtcAnswerCheck::Right;
}

std::string AnswerInText(std::string_view text, const TRtcDescription& invite)
{
    // The words of the text, each without the punctuation a chat line puts around it.
    std::vector<std::string> words;
    std::string word;
    // One step past the end supplies a space, so the last word is closed like the others.
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (!std::isspace(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        // Only the ends are trimmed: "(ABC-123)." becomes "ABC-123" and the inner dash stays.
        const size_t first = word.find_first_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        const size_t last = word.find_last_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        if (first != std::string::npos)
            words.push_back(word.substr(first, last - first + 1));
        word.clear();
    }
    auto symbols = [](const std::string& w) { return std::all_of(w.begin(), w.end(), IsAnswerSymbol); };
    std::string longest, foreign;
    TRtcDescription ignored;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string joined;
        // An answer may be split over several words, so runs are joined from each start and tested
        // after each word. In "here ABCD EFGH" the word "here" is made of valid symbols too, so
        // the joins from it fail and the start at "ABCD" finds the answer. The limit of 400 leaves
        // room for dashes beside 240 symbols.
        for (size_t j = i; j < words.size() && symbols(words[j]) && joined.size() < 400; ++j) {
            joined += words[j];
            const TRtcAnswerCheck check = DecodeAnswer(joined, invite, ignored);
            if (check == TRtcAnswerCheck::Right)
                return joined;
            // Kept, but the search goes on, since the right answer may stand later in the text.
            if (check == TRtcAnswerCheck::OtherInvite && foreign.empty())
                foreign = joined;
        }
        if (symbols(words[i]) && words[i].size() > longest.size())
            longest = words[i];
    }
    // With no right answer, the caller gets the text that lets DecodeAnswer name the reason: an
    // answer to another invite, else the longest word of valid symbols, else an empty string.
    return foreign.empty() ? longest : foreign;
}
