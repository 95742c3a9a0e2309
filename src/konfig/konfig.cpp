/*
 * Runs the settings window: screen mode, sound and key bindings are read from a settings store,
 * edited on three pages and written back when the user saves. TfrmKonfig::FormCreate must come
 * first; it fills the globals DisplayModes and KeyBindings and then the controls, each step
 * leaning on the one before. Shown and Show carry values between the controls and a
 * TKonfigSettings, which LoadSettings and SaveSettings exchange with the store. A click on a key
 * button opens TForm2, which polls the keyboard and writes straight into KeyBindings. Keyboard
 * navigation ends in the same click handlers.
 */
#include "konfig/konfig.h"

#include "platform/app.h"
#include "platform/settings_save.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>

// Indexed [column][row]: column 0 is the primary key, column 1 the alternate, and the row is the
// action's place in ActionCaptions. Both forms work on this one table, so an edit shows here
// before it is saved.
TKeyTable KeyBindings{};
std::vector<TDisplayMode> DisplayModes;
TfrmKonfig* frmKonfig = nullptr;
TForm2* Form2 = nullptr;

// The position is the action's identity: DefaultKeys, KeyBindings and the stored option names
// Key0, Key1 and so on use the same row. Reordering these captions alone would attach stored keys
// to the wrong actions.
const char* const ActionCaptions[ActionRowCount] = {
    "Player 1 - Up",   "Player 1 - Down", "Player 1 - Left", "Player 1 - Right", "Player 1 - Tongue",
    "Player 2 - Up",   "Player 2 - Down", "Player 2 - Left", "Player 2 - Right", "Player 2 - Tongue",
};

// The Polish letters are single-byte hex escapes. An escape swallows every hex digit after it, so
// a literal must be split where such a letter is followed by a to f or a digit, as in "\xEA"
// "bia".
const std::vector<TKonfigText> KonfigTexts = {
    {"Caption", "Quonbrel Vesk - configuration", "Quonbrel Vesk - konfiguracja"},
    {"tbGrafika", "Graphics", "Grafika"},
    {"tbDzwiek", "Sound", "D\x9Fwi\xEAk"},
    {"tbKlawisze", "Keys", "Klawisze"},
    {"chfullscreen", "Fullscreen", "Pe\xB3ny ekran"},
    {"chfullscreen.Hint", "Frequency and bpp doesn't matter in windowed mode",
     "w trybie okienkowym nie ma znaczenia g\xB3\xEA" "bia kolor\xF3w i cz\xEAstotliwo\x9C\xE6"},
    {"Label1", "Sound volume", "G\xB3o\x9Cno\x9C\xE6 d\x9Fwi\xEAk\xF3w"},
    {"Label2", "Music volume", "G\xB3o\x9Cno\x9C\xE6 muzyki"},
    {"ButPrzywrocDomyslne", "Restore default keys", "Przywr\xF3\xE6 domy\x9Clne ustawienia klawiszy"},
    {"btnanuluj", "Cancel", "Anuluj"},
    {"btnok", "Save and exit", "Zapisz i zamknij"},
    {"cbdzwiek.0", "No sound", "Bez d\x9Fwi\xEAku"},
    {"cbdzwiek.1", "Directsound", "Directsound"},
    {"lbKlawiszNazwa", "Action", "lbKlawiszNazwa"},
    {"lbKlawisz", "Key", "lbKlawisz"},
    {"lbKlawiszAlt", "Alt. key", "lbKlawiszAlt"},
    {"KeyNone", "<none>", "<brak>"},
    {"lbTekst", "Press a key for this action.",
     "Wci\x9Cnij wybrany klawisz dla tego zdarzenia lub wci\x9Cnij ESC by anulowa\xE6."},
    {"btnAnuluj", "Cancel", "btnAnuluj"},
    {"btnZaden", "None", "btnZaden"},
};

// A linear search in which the first match wins. The comparison is case-sensitive, and must be:
// "btnanuluj" belongs to the main window and "btnAnuluj" to the key dialog.
const char* ShownText(const std::string& control)
{
    for (const TKonfigText& t : KonfigTexts)
        if (control == t.Control)
            return t.Shown;
    // An unknown name gives an empty text, so callers need no null check.
    return "";
}

