// The entry screen of `qbgame --join` without an address: the address typed (on the keyboard,
// or a character at a time with the arrows or a pad) or pasted, or one of the hosts found
// waiting on the local network chosen from a list.
//
// Lines: the address, JOIN THIS ADDRESS, the hosts found, EXIT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/discovery.h"

struct TNetEntryInput {
    std::string Typed; // characters typed this tick
    bool Backspace = false;
    bool Up = false, Down = false, Left = false, Right = false;
    bool Select = false; // the tongue key or a pad's button
    bool Choose = false; // Enter
    bool Escape = false;
    bool Paste = false; // a paste asked for: Pasted, unless empty, takes the address's place
    std::string Pasted;
};

class TNetEntry {
public:
    enum class TChoice { None, Join, Exit };
    // The characters an address may hold; Left and Right on the address line turn its last
    // character through them, Select adds one.
    static constexpr const char* Wheel = "0123456789.:abcdefghijklmnopqrstuvwxyz-";
    static constexpr size_t MaxLength = 60;

    TChoice Step(const TNetEntryInput& in, const std::vector<TNetFoundHost>& found);
    // After Join: where to.
    const std::string& Host() const { return host_; }
    uint16_t Port() const { return port_; }

    // What the screen shows, and the line selected.
    std::vector<std::string> Lines(const std::vector<TNetFoundHost>& found) const;
    int Item() const { return item_; }
    const std::string& Typed() const { return typed_; }
    // A line under the list: why the last try failed.
    std::string Message;

private:
    bool Take(const std::string& text);
    std::string typed_;
    int item_ = 0;
    std::string host_;
    uint16_t port_ = 0;
};

// What a paste gives a field that takes a code or an address: the first whole code in the
// clipboard's text (a word, or up to three in a row: "ABCD EFGH JKL"), as codes are shown;
// else its first line that holds any of the characters a code or an address is written with
// (letters, digits, '-', '.', ':', spaces between them), those alone, at most maxLength of
// them. Empty when the clipboard holds none of them.
std::string PastedText(std::string_view clipboard, size_t maxLength);

// The character a key types on the entry screen ('\0' for none): letters, digits, '.', '-',
// and ':' on the semicolon key (the port's separator without Shift).
char EntryCharacter(int scanCode);
