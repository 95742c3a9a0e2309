// Codes and addresses pasted: what is kept of the clipboard's text, the entry screen's address
// and the host's LET IN BY CODE taking it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "net/enet_transport.h"
#include "net/invite_code.h"
#include "online/internet.h"
#include "online/join_screen.h"
#include "online/typing.h"
#include "shell/options.h"

namespace {

// Both codes carry the same address and differ in kind and port, and the invite has a fourth
// value, 77. The tests below need one of each, because the entry screen joins by an invite while
// the host's field takes only an answer.
const std::string Answer = EncodeCode({0x0A000009, 24750, TCodeKind::Answer}); // 10.0.0.9
const std::string Invite = EncodeCode({0x0A000009, 4000, TCodeKind::Invite, 77});

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The code with its dashes as spaces, and with one symbol changed.
std::string Spaced(std::string s)
{
    for (char& c : s)
        c = c == '-' ? ' ' : c;
    return s;
}
// Swapping in Z, or Y where a Z already stands, makes sure the third symbol really changes
// whatever the code holds. The string must have at least three characters.
std::string Mistyped(std::string s)
{
    s[2] = s[2] == 'Z' ? 'Y' : 'Z';
    return s;
}

} // namespace

TEST(Paste, KeepsACodeOrTheFirstLineOfAnAddress)
{
    // The NUL case passes its length, 7, since a plain C string would end after "po", and its
    // literal is split so that the d is not read as part of the escape \x7F. In the overlong case
    // the three spaces shrink to one behind 59 letters, and that space must not survive the cut.
    const struct {
        const char* what;
        std::string clipboard;
        std::string kept;
    } cases[] = {
        {"a code", Answer, Answer},
        {"a code in lower case, spaced, in a line break", "\r\n" + Lower(Spaced(Answer)) + "\r\n", Answer},
        {"a code among words", "qbgame: answer code: " + Answer + ".\nGIVE THIS CODE TO THE HOST\n", Answer},
        {"a mistyped code is kept as it stands", "  " + Mistyped(Answer) + "  ", Mistyped(Answer)},
        {"an address and port, a second line dropped", "\n \t192.168.1.20:5000 \nsomething else", "192.168.1.20:5000"},
        {"junk before the line of the address", "\xE2\x82\xAC\xE2\x82\xAC ~~~\npond.lan", "pond.lan"},
        {"tabs and runs of spaces are a space", "pond\t\t  lan", "pond lan"},
        {"a NUL and control characters", std::string("po\0n\x01\x7F" "d", 7), "pond"},
        {"too long: cut, no space left at the end", std::string(59, 'a') + "   bb", std::string(59, 'a')},
        {"only junk", "\xC5\xBC\xC3\xB3\xC5\x82w!? ~ \x01\r\n\t", "w"},
        {"nothing at all", "\xC5\xBC\xC3\xB3\xC5\x82! ~ \x01\r\n\t", ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PastedText(c.clipboard, TNetEntry::MaxLength), c.kept) << c.what;
}

TEST(Paste, TheEntryScreensAddressGivesWayToWhatIsPasted)
{
    const std::vector<TNetFoundHost> found = {{"192.168.1.20", 24750, true, "1.0.0", "attic"}};
    // One call is one step of input: the text goes in as pasted or as typed, never both, and
    // choose stands for Enter.
    const auto step = [&](TNetEntry& entry, bool paste, const std::string& text, bool choose = false) {
        TNetEntryInput in;
        in.Paste = paste;
        in.Pasted = paste ? text : "";
        in.Typed = paste ? "" : text;
        in.Choose = choose;
        return entry.Step(in, found);
    };
    // Typed, then a code pasted over it from the host found's line: Enter joins the code.
    TNetEntry entry;
    step(entry, false, "pond");
    // Two steps down leave the address line, so the check for item 0 below shows that the paste
    // itself moved the selection back.
    TNetEntryInput down;
    down.Down = true;
    entry.Step(down, found);
    entry.Step(down, found);
    // Set by hand, so that its being empty afterwards proves the paste cleared it.
    entry.Message = "THAT CODE IS NOT RIGHT";
    step(entry, true, Spaced(Invite));
    EXPECT_EQ(entry.Item(), 0);
    // The field holds a pasted code in lower case and without separators, although it was pasted
    // with spaces, so the expected text is built the same way.
    std::string plain = Invite;
    plain.erase(std::remove(plain.begin(), plain.end(), '-'), plain.end());
    EXPECT_EQ(entry.Typed(), Lower(plain));
    EXPECT_EQ(entry.Message, "");
    ASSERT_EQ(step(entry, false, "", true), TNetEntry::TChoice::Join);
    // Comparing what the codes decode to leaves open how Host() spells the code.
    EXPECT_EQ(DecodeCode(entry.Host()), DecodeCode(Invite));

    // An address pasted and typed on; a paste that holds nothing leaves what was typed.
    TNetEntry other;
    // Port 50 followed by a typed 0 gives 500, which shows that typing appends to a paste. "!!"
    // has nothing to keep, so it must not empty the field.
    step(other, true, "10.0.0.7:50");
    step(other, false, "0");
    step(other, true, "!!");
    EXPECT_EQ(other.Typed(), "10.0.0.7:500");
    ASSERT_EQ(step(other, false, "", true), TNetEntry::TChoice::Join);
    EXPECT_EQ(other.Host(), "10.0.0.7");
    EXPECT_EQ(other.Port(), 500);
}

TEST(Paste, TheHostsLetInByCodeTakesAPastedCodeAtOnce)
{
    std::string error;
    // Declared before internet, which is built on it, and therefore destroyed after it.
    const std::unique_ptr<TEnetTransport> transport = TEnetTransport::Host(0, TEnetOptions{}, error);
    ASSERT_NE(transport, nullptr) << error;
    TGameOptions options;
    options.NoPortMapping = true;
    options.Stun = "none";
    const std::unique_ptr<TInternet> internet = TInternet::ForHost(*transport, options, nullptr);
    internet->Tick(0, false);
    // Reads the text behind the label in the last title line; 16 is the label's length with its
    // trailing space. Without the label the whole line comes back, so a failed comparison shows
    // what stood there.
    const auto field = [&] {
        const std::string line = internet->TitleLines().back();
        const size_t at = line.find("LET IN BY CODE: ");
        return at == std::string::npos ? "(no field in " + line + ")" : line.substr(at + 16);
    };
    ASSERT_EQ(field(), "_");

    // The case with "AB" has to stay last, as it alone leaves text in the field. In the second
    // case the paste brings five characters and the typed rest completes the code, which is then
    // taken just like one pasted whole.
    const struct {
        const char* what;
        std::string typedBefore;
        std::string pasted;
        std::string typedAfter;
        std::string shown;
    } cases[] = {
        {"a code over what was typed", "XY", Answer, "", "LETTING IN 10.0.0.9:24750"},
        {"the start of a code, typed on", "", Answer.substr(0, 5), Answer.substr(5), "LETTING IN 10.0.0.9:24750"},
        {"a mistyped code", "", Mistyped(Answer), "", "THAT CODE IS NOT RIGHT"},
        {"an invite code", "", Invite, "", "THAT IS AN INVITE CODE: THE JOINER'S ANSWER CODE LETS THEM IN"},
        {"a long text is refused whole", "", "NOT A CODE BUT A LONG TEXT", "", "THAT CODE IS NOT RIGHT"},
        {"a text of no letters leaves what was typed", "AB", "!? .:", "", "AB_"},
    };
    // Each case leaves the field empty for the next (a code taken empties it).
    for (const auto& c : cases) {
        internet->Type(c.typedBefore, false);
        internet->Paste(c.pasted);
        internet->Type(c.typedAfter, false);
        EXPECT_EQ(field(), c.shown) << c.what;
    }
}
