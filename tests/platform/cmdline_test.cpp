/*
 * Checks how a command line becomes the settings a run starts with. Arguments first go through
 * ParseCommandLine, which either fills the given options and returns no code, or prints something
 * and returns the exit status: 0 for help and version, 2 for a wrong line. Only an accepted line
 * goes on to ReadStartOptions, which resolves the settings file and the display choice or refuses
 * them with a reason. NewSettingsStore then opens the store those options name. The tests of the
 * second stage work in a temporary folder of their own, which serves as the base for relative
 * paths.
 */
#include "platform/cmdline.h"
#include "platform/startoptions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/config.h"

namespace {
// An empty second field marks an option that takes no value; otherwise it is the value's name in
// the help and in error messages.
const std::vector<TCommandOption> Table = {
    {"config", "FILE", "use FILE"}, {"window", "", "in a window"}, {"no-sound", "", "silently"}};

// An empty code means the program should carry on; otherwise it is the exit status.
struct TRun {
    std::optional<int> code;
    TCommandLine line;
    std::string out, err;
};

// Puts the program's name in front, since the parser expects its arguments laid out as in main.
// The vector is taken by value, so the caller's case stays as it was. Two separate streams let the
// tests tell standard output from standard error.
TRun Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "prog");
    TRun run;
    std::ostringstream out, err;
    run.code = ParseCommandLine("prog", "Prog does things.", Table, static_cast<int>(args.size()), args.data(),
                                run.line, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}
} // namespace

TEST(CommandLine, AcceptedLinesRunWithTheirOptions)
{
    // A given option without a value is stored with an empty string, so its presence in the map is
    // what counts. When an option is repeated the last one wins: "a" then "b" leaves "b".
    struct TCase {
        std::vector<const char*> args;
        std::map<std::string, std::string> given;
    };
    const TCase cases[] = {
        {{}, {}},
        {{"--window"}, {{"window", ""}}},
        {{"--config", "a.cfg", "--no-sound"}, {{"config", "a.cfg"}, {"no-sound", ""}}},
        {{"--config=b.cfg"}, {{"config", "b.cfg"}}},
        {{"--config", "a", "--config", "b"}, {{"config", "b"}}},
        // A value may itself start with dashes; "--" ends the options.
        {{"--config", "--window", "--"}, {{"config", "--window"}}},
    };
    for (const TCase& c : cases) {
        const TRun run = Parse(c.args);
        EXPECT_FALSE(run.code.has_value()) << run.err;
        EXPECT_EQ(run.line.Given, c.given);
        EXPECT_EQ(run.out + run.err, "");
    }
}

TEST(CommandLine, WrongLinesPrintTheUsageOnStandardErrorAndExit2)
{
    // "--windowed" shows that a known name with more letters behind it does not match. In the last
    // case the unknown option comes first and ends the parsing, so the later --help is not
    // honoured.
    struct TCase {
        std::vector<const char*> args;
        std::string message;
    };
    const TCase cases[] = {
        {{"--bogus"}, "prog: unknown option '--bogus'"},
        {{"-w"}, "prog: unknown option '-w'"},
        {{"play"}, "prog: unexpected argument 'play'"},
        {{"--", "play"}, "prog: unexpected argument 'play'"},
        {{"--config"}, "prog: option '--config' needs a value (FILE)"},
        {{"--config="}, "prog: option '--config' needs a value (FILE), not an empty one"},
        {{"--window=yes"}, "prog: option '--window' takes no value"},
        {{"--windowed"}, "prog: unknown option '--windowed'"},
        {{"--bogus", "--help"}, "prog: unknown option '--bogus'"},
    };
    for (const TCase& c : cases) {
        const TRun run = Parse(c.args);
        ASSERT_TRUE(run.code.has_value()) << c.message;
        EXPECT_EQ(*run.code, 2);
        EXPECT_EQ(run.out, "");
        // Only the first line of the error must equal the message, because the usage text follows
        // it.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
        EXPECT_NE(run.err.find("Usage: prog [OPTION]..."), std::string::npos);
    }
}

