#ifndef ENGINE_INPUTMANAGER_H
#define ENGINE_INPUTMANAGER_H

#include <Engine/Includes/Standard.h>
#include <Engine/Input/Controller.h>
#include <Engine/Input/ControllerCodes.h>
#include <Engine/Input/InputAction.h>
#include <Engine/Input/InputPlayer.h>
#include <Engine/Input/InputSource.h>
#include <Engine/Input/KeyTable.h>

#include <SDL.h>

#include <string>
#include <vector>

struct XMLNode;

struct TouchState {
    float X; // window pixels
    float Y;
    uint8 Down;
    uint8 Pressed;
    uint8 Released;
};

// The static hub of all input: samples keyboard, modifiers, mouse, touch
// and controllers once per update step (Poll), owns the controller slots,
// the registered actions and the input players, and holds the name tables
// through which settings, the game configuration and scripts name keys,
// buttons and axes.
//
// Poll, the hot-plug calls, Init and Dispose run on the main thread. Scripts
// read the state from any VM thread through the natives, which hold the
// script lock; Poll and the hot-plug calls write under the same lock, so a
// script sees one whole step's state.
class InputManager {
public:
    enum { NUM_TOUCH_STATES = 8, KEYBOARD_STATE_SIZE = 288, POLLED_SCANCODES = 285 };

    static uint8 KeyboardState[KEYBOARD_STATE_SIZE];     // by SDL scancode, non-zero = down
    static uint8 KeyboardStateLast[KEYBOARD_STATE_SIZE]; // the previous step's
    static uint16 KeymodState;                           // KeyMod_ bits
    // Engine key code to SDL scancode, made from the key table.
    static constexpr int32 KeyToSDLScancode[NUM_KEYBOARD_KEYS] = {
#define ZAVEL_KEY_SCANCODE(name) SDL_SCANCODE_##name,
        ZAVEL_KEY_LIST(ZAVEL_KEY_SCANCODE)
#undef ZAVEL_KEY_SCANCODE
    };

    static int32 MouseDown;     // bit n: mouse button n + 1 is down; bits 0 to 7 only
    static int32 MousePressed;  // went down this step
    static int32 MouseReleased; // went up this step

    static TouchState* TouchStates; // NUM_TOUCH_STATES records by finger order; null before Init
    static SDL_TouchID TouchDevice; // the touch device read last
    // Controller slots; a slot outlives its device and is reused by the
    // next one plugged in. NumControllers is the slot count.
    static std::vector<Controller*> Controllers;
    static int32 NumControllers;
    static std::vector<InputPlayer> Players; // index = player number
    static std::vector<InputAction> Actions; // index = action id

    // Where Poll and the rumble read the platform; never null.
    static InputSource* Source;
    // Installs a source; null puts the SDL source back.
    static void SetSource(InputSource* source);

    static void Init();
    static void Poll();
    static void Dispose();
    // Every event the shell takes from SDL's queue (Application::PollEvents)
    // comes here. Poll samples states, so a key, mouse button or controller
    // button that goes down and up again between two samples would leave
    // no trace; its down event makes it down in the next step (pressed),
    // and up in the one after (released).
    static void HandleEvent(const SDL_Event& event);

    // Names of codes: the key code is taken in its low 16 bits, so -1 gives
    // "UNKNOWN", button and axis codes in their low 8 bits; null for a code
    // without a name. The tables are constant: they answer before Init.
    static const char* GetKeyName(int key);
    static const char* GetButtonName(int button);
    static const char* GetAxisName(int axis);
    // The code whose name equals `name` exactly (case-sensitive), -1 for any
    // other text or null; "UNKNOWN" gives 65535, the key table's no-key.
    static int ParseKeyName(const char* name);
    static int ParseButtonName(const char* name);
    static int ParseAxisName(const char* name);
    // True when the code names one of the keyboard's keys (0 to 102).
    static bool IsKeyCode(int key) { return key >= 0 && key < NUM_KEYBOARD_KEYS; }

    // Keys by engine code; any other code is never down.
    static bool IsKeyDown(int key);
    static bool IsKeyPressed(int key);
    static bool IsKeyReleased(int key);
    // Every bit of the mask is held now; extra modifiers do not matter.
    static bool CheckKeyModifiers(uint16 mask) { return (KeymodState & mask) == mask; }

    // Touch slots 0 to 7; 0 or false outside them.
    static float TouchGetX(int slot);
    static float TouchGetY(int slot);
    static bool TouchIsDown(int slot);
    static bool TouchIsPressed(int slot);
    static bool TouchIsReleased(int slot);

