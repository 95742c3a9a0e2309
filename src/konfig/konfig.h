// Konfig: the settings program of the game. Its windows (the main window TfrmKonfig with its
// three pages, and the key capture dialog TForm2) are drawn with Dear ImGui by konfig_ui;
// everything that decides something (the mode list, loading, saving, the capture rule, the
// page list) lives here and runs without a window.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/displaymodes.h"
#include "platform/keyboard.h"
#include "platform/startoptions.h"

constexpr int ActionRowCount = 10;

// Column 0 the primary key, column 1 the alternate key of action rows 0 to 9; a scan code
// 1..255, 0 or less for none (the capture dialog stores -1).
using TKeyTable = std::array<std::array<int32_t, ActionRowCount>, 2>;

// The captions of the action rows, fixed English texts.
extern const char* const ActionCaptions[ActionRowCount];

// ---- the display-mode list ----

// The rows of the mode list from what the system offers: modes of 16 or more bits, sorted
// descending by width, height, bits, rate (a bubble sort, so equal modes keep their order),
// duplicates kept.
std::vector<TDisplayMode> BuildModeList(const std::vector<TDisplayMode>& offered);
// "%4d x %4d     %2d bpp     %3d Hz".
std::string FormatMode(const TDisplayMode& mode);
// The first row holding exactly this mode; row 0 (the largest mode) when none does; -1 for an
// empty list.
int FindModeRow(const std::vector<TDisplayMode>& modes, const TDisplayMode& wanted);

// ---- the settings shown ----

struct TKonfigSettings {
    int ModeRow = -1;         // selected row of the mode list, -1 none
    bool Fullscreen = false;
    int SoundDriverRow = 1;   // 0 "No sound", 1 "Directsound", -1 none selected
    int SoundVolume = 25;     // track bar positions, 0..25
    int MusicVolume = 12;
    TKeyTable Keys{};
};

constexpr int VolumeMin = 0;
constexpr int VolumeMax = 25;

void SetDefaultKeys(TKeyTable& keys);
// Reads every setting of the store into `shown` (whose keys stand as defaults for missing key
// options), clamping the volumes and leaving an unknown sound driver unselected.
void LoadSettings(const TConfig& store, const std::vector<TDisplayMode>& modes, TKonfigSettings& shown);
// Writes the shown settings into the store (not to the file). Without a selected mode row
// (the system offered no mode of 16 bits or more) the four Graphics settings stay as they are.
void SaveSettings(TConfig& store, const std::vector<TDisplayMode>& modes, const TKonfigSettings& shown);

// "<none>" for codes of 0 or less, else the key's name.
std::string KeyCaption(int code);
// The lowest scan code 1..255 down in the keyboard's last read, 0 when none.
int FirstKeyDown(const TKeyboard& keyboard);

// ---- the page list ----

struct TTabSheet {
    std::string Name;
    std::string Caption;
    bool TabVisible = true;
    bool Visible = false;
};

struct TPageControl {
    std::vector<TTabSheet> Pages;
    int ActivePageIndex = -1; // -1: no page active
    // Makes a page active (or none with -1), shows it alone, then tells OnChange.
    void SetActivePage(int index);
    void SetTabVisible(int index, bool visible);
    std::function<void()> OnChange;
};

struct TListBox {
    std::vector<std::string> Items;
    int ItemIndex = -1;
};

// Lists the pages of a page control in a list box and hides the control's own tabs. Neither
// is owned.
class TZakladki {
public:
    void SetPageControl(TPageControl* pages);
    void SetListBox(TListBox* list);
    TPageControl* PageControl() const { return pages_; }
    TListBox* ListBox() const { return list_; }

private:
    void Refresh();
    TPageControl* pages_ = nullptr;
    TListBox* list_ = nullptr;
};

// ---- keyboard use of the main window ----

// The keys that move the focus and work the focused control.
enum class TNavKey { Tab, Up, Down, Left, Right, PageUp, PageDown, Home, End, Space, Enter, Escape };

// What can hold the focus. A key button is FocusKeyButton plus its index in KeyControls
// (10..29).
enum TFocusId : int {
    FocusPageList,
    FocusModeList,
    FocusFullscreen,
    FocusSoundList,
    FocusSoundVolume,
    FocusMusicVolume,
    FocusRestoreKeys,
    FocusCancel,
    FocusSave,
    FocusKeyButton = 100,
};

// A track bar moves by one step for an arrow and by a page for Page Up/Down.
constexpr int TrackBarPage = 5;
// A track bar's position after a key: Left and Up lower it, Right and Down raise it, Page Up
// and Page Down by a page, Home and End to the ends. Other keys leave it.
int TrackBarKey(int position, int max, TNavKey key);
// A click on the channel away from the thumb moves the thumb a page toward the click.
int TrackBarChannelClick(int position, int max, double clickedPosition);

// ---- the windows ----

class TfrmKonfig;

// The key capture dialog: modal, polls the keyboard 60 times a second while shown and binds
// the first key found down.
class TForm2 {
public:
    explicit TForm2(TfrmKonfig* owner) : owner_(owner) {}
    // Opens the dialog's keyboard on the window it is drawn in (the main window's: the dialog
    // is a modal layer of it) and sets its texts.
    void FormCreate(void* window);
    void PowerTimer1Process();
    void btnZadenClick();
    void btnAnulujClick();
    void AssignKey(int code);
    void ShowModal();

