// The settings store: its operations, its folders, the recent-files list, and saves that
// fail without losing the file already on disk.
#include "config/helpers.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

using cfgtest::Dump;
using cfgtest::Lines;
using cfgtest::ReadFile;
using cfgtest::TempDir;
using cfgtest::WriteFile;

namespace fs = std::filesystem;

// Dump lists options in stored order, so these strings check position as well as value. Setting an
// option to its own class rewrites it in place: FrogsCollision stays first when it turns from
// false to true. Setting it to another class drops it and adds the new one at the end.
TEST(ConfigStore, SetKeepsPlaceForSameClassAndMovesAnotherClassToTheEnd)
{
    TConfig config("x.cfg", "");
    config.SetBoolean("Game", "FrogsCollision", false);
    config.SetInteger("Game", "NumberOfFrogs", 2);
    config.SetBoolean("Game", "FrogsCollision", true);
    EXPECT_EQ(Dump(config), "Game{FrogsCollision:B=1,NumberOfFrogs:I=2}");

    config.SetInteger("Game", "FrogsCollision", 1);
    EXPECT_EQ(Dump(config), "Game{NumberOfFrogs:I=2,FrogsCollision:I=1}");
    // Asking with both defaults shows that each answer is the default and not the stored 1 read as
    // true.
    EXPECT_TRUE(config.GetBoolean("Game", "FrogsCollision", true)); // an Integer is not read as a Boolean
    EXPECT_FALSE(config.GetBoolean("Game", "FrogsCollision", false));

    // Both calls change the class, so each option moves to the end in turn: first NumberOfFrogs
    // goes behind FrogsCollision, then FrogsCollision goes behind it again.
    config.SetForm("Game", "NumberOfFrogs", TRect{1, 2, 3, 4}, 5);
    config.SetString("Game", "FrogsCollision", "on");
    EXPECT_EQ(Dump(config), "Game{NumberOfFrogs:W=1,2,3,4,5,FrogsCollision:S=on}");
    config.SetForm("Game", "NumberOfFrogs", TRect{}, 0); // a window that is set always goes last
    EXPECT_EQ(Dump(config), "Game{FrogsCollision:S=on,NumberOfFrogs:W=0,0,0,0,0}");
}

// The name alone decides. A name held by another class counts as taken, so the String for "a" and
// the Int64 for "b" are dropped and the first values stay.
TEST(ConfigStore, EnsureAddsOnlyWhenTheNameIsFree)
{
    TConfig config("x.cfg", "");
    config.EnsureInteger("G", "a", 1);
    config.EnsureString("G", "a", "x");
    config.EnsureBoolean("G", "b", true);
    config.EnsureInt64("G", "b", 7);
    config.EnsureInt64("G", "c", 7);
    EXPECT_EQ(Dump(config), "G{a:I=1,b:B=1,c:L=7}");
}

TEST(ConfigStore, GettersReadOnlyTheirOwnClass)
{
    TConfig config("x.cfg", "");
    // The store is empty here, so GetGroup has to make the group, unlike the getters below, which
    // leave Groups as it was.
    TGroup* group = config.GetGroup("G");
    group->AddInt64("wide", 4294967301LL); // 2^32 + 5
    group->AddInt64("negative", -1);
    // The low 32 bits are 0x80000000, which as a signed 32-bit number is INT32_MIN.
    group->AddInt64("high", 0x80000000LL);
    group->AddString("s", "text");
    group->AddInteger("i", 42);
    // Pushed straight into Options so that the Boolean holds 200, neither 0 nor 1. It must still
    // read as true.
    group->Options.push_back(std::make_unique<TOptionBoolean>("b", 200));

    // A row gives the answers of the three getters for one key. The values -7, "def" and false are
    // the defaults passed below, so they mean the class did not match or the key is missing.
    // GetInteger also reads an Int64 and keeps its low 32 bits, so "wide" gives 5.
    const struct {
        const char* key;
        int32_t integer;
        std::string text;
        bool boolean;
    } cases[] = {
        {"wide", 5, "def", false},
        {"negative", -1, "def", false},
        {"high", INT32_MIN, "def", false},
        {"s", -7, "text", false},
        {"i", 42, "def", false},
        {"b", -7, "def", true},
        {"missing", -7, "def", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config.GetInteger("G", c.key, -7), c.integer) << c.key;
        EXPECT_EQ(config.GetString("G", c.key, "def"), c.text) << c.key;
        EXPECT_EQ(config.GetBoolean("G", c.key, false), c.boolean) << c.key;
    }
    EXPECT_EQ(config.GetInteger("Missing", "i", 3), 3);
    EXPECT_EQ(config.Groups.size(), 1u); // reading creates nothing
}

