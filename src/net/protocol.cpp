/*
 * Turns a message variant into one packet and a packet back into a message, and names the first
 * difference between two programs' fingerprints. Encoding takes the type byte from the variant,
 * then a Put overload appends the body through TWriter. Decoding checks the header, picks the
 * message struct from the type byte and lets Read run the matching Get over a TReader. A Put and
 * its Get must handle the same fields in the same order and widths, since nothing in the packet
 * labels them. Put writes most values as they stand and Get judges them, so a message can encode
 * and still be refused on arrival.
 */
#include "net/protocol.h"

#include <algorithm>
#include <type_traits>

namespace {

constexpr uint8_t Magic0 = 'Q', Magic1 = 'V';
constexpr size_t HeaderSize = 4;
constexpr int MaxLevel = 39;
constexpr int MaxColor = 13;
constexpr int MaxControl = 4;
constexpr int PlayerTwo = 1;

class TWriter {
public:
    // These four bytes are the header that DecodePacket skips by HeaderSize, so the two must
    // change together.
    explicit TWriter(TNetType type) { bytes_ = {Magic0, Magic1, NetProtocolVersion, static_cast<uint8_t>(type)}; }
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    void Text(const std::string& s)
    {
        // The cut comes before the length byte is written, so the byte and the characters after it
        // agree and Get never sees a length above NetMaxText.
        const size_t n = std::min(s.size(), NetMaxText);
        U8(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<uint8_t>(s[i]);
            U8(c >= 0x20 && c <= 0x7E ? c : '?');
        }
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    void Le(uint64_t v, int n)
    {
        // Lowest byte first, by shifts, so the host's own byte order plays no part: 0x1234 with n
        // = 2 goes out as 34 12.
        for (int i = 0; i < n; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

// Reads the body; any read past the end marks the reader bad and yields zeros.
class TReader {
public:
    explicit TReader(std::span<const uint8_t> body) : p_(body.data()), left_(body.size()) {}
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Le(4)); }
    uint64_t U64() { return Le(8); }
    bool Bool()
    {
        const uint8_t v = U8();
        // Only 0 and 1 are flags. Taking another byte as true would give one message several
        // encodings.
        if (v > 1)
            bad_ = true;
        return v == 1;
    }
    std::string Text()
    {
        const uint8_t n = U8();
        // A missing length byte reads as 0 and has already set short_, so the empty text returned
        // below still fails Ok().
        if (n > left_) {
            short_ = true;
            left_ = 0;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        // Here the bytes are present but too many, which is a value fault and not a short packet.
        if (n > NetMaxText)
            bad_ = true;
        // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it
        // is unsigned they fail the second.
        for (char c : s)
            if (c < 0x20 || c > 0x7E)
                bad_ = true;
        return s;
    }
    bool Ok() const { return !short_ && !bad_; }
    bool Short() const { return short_; }
    bool AtEnd() const { return left_ == 0; }

private:
    uint64_t Le(size_t n)
    {
        // Dropping what is left makes the failure stick: with 3 bytes left, a failed U32 must not
        // let a later U8 succeed at the wrong offset.
        if (left_ < n) {
            short_ = true;
            left_ = 0;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(p_[i]) << (8 * i);
        p_ += n;
        left_ -= n;
        return v;
    }
    const uint8_t* p_;
    size_t left_;
    bool short_ = false; // a read went past the end
    bool bad_ = false;   // a byte without sense where a flag or a text was expected
};

bool TickOk(uint32_t tick) { return tick <= NetMaxTick; }

void Put(TWriter& w, const TNetHello& m)
{
    w.Text(m.Fingerprint.ProgramVersion);
    w.U32(m.Fingerprint.RecordingFormat);
    w.U64(m.Fingerprint.DataHash);
    w.U64(m.Fingerprint.RunHash);
}
void Put(TWriter& w, const TNetRefuse& m) { w.U8(static_cast<uint8_t>(m.Reason)); }
// The body is 27 bytes whatever the frog count: 2 + 8 + 1 + 6 * 2 + 1 + 1 + 2.
void Put(TWriter& w, const TNetStart& m)
{
    w.U16(m.Game);
    w.U64(m.Seed);
    const TNetSettings& s = m.Settings;
    w.U8(s.FrogCount);
    // All six slots go out so the length never depends on a count the decoder must trust.
    for (const TNetFrog& f : s.Frogs) {
        w.U8(f.Control);
        w.U8(f.Color);
    }
    w.U8(s.StartingLevel);
    w.U8(s.FrogsCollision ? 1 : 0);
    w.U16(s.WorldWidth);
}
void Put(TWriter& w, const TNetKeys& m)
{
    w.U16(m.Game);
    w.U32(m.Received);
    w.U32(m.FirstTick);
    // The clamp keeps the loop inside Keys, which has NetMaxKeyTicks slots; ticks beyond it are
    // left out of this packet.
    const uint8_t n = std::min<uint8_t>(m.Count, NetMaxKeyTicks);
    w.U8(n);
    for (uint8_t i = 0; i < n; ++i)
        w.U16(m.Keys[i]);
}
template <class T>
    requires std::is_same_v<T, TNetPause> || std::is_same_v<T, TNetContinue> || std::is_same_v<T, TNetAbort>
void Put(TWriter& w, const T& m)
{
    w.U16(m.Game);
    w.U32(m.Tick);
}
void Put(TWriter& w, const TNetHash& m)
{
    w.U16(m.Game);
    w.U32(m.Tick);
    w.U64(m.Hash);
}
void Put(TWriter& w, const TNetPing& m)
{
    w.U32(m.Seq);
    w.U32(m.Tick);
}
void Put(TWriter& w, const TNetPong& m)
{
    w.U32(m.Seq);
    w.U32(m.Tick);
}
void Put(TWriter&, const TNetLeave&) {}
void Put(TWriter& w, const TNetProbe& m) { w.U32(m.Nonce); }
void Put(TWriter& w, const TNetHere& m)
{
    w.U32(m.Nonce);
    w.U32(m.Ticket);
    w.U16(m.Port);
    w.U8(m.Waiting ? 1 : 0);
    w.Text(m.ProgramVersion);
    w.Text(m.Name);
}

bool Get(TReader& r, TNetHello& m)
{
    m.Fingerprint.ProgramVersion = r.Text();
    m.Fingerprint.RecordingFormat = r.U32();
    m.Fingerprint.DataHash = r.U64();
    m.Fingerprint.RunHash = r.U64();
    return r.Ok() && !m.Fingerprint.ProgramVersion.empty();
}
bool Get(TReader& r, TNetRefuse& m)
{
    const uint8_t v = r.U8();
    m.Reason = static_cast<TNetRefuseReason>(v);
    // The range is that of TNetRefuseReason, so a new reason needs a wider one. The cast above may
    // hold a senseless value for a moment, but Read drops m when Get fails.
    return r.Ok() && v >= 1 && v <= 6;
}
bool Get(TReader& r, TNetStart& m)
{
    m.Game = r.U16();
    m.Seed = r.U64();
    TNetSettings& s = m.Settings;
    s.FrogCount = r.U8();
    for (TNetFrog& f : s.Frogs) {
        f.Control = r.U8();
        f.Color = r.U8();
    }
    s.StartingLevel = r.U8();
    s.FrogsCollision = r.Bool();
    s.WorldWidth = r.U16();
    if (!r.Ok() || s.FrogCount < 2 || s.FrogCount > NetMaxFrogs || s.StartingLevel < 1 || s.StartingLevel > MaxLevel ||
        s.WorldWidth < NetMinWorldWidth || s.WorldWidth > NetMaxWorldWidth)
        return false;
    // With FrogCount 3, slots 0 to 2 need a known control and colour, slots 3 to 5 must be zero,
    // and at least one of the first three must be steered by player 2.
    bool playerTwo = false;
    for (int i = 0; i < NetMaxFrogs; ++i) {
        const TNetFrog& f = s.Frogs[static_cast<size_t>(i)];
        if (i >= s.FrogCount) {
            if (f != TNetFrog{}) // unused slots are zero, so one game has one encoding
                return false;
            continue;
        }
        if (f.Control > MaxControl || f.Color > MaxColor)
            return false;
        playerTwo = playerTwo || f.Control == PlayerTwo;
    }
    return playerTwo;
}
bool Get(TReader& r, TNetKeys& m)
{
    m.Game = r.U16();
    m.Received = r.U32();
    m.FirstTick = r.U32();
    m.Count = r.U8();
    // Count must be judged before the loop, since it decides how far Keys is written.
    if (!r.Ok() || m.Count > NetMaxKeyTicks)
        return false;
    m.Keys = {};
    for (uint8_t i = 0; i < m.Count; ++i)
        m.Keys[i] = r.U16();
    // The subtraction cannot wrap because Count is at most 32 here. It keeps FirstTick + Count
    // within NetMaxTick: with 32 keys the first tick may be at most 0x7FFFFFDF.
    return r.Ok() && TickOk(m.Received) && TickOk(m.FirstTick) && m.FirstTick <= NetMaxTick - m.Count;
}
template <class T>
    requires std::is_same_v<T, TNetPause> || std::is_same_v<T, TNetContinue> || std::is_same_v<T, TNetAbort>
bool Get(TReader& r, T& m)
{
    m.Game = r.U16();
    m.Tick = r.U32();
    return r.Ok() && TickOk(m.Tick);
}
bool Get(TReader& r, TNetHash& m)
{
    m.Game = r.U16();
    m.Tick = r.U32();
    m.Hash = r.U64();
    // Ticks 60 and 120 pass; 0 and 90 are refused.
    return r.Ok() && TickOk(m.Tick) && m.Tick > 0 && m.Tick % NetHashInterval == 0;
}
bool Get(TReader& r, TNetPing& m)
{
    m.Seq = r.U32();
    m.Tick = r.U32();
    return r.Ok() && TickOk(m.Tick);
}
bool Get(TReader& r, TNetPong& m)
{
    m.Seq = r.U32();
    m.Tick = r.U32();
    return r.Ok() && TickOk(m.Tick);
}
// There is nothing to read, and Read's end check refuses a Leave that has a body.
bool Get(TReader&, TNetLeave&) { return true; }
bool Get(TReader& r, TNetProbe& m)
{
    m.Nonce = r.U32();
    return r.Ok();
}
bool Get(TReader& r, TNetHere& m)
{
    m.Nonce = r.U32();
    m.Ticket = r.U32();
    m.Port = r.U16();
    m.Waiting = r.Bool();
    m.ProgramVersion = r.Text();
    m.Name = r.Text();
    return r.Ok() && m.Port != 0 && !m.ProgramVersion.empty();
}

template <class T>
TNetError Read(std::span<const uint8_t> body, TNetMessage& message)
{
    TReader r(body);
    // Fields go into a local, so the caller's message stays untouched on every failure.
    T m;
    if (!Get(r, m)) {
        // A read past the end is a length fault, anything else a value fault.
        return r.Short() ? TNetError::BadLength : TNetError::BadValue;
    }
    // Spare bytes are looked for only after the values, so a body with both faults reports
    // BadValue.
    if (!r.AtEnd())
        return TNetError::BadLength;
    message = std::move(m);
    return TNetError::None;
}

} // namespace

TNetMismatch CompareFingerprints(const TNetFingerprint& mine, const TNetFingerprint& theirs)
{
    if (mine.ProgramVersion != theirs.ProgramVersion)
        return TNetMismatch::ProgramVersion;
    if (mine.RecordingFormat != theirs.RecordingFormat)
        return TNetMismatch::RecordingFormat;
    if (mine.DataHash != theirs.DataHash)
        return TNetMismatch::Data;
    if (mine.RunHash != theirs.RunHash)
        return TNetMismatch::Ticks;
    return TNetMismatch::None;
}

TNetRefuseReason RefuseReasonFor(TNetMismatch mismatch)
{
    switch (mismatch) {
    case TNetMismatch::ProgramVersion: return TNetRefuseReason::ProgramVersion;
    case TNetMismatch::RecordingFormat: return TNetRefuseReason::RecordingFormat;
    case TNetMismatch::Data: return TNetRefuseReason::Data;
    case TNetMismatch::Ticks:
    case TNetMismatch::None: break;
    }
    // None ends here too and would be reported as Ticks, so callers ask only after a real
    // mismatch.
    return TNetRefuseReason::Ticks;
}

// The index counts from 0 and the types from 1: Hello is 0 and becomes 1, Here is 12 and becomes
// 13. Reordering the variant alone would change the type byte on the wire.
TNetType TypeOf(const TNetMessage& message)
{
    // The variant's alternatives follow TNetType's numbering.
    return static_cast<TNetType>(message.index() + 1);
}

bool IsReliable(TNetType type) { return type != TNetType::Keys && type != TNetType::Ping && type != TNetType::Pong; }

const char* NetErrorName(TNetError error)
{
    switch (error) {
    case TNetError::None: return "none";
    case TNetError::TooShort: return "too short";
    case TNetError::TooLong: return "too long";
    case TNetError::NotOurs: return "not a packet of this game";
    case TNetError::OtherVersion: return "another protocol version";
    case TNetError::UnknownType: return "unknown message type";
    case TNetError::BadLength: return "wrong length";
    case TNetError::BadValue: return "a value out of range";
    }
    return "?";
}

std::vector<uint8_t> EncodePacket(const TNetMessage& message)
{
    TWriter w(TypeOf(message));
    // The overload is chosen at compile time for each alternative, so a new message without a Put
    // does not build.
    std::visit([&](const auto& m) { Put(w, m); }, message);
    return w.Take();
}

TNetError DecodePacket(std::span<const uint8_t> packet, TNetMessage& message, uint8_t* version)
{
    // The size comes first because the tests below index the header bytes.
    if (packet.size() < HeaderSize)
        return TNetError::TooShort;
    if (packet[0] != Magic0 || packet[1] != Magic1)
        return TNetError::NotOurs;
    if (packet.size() > NetMaxPacket)
        return TNetError::TooLong;
    // Set before the version is judged, so a caller that gets OtherVersion still learns which
    // version the sender speaks. The three earlier returns leave it as it was.
    if (version)
        *version = packet[2];
    // Any byte may be cast, as the enum's underlying type is uint8_t; one without a case falls out
    // of the switch to UnknownType.
    const auto type = static_cast<TNetType>(packet[3]);
    const bool frozen = type == TNetType::Hello || type == TNetType::Refuse;
    if (packet[2] != NetProtocolVersion && !frozen)
        return TNetError::OtherVersion;
    const auto body = packet.subspan(HeaderSize);
    switch (type) {
    case TNetType::Hello: return Read<TNetHello>(body, message);
    case TNetType::Refuse: return Read<TNetRefuse>(body, message);
    case TNetType::Start: return Read<TNetStart>(body, message);
    case TNetType::Keys: return Read<TNetKeys>(body, message);
    case TNetType::Pause: return Read<TNetPause>(body, message);
    case TNetType::Continue: return Read<TNetContinue>(body, message);
    case TNetType::Abort: return Read<TNetAbort>(body, message);
    case TNetType::Hash: return Read<TNetHash>(body, message);
    case TNetType::Ping: return Read<TNetPing>(body, message);
    case TNetType::Pong: return Read<TNetPong>(body, message);
    case TNetType::Leave: return Read<TNetLeave>(body, message);
    case TNetType::Probe: return Read<TNetProbe>(body, message);
    case TNetType::Here: return Read<TNetHere>(body, message);
    }
    return TNetError::UnknownType;
}
