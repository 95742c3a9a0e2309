/*
 * Collects a code typed or pasted, in capitals, and hands it to letIn_ as soon as it has
 * CodeLength symbols, hyphens not counted; no Enter is needed. The text is then cleared, and the
 * answer shows in its place until something is typed.
 */
#include "online/let_in.h"

#include <algorithm>
#include <cctype>

#include "online/tell.h"

namespace {

size_t CodeSymbols(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char t) { return t != '-'; }));
}

bool Kept(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

} // namespace

void TLetInField::Type(const std::string& typed, bool backspace)
{
    if (backspace && !typed_.empty())
        typed_.pop_back();
    for (const char c : typed) {
        if (Kept(c) && typed_.size() < MaxTyped)
            typed_ += Upper(c);
        // Checked after each character, so what is typed beyond a full code in the same call
        // begins the next one.
        if (CodeSymbols(typed_) >= CodeLength)
            Take();
    }
}

void TLetInField::Paste(const std::string& text)
{
    std::string kept;
    for (const char c : text)
        if (Kept(c) && kept.size() < MaxTyped)
            kept += Upper(c);
    if (kept.empty())
        return; // nothing of a code: what was typed stays
    typed_ = kept;
    // All of it at once: a longer text is not a code cut into pieces.
    if (CodeSymbols(typed_) >= CodeLength)
        Take();
}

void TLetInField::Take()
{
    std::string message;
    if (!letIn_(typed_, message))
        Tell(message + ": " + typed_);
    notice_ = message;
    typed_.clear();
}

std::string TLetInField::Shown() const { return typed_.empty() && !notice_.empty() ? notice_ : typed_ + "_"; }
