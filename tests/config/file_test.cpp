// The settings file: the writer's exact bytes, the reader's tolerances and stopping rules,
// and what survives damaged or hostile input.
#include "config/helpers.h"

#include <gtest/gtest.h>

#include <random>

using cfgtest::Dump;
using cfgtest::Lines;

namespace {

// The zeros in the second table are saved like any other value, so both groups come out with ten
// options.
const int Keys0[10] = {200, 208, 203, 205, 157, 17, 31, 30, 32, 29};
const int Keys1[10] = {72, 80, 75, 77, 0, 0, 0, 0, 0, 0};

// Builds the exact text expected for one group of ten integer options. Each option takes three
// lines (open tag, value, close tag) and the group tags add two, so a call returns 32 lines, all
// ending in CR LF.
std::string KeyGroup(const std::string& group, const int* keys)
{
    std::string text = "<" + group + ">\r\n";
    for (int i = 0; i < 10; ++i) {
        const std::string name = "Key" + std::to_string(i);
        text += " <" + name + " type=\"Integer\">\r\n  " + std::to_string(keys[i]) + "\r\n </" + name + ">\r\n";
    }
    return text + "</" + group + ">\r\n";
}

} // namespace

// The configuration tool saves into an empty store, the game loads that file, changes two
// settings of its own and saves again: the file must come out exactly so.
TEST(ConfigFile, ToolThenGameWritesTheExpectedFile)
{
    cfgtest::TempDir dir;
    // Nothing in this test creates these two nested folders explicitly, yet the first Save below
    // has to succeed.
    const std::string folder = dir.Path + "Harrowmil/QuonbrelVesk";
    {
        // The inner scope destroys the tool's store before the game's is made, so whatever the
        // game reads can only have come through the file.
        TConfig tool("Quonbrel.cfg", folder);
        EXPECT_FALSE(tool.Load()); // no file yet
        tool.SetInteger("Graphics", "resx", 1024);
        tool.SetInteger("Graphics", "resy", 768);
        tool.SetInteger("Graphics", "bpp", 32);
        tool.SetInteger("Graphics", "hz", 85);
        tool.SetBoolean("Graphics", "Fullscreen", true);
        tool.SetInteger("Sound", "Driver", 1);
        tool.SetInteger("Sound", "SoundVolume", 25);
        tool.SetInteger("Sound", "MusicVolume", 12);
        // The two key groups are filled in turns, yet each must be written as one whole block.
        // Groups keep the order in which they were first used, and options the order in which they
        // were set.
        for (int i = 0; i < 10; ++i) {
            tool.SetInteger("Keys0", "Key" + std::to_string(i), Keys0[i]);
            tool.SetInteger("Keys1", "Key" + std::to_string(i), Keys1[i]);
        }
        ASSERT_TRUE(tool.Save());
    }
    TConfig game("Quonbrel.cfg", folder);
    ASSERT_TRUE(game.Load());
    // The defaults passed here (800, false, 25) all differ from the saved values, so a lookup that
    // fell back to its default would fail the check.
    EXPECT_EQ(game.GetInteger("Graphics", "resx", 800), 1024);
    EXPECT_TRUE(game.GetBoolean("Graphics", "Fullscreen", false));
    EXPECT_EQ(game.GetInteger("Sound", "MusicVolume", 25), 12);
    // A group that the file did not have goes after the loaded ones, which keep their places.
    game.SetInteger("Game", "NumberOfFrogs", 3);
    game.SetInteger("Game", "StartingLevel", 1);
    ASSERT_TRUE(game.Save());

    const std::string expected =
        Lines({"<Graphics>", " <resx type=\"Integer\">", "  1024", " </resx>", " <resy type=\"Integer\">", "  768",
               " </resy>", " <bpp type=\"Integer\">", "  32", " </bpp>", " <hz type=\"Integer\">", "  85", " </hz>",
               " <Fullscreen type=\"Boolean\">", "  1", " </Fullscreen>", "</Graphics>", "<Sound>",
               " <Driver type=\"Integer\">", "  1", " </Driver>", " <SoundVolume type=\"Integer\">", "  25",
               " </SoundVolume>", " <MusicVolume type=\"Integer\">", "  12", " </MusicVolume>", "</Sound>"}) +
        KeyGroup("Keys0", Keys0) + KeyGroup("Keys1", Keys1) +
        Lines({"<Game>", " <NumberOfFrogs type=\"Integer\">", "  3", " </NumberOfFrogs>",
               " <StartingLevel type=\"Integer\">", "  1", " </StartingLevel>", "</Game>"});
    const std::string written = cfgtest::ReadFile(folder + "/Quonbrel.cfg");
    EXPECT_EQ(written, expected);
    // Counts the CR LF pairs as a cross-check on the expected text: Graphics 17, Sound 11, the key
    // groups 32 each and Game 8 make 100. The search resumes two characters on, past the pair just
    // found.
    size_t lines = 0;
    for (size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 100u);
}

