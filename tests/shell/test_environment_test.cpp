// The end-to-end tests' knobs read from the environment: good values are taken, anything else
// is refused with the variable's name and value.
#include <gtest/gtest.h>

#include "shell/options.h"

// A null pointer stands for an unset variable and leaves the default, speed 1 or no seed. An empty
// string is a set variable, and is refused.
TEST(TestEnvironment, TakesWholeNumbersInRangeAndRefusesTheRest)
{
    struct TCase {
        const char* speed;
        const char* seed;
        bool ok;
        int wantSpeed;
        std::optional<uint64_t> wantSeed;
    };
    // Speeds run from 1 to 64, so 0 and 65 are the nearest refusals. A seed may fill all 64 bits:
    // 18446744073709551615 is taken and one more is refused.
    const TCase cases[] = {
        {nullptr, nullptr, true, 1, std::nullopt},
        {"1", nullptr, true, 1, std::nullopt},
        {"8", "0", true, 8, 0},
        {"64", "18446744073709551615", true, 64, UINT64_MAX},
        {nullptr, "31337", true, 1, 31337},
        {"0", nullptr, false, 1, std::nullopt},
        {"65", nullptr, false, 1, std::nullopt},
        {"", nullptr, false, 1, std::nullopt},
        {"+4", nullptr, false, 1, std::nullopt},
        {"4 ", nullptr, false, 1, std::nullopt},
        {"2.5", nullptr, false, 1, std::nullopt},
        {"99999999999", nullptr, false, 1, std::nullopt},
        {nullptr, "-1", false, 1, std::nullopt},
        {nullptr, "18446744073709551616", false, 1, std::nullopt},
        {nullptr, "12abc", false, 1, std::nullopt},
    };
    for (const TCase& c : cases) {
        const std::string label = std::string(c.speed ? c.speed : "(unset)") + " / " + (c.seed ? c.seed : "(unset)");
        TGameOptions options;
        std::string error;
        ASSERT_EQ(ReadTestEnvironment(c.speed, c.seed, options, error), c.ok) << label;
        if (c.ok) {
            EXPECT_EQ(options.TickSpeed, c.wantSpeed) << label;
            EXPECT_EQ(options.Seed, c.wantSeed) << label;
            EXPECT_EQ(error, "") << label;
        } else {
            // Each refused row sets just one variable, so the pointer that is set tells which name
            // the message must give.
            const char* name = c.speed ? "QB_TICK_SPEED '" : "QB_SEED '";
            const char* value = c.speed ? c.speed : c.seed;
            // Searching backwards from position 0 can match only at the start, so the message must
            // open with the name and value; what follows is free.
            EXPECT_EQ(error.rfind(std::string(name) + value + "'", 0), 0u) << label << ": " << error;
        }
    }
}
