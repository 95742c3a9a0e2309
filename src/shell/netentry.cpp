/*
 * Turns keys, pad moves and pasted text into a host and port to join. PastedText and
 * EntryCharacter produce plain characters; Step takes one tick's input, edits the address or moves
 * the selection, and answers Join only after host_ and port_ are filled. The found hosts are
 * passed in on each call, so Step and Lines must agree on the numbering: 0 is the address, 1 joins
 * it, hosts start at 2 and the exit comes last.
 */
#include "shell/netentry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "net/invite_code.h"
#include "platform/keyboard.h"
#include "shell/options.h"

namespace {
// The font has capitals only; host names do not mind.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string HostLine(const TNetFoundHost& h)
{
    std::string line = h.Address + ":" + std::to_string(h.Port);
    if (!h.Name.empty())
        line += "  " + Upper(h.Name);
    line += h.Waiting ? "  WAITING" : "  PLAYING";
    return line;
}
} // namespace

std::string PastedText(std::string_view clipboard, size_t maxLength)
{
    // strchr also finds the closing null of a set, so callers rule out '\0' themselves. The range
    // test keeps bytes of non-ASCII text away from isalnum, whose answer for them depends on the
    // locale.
    const auto ascii = [](char c, const char* others) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) || std::strchr(others, c) != nullptr);
    };
    // A code among other words ("my code: ABCD-EFGH-JKL"): its words are letters, digits, '-'.
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be stored.
    for (const char c : std::string(clipboard) + ' ') {
        if (c != '\0' && ascii(c, "-")) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    for (size_t i = 0; i < words.size(); ++i) {
        std::string joined;
        // From each word, one, two and then three words are joined, so the earliest start wins
        // and, from there, the shortest run that decodes.
        for (size_t n = 0; n < 3 && i + n < words.size(); ++n) {
            joined += words[i + n];
            if (const std::optional<TCodeAddress> code = DecodeCode(joined))
                return EncodeCode(*code);
        }
    }
    // Else the first line that holds anything an address is written with.
    size_t start = 0;
    while (start < clipboard.size()) {
        size_t end = clipboard.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = clipboard.size();
        std::string kept;
        for (const char c : clipboard.substr(start, end - start)) {
            const char k = c == '\t' ? ' ' : c;
            // A space is kept only after another kind of character, which drops leading spaces and
            // shrinks a run of them to one.
            if (ascii(k, "-.: ") && k != '\0' && !(k == ' ' && (kept.empty() || kept.back() == ' ')))
                kept += k;
        }
        // Cutting comes before trimming because the cut itself can leave a space at the end.
        kept.resize(std::min(kept.size(), maxLength));
        while (!kept.empty() && kept.back() == ' ')
            kept.pop_back();
        if (!kept.empty())
            return kept;
        // Between "\r" and "\n" this finds an empty line, which keeps nothing and is passed over.
        start = end + 1;
    }
    return {};
}

// Works from the key's name rather than its code. Letters come back in lower case, the only case
// Wheel holds.
char EntryCharacter(int scanCode)
{
    const std::string name = KeyName(scanCode);
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'A' && c <= 'Z')
            return static_cast<char>(c - 'A' + 'a');
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            return c;
        if (c == ';')
            return ':';
        return '\0';
    }
    // "num7" gives '7'; the two names with a space in them are matched whole below.
    if (name.size() == 4 && name.compare(0, 3, "num") == 0 && name[3] >= '0' && name[3] <= '9')
        return name[3];
    if (name == "num 0")
        return '0';
    if (name == "num ,")
        return '.';
    return '\0';
}

bool TNetEntry::Take(const std::string& text)
{
    std::string host;
    uint16_t port = 0;
    // The target is written only after the text parses, so a failed try leaves the former host and
    // port in place.
    if (!ParseNetAddress(text, host, port)) {
        Message = "NOT AN ADDRESS: TYPE HOST OR HOST:PORT";
        return false;
    }
    host_ = host;
    port_ = port;
    return true;
}

TNetEntry::TChoice TNetEntry::Step(const TNetEntryInput& in, const std::vector<TNetFoundHost>& found)
{
    const int last = 2 + static_cast<int>(found.size()); // EXIT
    // The list may have shrunk since the last tick; without this the selection could point past
    // its end.
    if (item_ > last)
        item_ = last;
    if (in.Escape)
        return TChoice::Exit;
    // A paste uses up the tick: moves and Enter in the same input are ignored. Characters outside
    // Wheel are dropped, and if none remain the typed address stays.
    if (in.Paste) {
        // What was typed gives way to the address or code pasted, which Enter then joins.
        std::string kept;
        for (const char c : in.Pasted) {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (kept.size() < MaxLength && lower != '\0' && std::strchr(Wheel, lower))
                kept += lower;
        }
        if (!kept.empty()) {
            item_ = 0;
            typed_ = kept;
            Message.clear();
        }
        return TChoice::None;
    }
    if (in.Up && --item_ < 0)
        item_ = last;
    if (in.Down && ++item_ > last)
        item_ = 0;
    if (item_ == 0) {
        for (char c : in.Typed)
            if (typed_.size() < MaxLength && c != '\0' && std::strchr(Wheel, c))
                typed_ += c;
        if (in.Backspace && !typed_.empty())
            typed_.pop_back();
        const std::string wheel = Wheel;
        if ((in.Left || in.Right) && typed_.empty())
            typed_ += '0';
        else if (in.Left || in.Right) {
            const size_t at = wheel.find(typed_.back());
            const size_t n = wheel.size();
            // Adding n - 1 steps back without going below zero: with 39 characters, Left on '0'
            // gives (0 + 38) % 39, the final '-', and Right on '-' returns to '0'.
            const size_t next = at == std::string::npos ? 0 : (at + (in.Right ? 1 : n - 1)) % n;
            typed_.back() = wheel[next];
        }
        // Select repeats the last character, "ab" becoming "abb", as a starting point for Left and
        // Right.
        if (in.Select && typed_.size() < MaxLength)
            typed_ += typed_.empty() ? '0' : typed_.back();
        if (in.Choose && Take(typed_))
            return TChoice::Join;
        return TChoice::None;
    }
    if (!in.Select && !in.Choose)
        return TChoice::None;
    if (item_ == 1)
        return Take(typed_) ? TChoice::Join : TChoice::None;
    if (item_ == last)
        return TChoice::Exit;
    // Items 0, 1 and last have been dealt with above, so the index lies within found: item 2 is
    // found[0].
    const TNetFoundHost& h = found[static_cast<size_t>(item_ - 2)];
    host_ = h.Address;
    port_ = h.Port;
    return TChoice::Join;
}

std::vector<std::string> TNetEntry::Lines(const std::vector<TNetFoundHost>& found) const
{
    // The order here has to match the item numbers Step acts on.
    std::vector<std::string> lines{"ADDRESS: " + Upper(typed_) + "_", "JOIN THIS ADDRESS"};
    for (const TNetFoundHost& h : found)
        lines.push_back(HostLine(h));
    lines.push_back("EXIT");
    return lines;
}
