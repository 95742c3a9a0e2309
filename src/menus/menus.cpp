/*
 * Runs the title, frogs settings, options and in-game menus as one state machine held in
 * TWinieta's Screen and Item. Step turns key actions into cursor moves, screen changes and setting
 * changes, and Draw paints the same state without changing it. Settings are not cached here: both
 * read them back from Config, so a change shows at the next Draw. Row numbers are the link between
 * the two methods, since the index Draw gives a line must be the Item value Step tests for it.
 * MenuHooks lets a session take over starting and aborting a game; without a hook the menu creates
 * and deletes the global Gra itself.
 */
#include "menus/menus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/oggplayer.h"
#include "audio/sounds.h"
#include "config/config.h"
#include "flow/game.h"
#include "flow/sky.h"
#include "graphics/draw.h"
#include "graphics/screen.h"
#include "menus/strings.h"
#include "platform/app.h"
#include "platform/settings_save.h"
#include "world/control.h"
#include "world/helpers.h"

// Highest Item of each Screen, indexed by Screen. Slot 1 depends on the number of frogs, so Step
// fills it on entering the frogs settings.
int32_t MenuLastItem[4] = {5, 0, 3, 3};
TWinieta* Winieta = nullptr;
TMenuHooks MenuHooks;

namespace {

enum { ActUp = 0, ActDown = 1, ActLeft = 2, ActRight = 3, ActSelect = 4 };
// Half the length of Credits, which holds a heading and a name per pair; the two must change
// together.
constexpr int CreditPairs = 9;
constexpr int MaxVolume = 25;

// Without a store (some tests) every setting reads as its default and changes go nowhere.
int32_t GetInt(const char* group, const std::string& key, int32_t def)
{
    return Config ? Config->GetInteger(group, key, def) : def;
}
void SetInt(const char* group, const std::string& key, int32_t value)
{
    if (Config)
        Config->SetInteger(group, key, value);
}

// Frogs count from 1 in the setting keys: "Frog%d_control" with 3 gives "Frog3_control".
std::string FrogKey(const char* format, int n)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

// The Format overloads cut a text that outgrows its buffer instead of overrunning it. The longest
// volume line, 14 characters of label and 18 of bar, fits easily.
std::string Format(const char* format, int a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string Format(const char* format, int a, const char* s)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, s);
    return buf;
}

std::string Format(const char* format, const std::string& s)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, s.c_str());
    return buf;
}

// A volume as the options show it: a hand-edited file may hold any number.
int32_t StoredVolume(const char* key) { return std::clamp(GetInt("Sound", key, MaxVolume), 0, MaxVolume); }

// Steps past an end are clamped: 24 + 2 is stored as 25, and the next step down gives 23. The new
// value is stored before ApplyVolumes and the sample, so that the sample follows the change.
void ChangeVolume(const char* key, int delta, bool sample)
{
    const int32_t v = std::clamp(StoredVolume(key) + delta, 0, MaxVolume);
    SetInt("Sound", key, v);
    ApplyVolumes();
    if (sample)
        PlaySample(SndHopBig, false, 0, 0, 0, 0);
}

double Phase() { return static_cast<double>(TickCount); }

// The chosen line pulses with the tick count and gets a ">" 25 units to its left; its red and blue
// swing between 0.6 and 1, its green between 0.2 and 0.6.
void DrawLine(int index, int item, const std::string& text, double x, double y, double size)
{
    if (index == item) {
        double s = std::sin(Phase() / 5);
        SetColor(0.8 + 0.2 * s, 0.4 + 0.2 * s, 0.8 + 0.2 * s, 1);
        PrintText(text, 0, x, y, size);
        PrintText(">", 0, x - 25, y, size);
    } else {
        SetColor(1, 1, 1, 1);
        PrintText(text, 0, x, y, size);
    }
}

} // namespace

// Dividing by 19 rather than 18 lets the last mark light before the maximum: mark 18 needs about
// 23.7, so 24 and 25 both show a full bar. Volume 1 shows none, as the first mark needs about
// 1.32, and 12 shows nine.
std::string VolumeBar(int32_t volume)
{
    std::string bar;
    for (int i = 1; i <= 18; ++i)
        bar += volume >= i * 25.0 / 19.0 ? '#' : '-';
    return bar;
}

// Creating the menu has effects outside it: ShowTitle also moves the listener, clears the world
// and redresses the sky. Only the music is left alone.
TWinieta::TWinieta()
{
    Item = 0;
    Screen = 0;
    ShowTitle(false);
}

