// The packet codec: every message survives a round trip; damaged, hostile or foreign packets
// are refused with the right reason; and no byte string at all can make the decoder misbehave.
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A Start's settings that the decoder accepts, with several values at the edge of their range:
// colour 13, control 4 and level 39 are each the last one taken, as the refusal cases below show
// with 14, 5 and 40. Frogs are given as control, then colour, and controls 0 and 1 are both
// present because a pond lacking either player's frog is refused. The width 811 is 0x032B, so
// losing either of its two bytes would show.
TNetSettings SomeSettings()
{
    TNetSettings s;
    s.FrogCount = 3;
    s.Frogs[0] = {0, 4};
    s.Frogs[1] = {1, 13};
    s.Frogs[2] = {4, 0};
    s.StartingLevel = 39;
    s.FrogsCollision = false;
    s.WorldWidth = 811;
    return s;
}

// Builds a keys packet whose values differ from tick to tick, so a shifted or repeated entry
// cannot compare equal. The cast keeps the low 16 bits: the first three keys are 0x8001, 0x0003
// and 0x8005, which also switches the top bit on and off. The count must not exceed
// NetMaxKeyTicks.
TNetKeys SomeKeys(uint8_t count)
{
    TNetKeys k;
    k.Game = 7;
    k.Received = 1234;
    k.FirstTick = 1200;
    k.Count = count;
    for (uint8_t i = 0; i < count; ++i)
        k.Keys[i] = static_cast<uint16_t>(0x8001u * (i + 1) + i);
    return k;
}

// At least one valid sample of each kind of message, shared by the round trip test and the
// mutation test. A new message kind has to be added here to be covered by either. Keys appear
// three times, for a full, a single and an empty list, and the hash uses tick 120 because a tick
// off the interval is refused.
std::vector<TNetMessage> EveryMessage()
{
    return {
        TNetHello{{"1.0.0", 1, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}},
        TNetRefuse{TNetRefuseReason::Ticks},
        TNetStart{65535, 0xDEADBEEFCAFEF00Dull, SomeSettings()},
        SomeKeys(NetMaxKeyTicks),
        SomeKeys(1),
        SomeKeys(0),
        TNetPause{1, 0},
        TNetContinue{2, 3600},
        TNetAbort{3, NetMaxTick},
        TNetHash{4, 120, 0xFFFFFFFFFFFFFFFFull},
        TNetPing{0xFFFFFFFFu, 17},
        TNetPong{5, 18},
        TNetLeave{},
        TNetProbe{0xA5A5A5A5u},
        TNetHere{0xA5A5A5A5u, 24750, true, "1.0.0", "kitchen pc", 0x3FFFFFFFu},
    };
}

// A packet's bytes with one change: `at` set to `value` (at < 0 counts from the end).
std::vector<uint8_t> Patched(const TNetMessage& m, int at, uint8_t value)
{
    // The packet is encoded properly first, so the one changed byte is all that can cause a
    // refusal. A negative position is added to the size: -1 in a packet of 4 bytes is byte 3. The
    // position must fall inside the packet, as it is used as an index directly.
    std::vector<uint8_t> b = EncodePacket(m);
    b[static_cast<size_t>(at < 0 ? static_cast<int>(b.size()) + at : at)] = value;
    return b;
}

// Returns just the verdict, so that a table row can compare it in one expression.
TNetError Decode(const std::vector<uint8_t>& bytes, TNetMessage* out = nullptr)
{
    TNetMessage m;
    const TNetError e = DecodePacket(bytes, m);
    if (out)
        *out = m;
    return e;
}

} // namespace

TEST(NetProtocol, EveryMessageRoundTripsExactly)
{
    for (const TNetMessage& m : EveryMessage()) {
        const std::vector<uint8_t> bytes = EncodePacket(m);
        SCOPED_TRACE(static_cast<int>(TypeOf(m)));
        ASSERT_LE(bytes.size(), NetMaxPacket);
        TNetMessage back;
        ASSERT_EQ(DecodePacket(bytes, back), TNetError::None);
        EXPECT_TRUE(back == m);
        // Comparing the bytes as well as the messages does not rely on the messages' own equality
        // to notice a field that changed.
        EXPECT_EQ(EncodePacket(back), bytes);
    }
}