    // Controllers, by slot index.
    static void InitControllers();
    // A new controller on the SDL device index, or null (logged).
    static Controller* OpenController(int deviceIndex);
    // The first connected slot with that SDL joystick instance id, or -1.
    static int FindController(int joystickID);
    // A device was plugged in: it fills the first empty slot, else a new
    // one; a device that is already open keeps its slot. False when it
    // cannot be opened.
    static bool AddController(int deviceIndex);
    // A device went: its slot (by joystick instance id) is emptied.
    static void RemoveController(int joystickID);
    static Controller* GetController(int index);
    static bool ControllerIsConnected(int index);
    static bool ControllerIsXbox(int index);
    static bool ControllerIsPlayStation(int index);
    static bool ControllerIsJoyCon(int index);
    static bool ControllerHasShareButton(int index);
    static bool ControllerHasMicrophoneButton(int index);
    static bool ControllerHasPaddles(int index);
    static bool ControllerIsButtonHeld(int index, int button);
    static bool ControllerIsButtonPressed(int index, int button);
    static float ControllerGetAxis(int index, int axis);
    static int ControllerGetType(int index);
    static const char* ControllerGetName(int index);
    static void ControllerSetPlayerIndex(int index, int player);
    static bool ControllerHasRumble(int index);
    static bool ControllerIsRumbleActive(int index);
    static bool ControllerIsRumblePaused(int index);
    // Milliseconds; 0 runs until stopped.
    static bool ControllerRumble(int index, float large, float small, int ms);
    static bool ControllerRumble(int index, float strength, int ms);
    static void ControllerStopRumble(int index);
    // Every controller's running rumble.
    static void ControllerStopRumble();
    static void ControllerSetRumblePaused(int index, bool paused);
    static bool ControllerSetLargeMotorFrequency(int index, float frequency);
    static bool ControllerSetSmallMotorFrequency(int index, float frequency);

    // Players and actions. A player index outside the list gives false, 0,
    // -1 or null and changes nothing; a bind that is not taken stays the
    // caller's.
    static int AddPlayer();
    static int GetPlayerCount() { return (int)Players.size(); }
    static InputPlayer* GetPlayer(int player);
    // Any negative slot is stored as -1 (none).
    static void SetPlayerControllerIndex(int player, int index);
    static int GetPlayerControllerIndex(int player);
    static bool IsActionHeld(int player, int action);
    static bool IsActionPressed(int player, int action);
    static bool IsActionReleased(int player, int action);
    static bool IsActionHeld(int player, int action, int device);
    static bool IsActionPressed(int player, int action, int device);
    static bool IsActionReleased(int player, int action, int device);
    static bool IsAnyActionHeld(int player);
    static bool IsAnyActionPressed(int player);
    static bool IsAnyActionReleased(int player);
    static bool IsAnyActionHeld(int player, int device);
    static bool IsAnyActionPressed(int player, int device);
    static bool IsAnyActionReleased(int player, int device);
    static bool IsPlayerUsingDevice(int player, int device);
    static float GetAnalogActionInput(int player, int action);
    static InputBind* GetPlayerInputBind(int player, int action, int index, bool isDefault);
    static bool SetPlayerInputBind(int player, int action, InputBind* bind, int index, bool isDefault);
    static int AddPlayerInputBind(int player, int action, InputBind* bind, bool isDefault);
    static bool RemovePlayerInputBind(int player, int action, int index, bool isDefault);
    static int GetPlayerInputBindCount(int player, int action, bool isDefault);
    static void ClearPlayerBinds(int player, int action, bool isDefault);
    static void ResetPlayerBinds(int player);
    static void ClearPlayers();
    // The id of the action of that name, registering it when new (every
    // player's lists grow with it); -1 for a null name.
    static int RegisterAction(const char* name);
    // -1 for a null or empty name or one that names no action.
    static int GetActionID(const char* name);
    // Removes every action; the players stay, with no per-action state.
    static void ClearInputs();

    // Builds the players, actions and default binds from the "controls"
    // element of the game configuration (Application::GameConfig, or the
    // given document). Names not in the tables are logged and skipped.
    static void InitPlayerControls();
    static void InitPlayerControls(XMLNode* document);
    static void ParsePlayerControls(InputPlayer& player, XMLNode* playerElement);
    static void ParseDefaultInputBinds(InputPlayer& player, int action, std::string& actionName,
        XMLNode* defaultElement);
    // Space-separated modifier words to KeyMod_ bits.
    static uint16 ParseKeyModifiers(std::string& words, std::string& actionName);

private:
    // Went down since the last Poll, by their events (HandleEvent).
    static uint8 KeyboardTapped[KEYBOARD_STATE_SIZE]; // by SDL scancode
    static int32 MouseTapped;                         // MouseDown's bits

    static void PollTouch();
    static void PollKeyboard();
    static void PollMouse();
};

#endif /* ENGINE_INPUTMANAGER_H */
