/*
 * Matches the arguments against a program's option table and stores what was given by name; the
 * same table, with the two standard options added, also produces the usage text. Parsing stops at
 * the first mistake, which is reported together with the usage. Help and version are answered only
 * once every argument has parsed.
 */
#include "platform/cmdline.h"

#include <algorithm>
#include <ostream>

#ifndef QB_VERSION
#error "the build sets QB_VERSION"
#endif

const char* ProgramVersion() { return QB_VERSION; }

// An absent option and one given without a value both read as empty; Has() tells them apart.
std::string TCommandLine::Value(const std::string& name) const
{
    const auto it = Given.find(name);
    return it == Given.end() ? std::string() : it->second;
}

namespace {
std::vector<TCommandOption> WithStandardOptions(const std::vector<TCommandOption>& table)
{
    std::vector<TCommandOption> all = table;
    all.push_back({"help", "", "show this help and exit"});
    all.push_back({"version", "", "show the version and exit"});
    return all;
}

// The result points into `table`, so it is good only while that vector lives unchanged.
const TCommandOption* FindOption(const std::vector<TCommandOption>& table, const std::string& name)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const TCommandOption& o) { return o.Name == name; });
    return it == table.end() ? nullptr : &*it;
}
} // namespace

std::string CommandUsage(const std::string& program, const std::vector<TCommandOption>& table)
{
    const std::vector<TCommandOption> all = WithStandardOptions(table);
    std::string text = "Usage: " + program + " [OPTION]...\n\nOptions:\n";
    std::size_t width = 0;
    std::vector<std::string> heads;
    for (const TCommandOption& o : all) {
        const std::string value = o.OptionalValue ? " [" + o.Argument + "]" : " " + o.Argument;
        heads.push_back("--" + o.Name + (o.Argument.empty() ? "" : value));
        width = std::max(width, heads.back().size());
    }
    // Each head is padded to the widest one plus two spaces, so the help texts start in one
    // column.
    for (std::size_t i = 0; i < all.size(); ++i)
        text += "  " + heads[i] + std::string(width - heads[i].size() + 2, ' ') + all[i].Help + "\n";
    return text;
}

std::optional<int> ParseCommandLine(const std::string& program, const std::string& summary,
                                    const std::vector<TCommandOption>& table, int argc, const char* const* argv,
                                    TCommandLine& line, std::ostream& out, std::ostream& err)
{
    const std::vector<TCommandOption> all = WithStandardOptions(table);
    // Gives exit code 2, so every mistake below ends the parse with a single return.
    auto wrong = [&](const std::string& what) {
        err << program << ": " << what << "\n" << CommandUsage(program, table);
        return std::optional<int>(2);
    };
    line.Given.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--") {
            if (i + 1 < argc)
                return wrong("unexpected argument '" + std::string(argv[i + 1]) + "'");
            break;
        }
        // "-x" is reported as an unknown option, while "-", "file" and an empty argument are
        // unexpected arguments.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
            return wrong((arg.size() > 1 && arg[0] == '-' ? "unknown option '" : "unexpected argument '") + arg +
                         "'");
        const std::size_t eq = arg.find('=');
        // In "--config=a=b" the first '=' is at index 8, so the name is the 6 characters from
        // index 2 and the value is "a=b".
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        const TCommandOption* option = FindOption(all, name);
        if (option == nullptr)
            return wrong("unknown option '--" + name + "'");
        std::string value;
        if (option->Argument.empty()) {
            if (eq != std::string::npos)
                return wrong("option '--" + name + "' takes no value");
        } else if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (option->OptionalValue) {
            // A value that starts with '-' can be given to such an option only in the
            // "--name=VALUE" form.
            if (i + 1 < argc && argv[i + 1] && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0')
                value = argv[++i];
        } else if (i + 1 < argc) {
            // A required value takes the next argument whatever it looks like: "--name --help"
            // stores "--help" as the value and shows no help.
            value = argv[++i];
        } else {
            return wrong("option '--" + name + "' needs a value (" + option->Argument + ")");
        }
        // Catches both "--name=" and an empty next argument.
        if (!option->Argument.empty() && !option->OptionalValue && value.empty())
            return wrong("option '--" + name + "' needs a value (" + option->Argument + "), not an empty one");
        line.Given[name] = value;
    }
    // --help and --version win over everything else on the line, as GNU programs do.
    if (line.Has("help")) {
        out << summary << "\n\n" << CommandUsage(program, table);
        return 0;
    }
    if (line.Has("version")) {
        out << program << " " << ProgramVersion() << "\n";
        return 0;
    }
    return std::nullopt;
}