// Puts the menu back on its first row and restarts the credits, then sets up a title backdrop with
// a new season at midday. With startMusic the playlist is emptied first, so that the title track
// replaces what was queued.
void TWinieta::ShowTitle(bool startMusic)
{
    ResetListener();
    CreditTimer = 0;
    CreditPair = 0;
    if (startMusic) {
        if (OggPlayer) {
            OggPlayer->Clear();
            OggPlayer->Add("data/muzyka1.ogg");
            OggPlayer->Play();
        }
        ApplyVolumes();
    }
    Screen = 0;
    Item = 0;
    if (Niebo) {
        Niebo->Season = static_cast<uint8_t>(RandomInt(4));
        // The title's backgrounds start at 7, one for each season in order: season 2 gets
        // background 9.
        Niebo->Background = 7 + Niebo->Season;
        Niebo->SetupSeason();
        Niebo->ResetTime();
        Niebo->SetMidday();
    }
    ClearWorld();
    // Depends on Gra still being set, so a caller that ends a game must call ShowTitle before
    // deleting it.
    if (Gra)
        StopSample(SndRain);
    SetListener(ScreenWidth / 2.0, 240);
}

// Stops the game without discarding it. Both ways back in Step only set Running again and leave
// Screen at 3.
void TWinieta::Pause()
{
    if (Gra)
        Gra->Running = false;
    Screen = 3;
    Item = 0;
}

// Steps a credit pair stays up: 230 plus 3 for each character. "A GAME BY" and "HARROWMIL" have 18
// characters, which gives 284. An index out of range falls back to pair 0 rather than reading past
// the table.
int32_t TWinieta::CreditDuration() const
{
    int pair = (CreditPair >= 0 && CreditPair < CreditPairs) ? CreditPair : 0;
    return static_cast<int32_t>((std::strlen(Credits[2 * pair]) + std::strlen(Credits[2 * pair + 1])) * 3 + 230);
}

