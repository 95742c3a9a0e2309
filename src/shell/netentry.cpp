#include "shell/netentry.h"

#include <cstring>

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
    if (item_ > last)
        item_ = last;
    if (in.Escape)
        return TChoice::Exit;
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
            const size_t next = at == std::string::npos ? 0 : (at + (in.Right ? 1 : n - 1)) % n;
            typed_.back() = wheel[next];
        }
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
    const TNetFoundHost& h = found[static_cast<size_t>(item_ - 2)];
    host_ = h.Address;
    port_ = h.Port;
    return TChoice::Join;
}

std::vector<std::string> TNetEntry::Lines(const std::vector<TNetFoundHost>& found) const
{
    std::vector<std::string> lines{"ADDRESS: " + Upper(typed_) + "_", "JOIN THIS ADDRESS"};
    for (const TNetFoundHost& h : found)
        lines.push_back(HostLine(h));
    lines.push_back("EXIT");
    return lines;
}
