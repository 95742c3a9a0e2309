// What the fields that take a code or an address read besides the menus' keys: a text pasted
// from the clipboard, and the characters typed on the keyboard.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// What a paste gives a field that takes a code or an address: the first whole code in the
// clipboard's text (a word, or up to three in a row: "ABCD EFGH JKL"), as codes are shown;
// else its first line that holds any of the characters a code or an address is written with
// (letters, digits, '-', '.', ':', spaces between them), those alone, at most maxLength of
// them. Empty when the clipboard holds none of them.
std::string PastedText(std::string_view clipboard, size_t maxLength);

// The text typed since the keyboard's read before, in the order typed, as the layout made it;
// what keys for which `skip` is true typed (the screen's own keys) is left out.
std::string TypedText(const std::function<bool(int code)>& skip = nullptr);