TEST(NetProtocol, LayoutIsLittleEndianBehindTheHeader)
{
    // Each byte of the two numbers is different, so any other byte order gives another sequence:
    // 0x04030201 must come out as 1, 2, 3, 4. The 9 before them is the type, the last byte of the
    // header.
    const std::vector<uint8_t> ping = EncodePacket(TNetPing{0x04030201u, 0x08070605u});
    EXPECT_EQ(ping, (std::vector<uint8_t>{'Q', 'V', NetProtocolVersion, 9, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The frozen Hello: length byte, text, format, data hash, run hash.
    const std::vector<uint8_t> hello = EncodePacket(TNetHello{{"v1", 0x0A0B0C0D, 1, 2}});
    // Written out by hand rather than built by the encoder, since a round trip would still pass if
    // encoder and decoder changed their layout together.
    const std::vector<uint8_t> want = {'Q', 'V', NetProtocolVersion, 1, 2, 'v', '1', 0x0D, 0x0C, 0x0B, 0x0A,
                                       1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(hello, want);
}

TEST(NetProtocol, RefusesDamagedAndSenselessPackets)
{
    const TNetMessage start = TNetStart{1, 2, SomeSettings()};
    // Offsets into a Start: header 4, game 2, seed 8, count at 14, frogs from 15 (control,
    // colour) x 6, level at 27, collision at 28, width at 29..30.
    auto startWith = [&](auto change) {
        // Each case changes its own copy, so no row affects another. This way goes through the
        // encoder and reaches only values the struct can hold; a count of 7 or a flag of 2 is
        // patched into the bytes instead.
        TNetStart s = std::get<TNetStart>(start);
        change(s);
        return EncodePacket(s);
    };
    std::vector<uint8_t> tooLong = EncodePacket(start);
    tooLong.resize(NetMaxPacket + 1, 0);
    std::vector<uint8_t> longer = EncodePacket(TNetPing{1, 2});
    longer.push_back(0);
    std::vector<uint8_t> shorter = EncodePacket(TNetHash{1, 60, 5});
    shorter.pop_back();
    // The 20 bytes after the text stand for the format (4) and the two hashes (8 each), so the
    // length adds up and the text's limit is the only thing left to refuse.
    std::vector<uint8_t> longText = {'Q', 'V', NetProtocolVersion, 1, NetMaxText + 1};
    longText.resize(longText.size() + NetMaxText + 1 + 20, 'a');
    // The count still says 5, but the last key has lost one of its two bytes.
    std::vector<uint8_t> keysShort = EncodePacket(SomeKeys(5));
    keysShort.pop_back();

    // Each row expects one particular error, so the table also fixes which check speaks first. A
    // keys count over the limit is a bad value although the packet is also too short for it, and a
    // Hello whose text claims 30 bytes, with 23 left, is a bad length. The patched offsets follow
    // from the layout: a keys count is at 14, behind header 4, game 2, received 4 and first tick
    // 4.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        TNetError want;
    } cases[] = {
        {"empty", {}, TNetError::TooShort},
        {"three bytes", {'Q', 'V', NetProtocolVersion}, TNetError::TooShort},
        {"over the size limit", tooLong, TNetError::TooLong},
        {"no magic", Patched(TNetLeave{}, 0, 'X'), TNetError::NotOurs},
        {"unknown type", Patched(TNetLeave{}, 3, 99), TNetError::UnknownType},
        {"type zero", Patched(TNetLeave{}, 3, 0), TNetError::UnknownType},
        {"next protocol's keys", Patched(SomeKeys(3), 2, NetProtocolVersion + 1), TNetError::OtherVersion},
        {"a byte too many", longer, TNetError::BadLength},
        {"a byte too few", shorter, TNetError::BadLength},
        {"keys fewer than counted", keysShort, TNetError::BadLength},
        {"leave with a body", Patched(TNetProbe{0}, 3, static_cast<uint8_t>(TNetType::Leave)), TNetError::BadLength},
        {"keys count over the limit", Patched(SomeKeys(1), 14, NetMaxKeyTicks + 1), TNetError::BadValue},
        {"keys past the last tick", EncodePacket(TNetKeys{0, 0, NetMaxTick - 1, 2, {}}), TNetError::BadValue},
        {"confirmation past the last tick", EncodePacket(TNetKeys{0, NetMaxTick + 1u, 0, 0, {}}), TNetError::BadValue},
        {"hash off the interval", EncodePacket(TNetHash{0, 61, 1}), TNetError::BadValue},
        {"hash at tick zero", EncodePacket(TNetHash{0, 0, 1}), TNetError::BadValue},
        {"pause past the last tick", EncodePacket(TNetPause{0, NetMaxTick + 1u}), TNetError::BadValue},
        {"refusal without reason", Patched(TNetRefuse{}, 4, 0), TNetError::BadValue},
        {"refusal of unknown reason", Patched(TNetRefuse{}, 4, 7), TNetError::BadValue},
        {"hello without version", EncodePacket(TNetHello{{"", 1, 2, 3}}), TNetError::BadValue},
        {"hello with a control byte", Patched(TNetHello{{"1.0", 1, 2, 3}}, 5, '\n'), TNetError::BadValue},
        {"hello's text over the limit", longText, TNetError::BadValue},
        {"hello's text longer than the packet", Patched(TNetHello{{"1.0", 1, 2, 3}}, 4, 30), TNetError::BadLength},
        {"one frog", startWith([](TNetStart& s) { s.Settings.FrogCount = 1; s.Settings.Frogs[2] = s.Settings.Frogs[1] = {}; }), TNetError::BadValue},
        {"one frog, player 2's", startWith([](TNetStart& s) { s.Settings.FrogCount = 1; s.Settings.Frogs[0] = s.Settings.Frogs[1]; s.Settings.Frogs[2] = s.Settings.Frogs[1] = {}; }), TNetError::BadValue},
        {"seven frogs", Patched(start, 14, 7), TNetError::BadValue},
        {"no frog for player 2", startWith([](TNetStart& s) { s.Settings.Frogs[1].Control = 3; }), TNetError::BadValue},
        {"unknown control", startWith([](TNetStart& s) { s.Settings.Frogs[2].Control = 5; }), TNetError::BadValue},
        {"unknown colour", startWith([](TNetStart& s) { s.Settings.Frogs[0].Color = 14; }), TNetError::BadValue},
        {"an unused frog slot filled", startWith([](TNetStart& s) { s.Settings.Frogs[5] = {2, 1}; }), TNetError::BadValue},
        {"level zero", startWith([](TNetStart& s) { s.Settings.StartingLevel = 0; }), TNetError::BadValue},
        {"level 40", startWith([](TNetStart& s) { s.Settings.StartingLevel = 40; }), TNetError::BadValue},
        {"collision flag 2", Patched(start, 28, 2), TNetError::BadValue},
        {"pond too narrow", startWith([](TNetStart& s) { s.Settings.WorldWidth = 159; }), TNetError::BadValue},
        {"pond too wide", startWith([](TNetStart& s) { s.Settings.WorldWidth = NetMaxWorldWidth + 1; }), TNetError::BadValue},
        {"here without port", EncodePacket(TNetHere{1, 0, true, "1.0", ""}), TNetError::BadValue},
        {"here with waiting flag 2", Patched(TNetHere{1, 5, true, "1.0", ""}, 14, 2), TNetError::BadValue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.want) << c.what << " (" << NetErrorName(Decode(c.bytes)) << ")";

    // The boundaries just inside the ranges are taken.
    EXPECT_EQ(Decode(startWith([](TNetStart& s) { s.Settings.WorldWidth = 160; s.Settings.StartingLevel = 1; })), TNetError::None);
    EXPECT_EQ(Decode(startWith([](TNetStart& s) { s.Settings.WorldWidth = NetMaxWorldWidth; })), TNetError::None);
    // The sum of first tick and count may equal NetMaxTick but not pass it: NetMaxTick - 2 with 2
    // keys is taken here, while NetMaxTick - 1 with 2 keys is refused above. A confirmation may
    // likewise be NetMaxTick itself.
    EXPECT_EQ(Decode(EncodePacket(TNetKeys{0, NetMaxTick, NetMaxTick - 2, 2, {}})), TNetError::None);
}

// Hello and Refuse keep their layout across protocol versions, so a newer program's fingerprint
// and refusal can be read and the player told which side differs.
TEST(NetProtocol, HelloAndRefuseOfAnotherVersionStillRead)
{
    for (const TNetMessage& m : {TNetMessage{TNetHello{{"2.0.0", 2, 3, 4}}}, TNetMessage{TNetRefuse{TNetRefuseReason::Protocol}}}) {
        TNetMessage back;
        uint8_t version = 0;
        // Byte 2 of the header is the version. The same change to a keys packet gives OtherVersion
        // in the table above, so the exception holds for these two types and must not spread to
        // the rest.
        ASSERT_EQ(DecodePacket(Patched(m, 2, NetProtocolVersion + 1), back, &version), TNetError::None);
        EXPECT_EQ(version, NetProtocolVersion + 1);
        EXPECT_TRUE(back == m);
    }
}

TEST(NetProtocol, EncoderKeepsTextsDecodable)
{
    // Both texts would be refused if written as they are: one is too long, the other holds a byte
    // outside ASCII and a tab. The encoder cuts the first to NetMaxText and puts a question mark
    // for each bad byte of the second, which keeps its length of five.
    TNetHere here{1, 2, false, std::string(40, 'x'), "caf\xE9\t"};
    TNetMessage back;
    ASSERT_EQ(DecodePacket(EncodePacket(here), back), TNetError::None);
    EXPECT_EQ(std::get<TNetHere>(back).ProgramVersion, std::string(NetMaxText, 'x'));
    EXPECT_EQ(std::get<TNetHere>(back).Name, "caf??");
}

TEST(NetProtocol, FingerprintsNameTheFirstPartThatDiffers)
{
    // The first row differs in all four parts, and each later row agrees in one part more. Every
    // expected answer is therefore the earliest difference, and a comparison made in another order
    // fails.
    const TNetFingerprint mine{"1.0.0", 1, 10, 20};
    const struct {
        TNetFingerprint theirs;
        TNetMismatch want;
        TNetRefuseReason reason;
    } cases[] = {
        {{"1.0.1", 2, 11, 21}, TNetMismatch::ProgramVersion, TNetRefuseReason::ProgramVersion},
        {{"1.0.0", 2, 11, 21}, TNetMismatch::RecordingFormat, TNetRefuseReason::RecordingFormat},
        {{"1.0.0", 1, 11, 21}, TNetMismatch::Data, TNetRefuseReason::Data},
        {{"1.0.0", 1, 10, 21}, TNetMismatch::Ticks, TNetRefuseReason::Ticks},
    };
    EXPECT_EQ(CompareFingerprints(mine, mine), TNetMismatch::None);
    for (const auto& c : cases) {
        EXPECT_EQ(CompareFingerprints(mine, c.theirs), c.want);
        EXPECT_EQ(RefuseReasonFor(c.want), c.reason);
    }
}

// Random bytes, and every single-byte change and every cut of valid packets: the decoder answers
// each without a fault (the sanitizer build and the fuzz target check the memory side), and what
// it takes re-encodes to the very same bytes, so nothing it accepts was read loosely.
TEST(NetProtocol, AnythingDecodedReencodesToTheSameBytes)
{
    std::vector<std::vector<uint8_t>> inputs;
    for (const TNetMessage& m : EveryMessage()) {
        const std::vector<uint8_t> b = EncodePacket(m);
        // The range includes both ends, so the inputs run from an empty string to the whole,
        // untouched packet.
        for (size_t n = 0; n <= b.size(); ++n)
            inputs.emplace_back(b.begin(), b.begin() + static_cast<long>(n));
        // The fixed values may happen to equal the byte already there, but flipping bit 0x20
        // always changes it.
        for (size_t i = 0; i < b.size(); ++i)
            for (uint8_t v : {uint8_t{0}, uint8_t{1}, uint8_t{0x7F}, uint8_t{0xFF}, static_cast<uint8_t>(b[i] ^ 0x20)}) {
                std::vector<uint8_t> c = b;
                c[i] = v;
                inputs.push_back(c);
            }
    }
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 rng(19);
    for (int i = 0; i < 20000; ++i) {
        std::vector<uint8_t> b(4 + rng() % 80);
        for (uint8_t& x : b)
            x = static_cast<uint8_t>(rng());
        // Random bytes would hardly ever get past the header, so it is made valid, with a type
        // from 1 to 13. The size of at least 4 set above leaves room for these writes.
        b[0] = 'Q', b[1] = 'V', b[2] = NetProtocolVersion, b[3] = static_cast<uint8_t>(1 + rng() % 13);
        inputs.push_back(b);
    }
    int taken = 0;
    for (const std::vector<uint8_t>& b : inputs) {
        TNetMessage m;
        uint8_t version = 0;
        if (DecodePacket(b, m, &version) != TNetError::None)
            continue;
        ++taken;
        std::vector<uint8_t> again = EncodePacket(m);
        // For the other types this changes nothing, because they are taken only in our own
        // version.
        again[2] = version; // a Hello or Refuse of another version is read, but written as ours
        ASSERT_EQ(again, b);
    }
    // The 15 untouched packets alone could not pass this mark. Without it, a decoder that refused
    // everything would pass the test, as the loop would compare nothing.
    EXPECT_GT(taken, 100); // the mutations do reach the accepting paths
}
