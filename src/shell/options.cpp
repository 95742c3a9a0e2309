#include "shell/options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

TGameOptions GameOptions;

const std::vector<TCommandOption>& GameOptionTable()
{
    static const std::vector<TCommandOption> table = [] {
        std::vector<TCommandOption> t{ConfigOption()};
        for (const TCommandOption& o : DisplayOptions())
            t.push_back(o);
        t.push_back({"no-sound", "", "play without sound (no sound device is opened)"});
        t.push_back({"record", "FILE", "record the game started from the title into FILE"});
        t.push_back({"replay", "FILE", "play back the game recorded in FILE"});
        t.push_back({"verify", "", "with --replay: run the recording without window, sound or pacing"});
        t.push_back({"keys", "SCRIPT", "with --record: play headless, pressing the keys SCRIPT lists (test recordings)"});
        return t;
    }();
    return table;
}

namespace {
// The whole of `text` as a decimal number without sign or spaces.
template <class T> bool WholeNumber(const char* text, T& value)
{
    const char* end = text + std::strlen(text);
    if (text == end || *text < '0' || *text > '9')
        return false;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end;
}
} // namespace

bool ReadTestEnvironment(const char* tickSpeed, const char* seed, TGameOptions& options, std::string& error)
{
    if (tickSpeed) {
        int speed = 0;
        if (!WholeNumber(tickSpeed, speed) || speed < 1 || speed > 64) {
            error = std::string("QB_TICK_SPEED '") + tickSpeed + "': not a whole number from 1 to 64";
            return false;
        }
        options.TickSpeed = speed;
    }
    if (seed) {
        uint64_t value = 0;
        if (!WholeNumber(seed, value)) {
            error = std::string("QB_SEED '") + seed + "': not a whole number from 0 to 18446744073709551615";
            return false;
        }
        options.Seed = value;
    }
    return true;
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
    auto fail = [&](const std::string& what) {
        std::cerr << program << ": " << what << "\n";
        return std::optional<int>(2);
    };
    // The program moves to its own folder before it opens these: relative names are made whole.
    auto absolute = [](const std::string& given) {
        std::filesystem::path p(given);
        if (p.is_relative())
            p = std::filesystem::path(StartFolder()) / p;
        return p.lexically_normal().string();
    };
    if (line.Has("record") && line.Has("replay"))
        return fail("options '--record' and '--replay' exclude each other");
    if (line.Has("verify") && !line.Has("replay"))
        return fail("option '--verify' needs '--replay FILE'");
    if (line.Has("keys") && !line.Has("record"))
        return fail("option '--keys' needs '--record FILE'");
    if (line.Has("keys"))
        options.Keys = absolute(line.Value("keys"));
    if (line.Has("record")) {
        options.Record = absolute(line.Value("record"));
        const std::filesystem::path folder = std::filesystem::path(options.Record).parent_path();
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec))
            return fail("recording '" + line.Value("record") + "': the folder does not exist");
        if (std::filesystem::is_directory(options.Record, ec))
            return fail("recording '" + line.Value("record") + "': is a folder");
    }
    if (line.Has("replay")) {
        options.Replay = absolute(line.Value("replay"));
        options.ReplayAsGiven = line.Value("replay");
    }
    options.Verify = line.Has("verify");
    if (!ReadTestEnvironment(std::getenv("QB_TICK_SPEED"), std::getenv("QB_SEED"), options, error))
        return fail(error);
    return std::nullopt;
}
