// Lines typed on standard input, where a host without a window takes answer codes. They are
// read on a thread of its own that may block for ever: it is left behind when the program ends.
// Whatever standard input holds, what is kept stays small: a line is cut to MaxLineBytes, at most
// MaxWaiting lines wait to be taken, and input that runs on for MaxRunBytes without a line break
// (a device or a binary file, not a person typing) ends the reading.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TStdinLines {
public:
    // Starts the reading thread.
    TStdinLines();
    // The lines read since the last call.
    std::vector<std::string> Take();

    static constexpr size_t MaxLineBytes = 256;
    static constexpr size_t MaxWaiting = 16;
    static constexpr size_t MaxRunBytes = 65536;

    struct TShared;

private:
    std::shared_ptr<TShared> shared_;
};

// The reading itself, from `in` until its end: each line (without its line break, the last one
// also without) is handed to `take`, its first MaxLineBytes only. False when the input ran on
// for MaxRunBytes without a line break and was left there.
bool ReadBoundedLines(std::FILE* in, const std::function<void(std::string line)>& take);