    uint8_t Row = 0;
    uint8_t Column = 0;
    bool MayProcess = false; // the 60-per-second poll runs only while this is set
    bool Visible = false;
    TKeyboard PowerInput1;

    std::string lbTekst = "Wci\x9Cnij wybrany klawisz dla tego zdarzenia lub wci\x9Cnij ESC by anulowa\xE6.";
    std::string btnAnuluj = "btnAnuluj";
    std::string btnZaden = "btnZaden";

private:
    TfrmKonfig* owner_;
};

class TfrmKonfig {
public:
    TfrmKonfig();
    ~TfrmKonfig();

    // The start-up sequence. `window` is the SDL window the program runs in (for the
    // keyboard).
    void FormCreate(void* window);
    void PobierzListeTrybowGraficznych();
    void ustawieniadomyslneklawiszy();
    void wczytajkfg();
    void zapiszkfg();
    void btnokClick();
    void btnanulujClick();
    void KlawiszClick(int tag);
    void ButPrzywrocDomyslneClick();
    void lbZakladkiClick();
    void pgZakladkiChange();

    // Keyboard use: the focus moves through FocusOrder; Space and Enter act when they are
    // let go (so the capture dialog a key button opens does not catch them).
    void NavKeyDown(TNavKey key, bool shift);
    void NavKeyUp(TNavKey key);
    // The controls that take the focus, in reading order: the page list, the shown page's
    // controls, then Cancel and "Save and exit".
    std::vector<int> FocusOrder() const;
    int Focus = FocusPageList;
    // The focus is drawn once the keyboard has been used.
    bool FocusCues = false;

    // Gives every control its English text from KonfigTexts, over the Polish text it is
    // created with.
    void ApplyStringTable();
    // The captions of the 20 key buttons from KeyBindings.
    void RefreshKeyButtons();
    // The settings on screen as one record, and back.
    TKonfigSettings Shown() const;
    void Show(const TKonfigSettings& s);

    // Where the display modes come from; the system's own by default (tests put theirs).
    std::function<std::vector<TDisplayMode>()> OfferedModes;
    // Where the store lives: "$User" and the game's subfolder by default.
    std::string ConfigBase = "$User";
    // The command line's choices (--config names another store).
    TStartOptions StartOptions;

    bool Closed = false;
    std::string Caption = "Konfiguracja";

    // Controls, by their form names.
    TListBox lbZakladki;
    TPageControl pgZakladki;
    std::vector<std::string> cbtrybgrafItems;
    int cbtrybgrafIndex = -1;
    bool chfullscreen = false;
    std::string chfullscreenCaption = "Pe\xB3ny ekran";
    std::string chfullscreenHint = "w trybie okienkowym nie ma znaczenia g\xB3\xEA" "bia kolor\xF3w i cz\xEAstotliwo\x9C\xE6";
    std::vector<std::string> cbdzwiekItems = {"Bez d\x9Fwi\xEAku", "Directsound"};
    int cbdzwiekIndex = -1;
    std::string Label1 = "G\xB3o\x9Cno\x9C\xE6 d\x9Fwi\xEAk\xF3w";
    std::string Label2 = "G\xB3o\x9Cno\x9C\xE6 muzyki";
    int TrVolDzw = 0;
    int TrVolMuz = 0;
    std::string ButPrzywrocDomyslne = "Przywr\xF3\xE6 domy\x9Clne ustawienia klawiszy";
    std::string btnanuluj = "Anuluj";
    std::string btnok = "Zapisz i zamknij";
    std::string lbKlawiszNazwa = "lbKlawiszNazwa";
    std::string lbKlawisz = "lbKlawisz";
    std::string lbKlawiszAlt = "lbKlawiszAlt";

    // The key grid: 0..9 the action labels, 10..29 the key buttons (10 x column + row + 10).
    struct TKeyControl {
        std::string Caption;
        int Left = 0, Top = 0, Width = 0, Height = 0;
        int Tag = 0;
    };
    std::array<TKeyControl, 30> KeyControls{};
    // Column headers, left and width on the keys page.
    int lbKlawiszNazwaLeft = 0, lbKlawiszLeft = 0, lbKlawiszWidth = 0, lbKlawiszAltLeft = 0, lbKlawiszAltWidth = 0;

    TZakladki Zakladki;
    TKeyboard PowerInput1;

private:
    void BuildKeyGrid();
    void Activate(int control);
    int pressedWith_ = -1; // the control Space or Enter went down on, -1 none
};

// Placement of the scroll box of the keys page (pixels, on the page).
constexpr int KlawskrolLeft = 4;
constexpr int KlawskrolTop = 48;
constexpr int KlawskrolWidth = 456;
constexpr int KlawskrolHeight = 219;

// Globals of the program.
extern TKeyTable KeyBindings;
extern std::vector<TDisplayMode> DisplayModes;
extern TfrmKonfig* frmKonfig;
extern TForm2* Form2;

// The string table: per control, the English text shown and the Polish text the control is
// created with, both as Windows-1250 bytes.
struct TKonfigText {
    const char* Control;
    const char* Shown;
    const char* Stored;
};
extern const std::vector<TKonfigText> KonfigTexts;
const char* ShownText(const std::string& control);
