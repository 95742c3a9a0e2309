// The command line of play across the internet: --join with an invite code, a mistyped or
// wrong kind of code refused at once (status 1), and --no-port-mapping and --stun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/invite_code.h"
#include "shell/options.h"
#include "shell/read_options.h"

// Passes argument lists straight to ReadOptions and checks the TReadOptions it returns. An empty
// Code means the line was accepted and Options can be read; otherwise Code is the exit status and
// Err the reason. An unusable invite code gives status 1, while an option without its companion
// gives status 2.
TEST(InternetOptions, JoinByCode)
{
    // The address is packed with its first part in the highest byte: 0x0B is 11, 0x16 is 22, 0x21
    // is 33.
    const std::string invite = EncodeCode({0x0B162101, 24750, TCodeKind::Invite, 0x2468ACE}); // 11.22.33.1
    std::string lower = invite;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& given : {invite, lower}) {
        const TReadOptions r = ReadOptions({"--join", given.c_str(), "--no-window", "--stun", "10.0.0.9:3479"});
        ASSERT_EQ(r.Code, std::nullopt) << r.Err;
        EXPECT_TRUE(r.Options.JoinByCode);
        EXPECT_EQ(r.Options.JoinAddress, "11.22.33.1");
        EXPECT_EQ(r.Options.Port, 24750);
        EXPECT_EQ(r.Options.JoinTicket, 0x2468ACEu);
        EXPECT_EQ(r.Options.Stun, "10.0.0.9:3479");
    }
    // A host's name or address is not taken for a code.
    const TReadOptions byName = ReadOptions({"--join", "pond.example.org:5000"});
    ASSERT_EQ(byName.Code, std::nullopt);
    EXPECT_FALSE(byName.Options.JoinByCode);
    EXPECT_EQ(byName.Options.JoinAddress, "pond.example.org");

    std::string mistyped = invite;
    // Whatever the second character was, this one differs from it, so exactly one character is
    // wrong.
    mistyped[1] = mistyped[1] == 'Z' ? 'Y' : 'Z';
    const std::string answer = EncodeCode({0x0B162101, 24750, TCodeKind::Answer});
    // One code with a changed character, one cut to twelve characters, and one well formed but of
    // the answer kind, which --join must not accept.
    for (const std::string& bad : {mistyped, invite.substr(0, 12), answer}) {
        const TReadOptions r = ReadOptions({"--join", bad.c_str()});
        EXPECT_EQ(r.Code, std::optional<int>(1)) << bad;
        EXPECT_NE(r.Err.find("THAT CODE IS NOT RIGHT"), std::string::npos) << r.Err;
    }
}

TEST(InternetOptions, PortMappingAndStun)
{
    const TReadOptions host = ReadOptions({"--host", "--no-port-mapping", "--stun", "none"});
    ASSERT_EQ(host.Code, std::nullopt) << host.Err;
    EXPECT_TRUE(host.Options.NoPortMapping);
    EXPECT_EQ(host.Options.Stun, "none");
    EXPECT_FALSE(ReadOptions({"--host"}).Options.NoPortMapping);
    struct TCase {
        std::vector<const char*> Args;
        const char* Says;
    };
    // --join satisfies --stun but not --no-port-mapping, which belongs to the host alone.
    const TCase cases[] = {
        {{"--no-port-mapping"}, "option '--no-port-mapping' needs '--host'"},
        {{"--join", "pond", "--no-port-mapping"}, "option '--no-port-mapping' needs '--host'"},
        {{"--stun", "none"}, "option '--stun' needs '--host' or '--join'"},
    };
    for (const TCase& c : cases) {
        const TReadOptions r = ReadOptions(c.Args);
        EXPECT_EQ(r.Code, std::optional<int>(2)) << c.Says;
        EXPECT_EQ(r.Err, std::string("qbgame: ") + c.Says + "\n");
    }
}
