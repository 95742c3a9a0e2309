/*
 * Turns the command line into a TGameOptions, or into an exit code when the program should not go
 * on. ReadGameOptions has the text parsed against the table from GameOptionTable, then checks how
 * the options go together and converts their values, with WholeNumber as the strict number reader
 * and ParseNetAddress for a typed address. The test settings from the environment come last,
 * through ReadTestEnvironment. The first problem found ends the reading with a message, so the
 * options may then be only partly filled.
 */
#include "shell/options.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "net/invite_code.h"
#include "platform/console.h"

TGameOptions GameOptions;

// Built once, on the first call, and kept for the rest of the program, so the reference stays
// valid. A row here only makes an option known; its effect comes from the code in ReadGameOptions
// that reads it by the same name.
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
        // ReadGameOptions accepts this option and "join" with an empty value: the host then keeps
        // the default port, and the joining side is left without an address.
        t.push_back({"host", "PORT", "wait for a second player on UDP port PORT (default 24750) and play with them",
                     true});
        t.push_back({"join", "HOST[:PORT]|CODE",
                     "play with the player waiting on HOST (default port 24750), or the one whose invite code is CODE",
                     true});
        t.push_back({"no-port-mapping", "", "with --host: do not ask the router to open the port (UPnP, NAT-PMP)"});
        t.push_back({"stun", "HOST[:PORT]",
                     "with --host or --join: learn the internet address from this STUN server (port 3478 by "
                     "default), or none"});
        t.push_back({"net-delay", "N", "with --host or --join: play this side's keys N ticks late, 0 to 3 (default 1)"});
        t.push_back({"no-window", "", "with --host or --join: play without window or sound (tests, servers)"});
        t.push_back({"play-keys", "FILE",
                     "with --host or --join: this side's player presses the keys of the recording FILE, then "
                     "ends the game"});
        return t;
    }();
    return table;
}

namespace {
// The whole of `text` as a decimal number without sign or spaces.
template <class T> bool WholeNumber(const char* text, T& value)
{
    const char* end = text + std::strlen(text);
    // from_chars would take a minus sign for a signed type, so the first character must be a
    // digit. Callers may therefore test only the upper limit where 0 is allowed. An empty text is
    // refused here too.
    if (text == end || *text < '0' || *text > '9')
        return false;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // Both tests are needed: the error code catches a number too large for T, the end pointer
    // catches trailing text. "12x" fails although 12 has already been stored in `value`, so
    // callers read into a local variable first.
    return ec == std::errc() && ptr == end;
}
} // namespace

// `host` and `port` are written only on success, so a refused text leaves the caller's values
// alone. "pond:5000" gives pond and 5000, "pond" gives pond and 24750, and "pond:" fails because
// no digits follow the colon.
bool ParseNetAddress(const std::string& text, std::string& host, uint16_t& port)
{
    // The split is at the last colon, and a name that still holds a colon is refused below. An
    // IPv6 address such as "::1" is therefore not accepted. Without a colon, substr takes the
    // whole text.
    const size_t colon = text.rfind(':');
    std::string name = text.substr(0, colon);
    unsigned number = 24750;
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        if (!WholeNumber(digits.c_str(), number) || number < 1 || number > 65535)
            return false;
    }
    if (name.empty() || name.size() > 253 || name.find_first_of(" \t:/") != std::string::npos)
        return false;
    host = name;
    port = static_cast<uint16_t>(number);
    return true;
}

// A null value leaves its option as it was; an empty string is not null and is refused as not
// being a number.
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

