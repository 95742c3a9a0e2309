/*
 * Runs the configuration program's logic without a real window or keyboard. Display modes are
 * filtered and sorted into rows, LoadSettings turns a TConfig into the values shown, and
 * SaveSettings writes those values back. The form and dialog tests call the event handlers
 * directly, in the order a user would cause them. KeyBindings and Form2 are globals shared by the
 * form and the capture dialog, so the fixtures set up what they need and clear Form2 afterwards.
 * Tests that need a file keep it in a temporary folder.
 */
#include "konfig/konfig.h"
#include "konfig/konfig_ui.h"

#include <gtest/gtest.h>

#include "default_keys.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    // The process id keeps parallel test programs apart and the counter keeps folders within one
    // program apart. An id can come round again, so leftovers under the same name are removed
    // first.
    TempFolder()
    {
        path_ = fs::temp_directory_path() / ("konfig_test_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    // Ends in a slash because callers append the file name directly.
    std::string Path() const { return path_.string() + "/"; }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

// Binary mode keeps the CR LF pairs that the expected texts contain. A file that cannot be opened
// reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One option as it stands in the file: the tags indented by one space, the value by two, lines
// ended by CR LF. It serves both to build whole files and as a text to search for in them.
std::string IntegerOption(const std::string& name, int value)
{
    return " <" + name + " type=\"Integer\">\r\n  " + std::to_string(value) + "\r\n </" + name + ">\r\n";
}

TKonfigSettings DefaultShown()
{
    TKonfigSettings s;
    SetDefaultKeys(s.Keys);
    return s;
}

// ---- the display-mode list ----

TEST(ModeList, KeepsSixteenBitsAndMoreSortsDescendingKeepsTwins)
{
    // The 8 and 15 bit modes drop out, leaving 10 of 12. Order goes by width, height, depth and
    // then rate, so 1024 x 768 at 32 bits and 60 Hz stands above 16 bits and 85 Hz.
    const std::vector<TDisplayMode> offered = {
        {640, 480, 8, 60},    {800, 600, 16, 60},   {1024, 768, 32, 60}, {1024, 768, 32, 85},
        {640, 480, 15, 60},   {1024, 768, 16, 85},  {800, 600, 32, 60},  {1024, 768, 32, 60},
        {1280, 720, 32, 60},  {1280, 1024, 24, 0},  {800, 600, 32, 75},  {1280, 1024, 32, 0},
    };
    const std::vector<TDisplayMode> expected = {
        {1280, 1024, 32, 0}, {1280, 1024, 24, 0}, {1280, 720, 32, 60}, {1024, 768, 32, 85},
        {1024, 768, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 16, 85}, {800, 600, 32, 75},
        {800, 600, 32, 60},  {800, 600, 16, 60},
    };
    EXPECT_EQ(BuildModeList(offered), expected);
}

TEST(ModeList, EmptyWhenNothingOfSixteenBitsIsOffered)
{
    EXPECT_TRUE(BuildModeList({}).empty());
    EXPECT_TRUE(BuildModeList({{640, 480, 8, 60}, {800, 600, 15, 60}}).empty());
}

TEST(ModeList, RowFormat)
{
    // Width and height are padded to four places and the rate to three; the depth follows five
    // spaces unpadded. Longer numbers are not cut but widen the row, as the last case shows.
    const struct {
        TDisplayMode mode;
        const char* text;
    } cases[] = {
        {{1024, 768, 32, 85}, "1024 x  768     32 bpp      85 Hz"},
        {{640, 480, 16, 0}, " 640 x  480     16 bpp       0 Hz"},
        {{1920, 1080, 32, 144}, "1920 x 1080     32 bpp     144 Hz"},
        {{10240, 4320, 128, 1000}, "10240 x 4320     128 bpp     1000 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMode(c.mode), c.text);
}

TEST(ModeList, SelectionTakesTheFirstMatchElseTheFirstRow)
{
    // Rows 1 and 2 are identical, and the lower one must be chosen. A mode that is not in the list
    // gives row 0, while an empty list has no row to give, hence -1.
    const std::vector<TDisplayMode> modes = {
        {1280, 1024, 32, 60}, {800, 600, 32, 60}, {800, 600, 32, 60}, {800, 600, 16, 60},
    };
    EXPECT_EQ(FindModeRow(modes, {800, 600, 32, 60}), 1);
    EXPECT_EQ(FindModeRow(modes, {800, 600, 16, 60}), 3);
    EXPECT_EQ(FindModeRow(modes, {800, 600, 32, 75}), 0) << "a rate the system lacks";
    EXPECT_EQ(FindModeRow(modes, {1280, 1024, 32, 60}), 0);
    EXPECT_EQ(FindModeRow({}, {800, 600, 32, 60}), -1);
}

// ---- loading ----

TEST(Loading, AnEmptyStoreShowsTheDefaults)
{
    // Load is never called on this store, so it holds no groups and the values below come from the
    // defaults.
    TConfig store("Quonbrel.cfg", "");
    const std::vector<TDisplayMode> modes = {{1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60}};
    TKonfigSettings s = DefaultShown();
    // Both are set to something other than the default, so the checks show that loading overwrites
    // what was there.
    s.Fullscreen = true;
    s.SoundDriverRow = 0;
    LoadSettings(store, modes, s);
    // Row 1 is 800 x 600, the mode taken when the store names none.
    EXPECT_EQ(s.ModeRow, 1);
    EXPECT_FALSE(s.Fullscreen);
    EXPECT_EQ(s.SoundDriverRow, 1);
    EXPECT_EQ(s.SoundVolume, 25);
    EXPECT_EQ(s.MusicVolume, 12);
    EXPECT_EQ(s.Keys, DefaultKeyTable);
    EXPECT_TRUE(store.Groups.empty()) << "reading creates nothing";

    LoadSettings(store, {{1024, 768, 32, 60}}, s);
    EXPECT_EQ(s.ModeRow, 0) << "without 800 x 600 the largest mode";
    LoadSettings(store, {}, s);
    EXPECT_EQ(s.ModeRow, -1);
}

TEST(Loading, VolumesAreClampedAndAnUnknownDriverSelectsNothing)
{
    // Volumes are held to 0..25 at both ends; the pairs sit on and just beyond each limit.
    const struct {
        int stored, shown;
    } volumes[] = {{-5, 0}, {0, 0}, {7, 7}, {25, 25}, {26, 25}, {1000, 25}};
    for (const auto& v : volumes) {
        TConfig store("Quonbrel.cfg", "");
        store.SetInteger("Sound", "SoundVolume", v.stored);
        store.SetInteger("Sound", "MusicVolume", v.stored);
        TKonfigSettings s = DefaultShown();
        LoadSettings(store, {}, s);
        EXPECT_EQ(s.SoundVolume, v.shown) << v.stored;
        EXPECT_EQ(s.MusicVolume, v.shown) << v.stored;
    }
    // The driver list has two rows, 0 and 1. Another number selects no row, which is -1, and is
    // not pulled to the nearest row as a volume is.
    const struct {
        int stored, row;
    } drivers[] = {{0, 0}, {1, 1}, {2, -1}, {-1, -1}, {100, -1}};
    for (const auto& d : drivers) {
        TConfig store("Quonbrel.cfg", "");
        store.SetInteger("Sound", "Driver", d.stored);
        TKonfigSettings s = DefaultShown();
        LoadSettings(store, {}, s);
        EXPECT_EQ(s.SoundDriverRow, d.row) << d.stored;
        TConfig out("Quonbrel.cfg", "");
        SaveSettings(out, {}, s);
        // 99 is no row in this table, so an option that was not written at all would fail here.
        // Saving after an unknown driver such as 100 replaces it with -1.
        EXPECT_EQ(out.GetInteger("Sound", "Driver", 99), d.row) << "saved as the list shows it";
    }
}

TEST(Loading, KeysFromTheFileWithDefaultsForMissingOnes)
{
    TConfig store("Quonbrel.cfg", "");
    // The group number is the column, 0 for primary and 1 for alternate, and the option number is
    // the row: Keys0 / Key3 lands in Keys[0][3].
    store.SetInteger("Keys0", "Key3", 16);
    store.SetInteger("Keys1", "Key0", -1);
    store.SetInteger("Keys1", "Key9", 0);
    store.SetInteger("Keys1", "Key5", -7);
    store.SetBoolean("Keys0", "Key4", true); // of another type: the default stands
    // Beyond the scan codes a hand-edited number names no key.
    store.SetInteger("Keys0", "Key6", 255);
    store.SetInteger("Keys0", "Key7", 256);
    store.SetInteger("Keys0", "Key8", INT32_MAX);
    store.SetInteger("Keys0", "Key9", INT32_MIN);
    TKonfigSettings s = DefaultShown();
    LoadSettings(store, {}, s);
    // 255 is the last number kept as a key; 256 and above become -1.
    EXPECT_EQ(s.Keys[0][6], 255);
    EXPECT_EQ(s.Keys[0][7], -1);
    EXPECT_EQ(s.Keys[0][8], -1);
    for (int row : {7, 8, 9})
        EXPECT_EQ(KeyCaption(s.Keys[0][row]), "<none>") << row;
    EXPECT_EQ(s.Keys[0][3], 16);
    EXPECT_EQ(s.Keys[0][4], DefaultKeyTable[0][4]);
    EXPECT_EQ(s.Keys[0][0], DefaultKeyTable[0][0]);
    EXPECT_EQ(s.Keys[1][0], -1);
    EXPECT_EQ(s.Keys[1][1], DefaultKeyTable[1][1]);
    // The stored values are -1, -7 and 0. All three show as no key, so 0 means unbound just as a
    // negative number does.
    for (int row : {0, 5, 9})
        EXPECT_EQ(KeyCaption(s.Keys[1][row]), "<none>") << row;
    EXPECT_EQ(KeyCaption(s.Keys[0][3]), "Q");
}

// ---- saving ----

// The whole file a first save writes for a 1024 x 768 85 Hz full screen and the defaults
// otherwise: every setting, the groups and their options in the order Konfig writes them.
std::string FirstSaveText()
{
    // Kept apart from the code under test on purpose of comparison: a change in group order,
    // option order or spacing makes the first-save test fail.
    std::string text = "<Graphics>\r\n";
    text += IntegerOption("resx", 1024) + IntegerOption("resy", 768) + IntegerOption("bpp", 32) +
            IntegerOption("hz", 85);
    text += " <Fullscreen type=\"Boolean\">\r\n  1\r\n </Fullscreen>\r\n</Graphics>\r\n";
    text += "<Sound>\r\n" + IntegerOption("Driver", 1) + IntegerOption("SoundVolume", 25) +
            IntegerOption("MusicVolume", 12) + "</Sound>\r\n";
    // c is the key column and r the row, so all ten primary keys come before the alternate ones.
    for (int c = 0; c < 2; ++c) {
        text += "<Keys" + std::to_string(c) + ">\r\n";
        for (int r = 0; r < 10; ++r)
            text += IntegerOption("Key" + std::to_string(r), DefaultKeyTable[c][r]);
        text += "</Keys" + std::to_string(c) + ">\r\n";
    }
    return text;
}

TEST(Saving, AFirstSaveWritesEverySettingInOrder)
{
    TempFolder folder;
    const std::vector<TDisplayMode> modes = BuildModeList({{800, 600, 32, 60}, {1024, 768, 32, 85}, {1024, 768, 32, 60}});
    TConfig store("Quonbrel.cfg", folder.Path());
    // Load reports false for a missing file, yet the store can still be filled and saved
    // afterwards.
    ASSERT_FALSE(store.Load()) << "no file yet";
    TKonfigSettings s = DefaultShown();
    LoadSettings(store, modes, s);
    // Must come after LoadSettings, which picks the 800 x 600 row itself and would overwrite this
    // choice.
    s.ModeRow = FindModeRow(modes, {1024, 768, 32, 85});
    s.Fullscreen = true;
    SaveSettings(store, modes, s);
    ASSERT_TRUE(store.Save());
    const std::string written = ReadFile(folder.Path() + "Quonbrel.cfg");
    EXPECT_EQ(written, FirstSaveText());
}

TEST(Saving, BesideTheGamesGroupLeavesItInPlace)
{
    TempFolder folder;
    const std::string game = "<Game>\r\n" + IntegerOption("NumberOfFrogs", 3) +
                             " <FrogsCollision type=\"Boolean\">\r\n  0\r\n </FrogsCollision>\r\n</Game>\r\n";
    // MusicVolume stands before SoundVolume here, the reverse of a first save, so the check below
    // can tell kept order from rewritten order.
    const std::string sound = "<Sound>\r\n" + IntegerOption("MusicVolume", 7) + IntegerOption("SoundVolume", 3) + "</Sound>\r\n";
    WriteFile(folder.Path() + "Quonbrel.cfg", game + sound);
    const std::vector<TDisplayMode> modes = {{800, 600, 32, 60}};
    TConfig store("Quonbrel.cfg", folder.Path());
    ASSERT_TRUE(store.Load());
    TKonfigSettings s = DefaultShown();
    LoadSettings(store, modes, s);
    EXPECT_EQ(s.SoundVolume, 3);
    EXPECT_EQ(s.MusicVolume, 7);
    SaveSettings(store, modes, s);
    ASSERT_TRUE(store.Save());
    const std::string written = ReadFile(folder.Path() + "Quonbrel.cfg");
    // An ASSERT because the next check starts at game.size(), and substr throws when the text is
    // shorter than that.
    ASSERT_EQ(written.substr(0, game.size()), game) << "the game's group comes first, unchanged";
    // The options the file held keep their place; the new one goes last.
    const std::string soundAfter = "<Sound>\r\n" + IntegerOption("MusicVolume", 7) + IntegerOption("SoundVolume", 3) +
                                   IntegerOption("Driver", 1) + "</Sound>\r\n";
    EXPECT_EQ(written.substr(game.size(), soundAfter.size()), soundAfter);
    EXPECT_NE(written.find("<Graphics>"), std::string::npos);
    // Groups the file lacked are added behind those it had, in the same order as in a first save.
    EXPECT_LT(written.find("</Sound>"), written.find("<Graphics>"));
    EXPECT_LT(written.find("<Graphics>"), written.find("<Keys0>"));
}

TEST(Saving, WithoutAnyModeTheGraphicsModeStaysAsItWas)
{
    TConfig store("Quonbrel.cfg", "");
    store.SetInteger("Graphics", "resx", 1600);
    store.SetInteger("Graphics", "resy", 900);
    store.SetInteger("Graphics", "bpp", 32);
    store.SetInteger("Graphics", "hz", 75);
    TKonfigSettings s = DefaultShown();
    LoadSettings(store, {}, s);
    // Row -1 means there is no mode to save. SaveSettings then leaves the four mode options alone
    // but still writes the other settings, Fullscreen among them.
    ASSERT_EQ(s.ModeRow, -1);
    s.Fullscreen = true;
    SaveSettings(store, {}, s);
    EXPECT_EQ(store.GetInteger("Graphics", "resx", 0), 1600);
    EXPECT_EQ(store.GetInteger("Graphics", "resy", 0), 900);
    EXPECT_EQ(store.GetInteger("Graphics", "bpp", 0), 32);
    EXPECT_EQ(store.GetInteger("Graphics", "hz", 0), 75);
    EXPECT_TRUE(store.GetBoolean("Graphics", "Fullscreen", false));

    TConfig empty("Quonbrel.cfg", "");
    // With nothing stored before, the mode options are not created either, so no invented
    // resolution reaches the file.
    SaveSettings(empty, {}, s);
    EXPECT_FALSE(empty.OptionExists("Graphics", "resx"));
    EXPECT_TRUE(empty.OptionExists("Graphics", "Fullscreen"));
}

TEST(Saving, AMissingModeSavesTheFirstRow)
{
    TConfig store("Quonbrel.cfg", "");
    // A width of 333 matches no row, so loading selects row 0 and not the 800 x 600 row. Saving
    // without touching the list therefore replaces the stored mode with 1280 x 1024.
    store.SetInteger("Graphics", "resx", 333);
    const std::vector<TDisplayMode> modes = {{1280, 1024, 32, 60}, {800, 600, 32, 60}};
    TKonfigSettings s = DefaultShown();
    LoadSettings(store, modes, s);
    SaveSettings(store, modes, s);
    EXPECT_EQ(store.GetInteger("Graphics", "resx", 0), 1280);
    EXPECT_EQ(store.GetInteger("Graphics", "resy", 0), 1024);
    EXPECT_EQ(store.GetInteger("Graphics", "hz", -1), 60);
}

// ---- the capture dialog ----

class CaptureTest : public ::testing::Test {
protected:
    // KeyBindings outlives a test, so it is reset first and the buttons are then redrawn from it.
    // From here on the dialog reads injected keys in place of the keyboard.
    void SetUp() override
    {
        SetDefaultKeys(KeyBindings);
        form.RefreshKeyButtons();
        dialog.PowerInput1.UseInjectedState(true);
        Form2 = &dialog;
    }
    // Form2 points at a member of this fixture and must not outlast it.
    void TearDown() override { Form2 = nullptr; }
    // Opens the dialog for one key button; the tag is 10 x column + row, so 13 is row 3 of the
    // alternate column. Keys held from an earlier round are let go first, or the first poll would
    // bind one of them.
    void Open(int tag)
    {
        dialog.PowerInput1.ReleaseAllInjected();
        form.KlawiszClick(tag);
    }
    void Hold(std::initializer_list<int> codes)
    {
        for (int code : codes)
            dialog.PowerInput1.SetInjectedKey(code, true);
    }
    // The form stands before the dialog because the dialog takes its address, and members are
    // destroyed in the reverse order.
    TfrmKonfig form;
    TForm2 dialog{&form};
};

TEST_F(CaptureTest, TheLowestCodeDownWins)
{
    // Each case holds its keys down together for one poll. Order of pressing does not count: 42
    // and 30 bind 30. A code without a name is shown as # and its number.
    const struct {
        std::initializer_list<int> down;
        int bound;
        const char* caption;
    } cases[] = {
        {{42, 30}, 30, "A"},       // Left Shift and A
        {{62, 56}, 56, "Left Alt"}, // F4 and Left Alt
        {{1}, 1, "Escape"},        // Escape binds like any key
        {{208, 184}, 184, "#184"},
        {{72}, 72, "num8"},
    };
    for (const auto& c : cases) {
        Open(13); // row 3, alternate column
        ASSERT_TRUE(dialog.Visible);
        ASSERT_TRUE(dialog.MayProcess);
        Hold(c.down);
        dialog.PowerTimer1Process();
        EXPECT_EQ(KeyBindings[1][3], c.bound);
        // KeyControls holds 10 row labels, then 10 primary buttons, then 10 alternate ones, so
        // column 1, row 3 is 10 + 3 + 10 = 23.
        EXPECT_EQ(form.KeyControls[10 * 1 + 3 + 10].Caption, c.caption);
        EXPECT_FALSE(dialog.Visible);
        EXPECT_FALSE(dialog.MayProcess);
    }
    EXPECT_EQ(KeyBindings[0][3], 205) << "the other column is untouched";
}

TEST_F(CaptureTest, WaitsWhileNoKeyIsDownThenTakesTheFirst)
{
    Open(4); // row 4, primary column
    for (int tick = 0; tick < 30; ++tick)
        dialog.PowerTimer1Process();
    EXPECT_TRUE(dialog.Visible);
    EXPECT_EQ(KeyBindings[0][4], 157);
    Hold({17});
    dialog.PowerTimer1Process();
    // 16 is lower than 17 and would win if both were read in one poll. The dialog has already
    // closed on 17, so this poll changes nothing.
    Hold({16});
    dialog.PowerTimer1Process();
    EXPECT_EQ(KeyBindings[0][4], 17) << "the key pressed alone first, and only one key per opening";
}

TEST_F(CaptureTest, NoneStoresMinusOneAndCancelChangesNothing)
{
    Open(0);
    dialog.btnZadenClick();
    EXPECT_EQ(KeyBindings[0][0], -1);
    EXPECT_EQ(form.KeyControls[10].Caption, "<none>");
    EXPECT_FALSE(dialog.Visible);

    Open(19);
    dialog.btnAnulujClick();
    EXPECT_FALSE(dialog.Visible);
    EXPECT_FALSE(dialog.MayProcess);
    Hold({30});
    dialog.PowerTimer1Process();
    EXPECT_EQ(KeyBindings[1][9], 0) << "a closed dialog polls nothing";
    EXPECT_EQ(form.KeyControls[29].Caption, "<none>");
}

TEST_F(CaptureTest, AKeyboardThatCannotBeReadBindsNothing)
{
    dialog.PowerInput1.UseInjectedState(false); // never initialised: every read fails
    Open(5);
    dialog.PowerTimer1Process();
    // A failed read counts like no key at all: the dialog stays open and the default 17 stays
    // bound.
    EXPECT_TRUE(dialog.Visible);
    EXPECT_EQ(KeyBindings[0][5], 17);
}

// ---- the page list ----

TEST(Zakladki, ListsThePagesHidesTheTabsAndShowsTheFirstPage)
{
    TPageControl pages;
    pages.Pages = {{"tbGrafika", "Graphics"}, {"tbDzwiek", "Sound"}, {"tbKlawisze", "Keys"}};
    // Another page than the first is made active beforehand, so the checks prove that joining list
    // and pages goes back to page 0.
    pages.SetActivePage(2);
    TListBox list;
    list.Items = {"stale"};
    TZakladki z;
    // The list is filled once both sides are set; with the pages alone there is nothing to fill
    // yet.
    z.SetPageControl(&pages);
    EXPECT_EQ(list.Items, std::vector<std::string>{"stale"}) << "nothing without a list box";
    z.SetListBox(&list);
    EXPECT_EQ(list.Items, (std::vector<std::string>{"Graphics", "Sound", "Keys"}));
    for (const TTabSheet& p : pages.Pages)
        EXPECT_FALSE(p.TabVisible) << p.Name;
    EXPECT_EQ(pages.ActivePageIndex, 0);
    EXPECT_EQ(list.ItemIndex, 0);
    EXPECT_TRUE(pages.Pages[0].Visible);
    EXPECT_FALSE(pages.Pages[2].Visible);

    TZakladki alone;
    alone.SetListBox(&list);
    EXPECT_TRUE(list.Items.empty()) << "a list box without pages is emptied";
}

// ---- the main window without a window ----

class FormTest : public ::testing::Test {
protected:
    // Replaces the system's mode list with a fixed one holding an 8 bit mode to be dropped and a
    // pair of twins. ConfigBase sends the settings file to the temporary folder, away from the
    // user's own.
    void SetUp() override
    {
        form.OfferedModes = [] {
            return std::vector<TDisplayMode>{{640, 480, 8, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60},
                                             {800, 600, 32, 60}};
        };
        form.ConfigBase = folder.Path();
        Form2 = &dialog;
    }
    void TearDown() override { Form2 = nullptr; }
    std::string File() const { return folder.Path() + "Harrowmil/QuonbrelVesk/Quonbrel.cfg"; }
    // Declared first, so the folder is removed after the form and dialog that use it are gone.
    TempFolder folder;
    TfrmKonfig form;
    TForm2 dialog{&form};
};

TEST_F(FormTest, StartsWithTheDefaultsAndTheGraphicsPage)
{
    // The current folder is put back after FormCreate, so that a change it makes does not reach
    // later tests.
    const fs::path cwd = fs::current_path();
    form.FormCreate(nullptr);
    fs::current_path(cwd);
    EXPECT_EQ(form.Caption, "Quonbrel Vesk - configuration");
    EXPECT_EQ(form.cbtrybgrafItems, (std::vector<std::string>{"1024 x  768     32 bpp      60 Hz",
                                                              " 800 x  600     32 bpp      60 Hz",
                                                              " 800 x  600     32 bpp      60 Hz"}));
    EXPECT_EQ(form.cbtrybgrafIndex, 1) << "the first of two identical rows";
    EXPECT_EQ(form.lbZakladki.Items, (std::vector<std::string>{"Graphics", "Sound", "Keys"}));
    EXPECT_EQ(form.pgZakladki.ActivePageIndex, 0);
    EXPECT_EQ(form.cbdzwiekItems[form.cbdzwiekIndex], "Directsound");
    EXPECT_EQ(form.TrVolDzw, 25);
    EXPECT_EQ(form.TrVolMuz, 12);
    EXPECT_EQ(form.KeyControls[3].Caption, "Player 1 - Right");
    EXPECT_EQ(form.KeyControls[13].Caption, "Arrow Right");
    EXPECT_EQ(form.KeyControls[23].Caption, "num6");
    EXPECT_EQ(form.KeyControls[24].Caption, "<none>");
    // Buttons 30 from the right edge, 5 apart; headers over them.
    EXPECT_EQ(form.KeyControls[19].Left, 261);
    // 346 - 261 = 85 between the two columns: a button 80 wide and the gap of 5.
    EXPECT_EQ(form.KeyControls[29].Left, 346);
    EXPECT_EQ(form.KeyControls[29].Top, 185);
    EXPECT_EQ(form.KeyControls[9].Top, 189);
    EXPECT_EQ(form.lbKlawiszAltLeft, 350);

    // Setting the index does not call the handler, so the test calls it as a click would.
    form.lbZakladki.ItemIndex = 2;
    form.lbZakladkiClick();
    EXPECT_EQ(form.pgZakladki.ActivePageIndex, 2);
    EXPECT_TRUE(form.pgZakladki.Pages[2].Visible);
    EXPECT_FALSE(form.pgZakladki.Pages[0].Visible);
    EXPECT_FALSE(fs::exists(File())) << "loading writes nothing";
}

TEST_F(FormTest, RestoreChangesTheButtonsOnlyCancelKeepsTheFileSaveWritesIt)
{
    const fs::path cwd = fs::current_path();
    form.FormCreate(nullptr);
    fs::current_path(cwd);
    // Tag 2 is row 2 of the primary column, stored as Key2 in group Keys0. The dialog's button
    // unbinds it and btnokClick writes -1 to the file.
    form.KlawiszClick(2);
    dialog.btnZadenClick();
    form.btnokClick();
    ASSERT_TRUE(form.Closed);
    const std::string saved = ReadFile(File());
    ASSERT_NE(saved.find(IntegerOption("Key2", -1)), std::string::npos);

    // A second form stands for the next start of the program: FormCreate reads the saved file, and
    // the unbound key must come back from there.
    TfrmKonfig again;
    again.OfferedModes = form.OfferedModes;
    again.ConfigBase = folder.Path();
    again.FormCreate(nullptr);
    fs::current_path(cwd);
    EXPECT_EQ(again.KeyControls[12].Caption, "<none>");
    again.ButPrzywrocDomyslneClick();
    EXPECT_EQ(again.KeyControls[12].Caption, "Arrow Left");
    // Restoring takes effect in KeyBindings at once, not just in the captions. The file stays as
    // it was until a save, so cancelling afterwards keeps the stored -1.
    EXPECT_EQ(KeyBindings[0][2], 203);
    again.TrVolMuz = 3;
    again.btnanulujClick();
    EXPECT_TRUE(again.Closed);
    EXPECT_EQ(ReadFile(File()), saved);
}

// ---- by keyboard ----

TEST(TrackBarKeys, StepsPagesEndsAndChannelClicks)
{
    // Arrows move by 1 and pages by 5, with Up and PageUp going towards 0 like Left. Results stop
    // at the ends: 3 - 5 gives 0 and 23 + 5 gives 25. A key that is not for the bar returns the
    // old position.
    const struct {
        int from;
        TNavKey key;
        int to;
    } keys[] = {
        {12, TNavKey::Left, 11},  {12, TNavKey::Up, 11},      {12, TNavKey::Right, 13},   {12, TNavKey::Down, 13},
        {12, TNavKey::PageUp, 7}, {12, TNavKey::PageDown, 17}, {3, TNavKey::PageUp, 0},   {23, TNavKey::PageDown, 25},
        {0, TNavKey::Left, 0},    {25, TNavKey::Right, 25},    {12, TNavKey::Home, 0},    {12, TNavKey::End, 25},
        {12, TNavKey::Tab, 12},
    };
    for (const auto& c : keys)
        EXPECT_EQ(TrackBarKey(c.from, VolumeMax, c.key), c.to) << c.from << " key " << static_cast<int>(c.key);

    EXPECT_EQ(TrackBarChannelClick(12, VolumeMax, 0.4), 7) << "a page toward the click, no jump";
    EXPECT_EQ(TrackBarChannelClick(12, VolumeMax, 24.0), 17);
    EXPECT_EQ(TrackBarChannelClick(2, VolumeMax, 0.0), 0);
    // A page from 22 would be 27, which is cut to the end, 25. A click exactly at the current
    // position moves nothing.
    EXPECT_EQ(TrackBarChannelClick(22, VolumeMax, 25.0), 25);
    EXPECT_EQ(TrackBarChannelClick(12, VolumeMax, 12.0), 12);
}

class KeyboardFormTest : public FormTest {
protected:
    // Adds FormCreate to the base set-up, so these tests start with loaded settings and the focus
    // in the page list.
    void SetUp() override
    {
        FormTest::SetUp();
        const fs::path cwd = fs::current_path();
        form.FormCreate(nullptr);
        fs::current_path(cwd);
    }
    // A full press. Buttons and the check box act when the key is let go, lists and track bars
    // when it goes down, so both halves are needed to cover them all.
    void Press(TNavKey key, bool shift = false)
    {
        form.NavKeyDown(key, shift);
        form.NavKeyUp(key);
    }
    void Tabs(int n, bool shift = false)
    {
        for (int i = 0; i < n; ++i)
            Press(TNavKey::Tab, shift);
    }
};

TEST_F(KeyboardFormTest, TabVisitsThePageListTheShownPageAndTheButtonsInReadingOrder)
{
    EXPECT_FALSE(form.FocusCues);
    EXPECT_EQ(form.FocusOrder(), (std::vector<int>{FocusPageList, FocusModeList, FocusFullscreen, FocusCancel, FocusSave}));
    std::vector<int> visited;
    // Five stops, five presses: the last one must arrive back at the page list.
    for (int i = 0; i < 5; ++i) {
        Press(TNavKey::Tab);
        visited.push_back(form.Focus);
    }
    EXPECT_EQ(visited, (std::vector<int>{FocusModeList, FocusFullscreen, FocusCancel, FocusSave, FocusPageList}));
    EXPECT_TRUE(form.FocusCues);
    Press(TNavKey::Tab, true);
    EXPECT_EQ(form.Focus, FocusSave) << "Shift+Tab goes back round";

    form.lbZakladki.ItemIndex = 2;
    form.lbZakladkiClick();
    const std::vector<int> keys = form.FocusOrder();
    // 24 stops: the page list, the restore button, 20 key buttons, Cancel and Save. Row r has its
    // primary button at keys[2 + 2r] and its alternate at keys[3 + 2r], so row 9 ends at keys[21].
    ASSERT_EQ(keys.size(), 24u);
    EXPECT_EQ(keys[1], FocusRestoreKeys);
    EXPECT_EQ(keys[2], FocusKeyButton + 10) << "row 0 primary, then its alternate";
    EXPECT_EQ(keys[3], FocusKeyButton + 20);
    EXPECT_EQ(keys[21], FocusKeyButton + 29);

    // A focus left on a page no longer shown starts over from the page list.
    form.Focus = FocusSoundVolume;
    Press(TNavKey::Tab);
    // The sound volume is not in the current order, so Tab counts from the page list and lands on
    // the stop after it.
    EXPECT_EQ(form.Focus, FocusRestoreKeys);
}

TEST_F(KeyboardFormTest, ListsTrackBarsCheckBoxAndButtonsWorkByKeys)
{
    Press(TNavKey::Down);
    EXPECT_EQ(form.pgZakladki.ActivePageIndex, 1) << "Down in the page list shows the next page";
    Press(TNavKey::Down);
    Press(TNavKey::Down);
    EXPECT_EQ(form.pgZakladki.ActivePageIndex, 2) << "the list ends at its last page";
    // From page 2 back to the sound page; the next Tab then enters that page's driver list.
    Press(TNavKey::Up);
    Tabs(1);
    Press(TNavKey::Up);
    EXPECT_EQ(form.cbdzwiekIndex, 0) << "Up in the sound list";
    Tabs(1);
    Press(TNavKey::PageUp);
    Press(TNavKey::Left);
    // 25 less a page of 5 is 20, less one step is 19.
    EXPECT_EQ(form.TrVolDzw, 19);
    Tabs(1);
    Press(TNavKey::End);
    EXPECT_EQ(form.TrVolMuz, 25);
    EXPECT_EQ(form.TrVolDzw, 19) << "only the focused bar moves";

    // Past Cancel and Save and round to the page list.
    Tabs(3);
    ASSERT_EQ(form.Focus, FocusPageList);
    Press(TNavKey::Home);
    EXPECT_EQ(form.pgZakladki.ActivePageIndex, 0);
    Tabs(1);
    Press(TNavKey::Down);
    EXPECT_EQ(form.cbtrybgrafIndex, 2) << "Down in the mode list";
    Press(TNavKey::Down);
    EXPECT_EQ(form.cbtrybgrafIndex, 2);
    Tabs(1);
    Press(TNavKey::Space);
    EXPECT_TRUE(form.chfullscreen);
    Press(TNavKey::Enter);
    EXPECT_FALSE(form.chfullscreen);
    // A press counts on the control it went down on.
    form.NavKeyDown(TNavKey::Space, false);
    // Tab moves the focus while Space is still down. The release then neither toggles the check
    // box left behind nor presses the Cancel button that now has the focus.
    form.NavKeyDown(TNavKey::Tab, false);
    form.NavKeyUp(TNavKey::Space);
    EXPECT_FALSE(form.chfullscreen);
    EXPECT_FALSE(form.Closed);
}

TEST_F(KeyboardFormTest, KeyButtonOpensTheCaptureDialogWhenEnterIsLetGo)
{
    Press(TNavKey::End);
    // The stops after the page list are restore, 10, 20, 11 and 21, so five Tabs reach row 1 of
    // the alternate column.
    Tabs(5);
    ASSERT_EQ(form.Focus, FocusKeyButton + 21);
    form.NavKeyDown(TNavKey::Enter, false);
    EXPECT_FALSE(dialog.Visible) << "the dialog must not see the Enter that opens it";
    form.NavKeyUp(TNavKey::Enter);
    EXPECT_TRUE(dialog.Visible);
    EXPECT_EQ(dialog.Row, 1);
    EXPECT_EQ(dialog.Column, 1);
    // Gives the dialog a key directly, without a poll, and the button behind it must show the new
    // name.
    dialog.AssignKey(37);
    EXPECT_EQ(form.KeyControls[21].Caption, KeyName(37));

    // Three steps back from 21 pass 11 and 20 and end at 10.
    Tabs(3, true);
    ASSERT_EQ(form.Focus, FocusKeyButton + 10);
    Tabs(1, true);
    ASSERT_EQ(form.Focus, FocusRestoreKeys);
    Press(TNavKey::Space);
    EXPECT_EQ(form.KeyControls[21].Caption, "num2") << "Restore default keys by Space";
}

TEST_F(KeyboardFormTest, SaveByEnterWritesTheChangesEscapeLeavesTheFile)
{
    Press(TNavKey::Down);
    // Sound page: the first Tab reaches the driver list, the second the sound volume, where PageUp
    // takes 25 to 20. Three more pass the music volume and Cancel.
    Tabs(2);
    Press(TNavKey::PageUp);
    Tabs(3);
    ASSERT_EQ(form.Focus, FocusSave);
    Press(TNavKey::Enter);
    ASSERT_TRUE(form.Closed);
    const std::string saved = ReadFile(File());
    EXPECT_NE(saved.find(IntegerOption("SoundVolume", 20)), std::string::npos);

    TfrmKonfig again;
    again.OfferedModes = form.OfferedModes;
    again.ConfigBase = folder.Path();
    const fs::path cwd = fs::current_path();
    again.FormCreate(nullptr);
    fs::current_path(cwd);
    // No key is let go in this sequence: page list, Tab, track bar and Escape all respond to the
    // key going down.
    again.NavKeyDown(TNavKey::Down, false);
    again.NavKeyDown(TNavKey::Tab, false);
    again.NavKeyDown(TNavKey::Tab, false);
    again.NavKeyDown(TNavKey::Home, false);
    EXPECT_EQ(again.TrVolDzw, 0);
    again.NavKeyDown(TNavKey::Escape, false);
    EXPECT_TRUE(again.Closed);
    // The volume went from the saved 20 to 0 on the form alone; closing by Escape must not write
    // it.
    EXPECT_EQ(ReadFile(File()), saved);
}

// ---- texts on screen ----

TEST(ScreenText, Windows1250BytesBecomeUtf8)
{
    // Beyond ASCII one byte becomes two or three: 0xEA is U+0119 and gives C4 99, while 0x80 is
    // the euro sign and gives E2 82 AC. In these literals a hex escape runs on over any hex digit
    // that follows, so a letter from a to f behind one would need a split string.
    const struct {
        std::string cp1250, utf8;
    } cases[] = {
        {"Arrow Up", "Arrow Up"},
        {KeyName(40), "\xC2\xB4"},                                  // the acute accent
        {"D\x9Fwi\xEAk", "D\xC5\xBAwi\xC4\x99k"},                   // Dźwięk
        {"\x80 \xA0\xFF", "\xE2\x82\xAC \xC2\xA0\xCB\x99"},          // euro, no-break space, dot above
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8FromCp1250(c.cp1250), c.utf8) << c.utf8;
}

} // namespace
