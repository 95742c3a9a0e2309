// This machine's networks, which decide who is told the host's ticket by discovery.
#include "net/addresses.h"
#include "net/invite_code.h"

#include <gtest/gtest.h>

TEST(Addresses, SubnetsHoldThisMachineAndItsNeighboursOnly)
{
    const std::vector<TSubnet> subnets = {{0xC0A80100, 0xFFFFFF00}, {0x0A000000, 0xFF000000}, {0x7F000000, 0xFF000000}};
    const struct {
        const char* Address;
        bool On;
    } cases[] = {
        {"192.168.1.20", true},  {"192.168.1.255", true}, {"192.168.2.20", false}, {"192.168.0.255", false},
        {"10.200.3.4", true},    {"11.0.0.1", false},     {"127.0.0.1", true},     {"127.1.2.3", true},
        {"203.0.113.7", false},  {"0.0.0.0", false},      {"255.255.255.255", false},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        ASSERT_TRUE(ParseDottedAddress(c.Address, address));
        EXPECT_EQ(OnSubnets(subnets, address), c.On) << c.Address;
    }
    // With no networks listed, not even loopback matches.
    EXPECT_FALSE(OnSubnets({}, 0x7F000001));

    // This machine's: loopback, and every address it has on its own networks.
    const std::vector<TSubnet> local = LocalSubnets();
    EXPECT_TRUE(OnSubnets(local, 0x7F000001));
    // The addresses differ by machine, so this checks that both lists agree, not fixed values.
    for (const std::string& a : LocalAddresses()) {
        uint32_t address = 0;
        ASSERT_TRUE(ParseDottedAddress(a, address)) << a;
        EXPECT_TRUE(OnSubnets(local, address)) << a;
    }
    for (const TSubnet& s : local) {
        EXPECT_EQ(s.Address & ~s.Mask, 0u) << "a network's address has no host bits";
        // A zero mask would match every address, making the whole internet a neighbour.
        EXPECT_EQ(s.Mask >> 24, 0xFFu) << "no network wider than a /8";
    }
}
