// What reaching the other side across the internet adds beside a run's connection: lines for
// the title, the host's field for a joiner's answer code, and a hint when the host never
// answered. ENet's helper is TInternet (internet.h); a run over another transport may bring its
// own, or none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TNetReach {
public:
    virtual ~TNetReach() = default;
    // Once per process tick; `connected`: the other player is here.
    virtual void Tick(int64_t nowMs, bool connected) = 0;
    // Lines for the title while no game runs.
    virtual std::vector<std::string> TitleLines() const = 0;
    // Whether the title takes a code typed or pasted now (a host's LET IN BY CODE).
    virtual bool TakesCodes() const = 0;
    // Text typed there, in order, and Backspace; a text pasted there.
    virtual void Type(const std::string& typed, bool backspace) = 0;
    virtual void Paste(const std::string& text) = 0;
    // The hint for a joiner that was never answered.
    virtual std::string NoAnswerHint() const = 0;
};