TEST(ConfigFile, WritesStringAndWindowOptionsWithEscapes)
{
    TConfig config("x.cfg", "");
    // A space in a name becomes %20, and angle brackets in a value become entities. A window keeps
    // its numbers in attributes, so it has no value line between its tags.
    config.SetString("Default", "Last file", "a<1>");
    config.SetForm("Default", "Main", TRect{10, 20, 650, 500}, 0);
    EXPECT_EQ(config.SaveToText(),
              Lines({"<Default>", " <Last%20file type=\"String\">", "  a&lt;1&gt;", " </Last%20file>",
                     " <Main type=\"Window\" Left=\"10\" Top=\"20\" Right=\"650\" Bottom=\"500\" State=\"0\">",
                     " </Main>", "</Default>"}));

    TConfig other("x.cfg", "");
    other.AddGroup("Game Settings");
    other.GetGroup("Game Settings")->AddInt64("big", INT64_MIN);
    // Ampersands and quotes are written as they are: text that already holds an entity for the
    // ampersand must not be escaped a second time.
    other.SetString("Game Settings", "q", "&amp; \"quoted\"");
    EXPECT_EQ(other.SaveToText(),
              Lines({"<Game%20Settings>", " <big type=\"Int64\">", "  -9223372036854775808", " </big>",
                     " <q type=\"String\">", "  &amp; \"quoted\"", " </q>", "</Game%20Settings>"}));
}

// One input for the reader with the outcome it must have. The return value and the store are
// separate expectations, because a load that fails still keeps the groups and options read before
// the damage.
struct ReadCase {
    const char* what;
    std::string text;
    bool result;
    std::string store; // Dump of the store after reading
};

// GoogleTest picks this overload up by argument-dependent lookup and prints the label instead of
// the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

class ConfigReader : public testing::TestWithParam<ReadCase> {};

// A mismatched close tag drops its option and ends the group's option list, so the next tag has to
// close the group. With </b> closing <a>, the following </G> fits and reading goes on to H. With
// </resX> closing <resx>, the next tag is <resy>, so the load fails and Sound is never reached.
TEST_P(ConfigReader, ReadsWhatTheRulesKeep)
{
    const ReadCase& c = GetParam();
    TConfig config("x.cfg", "");
    // The empty-file case expects an empty dump, so this group has to be gone even when the text
    // brings nothing to replace it.
    config.SetInteger("Stale", "x", 1); // reading starts from an empty store
    // Skipping an option is not a failure. An unknown type, a missing type or an empty number
    // drops that option and the load still returns true, whereas broken tag structure returns
    // false.
    EXPECT_EQ(config.LoadFromText(c.text), c.result) << c.what;
    // The dump also fixes order and duplicates. A second group G stays in the list but empty,
    // since its options go to the first G, where an existing name wins. Windows work the other
    // way: a later one removes the earlier option of that name and is appended at the end.
    EXPECT_EQ(Dump(config), c.store) << c.what;
}

using namespace std::string_literals;

