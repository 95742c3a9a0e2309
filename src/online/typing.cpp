/*
 * Turns clipboard text and keyboard input into text for an entry field. A paste is first tried as
 * a code, by decoding neighbouring words joined together, and only then as a plain line filtered
 * to a small character set. Typed text is joined from the keyboard's pieces.
 */
#include "online/typing.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

#include "net/invite_code.h"
#include "platform/keyboard.h"

std::string PastedText(std::string_view clipboard, size_t maxLength)
{
    // strchr also matches the terminating NUL, so '\0' passes this test and both callers rule it
    // out themselves.
    const auto ascii = [](char c, const char* others) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 0x80 && (std::isalnum(u) || std::strchr(others, c) != nullptr);
    };
    // A code among other words ("my code: ABCD-EFGH-JKL"): its words are letters, digits, '-'.
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, so nothing is left over after the loop.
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
        // For words A B C the joins tried are A, AB, ABC, B, BC, C; the first that decodes wins.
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
            if (ascii(k, "-.: ") && k != '\0' && !(k == ' ' && (kept.empty() || kept.back() == ' ')))
                kept += k;
        }
        // The cut comes before the trimming because it can leave a space at the end.
        kept.resize(std::min(kept.size(), maxLength));
        while (!kept.empty() && kept.back() == ' ')
            kept.pop_back();
        if (!kept.empty())
            return kept;
        start = end + 1;
    }
    return {};
}

std::string TypedText(const std::function<bool(int code)>& skip)
{
    std::string text;
    for (const TKeyboard::TTyped& piece : Inp.Typed())
        if (!skip || !skip(piece.Code))
            text += piece.Text;
    return text;
}
