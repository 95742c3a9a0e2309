// Invite and answer codes: every address and port comes back as it went in, and a code that
// was mistyped is refused rather than read as another address.
#include "net/invite_code.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(InviteCode, RoundTripsAndShape)
{
    const TCodeAddress cases[] = {
        {0x01000001, 1, TCodeKind::Invite},            // the smallest address and port
        {0xFFFFFFFF, 65535, TCodeKind::Answer},        // the largest of all three parts
        {0xC0A80001, 24750, TCodeKind::Invite},        // 192.168.0.1, the game's port
        {0x5DB8D822, 24750, TCodeKind::Answer},
        {0x0A000002, 40000, TCodeKind::Invite},
    };
    std::mt19937 random(7);
    std::vector<TCodeAddress> all(std::begin(cases), std::end(cases));
    for (int i = 0; i < 2000; ++i)
        all.push_back({static_cast<uint32_t>(random()) | 1u, static_cast<uint16_t>(random() % 65535 + 1),
                       random() % 2 ? TCodeKind::Answer : TCodeKind::Invite});
    for (const TCodeAddress& a : all) {
        const std::string code = EncodeCode(a);
        SCOPED_TRACE(code);
        ASSERT_EQ(code.size(), 13u);
        EXPECT_EQ(code[4], '-');
        EXPECT_EQ(code[9], '-');
        EXPECT_EQ(code.find_first_of("01OIL"), std::string::npos);
        ASSERT_EQ(DecodeCode(code), a);
        // As a person may type or paste it: lower case, no dashes, spaces, spread out.
        std::string typed;
        for (const char c : code)
            if (c != '-')
                typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(DecodeCode(typed), a);
        EXPECT_EQ(DecodeCode(typed.substr(0, 3) + " " + typed.substr(3, 5) + "  " + typed.substr(8)), a);
        EXPECT_TRUE(LooksLikeCode(code));
    }
}

TEST(InviteCode, RefusesMistypedCodes)
{
    const std::string good = EncodeCode({0xC0A80001, 24750, TCodeKind::Invite});
    ASSERT_TRUE(DecodeCode(good));
    const std::string alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    // Every single symbol changed to every other symbol is caught.
    for (size_t at = 0; at < good.size(); ++at) {
        if (good[at] == '-')
            continue;
        for (const char c : alphabet) {
            if (c == good[at])
                continue;
            std::string bad = good;
            bad[at] = c;
            EXPECT_FALSE(DecodeCode(bad)) << bad;
        }
    }
    // Any two neighbouring symbols swapped (when they differ) is caught.
    std::string plain;
    for (const char c : good)
        if (c != '-')
            plain += c;
    for (size_t at = 0; at + 1 < plain.size(); ++at) {
        if (plain[at] == plain[at + 1])
            continue;
        std::string bad = plain;
        std::swap(bad[at], bad[at + 1]);
        EXPECT_FALSE(DecodeCode(bad)) << bad;
    }
    struct TCase {
        std::string Text;
        const char* Why;
    };
    const TCase refused[] = {
        {"", "empty"},
        {plain.substr(0, 10), "a symbol short"},
        {plain.substr(1), "the first symbol missing"},
        {plain + "2", "a symbol too many"},
        {plain.substr(0, 10) + (plain[10] == 'Z' ? "Y" : "Z"), "a wrong check"},
        {plain.substr(0, 5) + "0" + plain.substr(6), "a zero, which no code has"},
        {plain.substr(0, 5) + "O" + plain.substr(6), "an O, which no code has"},
        {plain.substr(0, 5) + "l" + plain.substr(6), "an l, which no code has"},
        {plain.substr(0, 5) + "." + plain.substr(6), "punctuation"},
        {"ZZZZ-ZZZZ-ZZZ", "more than an address, a port and a kind can be (or its check)"},
    };
    for (const TCase& c : refused)
        EXPECT_FALSE(DecodeCode(c.Text)) << c.Why << ": " << c.Text;
    // Port 0 and address 0.0.0.0 name nothing to send to.
    EXPECT_FALSE(DecodeCode(EncodeCode({0, 24750, TCodeKind::Invite})));
    EXPECT_FALSE(DecodeCode(EncodeCode({0xC0A80001, 0, TCodeKind::Invite})));
    // The kind is part of what the check covers: an invite is never read as an answer.
    const std::string answer = EncodeCode({0xC0A80001, 24750, TCodeKind::Answer});
    EXPECT_NE(answer, good);
    EXPECT_EQ(DecodeCode(answer)->Kind, TCodeKind::Answer);
}

TEST(InviteCode, TellsCodesFromHostNames)
{
    const std::string good = EncodeCode({0x0A000002, 24750, TCodeKind::Invite});
    std::string mistyped = good;
    mistyped[2] = mistyped[2] == 'A' ? 'B' : 'A';
    struct TCase {
        std::string Text;
        bool Code;
    };
    const TCase cases[] = {
        {good, true},
        {mistyped, true},                 // refused as a code, not looked up as a name
        {good.substr(0, 12), true},       // a symbol short
        {"localhost", false},
        {"192.168.0.7", false},
        {"192.168.0.7:24750", false},
        {"raspberrypi", false},           // a code's length, but no dashes and no valid check
        {"my-game-box", false},           // too few symbols for a code
        {"game-box.example.org", false},
        {"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LooksLikeCode(c.Text), c.Code) << c.Text;
}

TEST(InviteCode, DottedAddresses)
{
    uint32_t a = 0;
    ASSERT_TRUE(ParseDottedAddress("203.0.113.9", a));
    EXPECT_EQ(a, 0xCB007109u);
    EXPECT_EQ(FormatEndpoint(a, 24750), "203.0.113.9:24750");
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4:5", "a.b.c.d", "1..2.3", "0001.2.3.4"})
        EXPECT_FALSE(ParseDottedAddress(bad, a)) << bad;
}

} // namespace