// Numbers that don't parse or don't fit become 0, except for a Boolean, which becomes 1: both
// "yes" and 4294967296 give 1. A Boolean or window state that does parse keeps its low byte, so
// 256 gives 0, -1 gives 255 and 257 gives 1. Inputs with NUL bytes need the s suffix, as a plain
// literal would end at the first NUL. Cases are named by index because the labels contain spaces
// and punctuation, which test names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigReader,
    testing::Values(
        ReadCase{"empty file", "", true, ""},
        ReadCase{"only white characters", " \r\n\r\n\0\a "s, true, ""},
        ReadCase{"a tab is not white", "<A></A>\t", false, "A{}"},
        ReadCase{"text before a tag is ignored", "junk<A></A>", true, "A{}"},
        ReadCase{"text after the last group", "<A></A>junk", false, "A{}"},
        ReadCase{"option close with other case stops everything after it",
                 "<Graphics>\r\n <bpp type=\"Integer\">32</bpp>\r\n <resx type=\"Integer\">1024</resX>\r\n"
                 " <resy type=\"Integer\">768</resy>\r\n</Graphics>\r\n<Sound></Sound>\r\n",
                 false, "Graphics{bpp:I=32}"},
        ReadCase{"mismatched last option still lets the group close",
                 "<G><a type=\"Integer\">1</b></G><H><c type=\"Integer\">3</c></H>", true, "G{} H{c:I=3}"},
        ReadCase{"option without attributes ends the group", "<G><a type=\"Integer\">1</a><foo>bar</foo></G>",
                 false, "G{a:I=1}"},
        ReadCase{"duplicate groups fill the first",
                 "<G><a type=\"Integer\">1</a></G><H></H><G><a type=\"Integer\">2</a><b type=\"String\">x</b></G>",
                 true, "G{a:I=1,b:S=x} H{} G{}"},
        ReadCase{"first of a name wins whatever its type",
                 "<G><a type=\"Integer\">1</a><a type=\"String\">x</a><s type=\"String\">one</s>"
                 "<s type=\"String\">two</s></G>",
                 true, "G{a:I=1,s:S=one}"},
        ReadCase{"last window wins and moves last",
                 "<G><w type=\"Window\" Left=\"1\"></w><a type=\"Integer\">5</a><w type=\"Window\" Left=\"2\"></w>"
                 "<b type=\"Boolean\">0</b></G>",
                 true, "G{a:I=5,w:W=2,0,0,0,0,b:B=0}"},
        ReadCase{"window replaces an option of another type",
                 "<G><w type=\"Integer\">1</w><x type=\"Integer\">2</x><w type=\"Window\"></w></G>", true,
                 "G{x:I=2,w:W=0,0,0,0,0}"},
        ReadCase{"type names in any case",
                 "<G><a type=\"integer\">1</a><b TYPE=\"BOOLEAN\">1</b><c type=\"iNT64\">-5</c>"
                 "<d type=\"string\">s</d><e Type=\"wINDOW\" left=\"1\" TOP=\"2\" Right=\"3\" bottom=\"4\" state=\"5\">"
                 "</e></G>",
                 true, "G{a:I=1,b:B=1,c:L=-5,d:S=s,e:W=1,2,3,4,5}"},
        ReadCase{"group and option names keep their case",
                 "<g><A type=\"Integer\">1</A><b type=\"Integer\">2</B></g><h></H>", false, "g{A:I=1} h{}"},
        ReadCase{"blanks and line breaks around = and inside quotes",
                 "<G><a type = \" Integer \">1</a><b type\r\n=\r\n\"Integer\">2</b></G>", true, "G{a:I=1,b:I=2}"},
        ReadCase{"a tab before = hides the type", "<G><a type\t=\"Integer\">1</a><b type=\"Integer\">2</b></G>",
                 true, "G{b:I=2}"},
        ReadCase{"only the first occurrence of an attribute counts, even in the name",
                 "<G><mytype type=\"Integer\">1</mytype><w type=\"Window\" Lefty Left=\"9\"></w></G>", true,
                 "G{w:W=0,0,0,0,0}"},
        ReadCase{"skipped without stopping: unknown type, no type, empty values",
                 "<G><a type=\"Float\">1</a><b x=\"1\">1</b><c type=\"Integer\"> </c><d type=\"Boolean\"></d>"
                 "<e type=\"Int64\"></e><f type=\"String\"></f><g type=\"Integer\">7</g></G>",
                 true, "G{f:S=,g:I=7}"},
        ReadCase{"numbers that are not valid",
                 "<G><a type=\"Integer\">12abc</a><b type=\"Integer\">2147483648</b><c type=\"Integer\">-2147483648</c>"
                 "<d type=\"Int64\">99999999999999999999</d><e type=\"Int64\">-9223372036854775808</e>"
                 "<f type=\"Boolean\">yes</f><g type=\"Boolean\">256</g><h type=\"Boolean\">-1</h>"
                 "<i type=\"Integer\">-</i><j type=\"Boolean\">4294967296</j>"
                 "<w type=\"Window\" Left=\"x\" Top=\"-3\" Right=\"99999999999\" State=\"257\"></w></G>",
                 true, "G{a:I=0,b:I=0,c:I=-2147483648,d:L=0,e:L=-9223372036854775808,f:B=1,g:B=0,h:B=255,i:I=0,j:B=1,"
                 "w:W=0,-3,0,0,1}"},
        ReadCase{"%20 in names", "<Game%20Settings><Last%20file type=\"String\">v</Last%20file></Game%20Settings>",
                 true, "Game Settings{Last file:S=v}"},
        ReadCase{"entities and trimming of string values",
                 "<G><a type=\"String\">  x&lt;\t\r\n</a><b type=\"String\">a&lt;b&gt;&amp;\"</b></G>", true,
                 "G{a:S=x<,b:S=a<b>&amp;\"}"},
        ReadCase{"multi-line string", "<G>\r\n <s type=\"String\">\r\n  one\r\ntwo\r\n </s>\r\n</G>\r\n", true,
                 "G{s:S=one\r\ntwo}"},
        ReadCase{"damage keeps what came before",
                 "<A><x type=\"Integer\">1</x></A><B><y type=\"Integer\">2</y><z type=\"Integer\">3", false,
                 "A{x:I=1} B{y:I=2}"},
        ReadCase{"missing group close", "<A><x type=\"Integer\">1</x>", false, "A{x:I=1}"},
        ReadCase{"empty group name", "<A></A>< ></ >", false, "A{}"},
        ReadCase{"unterminated tag", "<A", false, ""},
        ReadCase{"close tag at the start of a group", "</A>", false, "/A{}"},
        ReadCase{"NUL bytes inside names and values", "<A\0B><x type=\"String\">a\0b</x></A\0B>"s, true,
                 "A\0B{x:S=a\0b}"s}),
    [](const testing::TestParamInfo<ReadCase>& info) { return "case" + std::to_string(info.index); });

