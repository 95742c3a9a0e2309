// Invite and answer codes: every address, port and ticket comes back as it went in, a code
// that was mistyped is refused rather than read as another address, codes name no address a
// player cannot mean, and the layout stays the one other versions read.
#include "net/invite_code.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string Plain(const std::string& code)
{
    std::string plain;
    for (const char c : code)
        if (c != '-')
            plain += c;
    return plain;
}

TEST(InviteCode, RoundTripsAndShape)
{
    const TCodeAddress cases[] = {
        {0x01000001, CodeMinInvitePort, TCodeKind::Invite, 1}, // the smallest address, invite port and ticket
        {0x01000001, 1, TCodeKind::Answer},                    // an answer's smallest port
        {0xDFFFFFFF, 65535, TCodeKind::Invite, CodeMaxTicket}, // the largest unicast address, port and ticket
        {0xDFFFFFFF, 65535, TCodeKind::Answer},
        {0xC0A80001, 24750, TCodeKind::Invite, 1},             // 192.168.0.1, the game's port
        {0x5DB8D822, 24750, TCodeKind::Answer},
        {0x0A000002, 40000, TCodeKind::Invite, 0x15555555},
    };
    std::mt19937 random(7);
    std::vector<TCodeAddress> all(std::begin(cases), std::end(cases));
    while (all.size() < 4000) {
        const bool invite = random() % 2;
        const TCodeAddress a{static_cast<uint32_t>(random()), static_cast<uint16_t>(random() % 65535 + 1),
                             invite ? TCodeKind::Invite : TCodeKind::Answer, invite ? static_cast<uint32_t>(random() & CodeMaxTicket) | 1u : 0u};
        if (CodeAddressUsable(a))
            all.push_back(a);
    }
    for (const TCodeAddress& a : all) {
        const std::string code = EncodeCode(a);
        SCOPED_TRACE(code);
        if (a.Kind == TCodeKind::Invite) {
            ASSERT_EQ(code.size(), 19u);
            EXPECT_EQ(code[6], '-');
            EXPECT_EQ(code[13], '-');
        } else {
            ASSERT_EQ(code.size(), 13u);
            EXPECT_EQ(code[4], '-');
            EXPECT_EQ(code[9], '-');
        }
        EXPECT_EQ(code.find_first_of("01OIL"), std::string::npos);
        ASSERT_EQ(DecodeCode(code), a);
        // As a person may type or paste it: lower case, no dashes, spaces, spread out.
        std::string typed = Plain(code);
        for (char& c : typed)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(DecodeCode(typed), a);
        EXPECT_EQ(DecodeCode(typed.substr(0, 3) + " " + typed.substr(3, 5) + "  " + typed.substr(8)), a);
        EXPECT_TRUE(LooksLikeCode(code));
    }
}

// Codes made by one version must read in the next: one of each kind, literal, both ways.
TEST(InviteCode, FixedExamples)
{
    const TCodeAddress invite{0xCB007107, 24750, TCodeKind::Invite, 0x2A5F3C1}; // 203.0.113.7
    const TCodeAddress answer{0xC6336414, 61234, TCodeKind::Answer};            // 198.51.100.20
    EXPECT_EQ(EncodeCode(invite), "343CRQ-5XVYTA-T76J5");
    EXPECT_EQ(DecodeCode("343CRQ-5XVYTA-T76J5"), invite);
    EXPECT_EQ(EncodeCode(answer), "MWJN-SSGB-4FS");
    EXPECT_EQ(DecodeCode("MWJN-SSGB-4FS"), answer);
}

TEST(InviteCode, RefusesMistypedCodes)
{
    const std::string alphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    for (const TCodeAddress& address : {TCodeAddress{0xC0A80001, 24750, TCodeKind::Invite, 0x3ACE1234},
                                        TCodeAddress{0xC0A80001, 24750, TCodeKind::Answer}}) {
        const std::string good = EncodeCode(address);
        SCOPED_TRACE(good);
        ASSERT_TRUE(DecodeCode(good));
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
        // Any two neighbouring symbols swapped (when they differ) is caught, the check included.
        const std::string plain = Plain(good);
        for (size_t at = 0; at + 1 < plain.size(); ++at) {
            if (plain[at] == plain[at + 1])
                continue;
            std::string bad = plain;
            std::swap(bad[at], bad[at + 1]);
            EXPECT_FALSE(DecodeCode(bad)) << bad;
        }
        const size_t n = plain.size();
        struct TCase {
            std::string Text;
            const char* Why;
        };
        const TCase refused[] = {
            {"", "empty"},
            {plain.substr(0, n - 1), "a symbol short"},
            {plain.substr(1), "the first symbol missing"},
            {plain + "2", "a symbol too many"},
            {plain.substr(0, n - 1) + (plain[n - 1] == 'Z' ? "Y" : "Z"), "a wrong check"},
            {plain.substr(0, 5) + "0" + plain.substr(6), "a zero, which no code has"},
            {plain.substr(0, 5) + "O" + plain.substr(6), "an O, which no code has"},
            {plain.substr(0, 5) + "l" + plain.substr(6), "an l, which no code has"},
            {plain.substr(0, 5) + "." + plain.substr(6), "punctuation"},
        };
        for (const TCase& c : refused)
            EXPECT_FALSE(DecodeCode(c.Text)) << c.Why << ": " << c.Text;
    }
    // More than an address, a port, a kind and a ticket can be (with a right check each), for
    // 10.0.0.1:24750: a short code with a bit above them, a long one with a ticket of 2^30.
    EXPECT_FALSE(DecodeCode("QQY6-ZNEW-8B8"));
    EXPECT_FALSE(DecodeCode("USKABU-XM6MRC-3MBBF"));
    // The kind is part of what the check covers: an invite is never read as an answer; each
    // length holds its own kind, and an invite of the older layout, without a ticket, is
    // refused (no host would answer it).
    const std::string answer = EncodeCode({0xC0A80001, 24750, TCodeKind::Answer});
    EXPECT_EQ(DecodeCode(answer)->Kind, TCodeKind::Answer);
    EXPECT_FALSE(DecodeCode("A2DB-8ESF-GCN")) << "192.168.0.1:24750 as an invite of the older layout";
    EXPECT_FALSE(DecodeCode("222226-35NPPW-JG57D")) << "192.168.0.1:24750 with ticket 5, of an answer's kind";
}

