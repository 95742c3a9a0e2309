// GNU-style long options for both programs. Each program lists the options it understands in
// a table; --help and --version are understood by every program. "--name VALUE" and
// "--name=VALUE" both give a value; "--" ends the options. Neither program takes operands.
// An option whose value may be left out takes the next argument only when it is no option.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct TCommandOption {
    std::string Name;     // without the dashes: "config" for --config
    std::string Argument; // the value's name in the usage ("FILE"), empty for a switch
    std::string Help;     // one line for --help
    // The value may be left out: "--name" alone, or followed by another option, gives "".
    bool OptionalValue = false;
};

struct TCommandLine {
    // Every option given, by name, with its value ("" for a switch); a repeated option keeps its
    // last value.
    std::map<std::string, std::string> Given;
    bool Has(const std::string& name) const { return Given.count(name) != 0; }
    std::string Value(const std::string& name) const;
};

// The usage text: a synopsis line, then one line per option, --help and --version last.
std::string CommandUsage(const std::string& program, const std::vector<TCommandOption>& table);

// Parses argv[1..argc-1] into `line`. Nothing to return means the program runs. Otherwise the
// exit code: 0 after printing the help (the summary line, then the usage) or the version on
// `out`; 2 after printing "program: what is wrong" and the usage on `err`.
std::optional<int> ParseCommandLine(const std::string& program, const std::string& summary,
                                    const std::vector<TCommandOption>& table, int argc, const char* const* argv,
                                    TCommandLine& line, std::ostream& out, std::ostream& err);

// The version of both programs (semantic versioning), set in one place by the build.
const char* ProgramVersion();
