#ifndef ENGINE_INPUTMANAGER_H
#define ENGINE_INPUTMANAGER_H

#include <Engine/Includes/Standard.h>
#include <Engine/Input/KeyTable.h>

#include <SDL.h>

#include <vector>

struct TouchState {
    float X; // window pixels
    float Y;
    uint8 Down;
    uint8 Pressed;
    uint8 Released;
};

// The static hub of keyboard, mouse, touch and controller input, sampled
// once per update step by Poll. It also owns the key-name table through
// which settings, the game configuration and scripts name keys.
class InputManager {
public:
    enum { NUM_TOUCH_STATES = 8, KEYBOARD_STATE_SIZE = 288, POLLED_SCANCODES = 285 };

    static uint8 KeyboardState[KEYBOARD_STATE_SIZE];     // by SDL scancode, non-zero = down
    static uint8 KeyboardStateLast[KEYBOARD_STATE_SIZE]; // the previous step's
    static uint16 KeymodState;
    // Engine key code to SDL scancode, made from the key table.
    static constexpr int32 KeyToSDLScancode[NUM_KEYBOARD_KEYS] = {
#define ZAVEL_KEY_SCANCODE(name) SDL_SCANCODE_##name,
        ZAVEL_KEY_LIST(ZAVEL_KEY_SCANCODE)
#undef ZAVEL_KEY_SCANCODE
    };

    static int32 MouseDown;     // bit n: mouse button n + 1 is down
    static int32 MousePressed;  // went down this step
    static int32 MouseReleased; // went up this step

    static TouchState* TouchStates; // NUM_TOUCH_STATES records
    // Open game controllers by slot; a closed slot holds null and is reused.
    static std::vector<SDL_GameController*> Controllers;
    static int32 NumControllers;

    static void Init();
    static void Poll();
    static void Dispose();

    // The name of an engine key code taken in its low 16 bits, so -1 gives
    // "UNKNOWN"; null for a code with no name.
    static const char* GetKeyName(int key);
    // The code whose name equals `name` exactly (case-sensitive): 0 to 102
    // for the keys, 65535 for "UNKNOWN", -1 for any other text or null.
    static int ParseKeyName(const char* name);
    // True when the code names one of the keyboard's keys (0 to 102).
    static bool IsKeyCode(int key) { return key >= 0 && key < NUM_KEYBOARD_KEYS; }

    static bool IsKeyDown(int key);
    static bool IsKeyPressed(int key);
    static bool IsKeyReleased(int key);
    // Every bit of the mask is held now; extra modifiers do not matter.
    static bool CheckKeyModifiers(uint16 mask) { return (KeymodState & mask) == mask; }

    // Opens the controller at an SDL device index in a closed slot or a new
    // one (a device already open keeps its slot); false when it cannot be
    // opened.
    static bool AddController(int deviceIndex);
    // Closes the controller with that SDL joystick instance id, if any.
    static void RemoveController(int instanceID);
    // Reads the players, actions and default binds of the game
    // configuration's controls element.
    static void InitPlayerControls();
};

#endif /* ENGINE_INPUTMANAGER_H */
