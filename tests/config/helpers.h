// Small fixtures shared by the settings tests: a scratch folder, whole-file reads and
// writes, and a one-line picture of a store's structure.
#pragma once

#include "config/config.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace cfgtest {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qbcfg-XXXXXX").string();
        Path = mkdtemp(pattern.data());
        Path += '/';
    }
    ~TempDir() { std::filesystem::remove_all(Path); }
    std::string Path; // ends with '/'
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// "G{a:I=1,b:S=x} H{}": groups in order, each option with its class letter and value.
inline std::string Dump(const TConfig& config)
{
    std::ostringstream out;
    for (size_t g = 0; g < config.Groups.size(); ++g) {
        const TGroup& group = *config.Groups[g];
        out << (g ? " " : "") << group.Name << "{";
        for (size_t o = 0; o < group.Options.size(); ++o) {
            const TOption* option = group.Options[o].get();
            out << (o ? "," : "") << option->Name << ":";
            if (auto* s = dynamic_cast<const TOptionString*>(option))
                out << "S=" << s->Value;
            else if (auto* i = dynamic_cast<const TOptionInteger*>(option))
                out << "I=" << i->Value;
            else if (auto* l = dynamic_cast<const TOptionInt64*>(option))
                out << "L=" << l->Value;
            else if (auto* b = dynamic_cast<const TOptionBoolean*>(option))
                out << "B=" << int(b->Value);
            else if (auto* w = dynamic_cast<const TOptionForm*>(option))
                out << "W=" << w->Left << "," << w->Top << "," << w->Right << "," << w->Bottom << "," << int(w->State);
        }
        out << "}";
    }
    return out.str();
}

// Lines joined the way the writer ends them.
inline std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace cfgtest
