#include "shell/options.h"

#include <iostream>

TGameOptions GameOptions;

const std::vector<TCommandOption>& GameOptionTable()
{
    static const std::vector<TCommandOption> table = [] {
        std::vector<TCommandOption> t{ConfigOption()};
        for (const TCommandOption& o : DisplayOptions())
            t.push_back(o);
        t.push_back({"no-sound", "", "play without sound (no sound device is opened)"});
        return t;
    }();
    return table;
}

std::optional<int> ReadGameOptions(int argc, const char* const* argv, TGameOptions& options)
{
    const char* const program = "qbgame";
    TCommandLine line;
    if (auto code = ParseCommandLine(program, "Quonbrel Vesk: frogs on lily pads catch flies.", GameOptionTable(),
                                     argc, argv, line, std::cout, std::cerr))
        return code;
    std::string error;
    if (!ReadStartOptions(line, StartFolder(), options, error)) {
        std::cerr << program << ": " << error << "\n";
        return 2;
    }
    options.NoSound = line.Has("no-sound");
    return std::nullopt;
}