// ---- the display-mode list ----

namespace {

constexpr int MinimumBitsPerPixel = 16;

// Descending order: true when a comes before b.
bool SmallerThan(const TDisplayMode& a, const TDisplayMode& b)
{
    // The first field that differs decides, in the order width, height, depth, frequency. Equal
    // modes give false: 800 x 600 x 32 at 60 Hz is smaller than the same mode at 75 Hz, but not
    // than itself.
    if (a.Width != b.Width)
        return a.Width < b.Width;
    if (a.Height != b.Height)
        return a.Height < b.Height;
    if (a.BitsPerPixel != b.BitsPerPixel)
        return a.BitsPerPixel < b.BitsPerPixel;
    return a.Frequency < b.Frequency;
}

} // namespace

// Drops modes below 16 bits per pixel and puts the largest first. Duplicates stay in the list,
// each with its own row.
std::vector<TDisplayMode> BuildModeList(const std::vector<TDisplayMode>& offered)
{
    std::vector<TDisplayMode> modes;
    for (const TDisplayMode& m : offered)
        if (m.BitsPerPixel >= MinimumBitsPerPixel)
            modes.push_back(m);
    // Passes of adjacent swaps until one swaps nothing: stable, so twins keep their order.
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Writing i + 1 < size, not i < size - 1, keeps an empty list from wrapping the unsigned
        // size.
        for (size_t i = 0; i + 1 < modes.size(); ++i) {
            // Swapping only when the left one is strictly smaller lets the passes end, since equal
            // neighbours stay put. Widths 640, 800, 1024 become 800, 1024, 640, then 1024, 800,
            // 640, and a third pass finds nothing to do.
            if (SmallerThan(modes[i], modes[i + 1])) {
                std::swap(modes[i], modes[i + 1]);
                swapped = true;
            }
        }
    }
    return modes;
}

std::string FormatMode(const TDisplayMode& mode)
{
    char text[96];
    // The field widths are minimums that line the rows up in a fixed-pitch font; a five-digit
    // width just makes its row longer. Four full-length 32-bit numbers still fit the buffer.
    std::snprintf(text, sizeof text, "%4d x %4d     %2d bpp     %3d Hz", mode.Width, mode.Height,
                  mode.BitsPerPixel, mode.Frequency);
    return text;
}

// Gives -1 only for an empty list. A mode that is not offered gives row 0, which in a list from
// BuildModeList is the largest mode, and a later save stores that one.
int FindModeRow(const std::vector<TDisplayMode>& modes, const TDisplayMode& wanted)
{
    if (modes.empty())
        return -1;
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i] == wanted)
            return static_cast<int>(i);
    return 0;
}

// ---- loading and saving ----

namespace {

// Same [column][row] layout as KeyBindings. The zeros mean that no alternate key is set, and
// KeyCaption shows them as such.
const int32_t DefaultKeys[2][ActionRowCount] = {
    {200, 208, 203, 205, 157, 17, 31, 30, 32, 29},
    {72, 80, 75, 77, 0, 0, 0, 0, 0, 0},
};

// The table is stored as one group per column with one option per row: the alternate key of row 4
// is option Key4 in group Keys1.
std::string KeyGroup(int column) { return "Keys" + std::to_string(column); }
std::string KeyOption(int row) { return "Key" + std::to_string(row); }

} // namespace

void SetDefaultKeys(TKeyTable& keys)
{
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < ActionRowCount; ++r)
            keys[c][r] = DefaultKeys[c][r];
}

