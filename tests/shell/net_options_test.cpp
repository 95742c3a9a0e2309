// The network play options of the command line: what they accept, and the clear refusal of
// everything else (status 2, the reason on standard error).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "shell/options.h"
#include "shell/read_options.h"

// Runs tables of argument lists through ReadOptions, first the accepted ones and then the refused
// ones. An accepted line leaves Code empty and fills Options, defaults included; a refused line
// sets Code to 2 and puts one line of text in Err.
TEST(NetOptions, HostJoinAndTheirCompanionsAreRead)
{
    struct TCase {
        std::vector<const char*> Args;
        bool Host, Join;
        uint16_t Port;
        const char* Address;
        int Delay;
        bool NoWindow;
    };
    // Without a number the port is 24750 and the delay 1. The values after --host and --join are
    // optional, so --host followed by --no-window keeps the default port instead of reading the
    // next option as one. Port 0 is accepted for a host, and --join without an address is accepted
    // as long as there is a window.
    const TCase cases[] = {
        {{"--host"}, true, false, 24750, "", 1, false},
        {{"--host", "4000", "--net-delay", "3"}, true, false, 4000, "", 3, false},
        {{"--host", "--no-window"}, true, false, 24750, "", 1, true},
        {{"--host=0"}, true, false, 0, "", 1, false},
        {{"--join", "pond.example.org"}, false, true, 24750, "pond.example.org", 1, false},
        {{"--join", "192.168.1.20:5000", "--net-delay", "0", "--no-window"}, false, true, 5000, "192.168.1.20", 0,
         true},
        {{"--join"}, false, true, 24750, "", 1, false},
    };
    for (const TCase& c : cases) {
        const TReadOptions r = ReadOptions(c.Args);
        // A refused line ends the test here, with its reason in the message, because the options
        // checked below mean nothing then.
        ASSERT_FALSE(r.Code.has_value()) << c.Args[0] << ": " << r.Err;
        EXPECT_EQ(r.Options.Host, c.Host);
        EXPECT_EQ(r.Options.Join, c.Join);
        EXPECT_EQ(r.Options.Port, c.Port);
        EXPECT_EQ(r.Options.JoinAddress, c.Address);
        EXPECT_EQ(r.Options.NetDelay, c.Delay);
        EXPECT_EQ(r.Options.NoWindow, c.NoWindow);
    }
}

TEST(NetOptions, WrongLinesAreRefusedWithTheReason)
{
    struct TCase {
        std::vector<const char*> Args;
        const char* Says;
    };
    // Several cases sit just past a limit: 65536 is one above the highest port and 4 one above the
    // longest delay. Port 0, fine for --host, is refused in an address to join, as are an empty
    // host and an empty port. A bare --join is refused once --no-window is added.
    const TCase cases[] = {
        {{"--host", "65536"}, "port '65536': not a whole number from 0 to 65535"},
        {{"--host", "http"}, "port 'http': not a whole number from 0 to 65535"},
        {{"--join", "pond:0"}, "address 'pond:0': not HOST or HOST:PORT with a port from 1 to 65535"},
        {{"--join", "pond:"}, "address 'pond:': not HOST or HOST:PORT with a port from 1 to 65535"},
        {{"--join", ":4000"}, "address ':4000': not HOST or HOST:PORT with a port from 1 to 65535"},
        {{"--host", "--join", "pond"}, "options '--host' and '--join' exclude each other"},
        {{"--net-delay", "2"}, "option '--net-delay' needs '--host' or '--join'"},
        {{"--no-window"}, "option '--no-window' needs '--host' or '--join'"},
        {{"--play-keys", "k.qbr"}, "option '--play-keys' needs '--host' or '--join'"},
        {{"--host", "--net-delay", "4"}, "delay '4': not a whole number from 0 to 3"},
        {{"--join", "--no-window"},
         "option '--no-window' needs '--join HOST[:PORT]': without a window nobody can type the address"},
        {{"--host", "--replay", "a.qbr"}, "option '--host' excludes '--replay' and '--keys'"},
    };
    for (const TCase& c : cases) {
        const TReadOptions r = ReadOptions(c.Args);
        // An accepted line fails here too, since an empty Code does not equal 2.
        EXPECT_EQ(r.Code, std::optional<int>(2)) << c.Says;
        // The whole text is compared, program name and newline included, so a second message would
        // also fail.
        EXPECT_EQ(r.Err, std::string("qbgame: ") + c.Says + "\n");
    }
}
