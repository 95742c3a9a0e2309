// Answer codes on a windowless host's standard input: lines as typed, an overlong line cut,
// and input that is no text at all (a device without line breaks) left alone, holding nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "online/stdin_lines.h"

namespace {

struct TRead {
    std::vector<std::string> Lines;
    bool Whole = false;
};

TRead Read(const std::string& input)
{
    std::FILE* f = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), f);
    std::rewind(f);
    TRead r;
    r.Whole = ReadBoundedLines(f, [&r](std::string line) { r.Lines.push_back(std::move(line)); });
    std::fclose(f);
    return r;
}

} // namespace

TEST(StdinLines, LinesAreCutAndEndlessInputIsLeftAlone)
{
    const std::string cut(TStdinLines::MaxLineBytes, 'x');
    const struct {
        const char* what;
        std::string input;
        std::vector<std::string> lines;
        bool whole;
    } cases[] = {
        {"codes typed", "HXS7-HJ9Q-44X\r\n\nabc", {"HXS7-HJ9Q-44X\r", "", "abc"}, true},
        {"a line longer than kept, then a code", std::string(5000, 'x') + "\nCODE\n", {cut, "CODE"}, true},
        {"a line just within the bound", cut + "\n", {cut}, true},
        {"NULs without a line break, as from /dev/zero", std::string(TStdinLines::MaxRunBytes + 10, '\0') + "\nCODE\n",
         {}, false},
    };
    for (const auto& c : cases) {
        const TRead r = Read(c.input);
        EXPECT_EQ(r.Lines, c.lines) << c.what;
        EXPECT_EQ(r.Whole, c.whole) << c.what;
    }
}