// The caller must fill shown.Keys beforehand, because each entry is the fallback for an option the
// store lacks. The other fields have their defaults here.
void LoadSettings(const TConfig& store, const std::vector<TDisplayMode>& modes, TKonfigSettings& shown)
{
    const TDisplayMode wanted{store.GetInteger("Graphics", "resx", 800), store.GetInteger("Graphics", "resy", 600),
                              store.GetInteger("Graphics", "bpp", 32), store.GetInteger("Graphics", "hz", 60)};
    shown.ModeRow = FindModeRow(modes, wanted);
    shown.Fullscreen = store.GetBoolean("Graphics", "Fullscreen", false);
    const int driver = store.GetInteger("Sound", "Driver", 1);
    // A driver number other than 0 or 1 selects no row. SaveSettings writes the row as it stands,
    // so -1 then goes back to the store unless the user picks a driver.
    shown.SoundDriverRow = driver == 0 || driver == 1 ? driver : -1;
    // The track bars hold 0..25 and clamp whatever they are given.
    shown.SoundVolume = std::clamp(store.GetInteger("Sound", "SoundVolume", 25), VolumeMin, VolumeMax);
    shown.MusicVolume = std::clamp(store.GetInteger("Sound", "MusicVolume", 12), VolumeMin, VolumeMax);
    // A scan code is 1..255; a number beyond that names no key, like the dialog's "None".
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < ActionRowCount; ++r) {
            // With Key4 absent from Keys0 and the default table in shown.Keys, the fallback 157
            // stays. A stored 300 becomes -1, while zero and negative numbers pass through and
            // read as no key.
            const int32_t code = store.GetInteger(KeyGroup(c), KeyOption(r), shown.Keys[c][r]);
            shown.Keys[c][r] = code > 255 ? -1 : code;
        }
}

// Changes the store object only; zapiszkfg hands it on to SaveSettingsOrSay afterwards.
void SaveSettings(TConfig& store, const std::vector<TDisplayMode>& modes, const TKonfigSettings& shown)
{
    // With no mode to offer the file keeps the mode it had, which the game can still use.
    if (shown.ModeRow >= 0 && shown.ModeRow < static_cast<int>(modes.size())) {
        const TDisplayMode& m = modes[shown.ModeRow];
        store.SetInteger("Graphics", "resx", m.Width);
        store.SetInteger("Graphics", "resy", m.Height);
        store.SetInteger("Graphics", "bpp", m.BitsPerPixel);
        store.SetInteger("Graphics", "hz", m.Frequency);
    }
    store.SetBoolean("Graphics", "Fullscreen", shown.Fullscreen);
    store.SetInteger("Sound", "Driver", shown.SoundDriverRow);
    store.SetInteger("Sound", "SoundVolume", shown.SoundVolume);
    store.SetInteger("Sound", "MusicVolume", shown.MusicVolume);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < ActionRowCount; ++r)
            store.SetInteger(KeyGroup(c), KeyOption(r), shown.Keys[c][r]);
}

std::string KeyCaption(int code)
{
    // Covers both forms of an unset key: 0 from the default table and -1 from the dialog's None
    // button.
    if (code <= 0)
        return ShownText("KeyNone");
    return KeyName(code);
}

int FirstKeyDown(const TKeyboard& keyboard)
{
    // With several keys held the lowest code wins. Code 0 is left out of the scan, which frees it
    // to mean that nothing is down.
    for (int code = 1; code <= 255; ++code)
        if (keyboard.KeyDown(code))
            return code;
    return 0;
}

// ---- the page list ----

void TPageControl::SetActivePage(int index)
{
    // -1 is a valid request and hides every page; other indexes outside the list are ignored.
    // OnChange runs even when the page was already active.
    if (index < -1 || index >= static_cast<int>(Pages.size()))
        return;
    ActivePageIndex = index;
    for (int i = 0; i < static_cast<int>(Pages.size()); ++i)
        Pages[i].Visible = i == index;
    if (OnChange)
        OnChange();
}

// The index is not checked, so the caller must pass an existing page.
void TPageControl::SetTabVisible(int index, bool visible)
{
    Pages[index].TabVisible = visible;
    if (visible || index != ActivePageIndex)
        return;
    // A page whose tab goes away hands the activity to the next page that still has a tab.
    int next = -1;
    // The search starts at page 0, not after the hidden page. If no tab is left, next stays -1 and
    // no page is active.
    for (int i = 0; i < static_cast<int>(Pages.size()) && next < 0; ++i)
        if (Pages[i].TabVisible)
            next = i;
    SetActivePage(next);
}