// Everything the writer produces reads back to the same store, apart from strings losing
// characters of code 32 or below at their ends.
TEST(ConfigFile, WriteThenReadGivesTheSameStore)
{
    TConfig config("x.cfg", "");
    config.SetString("Game Settings", "text", "a<b> \"q\" &amp; more");
    // Only the ends of a string are trimmed, so the line breaks and the space inside this one must
    // survive.
    config.SetString("Game Settings", "lines", "one\r\n two\nthree");
    config.SetString("Game Settings", "empty", "");
    config.SetInteger("Game Settings", "min", INT32_MIN);
    config.SetInteger("Game Settings", "max", INT32_MAX);
    TGroup* numbers = config.AddGroup("Numbers");
    numbers->AddInt64("big", INT64_MAX);
    numbers->AddInt64("small", INT64_MIN);
    numbers->AddBoolean("off", false);
    // Pushed straight into the list to get a raw byte other than 0 or 1. The value must come back
    // as 200 and not be reduced to true.
    numbers->Options.push_back(std::make_unique<TOptionBoolean>("byte", 200));
    numbers->AddForm("Main window", TRect{-10, 20, 650, -500}, 255);
    // A group without options must still be written and read back.
    config.AddGroup("Empty");
    config.SetString("Padded", "p", " \t padded\r\n ");

    TConfig copy("x.cfg", "");
    ASSERT_TRUE(copy.LoadFromText(config.SaveToText()));
    // The text was saved before this change, so the copy holds the trimmed string. Giving the
    // original the same trimmed value lets the whole stores be compared exactly.
    config.SetString("Padded", "p", "padded");
    EXPECT_EQ(copy.GetString("Game Settings", "text", ""), "a<b> \"q\" &amp; more");
    EXPECT_EQ(Dump(copy), Dump(config));
    EXPECT_EQ(copy.SaveToText(), config.SaveToText());
}

