#include "platform/gamepads.h"

#include <SDL2/SDL.h>

#include <sys/stat.h>

TGamepads Pads;

namespace {

SDL_GameController* Pad(void* p) { return static_cast<SDL_GameController*>(p); }

constexpr uint64_t MaxMappingFileSize = uint64_t(4) << 20;

uint8_t Bit(TPadButton b) { return static_cast<uint8_t>(1u << static_cast<unsigned>(b)); }

uint8_t ReadPad(SDL_GameController* c)
{
    const auto button = [c](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; };
    constexpr int Limit = static_cast<int>(TGamepads::DeadZone * 32767);
    const int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    const int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    uint8_t s = 0;
    // The stick's y grows downwards.
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -Limit)
        s |= Bit(TPadButton::Up);
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > Limit)
        s |= Bit(TPadButton::Down);
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -Limit)
        s |= Bit(TPadButton::Left);
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > Limit)
        s |= Bit(TPadButton::Right);
    if (button(SDL_CONTROLLER_BUTTON_A) || button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER))
        s |= Bit(TPadButton::Tongue);
    if (button(SDL_CONTROLLER_BUTTON_START))
        s |= Bit(TPadButton::Escape);
    return s;
}

// What tells one pad from another across unplugging: the instance id is new each time.
std::string PadIdentity(int device)
{
    char guid[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    const char* name = SDL_JoystickNameForIndex(device);
    return std::string(guid) + "/" + (name ? name : "");
}

} // namespace

bool TGamepads::RemembersIdentity(const std::string& identity) const
{
    for (const TSlot& s : slots_)
        if (!s.Controller && s.Identity == identity)
            return true;
    return false;
}

bool TGamepads::Initialize(void* window, const std::string& settingsFolder, std::string& error)
{
    error.clear();
    if (initialized_)
        return true;
    // SDL_GAMECONTROLLERCONFIG is read by SDL itself when the subsystem starts.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("game controllers unavailable: ") + SDL_GetError();
        return false;
    }
    // The pads are read once per tick; queued events of theirs would only pile up.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    initialized_ = true;
    window_ = window;
    const std::string file = settingsFolder + "gamecontrollerdb.txt";
    struct stat st {};
    if (settingsFolder.empty() || stat(file.c_str(), &st) != 0)
        return true;
    // SDL reads the whole file at the size it is told; a folder's size reads as the largest
    // offset, an allocation no allocator can make.
    if (!S_ISREG(st.st_mode)) {
        error = file + ": not a regular file";
        return false;
    }
    // The community's whole list is well under a megabyte; SDL reads the file in one piece.
    if (static_cast<uint64_t>(st.st_size) > MaxMappingFileSize) {
        error = file + ": larger than 4 MiB, not read";
        return false;
    }
    if (SDL_GameControllerAddMappingsFromFile(file.c_str()) < 0) {
        error = file + ": " + SDL_GetError();
        return false;
    }
    return true;
}

void TGamepads::Shutdown()
{
    if (!initialized_)
        return;
    for (TSlot& s : slots_) {
        if (s.Controller)
            SDL_GameControllerClose(Pad(s.Controller));
        s = TSlot{};
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    initialized_ = false;
    window_ = nullptr;
}

void TGamepads::Update()
{
    for (TSlot& s : slots_) {
        s.Previous = s.State;
        s.State = 0;
    }
    if (!initialized_)
        return;
    SDL_GameControllerUpdate();
    for (TSlot& s : slots_) {
        if (s.Controller && !SDL_GameControllerGetAttached(Pad(s.Controller))) {
            SDL_GameControllerClose(Pad(s.Controller));
            s.Controller = nullptr;
            s.Instance = -1;
        }
    }
    // Pads that come back go to the player they steered before; then new pads take the
    // players nobody left behind, then any free player.
    const int count = SDL_NumJoysticks();
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < count; ++i) {
            if (!SDL_IsGameController(i))
                continue;
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            bool known = false;
            for (const TSlot& s : slots_)
                known = known || (s.Controller && s.Instance == id);
            if (known)
                continue;
            const std::string identity = PadIdentity(i);
            TSlot* slot = nullptr;
            for (TSlot& s : slots_) {
                if (s.Controller || slot)
                    continue;
                if ((pass == 0 && s.Identity == identity) || (pass == 1 && s.Identity.empty()) || pass == 2)
                    slot = &s;
            }
            // A pad whose player is free waits for the first pass.
            if (!slot || (pass > 0 && RemembersIdentity(identity)))
                continue;
            if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
                slot->Controller = c;
                slot->Instance = id;
                slot->Identity = identity;
            }
        }
    }
    if (window_ && SDL_GetKeyboardFocus() != static_cast<SDL_Window*>(window_))
        return;
    for (TSlot& s : slots_) {
        if (s.Controller)
            s.State = ReadPad(Pad(s.Controller));
    }
}

bool TGamepads::Down(int player, TPadButton button) const
{
    return player >= 0 && player < Players && (slots_[player].State & Bit(button)) != 0;
}

bool TGamepads::Pressed(int player, TPadButton button) const
{
    return Down(player, button) && (slots_[player].Previous & Bit(button)) == 0;
}

bool TGamepads::Connected(int player) const
{
    return player >= 0 && player < Players && slots_[player].Controller != nullptr;
}