// The page control and the list box may be attached in either order: Refresh builds the list only
// once both are known.
void TZakladki::SetPageControl(TPageControl* pages)
{
    pages_ = pages;
    Refresh();
}

void TZakladki::SetListBox(TListBox* list)
{
    list_ = list;
    Refresh();
}

void TZakladki::Refresh()
{
    if (list_ == nullptr)
        return;
    list_->Items.clear();
    list_->ItemIndex = -1;
    if (pages_ == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(pages_->Pages.size()); ++i) {
        list_->Items.push_back(pages_->Pages[i].Caption);
        // With three tabs showing and page 0 active, hiding them in turn moves the activity to
        // page 1, then page 2, then to -1. The check after the loop repairs that.
        pages_->SetTabVisible(i, false);
    }
    // Brings back the first page and selects its row, so the list and the visible page agree.
    if (pages_->ActivePageIndex < 0 && !pages_->Pages.empty()) {
        pages_->SetActivePage(0);
        list_->ItemIndex = 0;
    }
}

// ---- the key capture dialog ----

void TForm2::FormCreate(void* window)
{
    PowerInput1.Initialize(window);
    lbTekst = ShownText("lbTekst");
    btnAnuluj = ShownText("btnAnuluj");
    btnZaden = ShownText("btnZaden");
}

void TForm2::ShowModal()
{
    // Returns at once instead of waiting for an answer. The key arrives later through
    // PowerTimer1Process, or a button click ends the dialog.
    Visible = true;
}

void TForm2::PowerTimer1Process()
{
    // Set by KlawiszClick and cleared when the dialog ends, so keys pressed while it is closed
    // never change a binding.
    if (!MayProcess)
        return;
    // A non-zero result skips this tick, and the next call tries again.
    if (PowerInput1.Update() != 0)
        return;
    if (int code = FirstKeyDown(PowerInput1))
        AssignKey(code);
}

void TForm2::btnZadenClick() { AssignKey(-1); }

void TForm2::btnAnulujClick()
{
    Visible = false;
    MayProcess = false;
}

void TForm2::AssignKey(int code)
{
    // The remainders keep both indexes inside the table whatever was put in Column and Row.
    const int column = Column % 2;
    const int row = Row % ActionRowCount;
    KeyBindings[column][row] = code;
    // KeyControls holds the action labels at 0 to 9, the primary buttons at 10 to 19 and the
    // alternate ones at 20 to 29. Column 1, row 4 is therefore control 24.
    if (owner_ != nullptr)
        owner_->KeyControls[10 * column + row + 10].Caption = KeyCaption(code);
    Visible = false;
    MayProcess = false;
}

// ---- the main window ----

TfrmKonfig::TfrmKonfig()
{
    // Only stored here; PobierzListeTrybowGraficznych calls it during FormCreate and takes an
    // empty one as no modes.
    OfferedModes = PrimaryDisplayModes;
    pgZakladki.Pages = {{"tbGrafika", "Grafika"}, {"tbDzwiek", "D\x9Fwi\xEAk"}, {"tbKlawisze", "Klawisze"}};
    pgZakladki.ActivePageIndex = 0;
    // The callback keeps this form's address, so the form must stay where it is while the page
    // control is in use.
    pgZakladki.OnChange = [this] { pgZakladkiChange(); };
}

TfrmKonfig::~TfrmKonfig()
{
    // The form owns the store. Clearing the pointer matters because zapiszkfg tests it for null.
    if (Config != nullptr) {
        delete Config;
        Config = nullptr;
    }
}

void TfrmKonfig::FormCreate(void* window)
{
    // Konfig finds its files beside itself, whatever folder it was started from. Not fatal when
    // that fails: the store's folder is absolute unless the user's folder is unknown.
    MakeProgramFolderCurrent();
    Caption = ShownText("Caption");
    // Must precede the Zakladki calls below, which copy the page captions into the list box.
    ApplyStringTable();
    // The modes and the default keys must be in place before wczytajkfg: the stored mode is looked
    // up in DisplayModes, and KeyBindings supplies the fallback for missing keys.
    PobierzListeTrybowGraficznych();
    ustawieniadomyslneklawiszy();
    wczytajkfg();
    // Follows the loading because the button captions are taken from KeyBindings.
    BuildKeyGrid();
    Zakladki.SetPageControl(&pgZakladki);
    Zakladki.SetListBox(&lbZakladki);
    PowerInput1.Initialize(window);
}