namespace {

// Loads any text, then checks that the store's own file reads back to the same store.
void ExpectSavedTextReadsBack(const std::string& input)
{
    TConfig config("x.cfg", "");
    // The result is ignored because damaged input may well fail to load; what matters is the part
    // that was kept.
    config.LoadFromText(input);
    const std::string saved = config.SaveToText();
    TConfig again("x.cfg", "");
    // The saved text has to load completely even when the input did not: saving a partly read
    // store yields a well-formed file.
    ASSERT_TRUE(again.LoadFromText(saved));
    EXPECT_EQ(Dump(again), Dump(config));
}

} // namespace

TEST(ConfigFile, SurvivesJunkAndHugeInput)
{
    // The fixed seed gives the same sequence on each run, so a failing input can be reproduced.
    std::mt19937 random(1234);
    // Random bytes, and random bytes drawn mostly from the file's own punctuation.
    std::string junk(2 << 20, '\0');
    for (char& c : junk)
        c = static_cast<char>(random());
    ExpectSavedTextReadsBack(junk);
    // Repeated letters make the tag and type names likelier to form by chance. The s suffix keeps
    // the NUL in the middle and the characters after it.
    const std::string alphabet = "<></ =\"\r\n\0typeIntegrWindowLf%20&lt;9-"s;
    for (char& c : junk)
        c = alphabet[random() % alphabet.size()];
    ExpectSavedTextReadsBack(junk);

    // A few megabytes of well-formed text: many groups, a group with many options, a window
    // repeated many times, and numbers far beyond any range; then the damage at the end.
    std::string big;
    for (int g = 0; g < 20000; ++g)
        big += "<G" + std::to_string(g) + "><v type=\"Integer\">" + std::to_string(g) + "</v></G" + std::to_string(g) + ">\r\n";
    big += "<Wide>";
    for (int o = 0; o < 50000; ++o) {
        // Forty nines overflow an Int64, so each of these options must be kept with the value 0.
        big += "<o" + std::to_string(o) + " type=\"Int64\">" + std::string(40, '9') + "</o" + std::to_string(o) + ">";
        // Each new window replaces the previous one and moves to the end, so after 50000 rounds a
        // single w is left behind all the numbers.
        big += "<w type=\"Window\" Left=\"" + std::to_string(o) + "\"></w>";
    }
    // The input ends inside the close tag of b, which costs that option but not a before it.
    big += "</Wide><Broken><a type=\"Integer\">1</a><b type=\"Integer\">2</b";
    TConfig config("x.cfg", "");
    EXPECT_FALSE(config.LoadFromText(big));
    // 20000 numbered groups plus Wide and Broken.
    ASSERT_EQ(config.Groups.size(), 20002u);
    EXPECT_EQ(config.GetInteger("G19999", "v", -1), 19999);
    const TGroup* wide = config.FindGroup("Wide");
    // 50000 numbers and the one surviving window. This check is fatal because the lines below take
    // the last and first elements.
    ASSERT_EQ(wide->Options.size(), 50001u);
    auto* window = dynamic_cast<const TOptionForm*>(wide->Options.back().get());
    // Fatal as well, since the pointer is dereferenced next.
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Left, 49999);
    EXPECT_EQ(dynamic_cast<const TOptionInt64*>(wide->Options[0].get())->Value, 0);
    EXPECT_EQ(config.GetInteger("Broken", "a", -1), 1);
    // Asks for existence instead of a value, so the answer doesn't depend on a default.
    EXPECT_FALSE(config.OptionExists("Broken", "b"));
    ExpectSavedTextReadsBack(big);
}
