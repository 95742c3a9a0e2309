/*
 * Reads the keyboard once a tick into a TNetEntryInput, lets TNetEntry::Step move through the
 * lines and edit the address, and turns a choice into a TJoinTarget for the caller. Step knows
 * nothing of keys or the network: it gets the tick's input and the hosts found, and keeps the
 * selected line, the text and the host picked. Two texts share the place under the list, the
 * entry's Message and failure_, and Message is shown first. Tried and Ended bring back what became
 * of a choice and set these two.
 */
#include "online/join_screen.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

#include "graphics/draw.h"
#include "net/enet_transport.h"
#include "net/invite_code.h"
#include "online/tell.h"
#include "online/typing.h"
#include "platform/clipboard.h"
#include "platform/keyboard.h"
#include "shell/options.h"
#include "world/control.h"

namespace {

constexpr int BackspaceKey = 14;
// How often the local network is asked again for hosts (a probe or its answer may be lost).
constexpr int ProbeEveryTicks = 60;

// The font has capitals only; host names do not mind.
std::string Upper(std::string s)
{
    // Only a to z change, so the other bytes of a host name pass through whatever the locale.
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

// Fills in where to join from typed text. On failure the host, port and ticket of an earlier
// choice stay as they were.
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
    // A ticket from a host picked earlier must not go with a typed address.
    ticket_.reset();
    return true;
}

TNetEntry::TChoice TNetEntry::Step(const TNetEntryInput& in, const std::vector<TNetFoundHost>& found)
{
    // Item 0 is the address, 1 is JOIN, then come the hosts: with three found, 2 to 4 are hosts
    // and EXIT is 5. The list may be shorter than last tick, so the selection is brought back
    // inside it before it serves as an index.
    const int last = 2 + static_cast<int>(found.size()); // EXIT
    if (item_ > last)
        item_ = last;
    if (in.Escape)
        return TChoice::Exit;
    if (in.Paste) {
        // What was typed gives way to the address or code pasted, which Enter then joins.
        std::string kept;
        for (const char c : in.Pasted) {
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // strchr also finds the string's closing zero, so a zero character is ruled out first.
            // Characters that Wheel lacks, such as spaces and line ends, drop out.
            if (kept.size() < MaxLength && lower != '\0' && std::strchr(Wheel, lower))
                kept += lower;
        }
        // A paste with nothing an address can hold leaves the typed text and the selection alone.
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
        // An empty line has no last character to turn, so either direction starts it with '0'.
        if ((in.Left || in.Right) && typed_.empty())
            typed_ += '0';
        else if (in.Left || in.Right) {
            const size_t at = wheel.find(typed_.back());
            const size_t n = wheel.size();
            // Adding n - 1 steps back without taking an unsigned value below zero. Wheel has 39
            // characters: Left from '0' gives index 38, the '-', and Right from there gives 39 %
            // 39, the '0' again.
            const size_t next = at == std::string::npos ? 0 : (at + (in.Right ? 1 : n - 1)) % n;
            typed_.back() = wheel[next];
        }
        // The repeated character is a starting point for Left and Right to turn. As Select writes
        // here, only Choose joins from this line.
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
    // Items 0, 1 and last are dealt with above, so item_ - 2 is inside found. Take is bypassed, as
    // it would drop the ticket this host told.
    const TNetFoundHost& h = found[static_cast<size_t>(item_ - 2)];
    host_ = h.Address;
    port_ = h.Port;
    ticket_ = h.Ticket;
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

TJoinScreen::TJoinScreen(const std::string& probeAddress)
{
    if (probeAddress.empty())
        return;
    discovery_ = std::make_unique<TNetDiscovery>();
    std::string why;
    // Without discovery the screen still works: Found gives an empty list, and an address can be
    // typed.
    if (!discovery_->Start(probeAddress, NetDefaultPort, why)) {
        discovery_.reset();
        failure_ = "NO SEARCH FOR HOSTS ON THIS NETWORK";
        Tell("cannot look for hosts on the local network: " + why);
    }
}

TJoinScreen::~TJoinScreen() = default;

const std::vector<TNetFoundHost>& TJoinScreen::Found() const
{
    // Static, because a reference to it is returned.
    static const std::vector<TNetFoundHost> none;
    return discovery_ ? discovery_->Found() : none;
}

TJoinScreen::TOutcome TJoinScreen::Tick()
{
    if (discovery_) {
        // The timer starts at 0, so the first tick probes at once.
        if (probeTimer_-- <= 0) {
            discovery_->Probe();
            probeTimer_ = ProbeEveryTicks;
        }
        discovery_->Poll();
    }
    TNetEntryInput in;
    // A Ctrl that begins a paste does not also add a character: modifiers act when let go.
    Inp.ModifiersAsTaps(true);
    in.Paste = Inp.PasteAsked();
    if (in.Paste)
        in.Pasted = PastedText(ClipboardText(), TNetEntry::MaxLength);
    if (!in.Paste) {
        // Player 1's keys move through the lines (a keypad's digits among them) and type nothing.
        const auto steers = [](int code) {
            // A code of 0 steers nothing, even where a binding is 0 too.
            for (int a = 0; a < 5; ++a)
                if (code != 0 && (KeyBindings[0][a] == code || KeyBindings[1][a] == code))
                    return true;
            return false;
        };
        for (const char c : TypedText(steers))
            // ':' also on its key without Shift, where nothing else an address holds is.
            in.Typed += c == ';' ? ':' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    in.Backspace = Inp.KeyPressed(BackspaceKey);
    in.Up = ActionPressed(0);
    in.Down = ActionPressed(1);
    in.Left = ActionPressed(2);
    in.Right = ActionPressed(3);
    in.Select = ActionPressed(4);
    in.Choose = ChoosePressed();
    in.Escape = EscapePressed();
    const TNetEntry::TChoice choice = entry_.Step(in, Found());
    if (choice == TNetEntry::TChoice::Exit)
        return TOutcome::Exit;
    if (choice != TNetEntry::TChoice::Join)
        return TOutcome::None;
    entry_.Message.clear();
    // A code comes through the address line as if it were a host name and is told apart only here.
    chosen_ = TJoinTarget{entry_.Host(), entry_.Port(), LooksLikeCode(entry_.Host()), entry_.Ticket()};
    // An invite code in place of the address.
    if (chosen_.ByCode) {
        const std::optional<TCodeAddress> code = DecodeCode(chosen_.Host);
        // An answer code may decode as well, but it names a joiner, so only an invite goes on.
        if (!code || code->Kind != TCodeKind::Invite) {
            entry_.Message = "THAT CODE IS NOT RIGHT";
            std::string shown = chosen_.Host;
            for (char& c : shown)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Tell(entry_.Message + ": " + shown);
            return TOutcome::None;
        }
        chosen_.Host = FormatAddress(code->Address);
        chosen_.Port = code->Port;
        chosen_.Ticket = code->Ticket;
    }
    return TOutcome::Join;
}

void TJoinScreen::Tried(const std::string& error)
{
    if (error.empty())
        failure_.clear();
    else
        entry_.Message = error;
}

void TJoinScreen::Ended(const std::string& why)
{
    failure_ = why;
    // An older Message would hide the new reason in Draw.
    entry_.Message.clear();
}

void TJoinScreen::Draw() const
{
    const std::vector<TNetFoundHost>& found = Found();
    const std::vector<std::string> lines = entry_.Lines(found);
    BeginOverlay(640, 360);
    EnableBlending();
    SetColor(0.3, 1.0, 0.2, 1);
    PrintText("JOIN A NETWORK GAME", 1, 320, 320, 9);
    for (size_t i = 0; i < lines.size(); ++i) {
        // The address and JOIN, the hosts found (or a line saying there is none), EXIT.
        const bool exit = i + 1 == lines.size();
        // With no host found, EXIT moves down a row to make room for the NO HOST line: that one is
        // at 270 - 44 - 14 = 212 and EXIT at 270 - 66 - 28 = 176, the same as with one host.
        const double row = static_cast<double>(i) + (exit && found.empty() ? 1 : 0);
        const double y = 270 - 22.0 * row - (i >= 2 ? 14 : 0) - (exit ? 14 : 0);
        if (static_cast<int>(i) == entry_.Item()) {
            SetColor(1.0, 0.6, 1.0, 1);
            PrintText(">", 0, 35, y, 6);
        } else {
            SetColor(1, 1, 1, 1);
        }
        PrintText(lines[i], 0, 60, y, 6);
    }
    if (found.empty()) {
        SetColor(0.7, 0.8, 1.0, 1);
        PrintText("NO HOST FOUND ON THIS NETWORK YET", 0, 60, 270 - 44 - 14, 5);
    }
    const std::string message = entry_.Message.empty() ? failure_ : entry_.Message;
    if (!message.empty()) {
        SetColor(1.0, 0.9, 0.3, 1);
        PrintText(message, 1, 320, 40, 6);
    }
    DisableBlending();
    EndOverlay();
}
