// The STUN servers a run asks: --stun, else the settings file's, else the default list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "online/internet.h"

TEST(StunServers, TheOptionThenTheSettingsThenTheDefaults)
{
    EXPECT_EQ(StunServerList("10.0.0.1", nullptr), std::vector<std::string>{"10.0.0.1"});
    EXPECT_EQ(StunServerList("a:1,b:2 c", nullptr), (std::vector<std::string>{"a:1", "b:2", "c"}));
    EXPECT_TRUE(StunServerList("none", nullptr).empty());
    // Neither the option nor a settings file: the default list, more than one server.
    EXPECT_GE(StunServerList("", nullptr).size(), 2u);
    TConfig settings("Quonbrel.cfg", "");
    settings.SetString("Network", "StunServers", "s1:3478, s2");
    EXPECT_EQ(StunServerList("", &settings), (std::vector<std::string>{"s1:3478", "s2"}));
    EXPECT_EQ(StunServerList("o:1", &settings), std::vector<std::string>{"o:1"});
}