// Codes name only what a player can mean: a host's or a joiner's address on the internet or a
// local network, never a whole network, this machine, a group or everyone at once; an invite
// never a port of the system's services. What a code may not name it does not read either.
TEST(InviteCode, RefusesAddressesAndPortsNobodyMeans)
{
    struct TCase {
        uint32_t Address;
        uint16_t Port;
        TCodeKind Kind;
        bool Usable;
        const char* What;
    };
    const TCase cases[] = {
        {0x00000001, 24750, TCodeKind::Invite, false, "0.0.0.1: this network"},
        {0x00FFFFFF, 24750, TCodeKind::Answer, false, "0.255.255.255: this network"},
        {0x01000000, 24750, TCodeKind::Answer, true, "1.0.0.0, just above it"},
        {0x7F000001, 24750, TCodeKind::Invite, false, "127.0.0.1: this machine"},
        {0x7FFFFFFE, 24750, TCodeKind::Answer, false, "127.255.255.254: this machine"},
        {0x7EFFFFFF, 24750, TCodeKind::Answer, true, "126.255.255.255, just below loopback"},
        {0x80000000, 24750, TCodeKind::Answer, true, "128.0.0.0, just above it"},
        {0xDFFFFFFF, 24750, TCodeKind::Invite, true, "223.255.255.255, the last unicast address"},
        {0xE0000001, 24750, TCodeKind::Answer, false, "224.0.0.1: multicast"},
        {0xEFFFFFFA, 24750, TCodeKind::Invite, false, "239.255.255.250: multicast"},
        {0xF0000001, 24750, TCodeKind::Answer, false, "240.0.0.1: reserved"},
        {0xFFFFFFFF, 9999, TCodeKind::Answer, false, "255.255.255.255: broadcast"},
        {0xCB007107, 1023, TCodeKind::Invite, false, "an invite to a system service's port"},
        {0xCB007107, 53, TCodeKind::Invite, false, "an invite to the name service's port"},
        {0xCB007107, 1024, TCodeKind::Invite, true, "an invite to the first port above them"},
        {0xCB007107, 53, TCodeKind::Answer, true, "an answer keeps the port a router gave"},
        {0xCB007107, 0, TCodeKind::Answer, false, "port 0"},
        {0xCB007107, 0, TCodeKind::Invite, false, "port 0"},
    };
    for (const TCase& c : cases) {
        const TCodeAddress address{c.Address, c.Port, c.Kind, c.Kind == TCodeKind::Invite ? 77u : 0u};
        EXPECT_EQ(CodeAddressUsable(address), c.Usable) << c.What;
        EXPECT_EQ(DecodeCode(EncodeCode(address)).has_value(), c.Usable) << c.What << ": " << EncodeCode(address);
    }
    EXPECT_FALSE(CodeAddressUsable({0xCB007107, 24750, TCodeKind::Invite, CodeMaxTicket + 1}));
    EXPECT_FALSE(CodeAddressUsable({0xCB007107, 24750, TCodeKind::Invite, 0})) << "an invite without a ticket";
    EXPECT_FALSE(DecodeCode(EncodeCode({0xCB007107, 24750, TCodeKind::Invite, 0})));
    EXPECT_FALSE(CodeAddressUsable({0xCB007107, 24750, TCodeKind::Answer, 1})) << "an answer holds no ticket";
}

TEST(InviteCode, TellsCodesFromHostNames)
{
    const std::string good = EncodeCode({0x0A000002, 24750, TCodeKind::Invite, 99});
    const std::string answer = EncodeCode({0x0A000002, 24750, TCodeKind::Answer});
    std::string mistyped = good;
    mistyped[2] = mistyped[2] == 'A' ? 'B' : 'A';
    struct TCase {
        std::string Text;
        bool Code;
    };
    const TCase cases[] = {
        {good, true},
        {answer, true},
        {mistyped, true},                 // refused as a code, not looked up as a name
        {good.substr(0, 18), true},       // a symbol short
        {answer.substr(0, 12), true},
        {good + "A", true},               // one too many
        {"localhost", false},
        {"192.168.0.7", false},
        {"192.168.0.7:24750", false},
        {"raspberrypi", false},           // a code's length, but no dashes and no valid check
        {"my-game-box", false},           // too few symbols for a code
        {"upstairs-kitchen-laptop", false}, // too many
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