void TfrmKonfig::ApplyStringTable()
{
    for (TTabSheet& page : pgZakladki.Pages)
        page.Caption = ShownText(page.Name);
    chfullscreenCaption = ShownText("chfullscreen");
    chfullscreenHint = ShownText("chfullscreen.Hint");
    Label1 = ShownText("Label1");
    Label2 = ShownText("Label2");
    ButPrzywrocDomyslne = ShownText("ButPrzywrocDomyslne");
    btnanuluj = ShownText("btnanuluj");
    btnok = ShownText("btnok");
    cbdzwiekItems = {ShownText("cbdzwiek.0"), ShownText("cbdzwiek.1")};
    lbKlawiszNazwa = ShownText("lbKlawiszNazwa");
    lbKlawisz = ShownText("lbKlawisz");
    lbKlawiszAlt = ShownText("lbKlawiszAlt");
}

void TfrmKonfig::PobierzListeTrybowGraficznych()
{
    cbtrybgrafItems.clear();
    DisplayModes.clear();
    // The combo box gets one row per entry in the same order, so cbtrybgrafIndex is also an index
    // into DisplayModes.
    DisplayModes = BuildModeList(OfferedModes ? OfferedModes() : std::vector<TDisplayMode>{});
    for (const TDisplayMode& m : DisplayModes)
        cbtrybgrafItems.push_back(FormatMode(m));
    cbtrybgrafIndex = DisplayModes.empty() ? -1 : 0;
}

void TfrmKonfig::ustawieniadomyslneklawiszy() { SetDefaultKeys(KeyBindings); }

TKonfigSettings TfrmKonfig::Shown() const
{
    TKonfigSettings s;
    s.ModeRow = cbtrybgrafIndex;
    s.Fullscreen = chfullscreen;
    s.SoundDriverRow = cbdzwiekIndex;
    s.SoundVolume = TrVolDzw;
    s.MusicVolume = TrVolMuz;
    s.Keys = KeyBindings;
    return s;
}

void TfrmKonfig::Show(const TKonfigSettings& s)
{
    cbtrybgrafIndex = s.ModeRow;
    chfullscreen = s.Fullscreen;
    cbdzwiekIndex = s.SoundDriverRow;
    TrVolDzw = std::clamp(s.SoundVolume, VolumeMin, VolumeMax);
    TrVolMuz = std::clamp(s.MusicVolume, VolumeMin, VolumeMax);
    KeyBindings = s.Keys;
}

void TfrmKonfig::wczytajkfg()
{
    // Deleting null does nothing, so this works for the first load and for a repeated one.
    delete Config;
    Config = NewSettingsStore(StartOptions, ConfigBase);
    Config->Load();
    // Starts from the current state so that LoadSettings receives the present key bindings as its
    // fallbacks.
    TKonfigSettings s = Shown();
    LoadSettings(*Config, DisplayModes, s);
    Show(s);
}

void TfrmKonfig::zapiszkfg()
{
    if (Config == nullptr)
        return;
    SaveSettings(*Config, DisplayModes, Shown());
    SaveSettingsOrSay(*Config, "Konfig");
}

void TfrmKonfig::btnokClick()
{
    zapiszkfg();
    Closed = true;
}

// Skips zapiszkfg, so the edits never reach the store.
void TfrmKonfig::btnanulujClick() { Closed = true; }

void TfrmKonfig::KlawiszClick(int tag)
{
    if (Form2 == nullptr)
        return;
    // A tag is 10 x column + row: 13 opens the dialog for row 3 of the alternate column.
    Form2->Row = static_cast<uint8_t>(tag % 10);
    Form2->Column = static_cast<uint8_t>(tag / 10);
    Form2->MayProcess = true;
    Form2->ShowModal();
}

void TfrmKonfig::ButPrzywrocDomyslneClick()
{
    // Resets the table in memory only; the store follows when the user saves.
    ustawieniadomyslneklawiszy();
    RefreshKeyButtons();
}

