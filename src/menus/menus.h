// The title screen, the frogs settings, the options, the in-game menu and the credits.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TWinieta {
public:
    TWinieta();

    void ShowTitle(bool startMusic);
    void Step();
    void Draw();
    void Pause();
    int32_t CreditDuration() const;

    int32_t Item = 0;
    int32_t LastItem = 0;
    int32_t Screen = 0; // 0 main menu, 1 frogs settings, 2 options, 3 in-game menu
    int32_t CreditPair = 0;
    int32_t CreditTimer = 0;
};

// The options' volume bar: 18 characters, "#" for every step of 25 / 19 the volume reaches.
std::string VolumeBar(int32_t volume);

// Where the program's sessions (local play, a replay, a network game) take the menu's choices.
struct TMenuHooks {
    // START NEW GAME asks it first: true when it took the choice (a local game is then not started).
    std::function<bool()> StartGame;
    // ABORT GAME: ends the game in its place (without it the menu drops the game itself).
    std::function<void()> AbortGame;
    // Lines shown on the title's sky (who is connected, what is awaited).
    std::function<std::vector<std::string>()> TitleNotice;
};
extern TMenuHooks MenuHooks;

// Where the title draws its notice lines on its 640 x 360 canvas: each line centred at height Y
// in glyphs of half-size Size, all of them clear of the game's name and of the canvas's sides.
struct TNoticeLine {
    std::string Text;
    double Y = 0;
    double Size = 0;
};
std::vector<TNoticeLine> TitleNoticeLayout(const std::vector<std::string>& lines);

extern int32_t MenuLastItem[4];
extern TWinieta* Winieta;