TEST(CommandLine, HelpAndVersionPrintOnStandardOutputAndExit0)
{
    // A valid option ahead of --help does not keep the help from being shown.
    const TRun help = Parse({"--window", "--help"});
    ASSERT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(help.out.rfind("Prog does things.\n\nUsage: prog [OPTION]...\n", 0), 0u) << help.out;
    // Every option of the table and the two standard ones, with their value names, aligned.
    for (const char* row : {"  --config FILE  use FILE\n", "  --window       in a window\n",
                            "  --no-sound     silently\n", "  --help         show this help and exit\n",
                            "  --version      show the version and exit\n"})
        EXPECT_NE(help.out.find(row), std::string::npos) << row << " in\n" << help.out;

    const TRun version = Parse({"--version"});
    ASSERT_EQ(version.code, 0);
    EXPECT_EQ(version.out, std::string("prog ") + ProgramVersion() + "\n");
    // Semantic versioning: three numbers.
    int major = -1, minor = -1, patch = -1;
    // sscanf returns how many values it read, so 3 means that all three numbers were found.
    EXPECT_EQ(std::sscanf(ProgramVersion(), "%d.%d.%d", &major, &minor, &patch), 3);
}

class StartOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests running at the same time out of each
        // other's folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("qb_startoptions_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_ / "sub");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test reads it.
        std::ofstream(dir_ / "ok.cfg") << "<Graphics>\r\n</Graphics>\r\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs both stages as a program would. The arguments must parse, so a refusal returned from
    // here comes from ReadStartOptions, with dir_ in the place of the current folder.
    bool Read(std::vector<const char*> args, TStartOptions& options, std::string& error)
    {
        args.insert(args.begin(), "prog");
        TCommandLine line;
        std::ostringstream out, err;
        const std::vector<TCommandOption> table = {ConfigOption(), DisplayOptions()[0], DisplayOptions()[1]};
        EXPECT_FALSE(ParseCommandLine("prog", "", table, static_cast<int>(args.size()), args.data(), line, out, err));
        return ReadStartOptions(line, dir_.string(), options, error);
    }

    std::filesystem::path dir_;
};

TEST_F(StartOptionsTest, ConfigNamesTheStoreFileAbsolutely)
{
    // Paths are compared as text, so "sub/../ok.cfg" must come back with its dots resolved. An
    // absolute path ignores dir_ but is tidied in the same way.
    struct TCase {
        const char* given;
        std::filesystem::path expected;
    };
    const TCase cases[] = {
        {"ok.cfg", dir_ / "ok.cfg"},
        {"sub/../ok.cfg", dir_ / "ok.cfg"},
        {"new.cfg", dir_ / "new.cfg"}, // not there yet: written on closing
        {"/tmp/../tmp/x.cfg", "/tmp/x.cfg"},
    };
    for (const TCase& c : cases) {
        TStartOptions options;
        std::string error;
        ASSERT_TRUE(Read({"--config", c.given}, options, error)) << error;
        EXPECT_EQ(options.ConfigFile, c.expected.string());
        // The caller owns the store returned, hence the unique_ptr.
        std::unique_ptr<TConfig> store(NewSettingsStore(options));
        EXPECT_EQ(store->Path(), c.expected.string());
    }
    // Without --config the usual file in the user's folder.
    TStartOptions none;
    std::string error;
    ASSERT_TRUE(Read({}, none, error));
    std::unique_ptr<TConfig> store(NewSettingsStore(none));
    EXPECT_EQ(store->FileName(), "Quonbrel.cfg");
    EXPECT_EQ(store->Folder(), ExpandFolderMacro("$User", "Harrowmil\\QuonbrelVesk"));
}

