// LET IN BY CODE: the field on a host's title for a joiner's answer code, typed or pasted. A
// whole code is taken at once, right or not, and the field shows the answer until typing
// begins again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class TLetInField {
public:
    // `letIn` takes a code: false, with the message to show, when it is not a right answer code;
    // else the message says who is let in.
    using TLetIn = std::function<bool(const std::string& code, std::string& message)>;
    explicit TLetInField(TLetIn letIn) : letIn_(std::move(letIn)) {}

    // Text typed, in order: letters, digits and dashes are kept; Backspace takes one back.
    void Type(const std::string& typed, bool backspace);
    // A text pasted (PastedText's): it takes the place of what was typed; a whole code (or
    // anything as long) is taken at once, a shorter text waits to be typed on. A text without
    // letters or digits changes nothing.
    void Paste(const std::string& text);
    // What the field shows: the text typed so far with the cursor, or the last answer.
    std::string Shown() const;

    // What it holds, and the symbols (dashes aside) that make a whole code.
    static constexpr size_t MaxTyped = 20; // an invite code pasted by mistake, to be named as one
    static constexpr size_t CodeLength = 11;

private:
    // The code held is taken, right or not; the field is emptied.
    void Take();
    TLetIn letIn_;
    std::string typed_;
    std::string notice_;
};