void TfrmKonfig::RefreshKeyButtons()
{
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < ActionRowCount; ++r)
            KeyControls[10 * c + r + 10].Caption = KeyCaption(KeyBindings[c][r]);
}

void TfrmKonfig::lbZakladkiClick()
{
    // Without this test a list with no selection would pass -1 and hide every page.
    if (lbZakladki.ItemIndex >= 0)
        pgZakladki.SetActivePage(lbZakladki.ItemIndex);
}

void TfrmKonfig::pgZakladkiChange()
{
    for (int i = 0; i < static_cast<int>(pgZakladki.Pages.size()); ++i)
        pgZakladki.Pages[i].Visible = i == pgZakladki.ActivePageIndex;
}

void TfrmKonfig::BuildKeyGrid()
{
    constexpr int ButtonWidth = 80, ButtonHeight = 20;
    for (int i = 0; i < ActionRowCount; ++i) {
        // Labels have no size of their own and a tag of 0; Activate never reaches them, as it
        // accepts only controls 10 to 29.
        KeyControls[i] = {ActionCaptions[i], 10, 20 * i + 9, 0, 0, 0};
        // A 30-pixel right margin, the alternate button, a 5-pixel gap, the primary button.
        KeyControls[10 + i] = {KeyCaption(KeyBindings[0][i]), KlawskrolWidth - 195, 20 * i + 5,
                               ButtonWidth, ButtonHeight, i};
        // The offset 110 is the margin 30 plus the button 80, and 195 above adds the gap 5 and
        // another 80. The tag is the control index less 10, which KlawiszClick splits into column
        // and row.
        KeyControls[20 + i] = {KeyCaption(KeyBindings[1][i]), KlawskrolWidth - 110, 20 * i + 5,
                               ButtonWidth, ButtonHeight, i + 10};
    }
    // Grid positions are relative to the scrolling area, so its left edge is added to place the
    // headings over their columns.
    lbKlawiszNazwaLeft = KeyControls[0].Left + KlawskrolLeft;
    lbKlawiszLeft = KeyControls[10].Left + KlawskrolLeft;
    lbKlawiszWidth = KeyControls[10].Width;
    lbKlawiszAltLeft = KeyControls[20].Left + KlawskrolLeft;
    lbKlawiszAltWidth = KeyControls[20].Width;
}

// ---- keyboard use ----

int TrackBarKey(int position, int max, TNavKey key)
{
    switch (key) {
    case TNavKey::Left:
    case TNavKey::Up: position -= 1; break;
    case TNavKey::Right:
    case TNavKey::Down: position += 1; break;
    case TNavKey::PageUp: position -= TrackBarPage; break;
    case TNavKey::PageDown: position += TrackBarPage; break;
    case TNavKey::Home: position = 0; break;
    case TNavKey::End: position = max; break;
    default: break;
    }
    // Steps past either end stop there: from 0, Left gives -1 and comes back as 0.
    return std::clamp(position, 0, max);
}

int TrackBarChannelClick(int position, int max, double clickedPosition)
{
    // Moves one page towards the click, not onto it. The click is fractional, so 12.4 against
    // position 12 already counts as higher.
    if (clickedPosition > position)
        position += TrackBarPage;
    else if (clickedPosition < position)
        position -= TrackBarPage;
    return std::clamp(position, 0, max);
}

std::vector<int> TfrmKonfig::FocusOrder() const
{
    std::vector<int> order{FocusPageList};
    switch (pgZakladki.ActivePageIndex) {
    case 0: order.insert(order.end(), {FocusModeList, FocusFullscreen}); break;
    case 1: order.insert(order.end(), {FocusSoundList, FocusSoundVolume, FocusMusicVolume}); break;
    case 2:
        order.push_back(FocusRestoreKeys);
        // Each action contributes its primary button, then its alternate. The number added to
        // FocusKeyButton is the index into KeyControls, which Activate subtracts again.
        for (int r = 0; r < ActionRowCount; ++r)
            order.insert(order.end(), {FocusKeyButton + 10 + r, FocusKeyButton + 20 + r});
        break;
    default: break;
    }
    order.insert(order.end(), {FocusCancel, FocusSave});
    return order;
}

