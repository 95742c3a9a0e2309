// Lines typed on standard input, where a host without a window takes answer codes. They are
// read on a thread of its own that may block for ever: it is left behind when the program ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TStdinLines {
public:
    // Starts the reading thread.
    TStdinLines();
    // The lines read since the last call.
    std::vector<std::string> Take();

    struct TShared;

private:
    std::shared_ptr<TShared> shared_;
};
