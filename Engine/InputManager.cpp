#include <Engine/InputManager.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

uint8 InputManager::KeyboardState[KEYBOARD_STATE_SIZE];
uint8 InputManager::KeyboardStateLast[KEYBOARD_STATE_SIZE];
uint16 InputManager::KeymodState = 0;

int32 InputManager::MouseDown = 0;
int32 InputManager::MousePressed = 0;
int32 InputManager::MouseReleased = 0;

TouchState* InputManager::TouchStates = NULL;
std::vector<SDL_GameController*> InputManager::Controllers;
int32 InputManager::NumControllers = 0;

static const char* const KeyNames[NUM_KEYBOARD_KEYS] = {
#define ZAVEL_KEY_NAME(name) #name,
    ZAVEL_KEY_LIST(ZAVEL_KEY_NAME)
#undef ZAVEL_KEY_NAME
};

// "UNKNOWN" names no key; it is stored as the 16-bit form of -1.
static const char* const UnknownKeyName = "UNKNOWN";
static const int UnknownKeyValue = 0xFFFF;

// Every key state index the key table can produce lies inside the polled
// part of the keyboard arrays.
static constexpr bool ScancodesFitStateArrays() {
    for (int32 scancode : InputManager::KeyToSDLScancode) {
        if (scancode <= 0 || scancode >= InputManager::POLLED_SCANCODES)
            return false;
    }
    return true;
}
static_assert(ScancodesFitStateArrays(), "key scancodes index the keyboard state arrays");

const char* InputManager::GetKeyName(int key) {
    int code = key & 0xFFFF;
    if (code < NUM_KEYBOARD_KEYS)
        return KeyNames[code];
    if (code == UnknownKeyValue)
        return UnknownKeyName;
    return NULL;
}

int InputManager::ParseKeyName(const char* name) {
    if (!name)
        return -1;
    for (int code = 0; code < NUM_KEYBOARD_KEYS; code++) {
        if (strcmp(KeyNames[code], name) == 0)
            return code;
    }
    if (strcmp(name, UnknownKeyName) == 0)
        return UnknownKeyValue;
    return -1;
}

bool InputManager::IsKeyDown(int key) {
    return IsKeyCode(key) && KeyboardState[KeyToSDLScancode[key]] != 0;
}

bool InputManager::IsKeyPressed(int key) {
    if (!IsKeyCode(key))
        return false;
    int scancode = KeyToSDLScancode[key];
    return KeyboardState[scancode] && !KeyboardStateLast[scancode];
}

bool InputManager::IsKeyReleased(int key) {
    if (!IsKeyCode(key))
        return false;
    int scancode = KeyToSDLScancode[key];
    return !KeyboardState[scancode] && KeyboardStateLast[scancode];
}

void InputManager::Init() {
    memset(KeyboardState, 0, sizeof KeyboardState);
    memset(KeyboardStateLast, 0, sizeof KeyboardStateLast);
    KeymodState = 0;
    MouseDown = MousePressed = MouseReleased = 0;

    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        int count = SDL_NumJoysticks();
        for (int i = 0; i < count; i++) {
            if (SDL_IsGameController(i))
                AddController(i);
        }
    }

    if (!TouchStates)
        TouchStates = (TouchState*)Memory::TrackedCalloc("InputManager::TouchStates", NUM_TOUCH_STATES,
            sizeof(TouchState));
}

// SDL's modifier bits and the engine's modifier bits they set.
static const struct {
    uint16 SDLBits;
    uint16 EngineBits;
} ModifierTable[] = {
    {KMOD_LSHIFT, 0x001 | 0x008},
    {KMOD_RSHIFT, 0x001 | 0x010},
    {KMOD_LCTRL, 0x002 | 0x020},
    {KMOD_RCTRL, 0x002 | 0x040},
    {KMOD_LALT, 0x004 | 0x080},
    {KMOD_RALT, 0x004 | 0x100},
    {KMOD_NUM, 0x200},
    {KMOD_CAPS, 0x400},
};

void InputManager::Poll() {
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    memcpy(KeyboardStateLast, KeyboardState, POLLED_SCANCODES);
    memset(KeyboardState, 0, POLLED_SCANCODES);
    if (state) {
        if (count > POLLED_SCANCODES)
            count = POLLED_SCANCODES;
        memcpy(KeyboardState, state, (size_t)(count > 0 ? count : 0));
    }

    SDL_Keymod mods = SDL_GetModState();
    KeymodState = 0;
    for (const auto& entry : ModifierTable) {
        if (mods & entry.SDLBits)
            KeymodState |= entry.EngineBits;
    }

    Uint32 buttons = SDL_GetMouseState(NULL, NULL);
    int32 previous = MouseDown;
    MouseDown = MousePressed = MouseReleased = 0;
    for (int n = 0; n < 8; n++) {
        int32 bit = 1 << n;
        bool now = (buttons & bit) != 0;
        bool before = (previous & bit) != 0;
        if (now)
            MouseDown |= bit;
        if (now && !before)
            MousePressed |= bit;
        if (before && !now)
            MouseReleased |= bit;
    }
}

bool InputManager::AddController(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return false;
    // SDL announces the controllers present at start-up after Init has
    // opened them, and opening one again hands back the same handle with
    // one more reference: keep the slot it has, drop the extra reference.
    for (SDL_GameController* open : Controllers) {
        if (open == controller) {
            SDL_GameControllerClose(controller);
            return true;
        }
    }
    for (size_t i = 0; i < Controllers.size(); i++) {
        if (!Controllers[i]) {
            Controllers[i] = controller;
            Log::Print(Log::LOG_VERBOSE, "Opened controller %d", (int)i);
            return true;
        }
    }
    Controllers.push_back(controller);
    NumControllers = (int32)Controllers.size();
    Log::Print(Log::LOG_VERBOSE, "Opened controller %d", NumControllers - 1);
    return true;
}

void InputManager::RemoveController(int instanceID) {
    for (size_t i = 0; i < Controllers.size(); i++) {
        SDL_GameController* controller = Controllers[i];
        if (!controller)
            continue;
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
        if (joystick && SDL_JoystickInstanceID(joystick) == instanceID) {
            SDL_GameControllerClose(controller);
            Controllers[i] = NULL;
            return;
        }
    }
}

void InputManager::InitPlayerControls() {
    // Players and actions are not built yet: the controls element of the
    // game configuration is accepted and left unread.
}

void InputManager::Dispose() {
    for (size_t i = 0; i < Controllers.size(); i++) {
        if (Controllers[i]) {
            Log::Print(Log::LOG_VERBOSE, "Closing controller %d", (int)i);
            SDL_GameControllerClose(Controllers[i]);
        }
    }
    Controllers.clear();
    NumControllers = 0;

    Memory::Free(TouchStates);
    TouchStates = NULL;
}