// The checks run in a fixed order and the first failure is the one reported. Wrong usage returns
// 2, a wrong invite code returns 1, and the parser's own code is passed on as it comes.
std::optional<int> ReadGameOptions(int argc, const char* const* argv, TGameOptions& options)
{
    const char* const program = "qbgame";
    TCommandLine line;
    std::ostringstream errors;
    if (auto code = ParseCommandLine(program, "Quonbrel Vesk: frogs on lily pads catch flies.", GameOptionTable(),
                                     argc, argv, line, std::cout, errors)) {
        // Help goes to standard output and leaves `errors` empty, so a message is reported only
        // when the parser wrote one.
        if (!errors.str().empty())
            ReportError("Quonbrel Vesk", errors.str());
        return code;
    }
    auto fail = [&](const std::string& what) {
        ReportError("Quonbrel Vesk", std::string(program) + ": " + what + "\n");
        return std::optional<int>(2);
    };
    std::string error;
    if (!ReadStartOptions(line, StartFolder(), options, error))
        return fail(error);
    options.NoSound = line.Has("no-sound");
    // The program moves to its own folder before it opens these: relative names are made whole.
    auto absolute = [](const std::string& given) {
        std::filesystem::path p(given);
        if (p.is_relative())
            p = std::filesystem::path(StartFolder()) / p;
        // The path is tidied as text only, so the file need not exist yet. Started in /games/pond,
        // "../a.rec" becomes /games/a.rec.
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
        // With an error code given, is_directory answers false instead of throwing when the path
        // cannot be examined. A folder that cannot be reached is thus refused here, before a game
        // is played that could not be recorded.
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
    options.Host = line.Has("host");
    options.Join = line.Has("join");
    const bool net = options.Host || options.Join;
    if (options.Host && options.Join)
        return fail("options '--host' and '--join' exclude each other");
    // Recording stays allowed in a network game; only the two options that supply a whole game of
    // their own are refused.
    if (net && (line.Has("replay") || line.Has("keys")))
        return fail(std::string("option '--") + (options.Host ? "host" : "join") + "' excludes '--replay' and '--keys'");
    for (const char* name : {"net-delay", "no-window", "play-keys", "stun"})
        if (line.Has(name) && !net)
            return fail(std::string("option '--") + name + "' needs '--host' or '--join'");
    // An empty value keeps the default port. Here 0 is valid, unlike in ParseNetAddress, and the
    // limit is tested before the value is narrowed to 16 bits.
    if (options.Host && !line.Value("host").empty()) {
        unsigned port = 0;
        if (!WholeNumber(line.Value("host").c_str(), port) || port > 65535)
            return fail("port '" + line.Value("host") + "': not a whole number from 0 to 65535");
        options.Port = static_cast<uint16_t>(port);
    }
    // Codes are recognised before addresses, so a text that looks like a code but does not decode
    // is never tried as a host name.
    if (options.Join && LooksLikeCode(line.Value("join"))) {
        // An invite code: a mistyped one is refused at once, before any window opens.
        const std::optional<TCodeAddress> code = DecodeCode(line.Value("join"));
        if (!code || code->Kind != TCodeKind::Invite) {
            ReportError("Quonbrel Vesk", std::string(program) + ": THAT CODE IS NOT RIGHT: '" + line.Value("join") +
                                             "'" + (code ? " is an answer code, for the host" : "") + "\n");
            return 1;
        }
        options.JoinAddress = FormatAddress(code->Address);
        options.Port = code->Port;
        options.JoinTicket = code->Ticket;
        options.JoinByCode = true;
    } else if (options.Join && !line.Value("join").empty()) {
        // With nothing given, JoinAddress stays empty, which later means that the address is still
        // to be asked for.
        if (!ParseNetAddress(line.Value("join"), options.JoinAddress, options.Port))
            return fail("address '" + line.Value("join") + "': not HOST or HOST:PORT with a port from 1 to 65535");
    }
    if (line.Has("net-delay")) {
        int delay = 0;
        // No test for a negative delay is needed, since WholeNumber refuses a sign.
        if (!WholeNumber(line.Value("net-delay").c_str(), delay) || delay > 3)
            return fail("delay '" + line.Value("net-delay") + "': not a whole number from 0 to 3");
        options.NetDelay = delay;
    }
    if (line.Has("no-port-mapping") && !options.Host)
        return fail("option '--no-port-mapping' needs '--host'");
    options.NoPortMapping = line.Has("no-port-mapping");
    options.Stun = line.Value("stun");
    // An empty Stun already means the settings' or the default list, so an option given with an
    // empty value is refused rather than silently taken for that.
    if (line.Has("stun") && options.Stun.empty())
        return fail("option '--stun' needs a server, HOST[:PORT], or none");
    options.NoWindow = line.Has("no-window");
    // This must come after the join value has been read, since it depends on whether an address
    // was found.
    if (options.NoWindow && options.Join && options.JoinAddress.empty())
        return fail("option '--no-window' needs '--join HOST[:PORT]': without a window nobody can type the address");
    if (line.Has("play-keys"))
        options.PlayKeys = absolute(line.Value("play-keys"));
    if (!ReadTestEnvironment(std::getenv("QB_TICK_SPEED"), std::getenv("QB_SEED"), options, error))
        return fail(error);
    return std::nullopt;
}