// One tick of the menu: the cursor moves first, so a select in the same tick acts on the row just
// reached. LastItem is taken from the screen the tick starts on; a screen entered below gets its
// own at the next Step.
void TWinieta::Step()
{
    LastItem = MenuLastItem[Screen];
    if (MenuAction(ActUp)) {
        if (--Item < 0)
            Item = LastItem;
    }
    if (MenuAction(ActDown)) {
        if (++Item > LastItem)
            Item = 0;
    }
    // A new player's first key on the title is Enter: it chooses beside the tongue keys.
    bool select = MenuAction(ActSelect) || ChoosePressed();
    bool left = MenuAction(ActLeft);
    bool right = MenuAction(ActRight);

    switch (Screen) {
    case 0:
        if (select && Item == 0) {
            // A hook that returns true has taken the choice. The break leaves only the switch, so
            // the credits still advance.
            if (MenuHooks.StartGame && MenuHooks.StartGame())
                break;
            // With a game already present the choice does nothing. Otherwise the stored frog count
            // sizes the new game, and the settings changed in the menus so far are handed over for
            // saving.
            if (!Gra) {
                Gra = new TGra();
                Gra->NewGame(StoredFrogCount());
                if (Config)
                    SaveSettingsOrSay(*Config, "qbgame");
            }
        } else if (select && Item == 2) {
            Screen = 1;
            Item = 0;
            // Two rows for each frog, then RETURN TO MENU: 3 frogs use items 0 to 5 and the return
            // row is 6.
            MenuLastItem[1] = 2 * StoredFrogCount();
        } else if (select && Item == 4) {
            Screen = 2;
            Item = 0;
        } else if (select && Item == 5) {
            RequestMainWindowClose();
        } else if (Item == 1) {
            int32_t n = StoredFrogCount();
            // The increment runs only when right is pressed, because && stops early. Going past
            // MaxFrogs wraps to 1, and below 1 wraps to MaxFrogs.
            if (right && ++n > MaxFrogs)
                n = 1;
            if (left && --n < 1)
                n = MaxFrogs;
            if (left || right)
                SetInt("Game", "NumberOfFrogs", n);
        } else if (Item == 3) {
            int32_t level = StoredStartingLevel();
            if (right && ++level > MaxLevel)
                level = 1;
            if (left && --level < 1)
                level = MaxLevel;
            if (left || right)
                SetInt("Game", "StartingLevel", level);
        }
        break;
    case 1: {
        if (Item == LastItem) {
            if (select) {
                Screen = 0;
                Item = 2;
            }
            break;
        }
        // Even rows hold a frog's control and odd rows its color: item 4 is the control of frog 3,
        // item 5 its color.
        int n = Item / 2 + 1;
        if (Item % 2 == 0) {
            std::string key = FrogKey("Frog%d_control", n);
            int32_t v = StoredFrogControl(n);
            // Control stops at its ends, 0 to 4, the indexes of ControlKinds. The color below
            // wraps round instead, from 13 to 0 and back.
            if (right)
                SetInt("Game", key, v = std::min(v + 1, 4));
            if (left)
                SetInt("Game", key, std::max(v - 1, 0));
        } else {
            std::string key = FrogKey("Frog%d_color", n);
            int32_t v = StoredFrogColor(n);
            if (right && ++v > 13)
                v = 0;
            if (left && --v < 0)
                v = 13;
            if (left || right)
                SetInt("Game", key, v);
        }
        break;
    }
    case 2:
    case 3: {
        // Screen can be rewritten below, so the later tests use the screen this tick began on.
        int screen = Screen;
        if (screen == 3 && EscapePressed() && Gra)
            Gra->Running = true;
        if (select) {
            if (screen == 2 && Item == 3) {
                Screen = 0;
                Item = 4;
            } else if (screen == 3 && Item == 2) {
                if (Gra)
                    Gra->Running = true;
            } else if (screen == 3 && Item == 3) {
                // The hook must end the game itself, as nothing else is done here when it is set.
                if (MenuHooks.AbortGame) {
                    MenuHooks.AbortGame();
                } else {
                    // Must come before the delete: ShowTitle stops the rain sample only while Gra
                    // is set.
                    ShowTitle(true);
                    delete Gra;
                    Gra = nullptr;
                }
            }
        }
        if (Item == 0) {
            if (right)
                ChangeVolume("SoundVolume", 2, true);
            if (left)
                ChangeVolume("SoundVolume", -2, true);
        } else if (Item == 1) {
            if (right)
                ChangeVolume("MusicVolume", 2, false);
            if (left)
                ChangeVolume("MusicVolume", -2, false);
        } else if (screen == 2 && Item == 2 && (left || right)) {
            // Left and right both just flip the value, which counts as on when nothing is stored.
            bool on = Config ? Config->GetBoolean("Game", "FrogsCollision", true) : true;
            if (Config)
                Config->SetBoolean("Game", "FrogsCollision", !on);
        }
        break;
    }
    default:
        break;
    }

    // Credits advance on every screen, even the in-game menu, which does not draw them. The timer
    // never stays at the full duration, so a pair of 284 steps is seen with 0 to 283.
    if (++CreditTimer >= CreditDuration()) {
        CreditTimer = 0;
        if (++CreditPair >= CreditPairs)
            CreditPair = 0;
    }
}

// Returns one entry for each input line, top line first, with Y as the glyphs' centre and Size as
// half their height.
std::vector<TNoticeLine> TitleNoticeLayout(const std::vector<std::string>& lines)
{
    // Between the canvas's top and the game's name, whose glyph cells reach up to 290 + 6 + 17
    // as it bobs: up to three lines keep their places 13 apart from 346 down; more move up
    // and closer, and get smaller when they must, so that none touches the name.
    constexpr double Top = 358, Bottom = 290 + 6 + 17 + 3, Size = 4, Pitch = 13, Gap = 1.5;
    const size_t n = lines.size();
    double size = Size, pitch = Pitch, first = 346;
    if (n > 3) {
        const double band = Top - Bottom;
        const double rows = static_cast<double>(n - 1);
        // The size is solved so that all rows and their gaps fill the band of 358 - 316 = 42. Six
        // lines give (42 - 7.5) / 12 = 2.875, a pitch of 7.25 and a first line at 355.125; the
        // last then sits at 318.875 and ends exactly at 316. Four lines keep size 4 and only move
        // closer.
        size = std::min(Size, (band - rows * Gap) / (2 * rows + 2));
        pitch = std::min(Pitch, (band - 2 * size) / rows);
        first = Top - size;
    }
    std::vector<TNoticeLine> out;
    for (size_t i = 0; i < n; ++i) {
        // A line longer than the canvas is wide gets smaller, not cut at its sides.
        const double length = std::max<double>(1, static_cast<double>(lines[i].size()));
        // A glyph counts as twice its size wide, which leaves 2 units free at each side of the
        // 640: 100 characters get 3.18, and lines up to 79 characters are not narrowed. The
        // minimum length of 1 avoids a division by zero for an empty line.
        out.push_back({lines[i], first - pitch * static_cast<double>(i), std::min(size, 636 / (2 * length))});
    }
    return out;
}