TEST(ConfigStore, GroupNamesAreTrimmedAndBlankMeansDefault)
{
    TConfig config("x.cfg", "");
    TGroup* blank = config.AddGroup("  \t ");
    EXPECT_EQ(blank->Name, "Default");
    // The name being looked up goes through the same rule as the name being added, so an empty
    // string finds the group stored as "Default".
    EXPECT_EQ(config.FindGroup(""), blank);
    config.SetInteger(" \r\nGame\t", "a", 1);
    EXPECT_EQ(config.GetInteger("Game", "a", 0), 1);
    // Group names are compared with case.
    EXPECT_EQ(config.FindGroup("game"), nullptr);
    EXPECT_EQ(config.GetInteger("Game", " a", 0), 0); // option names are not trimmed
    // AddGroup does not look for an existing name. The groups are now Default, Game and a second
    // Game, which is why index 1 is the one a lookup must return.
    config.AddGroup("Game");
    EXPECT_EQ(config.Groups.size(), 3u);
    EXPECT_EQ(config.FindGroup("Game"), config.Groups[1].get()); // lookups find the first
}

// Deleting goes through a group that is made on demand, so a mere delete can change the saved
// file: an empty group is written as its opening and closing tags with nothing between.
TEST(ConfigStore, DeleteOptionOnAMissingGroupCreatesItAndItIsSaved)
{
    TConfig config("x.cfg", "");
    config.SetInteger("A", "x", 1);
    config.SetInteger("A", "y", 2);
    config.DeleteOption("A", "x");
    config.DeleteOption("Nowhere", "x");
    EXPECT_EQ(Dump(config), "A{y:I=2} Nowhere{}");
    EXPECT_EQ(config.SaveToText(), Lines({"<A>", " <y type=\"Integer\">", "  2", " </y>", "</A>", "<Nowhere>", "</Nowhere>"}));
}

TEST(ConfigStore, MissingFileLoadsEmptyAndSavesAnEmptyFileInNewFolders)
{
    TempDir dir;
    TConfig config("Quonbrel.cfg", dir.Path + "a/b/c");
    EXPECT_EQ(config.Folder(), dir.Path + "a/b/c/");
    // False tells the caller that no file was read. The store is then empty but usable, and the
    // getters fall back to their defaults without adding groups.
    EXPECT_FALSE(config.Load());
    EXPECT_TRUE(config.Groups.empty());
    EXPECT_EQ(config.GetInteger("Graphics", "resx", 800), 800);
    EXPECT_TRUE(config.GetBoolean("Game", "FrogsCollision", true));
    EXPECT_EQ(config.GetString("Game", "name", "x"), "x");
    EXPECT_TRUE(config.Groups.empty());
    ASSERT_TRUE(config.Save());
    ASSERT_TRUE(fs::is_regular_file(dir.Path + "a/b/c/Quonbrel.cfg"));
    EXPECT_EQ(fs::file_size(dir.Path + "a/b/c/Quonbrel.cfg"), 0u);
    // An empty file loads with success, which sets it apart from the missing file above.
    EXPECT_TRUE(config.Load());

    // A folder given without its final slash gets one, but an empty folder stays empty. The path
    // is then the bare file name, relative to the working directory, and not "/Quonbrel.cfg".
    config.SetFolder(dir.Path + "d");
    EXPECT_EQ(config.Path(), dir.Path + "d/Quonbrel.cfg");
    config.SetFolder("");
    EXPECT_EQ(config.Path(), "Quonbrel.cfg");
}

