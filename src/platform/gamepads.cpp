#include "platform/gamepads.h"

#include <SDL2/SDL.h>

#include <sys/stat.h>

TGamepads Pads;

namespace {

SDL_GameController* Pad(void* p) { return static_cast<SDL_GameController*>(p); }

constexpr uint64_t MaxMappingFileSize = uint64_t(4) << 20;

uint8_t Bit(TPadButton b) { return static_cast<uint8_t>(1u << static_cast<unsigned>(b)); }

constexpr int StickLimit = static_cast<int>(TGamepads::DeadZone * 32767);

// The role of a controller button, 0 for buttons without one.
uint8_t ButtonBits(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return Bit(TPadButton::Up);
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Bit(TPadButton::Down);
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Bit(TPadButton::Left);
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Bit(TPadButton::Right);
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Bit(TPadButton::Tongue);
    case SDL_CONTROLLER_BUTTON_START: return Bit(TPadButton::Escape);
    default: return 0;
    }
}

// The directions of the left stick at this position of one axis (its y grows downwards).
uint8_t StickBits(int axis, int value)
{
    if (axis == SDL_CONTROLLER_AXIS_LEFTX)
        return value < -StickLimit ? Bit(TPadButton::Left) : value > StickLimit ? Bit(TPadButton::Right) : 0;
    if (axis == SDL_CONTROLLER_AXIS_LEFTY)
        return value < -StickLimit ? Bit(TPadButton::Up) : value > StickLimit ? Bit(TPadButton::Down) : 0;
    return 0;
}

uint8_t ReadPad(SDL_GameController* c)
{
    uint8_t s = 0;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
        if (SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b)))
            s |= ButtonBits(b);
    s |= StickBits(SDL_CONTROLLER_AXIS_LEFTX, SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
    s |= StickBits(SDL_CONTROLLER_AXIS_LEFTY, SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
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
    // The pads' state is read once per tick; their events (joystick events too: the controller
    // events are made from them) show the presses in between. The message loop empties the
    // queue.
    SDL_JoystickEventState(SDL_ENABLE);
    SDL_GameControllerEventState(SDL_ENABLE);
    initialized_ = true;
    window_ = window;
    for (auto& l : latched_)
        l = 0;
    SDL_AddEventWatch(WatchEvent, this);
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
    SDL_DelEventWatch(WatchEvent, this);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    initialized_ = false;
    window_ = nullptr;
}

int TGamepads::WatchEvent(void* pads, SDL_Event* event)
{
    auto& self = *static_cast<TGamepads*>(pads);
    uint8_t bits = 0;
    SDL_JoystickID which = -1;
    if (event->type == SDL_CONTROLLERBUTTONDOWN) {
        bits = ButtonBits(event->cbutton.button);
        which = event->cbutton.which;
    } else if (event->type == SDL_CONTROLLERAXISMOTION) {
        bits = StickBits(event->caxis.axis, event->caxis.value);
        which = event->caxis.which;
    }
    if (bits == 0 || (self.window_ && SDL_GetKeyboardFocus() != static_cast<SDL_Window*>(self.window_)))
        return 1;
    for (int p = 0; p < Players; ++p)
        if (self.slots_[p].Controller && self.slots_[p].Instance == which)
            self.latched_[p].fetch_or(bits);
    return 1;
}

void TGamepads::Update()
{
    for (TSlot& s : slots_) {
        s.Previous = s.State;
        s.State = 0;
    }
    if (!initialized_)
        return;
    // Reading the pads queues their events, so the presses latched include this read's.
    SDL_GameControllerUpdate();
    std::array<uint8_t, Players> latched{};
    for (int p = 0; p < Players; ++p)
        latched[p] = latched_[p].exchange(0);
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
    for (int p = 0; p < Players; ++p) {
        TSlot& s = slots_[p];
        if (s.Controller)
            s.State = ReadPad(Pad(s.Controller)) | latched[p];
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