TEST_F(StartOptionsTest, BadConfigPathsAreRefusedWithTheReason)
{
    // A file that does not exist yet is accepted elsewhere, but its folder must exist, which
    // "missing/x.cfg" breaks. The reason is searched for within the error, so it may be just a
    // part of the message.
    struct TCase {
        const char* given;
        const char* reason;
    };
    const TCase cases[] = {
        {"sub", "settings file 'sub': is a folder"},
        {"sub/", "settings file 'sub/': is a folder"},
        {"missing/x.cfg", "No such file or directory"},
        {"ok.cfg/x.cfg", "settings file 'ok.cfg/x.cfg': Not a directory"},
        {"/dev/null", "settings file '/dev/null': not a regular file"},
    };
    for (const TCase& c : cases) {
        TStartOptions options;
        std::string error;
        EXPECT_FALSE(Read({"--config", c.given}, options, error)) << c.given;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.given << ": " << error;
        // A refused path must not be left behind in the options.
        EXPECT_EQ(options.ConfigFile, "");
    }
    // Nothing was created on the way.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

TEST_F(StartOptionsTest, AnUnreadableConfigIsRefused)
{
    const std::filesystem::path file = dir_ / "secret.cfg";
    std::ofstream(file) << "<Sound>\r\n</Sound>\r\n";
    chmod(file.c_str(), 0);
    // Root reads every file: check as an ordinary user in a child process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit on each path; returning would run TearDown and the remaining tests
    // a second time.
    if (child == 0) {
        // Opens the folder to other users while the child still owns it, so that the file's own
        // mode is what stops the read.
        chmod(dir_.c_str(), 0755);
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. Status 3 tells a failed change of user from a failed check.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        TStartOptions options;
        std::string error;
        TCommandLine line;
        // The option is filled in directly, without the parser. The path is absolute, so the base
        // folder "/" plays no part.
        line.Given["config"] = file.string();
        const bool ok = ReadStartOptions(line, "/", options, error);
        _exit(!ok && error.find("cannot be read: Permission denied") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status means something only if the child ended normally, so a crash has to be
    // caught here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(StartOptionsTest, WindowAndFullscreenChooseForThisRunAndExcludeEachOther)
{
    // Fullscreen has three states: -1 when neither option is given, 0 for a window and 1 for the
    // full screen. In the refused case only the error is compared, not this number.
    struct TCase {
        std::vector<const char*> args;
        bool ok;
        int fullscreen;
    };
    const TCase cases[] = {
        {{}, true, -1},
        {{"--window"}, true, 0},
        {{"--fullscreen"}, true, 1},
        {{"--window", "--fullscreen"}, false, -1},
    };
    for (const TCase& c : cases) {
        TStartOptions options;
        std::string error;
        EXPECT_EQ(Read(c.args, options, error), c.ok);
        if (c.ok)
            EXPECT_EQ(options.Fullscreen, c.fullscreen);
        else
            EXPECT_EQ(error, "options '--window' and '--fullscreen' exclude each other");
    }
}

// A value that may be left out is taken only when the next argument is no option.
TEST(CommandLine, AnOptionalValueIsTakenOnlyWhenGiven)
{
    // The fourth field, true, lets the value be left out.
    const std::vector<TCommandOption> table = {{"host", "PORT", "wait on PORT", true}, {"window", "", "in a window"}};
    struct TCase {
        std::vector<const char*> args;
        std::map<std::string, std::string> given;
    };
    // "-1" starts with a dash, so --host does not take it and it is then refused as an option of
    // its own. An empty map marks a line that must be refused.
    const TCase cases[] = {
        {{"--host"}, {{"host", ""}}},
        {{"--host", "77"}, {{"host", "77"}}},
        {{"--host=78"}, {{"host", "78"}}},
        {{"--host", "--window"}, {{"host", ""}, {"window", ""}}},
        {{"--host", "-1"}, {}}, // not a value: an unknown option
    };
    for (const TCase& c : cases) {
        std::vector<const char*> args = c.args;
        args.insert(args.begin(), "prog");
        TCommandLine line;
        std::ostringstream out, err;
        const std::optional<int> code =
            ParseCommandLine("prog", "", table, static_cast<int>(args.size()), args.data(), line, out, err);
        if (c.given.empty()) {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(err.str().substr(0, err.str().find('\n')), "prog: unknown option '-1'");
        } else {
            EXPECT_FALSE(code.has_value()) << err.str();
            EXPECT_EQ(line.Given, c.given);
        }
    }
    // The usage puts square brackets around a value that may be left out.
    EXPECT_NE(CommandUsage("prog", table).find("  --host [PORT]  wait on PORT\n"), std::string::npos)
        << CommandUsage("prog", table);
}