namespace {

// One row up or down in a list of `count` rows, staying inside it; a list without a selection
// selects its first row.
int ListStep(int index, int count, TNavKey key)
{
    // An empty list keeps its index. It must leave here, since clamping between 0 and -1 is
    // undefined.
    if (count <= 0)
        return index;
    switch (key) {
    case TNavKey::Up:
    case TNavKey::Left: index = index < 0 ? 0 : index - 1; break;
    case TNavKey::Down:
    case TNavKey::Right: index = index < 0 ? 0 : index + 1; break;
    case TNavKey::PageUp: index -= TrackBarPage; break;
    case TNavKey::PageDown: index += TrackBarPage; break;
    case TNavKey::Home: index = 0; break;
    case TNavKey::End: index = count - 1; break;
    default: break;
    }
    return std::clamp(index, 0, count - 1);
}

} // namespace

void TfrmKonfig::NavKeyDown(TNavKey key, bool shift)
{
    FocusCues = true;
    switch (key) {
    case TNavKey::Escape: btnanulujClick(); return;
    case TNavKey::Tab: {
        const std::vector<int> order = FocusOrder();
        const auto at = std::find(order.begin(), order.end(), Focus);
        // A focus left on a hidden page starts over from the page list.
        const int n = static_cast<int>(order.size());
        const int i = at == order.end() ? 0 : static_cast<int>(at - order.begin());
        // Going back is n - 1 steps forward, which avoids a negative remainder. On page 0 the
        // order has five entries, so Shift+Tab from the page list gives (0 + 4) % 5 = 4, the save
        // button.
        Focus = order[(i + (shift ? n - 1 : 1)) % n];
        // Moving the focus drops a press still waiting for its release.
        pressedWith_ = -1;
        return;
    }
    case TNavKey::Space:
    // Only remembers the control; NavKeyUp acts on it. A held key that repeats therefore triggers
    // nothing more than once.
    case TNavKey::Enter: pressedWith_ = Focus; return;
    default: break;
    }
    switch (Focus) {
    case FocusPageList: {
        const int row = ListStep(lbZakladki.ItemIndex, static_cast<int>(lbZakladki.Items.size()), key);
        // The page changes only when the row does, so pressing Down on the last row does not run
        // the change callback again.
        if (row != lbZakladki.ItemIndex) {
            lbZakladki.ItemIndex = row;
            lbZakladkiClick();
        }
        break;
    }
    case FocusModeList:
        cbtrybgrafIndex = ListStep(cbtrybgrafIndex, static_cast<int>(cbtrybgrafItems.size()), key);
        break;
    case FocusSoundList:
        cbdzwiekIndex = ListStep(cbdzwiekIndex, static_cast<int>(cbdzwiekItems.size()), key);
        break;
    case FocusSoundVolume: TrVolDzw = TrackBarKey(TrVolDzw, VolumeMax, key); break;
    case FocusMusicVolume: TrVolMuz = TrackBarKey(TrVolMuz, VolumeMax, key); break;
    default: break;
    }
}

void TfrmKonfig::NavKeyUp(TNavKey key)
{
    if (key != TNavKey::Space && key != TNavKey::Enter)
        return;
    const int control = pressedWith_;
    // Cleared before acting, so one press gives at most one activation.
    pressedWith_ = -1;
    // The focus must still be where the key went down; otherwise the release does nothing.
    if (control == Focus)
        Activate(control);
}

void TfrmKonfig::Activate(int control)
{
    switch (control) {
    case FocusFullscreen: chfullscreen = !chfullscreen; break;
    case FocusRestoreKeys: ButPrzywrocDomyslneClick(); break;
    case FocusCancel: btnanulujClick(); break;
    case FocusSave: btnokClick(); break;
    default:
        // Only the twenty key buttons pass this test. Lists and track bars fall through, so Space
        // and Enter leave them unchanged.
        if (control >= FocusKeyButton + 10 && control < FocusKeyButton + 30)
            KlawiszClick(KeyControls[control - FocusKeyButton].Tag);
        break;
    }
}
