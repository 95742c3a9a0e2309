// The entry screen of a joiner without an address: typing, the arrows' and a pad's wheel of
// characters, the hosts found, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/join_screen.h"

namespace {

TNetEntryInput Typed(const std::string& text)
{
    TNetEntryInput in;
    in.Typed = text;
    return in;
}

} // namespace

TEST(NetEntry, AnAddressIsTypedOrDialledAndJoined)
{
    enum class Step { Type, Back, Up, Down, Left, Right, Select, Choose };
    struct TCase {
        const char* Name;
        std::vector<std::pair<Step, std::string>> Steps;
        std::string Host;
        uint16_t Port;
    };
    const TCase cases[] = {
        {"typed with a port", {{Step::Type, "192.168.1.20:5000"}, {Step::Choose, ""}}, "192.168.1.20", 5000},
        {"typed, a mistake taken back", {{Step::Type, "pond.lan"}, {Step::Back, ""}, {Step::Type, "n"},
                                         {Step::Down, ""}, {Step::Select, ""}},
         "pond.lan", 24750},
        // A pad: Right starts with 0 and turns it on, Select adds a character, Left turns back
        // (from 0 round to the wheel's end).
        {"dialled", {{Step::Right, ""}, {Step::Right, ""}, {Step::Select, ""}, {Step::Left, ""},
                     {Step::Select, ""}, {Step::Left, ""}, {Step::Choose, ""}},
         "10-", 24750},
        {"no port after the colon", {{Step::Type, "pond:"}, {Step::Choose, ""}}, "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TNetEntry entry;
        TNetEntry::TChoice choice = TNetEntry::TChoice::None;
        for (const auto& [step, text] : c.Steps) {
            TNetEntryInput in = Typed(step == Step::Type ? text : "");
            in.Backspace = step == Step::Back;
            in.Up = step == Step::Up;
            in.Down = step == Step::Down;
            in.Left = step == Step::Left;
            in.Right = step == Step::Right;
            in.Select = step == Step::Select;
            in.Choose = step == Step::Choose;
            choice = entry.Step(in, {});
        }
        if (c.Port == 0) {
            EXPECT_EQ(entry.Typed(), "pond:");
            EXPECT_EQ(choice, TNetEntry::TChoice::None);
            EXPECT_EQ(entry.Message, "NOT AN ADDRESS: TYPE HOST OR HOST:PORT");
            continue;
        }
        EXPECT_EQ(choice, TNetEntry::TChoice::Join);
        EXPECT_EQ(entry.Host(), c.Host);
        EXPECT_EQ(entry.Port(), c.Port);
    }
}

TEST(NetEntry, AHostFoundIsChosenFromTheListAndExitEnds)
{
    const std::vector<TNetFoundHost> found = {{"192.168.1.20", 24750, true, "1.0.0", "attic", 11},
                                              {"192.168.1.31", 4000, false, "1.0.0", "", 22}};
    TNetEntry entry;
    const std::vector<std::string> lines = entry.Lines(found);
    const std::vector<std::string> want = {"ADDRESS: _", "JOIN THIS ADDRESS", "192.168.1.20:24750  ATTIC  WAITING",
                                           "192.168.1.31:4000  PLAYING", "EXIT"};
    EXPECT_EQ(lines, want);
    TNetEntryInput down;
    down.Down = true;
    entry.Step(down, found);
    entry.Step(down, found);
    entry.Step(down, found);
    EXPECT_EQ(entry.Item(), 3);
    TNetEntryInput select;
    select.Select = true;
    ASSERT_EQ(entry.Step(select, found), TNetEntry::TChoice::Join);
    EXPECT_EQ(entry.Host(), "192.168.1.31");
    EXPECT_EQ(entry.Port(), 4000);
    EXPECT_EQ(entry.Ticket(), std::optional<uint32_t>(22)) << "the host found told its ticket";
    // An address typed afterwards has none: its host is asked.
    TNetEntryInput typed = Typed("192.168.1.31:4000");
    entry.Step(down, found);
    entry.Step(down, found); // past EXIT to the address
    EXPECT_EQ(entry.Item(), 0);
    typed.Choose = true;
    ASSERT_EQ(entry.Step(typed, found), TNetEntry::TChoice::Join);
    EXPECT_EQ(entry.Ticket(), std::nullopt);

    // Typing away from the address line types nothing; up from the top wraps to EXIT.
    TNetEntry other;
    TNetEntryInput up = Typed("w");
    up.Up = true;
    other.Step(up, found);
    EXPECT_EQ(other.Item(), 4);
    EXPECT_EQ(other.Typed(), "");
    EXPECT_EQ(other.Step(select, found), TNetEntry::TChoice::Exit);
    TNetEntryInput escape;
    escape.Escape = true;
    EXPECT_EQ(TNetEntry().Step(escape, found), TNetEntry::TChoice::Exit);
}
