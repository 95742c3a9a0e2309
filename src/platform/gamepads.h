// Gamepads through SDL's game controller interface, read once per tick beside the keyboard.
//
// What the game relies on:
// - the first pad connected steers player 1, the second player 2; a pad keeps its player while
//   it stays connected, and a pad that comes back after it was unplugged steers the same player
//   again, recognised by its identity (SDL's GUID and name), whatever the order of return; a
//   pad never seen before takes the first free player no pad left behind, else the first free
//   one; pads beyond two wait until one is free;
// - the d-pad and the left stick (30 % dead zone) give Up, Down, Left and Right; A and the
//   right shoulder give the tongue; Start gives Escape;
// - held and pressed mean what they mean for keys: pressed is true in the one tick whose read
//   finds the button down after a read that found it up; a button (or the stick pushed past
//   the dead zone) that went down since the last read reads as down in that read even when it
//   is up again by then, so a tap shorter than a tick counts once;
// - an unplugged pad reads as all up from the next read on, and never as a new press;
// - foreground only, as the keyboard: while the owning window lacks the keyboard focus every
//   button reads as up.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

union SDL_Event;

enum class TPadButton { Up, Down, Left, Right, Tongue, Escape };

class TGamepads {
public:
    static constexpr int Players = 2;
    // Share of the stick's full travel that still reads as centred.
    static constexpr double DeadZone = 0.3;

    // Starts SDL's game controllers with its built-in mappings, those of
    // SDL_GAMECONTROLLERCONFIG and, when present, those of gamecontrollerdb.txt in
    // `settingsFolder` (a regular file of at most 4 MiB). `window` (an SDL_Window*, may be null: no focus check) owns the input.
    // False, with `error` saying why, when the subsystem cannot start or the mapping file is
    // unreadable; the subsystem still runs in the second case.
    bool Initialize(void* window, const std::string& settingsFolder, std::string& error);
    // Closes the pads and the subsystem.
    void Shutdown();
    // Keeps the previous state, takes in pads plugged in or out, and reads the new state with
    // the presses latched since the last Update.
    void Update();

    bool Down(int player, TPadButton button) const;
    bool Pressed(int player, TPadButton button) const;
    bool Connected(int player) const;

private:
    struct TSlot {
        void* Controller = nullptr; // SDL_GameController*
        int32_t Instance = -1;
        // The identity of the pad that steered this player last, kept after it is unplugged.
        std::string Identity;
        uint8_t State = 0;
        uint8_t Previous = 0;
    };
    // A free player's slot remembers this pad.
    bool RemembersIdentity(const std::string& identity) const;
    // SDL's event watch: notes the presses of the players' pads.
    static int WatchEvent(void* pads, SDL_Event* event);
    std::array<TSlot, Players> slots_{};
    // Each player's buttons pressed since the last Update.
    std::array<std::atomic<uint8_t>, Players> latched_{};
    bool initialized_ = false;
    void* window_ = nullptr;
};

// The game's pads (read once per process tick by the shell, right after the keyboard).
extern TGamepads Pads;