void TWinieta::Draw()
{
    BeginOverlay(640, 360);
    EnableBlending();
    double t = Phase();

    if (Screen == 0) {
        double dx = std::sin(t / 13) * 1;
        // This swing of 6, the height 290 and the size 17 below are repeated in
        // TitleNoticeLayout's Bottom; change them together.
        double dy = std::cos(t / 24) * 6;
        SetColor(0.3, 1.0, 0.2, 1);
        PrintText("QUONBREL", 1, 320 + dx, 290 + dy, 17);
        SetColor(0.5, 1.0, 0.5, 1);
        PrintText("VESK", 1, 420 + dx, 260 + dy, 15);

        DrawLine(0, Item, "START NEW GAME", 60, 190, 7);
        DrawLine(1, Item, Format("NUMBER OF FROGS: %d", StoredFrogCount()), 60, 165, 7);
        DrawLine(2, Item, "FROGS SETTINGS", 60, 140, 7);
        DrawLine(3, Item, Format("STARTING LEVEL: %d", StoredStartingLevel()), 60, 115, 7);
        DrawLine(4, Item, "OPTIONS", 60, 90, 7);
        DrawLine(5, Item, "EXIT", 60, 65, 7);
        if (MenuHooks.TitleNotice) {
            SetColor(1.0, 1.0, 0.6, 1);
            for (const TNoticeLine& line : TitleNoticeLayout(MenuHooks.TitleNotice()))
                PrintText(line.Text, 1, 320, line.Y, line.Size);
        }
    } else if (Screen == 1) {
        // As many frogs as a game would play, each shown as it would play.
        const int n = StoredFrogCount();
        // Each frog takes 38 units: its control at y and its color 16 below. The return row
        // follows the last frog, at index 2n, which is the last item Step set on entry.
        for (int k = 0; k < n; ++k) {
            double y = 330 - 38 * k;
            DrawLine(2 * k, Item, Format("CONTROL %d: %s", k + 1, ControlKinds[StoredFrogControl(k + 1)]), 60, y, 6);

            std::string label = Format("FROG %d COLOR: ", k + 1);
            DrawLine(2 * k + 1, Item, label, 60, y - 16, 6);
            SetColor(FrogColors[StoredFrogColor(k + 1)]);
            // The swatch starts where the label ends, at 12 units a character for size 6: 14
            // characters put it at 60 + 168 = 228. Its color is set after DrawLine, which sets its
            // own.
            PrintText("############", 0, 60 + 12.0 * label.size(), y - 16, 6);
        }
        DrawLine(2 * n, Item, "RETURN TO MENU", 60, 330 - 38 * n, 6);
    } else if (Screen == 2 || Screen == 3) {
        DrawLine(0, Item, Format("SOUND VOLUME: %s", VolumeBar(StoredVolume("SoundVolume"))), 60, 330, 7);
        DrawLine(1, Item, Format("MUSIC VOLUME: %s", VolumeBar(StoredVolume("MusicVolume"))), 60, 305, 7);
        if (Screen == 2) {
            bool on = Config ? Config->GetBoolean("Game", "FrogsCollision", true) : true;
            DrawLine(2, Item, Format("FROG COLLISION: %s", std::string(YesNo[on ? 1 : 0])), 60, 280, 7);
            DrawLine(3, Item, "RETURN TO MENU", 60, 255, 7);
        } else {
            DrawLine(2, Item, "RETURN TO GAME", 60, 280, 7);
            DrawLine(3, Item, "ABORT GAME", 60, 255, 7);
        }
    }

    if (Screen != 3) {
        int32_t duration = CreditDuration();
        // Fades in over the first 20 steps and out over the last 20: timer 5 gives 0.25, and timer
        // 283 of 284 gives 0.05.
        double a = 1;
        if (CreditTimer <= 20)
            a = CreditTimer / 20.0;
        else if (CreditTimer >= duration - 20)
            a = (duration - CreditTimer) / 20.0;
        int pair = (CreditPair >= 0 && CreditPair < CreditPairs) ? CreditPair : 0;
        SetColor(1.0, 0.9, 0.3, a);
        PrintText(Credits[2 * pair], 1, 320, 50, 5);
        SetColor(0.7, 0.8, 1.0, a);
        PrintText(Credits[2 * pair + 1], 1, 320, 30, 5);
    }

    DisableBlending();
    EndOverlay();
}