namespace {

// Sets or clears environment variables for the life of the guard.
class EnvGuard {
public:
    // No value means the variable is unset, which the folder code can tell from one set to an
    // empty string. The name is kept as a pointer, so it must outlive the guard; the callers pass
    // literals.
    EnvGuard(const char* name, std::optional<std::string> value) : name_(name)
    {
        // The old value is copied before Apply runs, because setenv and unsetenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        Apply(value);
    }
    ~EnvGuard() { Apply(old_); }

private:
    void Apply(const std::optional<std::string>& value)
    {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(ConfigFolders, ExpandFolderMacro)
{
    // Empty braces leave a variable unset, while "" sets it to nothing. An empty XDG_CONFIG_HOME
    // counts as unset, so the fourth row falls back to .config under HOME. Macro names are matched
    // with case, and an unknown one stays in the path as plain text. Backslashes become slashes,
    // and a result that is not empty ends with a single slash.
    const struct {
        std::optional<std::string> configHome, home, configDirs;
        std::string base, sub, expected;
    } cases[] = {
        {"/xdg/home", "/home/u", {}, "$User", "Harrowmil\\QuonbrelVesk", "/xdg/home/Harrowmil/QuonbrelVesk/"},
        {"/xdg/home/", "/home/u", {}, "$User", "Harrowmil\\QuonbrelVesk\\", "/xdg/home/Harrowmil/QuonbrelVesk/"},
        {{}, "/home/u", {}, "$User", "Harrowmil\\QuonbrelVesk", "/home/u/.config/Harrowmil/QuonbrelVesk/"},
        {"", "/home/u/", {}, "$User", "Sub", "/home/u/.config/Sub/"},
        {{}, {}, {}, "$User", "Harrowmil\\QuonbrelVesk", "Harrowmil/QuonbrelVesk/"}, // no folder: relative
        {"/xdg/home", "/home/u", {}, "$user", "Harrowmil\\QuonbrelVesk", "$user/Harrowmil/QuonbrelVesk/"},
        {{}, "/home/u", "/etc/one:/etc/two", "$AllUsers", "Sub", "/etc/one/Sub/"},
        {{}, "/home/u", {}, "$AllUsers", "Sub", "/etc/xdg/Sub/"},
        {{}, "/home/u", "", "$allusers", "Sub", "$allusers/Sub/"},
        {{}, "/home/u", {}, "/opt/x", "", "/opt/x/"},
        {{}, "/home/u", {}, "", "", ""},
    };
    for (const auto& c : cases) {
        // The guards live for one pass of the loop, so a row's settings are undone before the next
        // row applies its own.
        EnvGuard a("XDG_CONFIG_HOME", c.configHome), b("HOME", c.home), d("XDG_CONFIG_DIRS", c.configDirs);
        EXPECT_EQ(ExpandFolderMacro(c.base, c.sub), c.expected) << c.base << " " << c.sub;
    }
    EnvGuard a("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(SpecialFolder(26), "/cfg/");
    EXPECT_EQ(SpecialFolder(5), "");
}

TEST(ConfigFolders, ForceFoldersCreatesEveryMissingFolderAndPassesOverFailures)
{
    TempDir dir;
    // A final slash makes no difference: the last name is created as a folder with or without it,
    // as the next call shows.
    ForceFolders(dir.Path + "one/two/three/");
    EXPECT_TRUE(fs::is_directory(dir.Path + "one/two/three"));
    ForceFolders(dir.Path + "one/four");
    EXPECT_TRUE(fs::is_directory(dir.Path + "one/four"));
    WriteFile(dir.Path + "file", "keep");
    ForceFolders(dir.Path + "file/sub/"); // cannot be made under a file
    EXPECT_EQ(ReadFile(dir.Path + "file"), "keep");
}

// The part before the last separator is shortened when it is longer than max: its first 2
// characters stay, then "...", then its last max - 2. With max 6, "abcdefg" becomes "ab...defg";
// with max 2 nothing follows the dots. The last separator and the file name are kept whole, so the
// result can be longer than max.
TEST(ConfigRecentFiles, ShortenPath)
{
    const struct {
        std::string path;
        int max;
        std::string expected;
    } cases[] = {
        {"C:/Games/Pond/data/level1.txt", 6, "C:...data/level1.txt"},
        {"level1.txt", 6, "level1.txt"},
        {"/level1.txt", 6, "/level1.txt"},   // a separator only at the first character
        {"abcdef/x.txt", 6, "abcdef/x.txt"}, // 6 characters are not shortened
        {"abcdefg/x.txt", 6, "ab...defg/x.txt"},
        {"/home/user/games/", 6, "/h...ames/"},
        {"abcdefg/x", 2, "ab.../x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRecentFileList::ShortenPath(c.path, c.max), c.expected) << c.path;
}

TEST(ConfigRecentFiles, StoredWithTheSaveAndReloadedWithTheLoad)
{
    TempDir dir;
    TConfig config("x.cfg", dir.Path);
    config.SetString("Recent", "File0", "old0");
    config.SetString("Recent", "File1", "old1");
    config.SetString("Recent", "File2", "old2");
    config.SetString("Recent", "File4", "beyond the list");
    // A list of 4 owns File0 to File3. Saving its one item rewrites File0 in place and removes
    // File1 and File2, while File4 lies outside the range and is kept.
    TRecentFileList list(&config, "Recent", 4);
    list.Items = {{"/games/pond/a.txt", ""}};
    // The store keeps a pointer to the list, so the list must stay alive for the saves and loads
    // made while it is attached.
    config.RecentFiles = &list;
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(Dump(config), "Recent{File0:S=/games/pond/a.txt,File4:S=beyond the list}");

    list.Items.clear();
    config.SetString("Recent", "File1", "/a/b/c/d/e/f/g.txt");
    config.SetString("Recent", "File3", "after a gap");
    // Detached for this save, or the empty list would be stored over the options just set by hand.
    config.RecentFiles = nullptr;
    ASSERT_TRUE(config.Save());
    config.RecentFiles = &list;
    ASSERT_TRUE(config.Load());
    // Loading stops at the first missing number. File2 is absent, so File3 is not reached.
    ASSERT_EQ(list.Items.size(), 2u);
    EXPECT_EQ(list.Items[0].FileName, "/games/pond/a.txt");
    // The menu text is the position counted from 1 and the shortened path: "/games/pond" has 11
    // characters and becomes "/g...pond".
    EXPECT_EQ(list.Items[0].MenuItem, "&1. /g...pond/a.txt");
    EXPECT_EQ(list.Items[1].MenuItem, "&2. /a.../e/f/g.txt");

    // With no store attached, both calls do nothing and the item stays.
    TRecentFileList detached(nullptr, "Recent", 4);
    detached.Items = {{"x", ""}};
    detached.SaveToConfig();
    detached.LoadFromConfig();
    EXPECT_EQ(detached.Items.size(), 1u);
}

// ConfigSaveFailAfterBytes is shared by the whole program and -1 turns the forced failure off.
// Resetting it in TearDown matters because a failed ASSERT leaves the test body early, and later
// saves would then fail too.
class ConfigSave : public testing::Test {
protected:
    void TearDown() override { ConfigSaveFailAfterBytes = -1; }

    // The folder holds only the files named.
    static void ExpectOnlyFiles(const std::string& folder, std::vector<std::string> names)
    {
        // A directory is listed in no set order, so both lists are sorted before they are
        // compared.
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }
};

TEST_F(ConfigSave, FailedWriteLeavesTheOldFileIntact)
{
    TempDir dir;
    TConfig config("Quonbrel.cfg", dir.Path);
    config.SetInteger("Game", "NumberOfFrogs", 2);
    ASSERT_TRUE(config.Save());
    const std::string old = ReadFile(config.Path());
    config.SetInteger("Game", "NumberOfFrogs", 6);
    // Long enough that the text is still being written when the largest limit below, 100000 bytes,
    // is reached.
    config.SetString("Game", "Long", std::string(200000, 'x'));
    const std::string before = Dump(config);

    for (int64_t failAfter : {0, 1, 10, 100000}) {
        ConfigSaveFailAfterBytes = failAfter;
        EXPECT_FALSE(config.Save()) << failAfter;
        EXPECT_EQ(ReadFile(config.Path()), old) << failAfter;
        ExpectOnlyFiles(dir.Path, {"Quonbrel.cfg"});
        // A failed save must not change the store in memory either, so that the same values can be
        // saved later, as happens after the loop.
        EXPECT_EQ(Dump(config), before);
    }
    ConfigSaveFailAfterBytes = -1;
    ASSERT_TRUE(config.Save());
    TConfig reread("Quonbrel.cfg", dir.Path);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInteger("Game", "NumberOfFrogs", 0), 6);
    ExpectOnlyFiles(dir.Path, {"Quonbrel.cfg"});
}

TEST_F(ConfigSave, UnwritablePlacesFailWithoutHarm)
{
    TempDir dir;
    WriteFile(dir.Path + "plain", "not a folder");
    // A folder cannot be made beneath a plain file, not even by root, so this failure does not
    // depend on who runs the tests.
    TConfig underFile("Quonbrel.cfg", dir.Path + "plain/sub");
    underFile.SetInteger("A", "x", 1);
    EXPECT_FALSE(underFile.Save());
    EXPECT_EQ(ReadFile(dir.Path + "plain"), "not a folder");

    // The file's place is taken by a folder: the new file cannot be put there.
    fs::create_directory(dir.Path + "Quonbrel.cfg");
    WriteFile(dir.Path + "Quonbrel.cfg/inside", "kept");
    TConfig blocked("Quonbrel.cfg", dir.Path);
    blocked.SetInteger("A", "x", 1);
    EXPECT_FALSE(blocked.Save());
    EXPECT_EQ(ReadFile(dir.Path + "Quonbrel.cfg/inside"), "kept");
    ExpectOnlyFiles(dir.Path, {"Quonbrel.cfg", "plain"});
    EXPECT_FALSE(blocked.Load()); // a folder is not a readable file
    EXPECT_TRUE(blocked.Groups.empty());
}

TEST_F(ConfigSave, ReplacesTheFileALinkNamesAndKeepsTheLink)
{
    TempDir home, dotfiles;
    fs::create_directory(dotfiles.Path + "cfg");
    WriteFile(dotfiles.Path + "cfg/Quonbrel.cfg", Lines({"<A>", "</A>"}));
    // A relative link into the dotfiles folder, reached through a second, absolute link.
    fs::create_directory(home.Path + "conf");
    // A relative link is resolved from the folder that holds it, so the target is worked out from
    // conf and not from the working directory.
    fs::create_symlink(fs::relative(dotfiles.Path + "cfg/Quonbrel.cfg", home.Path + "conf"),
                       home.Path + "conf/real.cfg");
    fs::create_symlink(home.Path + "conf/real.cfg", home.Path + "Quonbrel.cfg");

    TConfig config("Quonbrel.cfg", home.Path);
    ASSERT_TRUE(config.Load());
    config.SetInteger("Game", "NumberOfFrogs", 3);
    ASSERT_TRUE(config.Save());

    // Moving the finished file onto the link's own name would have put a plain file in the link's
    // place. The save has to follow both links and replace the file at the end of them.
    EXPECT_TRUE(fs::is_symlink(home.Path + "Quonbrel.cfg"));
    EXPECT_TRUE(fs::is_symlink(home.Path + "conf/real.cfg"));
    TConfig reread("Quonbrel.cfg", dotfiles.Path + "cfg/");
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(Dump(reread), "A{} Game{NumberOfFrogs:I=3}");
    // None of the three folders on the way may keep a temporary file.
    ExpectOnlyFiles(home.Path, {"Quonbrel.cfg", "conf"});
    ExpectOnlyFiles(home.Path + "conf", {"real.cfg"});
    ExpectOnlyFiles(dotfiles.Path + "cfg", {"Quonbrel.cfg"});

    // A failed write leaves the linked file and no temporary file in its folder.
    ConfigSaveFailAfterBytes = 5;
    config.SetInteger("Game", "NumberOfFrogs", 4);
    EXPECT_FALSE(config.Save());
    ConfigSaveFailAfterBytes = -1;
    EXPECT_TRUE(fs::is_symlink(home.Path + "Quonbrel.cfg"));
    ExpectOnlyFiles(dotfiles.Path + "cfg", {"Quonbrel.cfg"});
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInteger("Game", "NumberOfFrogs", 0), 3);

    // A link to a file not yet made creates it where the link points; a loop is refused.
    fs::create_symlink(dotfiles.Path + "cfg/new.cfg", home.Path + "new.cfg");
    TConfig fresh("new.cfg", home.Path);
    fresh.SetInteger("A", "x", 1);
    ASSERT_TRUE(fresh.Save());
    EXPECT_TRUE(fs::is_symlink(home.Path + "new.cfg"));
    EXPECT_EQ(ReadFile(dotfiles.Path + "cfg/new.cfg"), Lines({"<A>", " <x type=\"Integer\">", "  1", " </x>", "</A>"}));
    // The link names itself, so following it has no end and the save must give up and leave it
    // alone.
    fs::create_symlink("loop.cfg", home.Path + "loop.cfg");
    TConfig loop("loop.cfg", home.Path);
    loop.SetInteger("A", "x", 1);
    EXPECT_FALSE(loop.Save());
    EXPECT_TRUE(fs::is_symlink(home.Path + "loop.cfg"));
}

// A save keeps the file's mode, and a file whose mode forbids the saver to write is left as it
// is, with "Permission denied" as the reason. The saver is whoever runs the tests (root included: no write bit for anyone means keep
// it, even for root), or an ordinary user in a child process, as root may write any file.
TEST_F(ConfigSave, TheFilesModeStaysAndDecidesWhetherItIsWritten)
{
    using P = fs::perms;
    const P privateMode = P::owner_read | P::owner_write;
    const P sharedMode = privateMode | P::group_read | P::group_write | P::others_read;
    const P readOnly = P::owner_read | P::group_read | P::others_read;
    // byUser marks the saves made in the child process; saved is the outcome expected.
    struct Case {
        std::string name;
        P mode;
        bool byUser;
        bool saved;
    };
    const Case cases[] = {
        {"private.cfg", privateMode, false, true},
        {"shared.cfg", sharedMode, false, true},
        {"readonly.cfg", readOnly, false, false},
        {"user_private.cfg", privateMode, true, true},
        {"user_readonly.cfg", readOnly, true, false},
    };
    TempDir dir;
    const std::string text = Lines({"<Game>", "</Game>"});
    std::vector<std::string> names;
    for (const Case& c : cases) {
        // The text is written before the mode is set, as an ordinary user could not write to the
        // file once it is read-only.
        WriteFile(dir.Path + c.name, text);
        fs::permissions(dir.Path + c.name, c.mode);
        names.push_back(c.name);
    }
    // The folder is the user's, so only the file's own mode can stop the user's save.
    const uid_t user = geteuid() == 0 ? 65534 : geteuid();
    // Root hands the files to the unprivileged id 65534. Anyone else uses their own ids, so the
    // chown calls below change nothing and succeed.
    const gid_t group = geteuid() == 0 ? 65534 : getegid();
    ASSERT_EQ(chown(dir.Path.c_str(), user, group), 0);
    for (const Case& c : cases) {
        if (c.byUser) {
            // The user must own these files, or the owner bits in their modes would not apply to
            // the user's save.
            ASSERT_EQ(chown((dir.Path + c.name).c_str(), user, group), 0);
        }
    }

    // What a save answers: "" when it saved, else the reason it gives; a refusal says why.
    const auto save = [&](const Case& c) -> std::string {
        TConfig config(c.name, dir.Path);
        // The store is not loaded first, but this one option is enough to make a successful save
        // differ from the starting text, which the last loop relies on.
        config.SetInteger("Game", "NumberOfFrogs", 5);
        if (config.Save())
            return "";
        // A failure without a reason gets its own text, or it would look like the empty answer
        // that means success.
        return config.SaveError().empty() ? "(no reason)" : config.SaveError();
    };
    const auto answer = [](const Case& c) -> std::string { return c.saved ? "" : "Permission denied"; };
    for (const Case& c : cases) {
        if (!c.byUser) {
            EXPECT_EQ(save(c), answer(c)) << c.name;
        }
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0))
            _exit(3);
        // Failures noted by the test library in the child would be lost with its memory, so
        // mistakes are counted and passed back through the exit status.
        int wrong = 0;
        for (const Case& c : cases)
            if (c.byUser)
                wrong += save(c) != answer(c);
        // _exit skips destructors and exit handlers. A normal return would run the TempDir
        // destructor in the child and delete the folder the parent still has to check.
        _exit(wrong == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the user's saves (3: could not become the user)";

    for (const Case& c : cases) {
        // The text must have changed exactly where a save was expected, whichever process made it,
        // and the mode must be the same in both outcomes.
        EXPECT_EQ(ReadFile(dir.Path + c.name) != text, c.saved) << c.name;
        EXPECT_EQ(fs::status(dir.Path + c.name).permissions() & P::all, c.mode) << c.name;
    }
    ExpectOnlyFiles(dir.Path, names);
}
