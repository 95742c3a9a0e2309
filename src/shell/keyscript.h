// Games played by a script of keys instead of a person: how the recordings under tests/golden
// are made (qbgame --record FILE --keys SCRIPT). The game runs as it does in a window, title
// menu and all, but headless and as fast as it can: each tick the script says which keys are
// down.
//
// A script is lines of words; '#' starts a comment.
//   seed N           the recorded game's seed (default: from the clock), before any ticks
//   T [KEY ...]      T ticks with exactly these keys down (none: every key up)
//   repeat N         the lines up to the matching "end", N times
//   until LEVEL      the lines up to the matching "end", again and again until level LEVEL is
//                    over (a later level has begun) or no game runs any more
//   end
// A KEY is a key's name as the settings show it with '_' for a space ("Arrow_Up", "Right_Ctrl",
// "W", "Escape") or a scan code number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TKeyScriptLine {
    enum class TKind { Hold, Repeat, Until };
    TKind Kind = TKind::Hold;
    int64_t Count = 0;     // ticks, repeats or the level
    std::vector<int> Keys; // Hold: the scan codes down
    std::vector<TKeyScriptLine> Body;
};

struct TKeyScript {
    std::optional<uint64_t> Seed;
    std::vector<TKeyScriptLine> Lines;
};

// Reads a script; false with "line N: what" in `error` when it cannot be used.
bool ParseKeyScript(const std::string& text, TKeyScript& script, std::string& error);

// Reads the script file at `path`.
bool LoadKeyScript(const std::string& path, TKeyScript& script, std::string& error);

// Plays the script headless from the title, recording the first game started into
// `recordPath`; Config must exist. Each level's start is told on stderr (its weather and goal).
// Returns the exit code: 0, or 1 when the script cannot run to its end (a loop that never
// ends, the recording not made).
int RunKeyScript(const TKeyScript& script, const std::string& recordPath);
