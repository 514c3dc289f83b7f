// The input manager: the name tables, the per-step sampling of keyboard,
// modifiers, mouse, touch and controllers, the controller slots with their
// hot-plug and rumble, and the players' and actions' registry.

#include <Engine/InputManager.h>

#include <Engine/Application.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

// Both arrays are indexed by SDL scancode, not by key code. The second holds the previous step,
// and pressed and released are found by comparing the two.
uint8 InputManager::KeyboardState[KEYBOARD_STATE_SIZE];
uint8 InputManager::KeyboardStateLast[KEYBOARD_STATE_SIZE];
uint16 InputManager::KeymodState = 0;

// Bit n stands for SDL button n + 1. The pressed and released masks describe one step, since
// PollMouse rebuilds all three masks.
int32 InputManager::MouseDown = 0;
int32 InputManager::MousePressed = 0;
int32 InputManager::MouseReleased = 0;
// Keys that went down in events since the last poll. The next poll merges and clears them, so a
// key tapped and let go between two polls still counts as down for one step.
uint8 InputManager::KeyboardTapped[KEYBOARD_STATE_SIZE];
int32 InputManager::MouseTapped = 0;

TouchState* InputManager::TouchStates = NULL;
SDL_TouchID InputManager::TouchDevice = 0;
// An unplugged controller stays in the list as a closed slot, so the slot numbers that players
// hold keep their meaning. NumControllers has to follow the list's size.
std::vector<Controller*> InputManager::Controllers;
int32 InputManager::NumControllers = 0;
std::vector<InputPlayer> InputManager::Players;
std::vector<InputAction> InputManager::Actions;

static SDLInputSource PlatformSource;
InputSource* InputManager::Source = &PlatformSource;

// The source is not owned here and must outlive its use; null goes back to the platform's own.
void InputManager::SetSource(InputSource* source) {
    Source = source ? source : &PlatformSource;
}

// ---------------------------------------------------------------- names

static const char* const KeyNames[NUM_KEYBOARD_KEYS] = {
#define ZAVEL_KEY_NAME(name) #name,
    ZAVEL_KEY_LIST(ZAVEL_KEY_NAME)
#undef ZAVEL_KEY_NAME
};

static const char* const ButtonNames[NUM_CONTROLLER_BUTTONS] = {
#define ZAVEL_BUTTON_NAME(name, sdl) #name,
    ZAVEL_BUTTON_LIST(ZAVEL_BUTTON_NAME)
#undef ZAVEL_BUTTON_NAME
};

static const char* const AxisNames[NUM_CONTROLLER_AXES] = {
#define ZAVEL_AXIS_NAME(name) #name,
    ZAVEL_AXIS_LIST(ZAVEL_AXIS_NAME)
#undef ZAVEL_AXIS_NAME
};

// "UNKNOWN" names no key; it is stored as the 16-bit form of -1.
static const char* const UnknownKeyName = "UNKNOWN";
static const int UnknownKeyValue = 0xFFFF;

// Every key state index the key table can produce lies inside the polled
// part of the keyboard arrays.
static constexpr bool ScancodesFitStateArrays() {
    // Zero is refused as well, because it is SDL's unknown scancode: a table entry left unset
    // stops the build.
    for (int32 scancode : InputManager::KeyToSDLScancode) {
        if (scancode <= 0 || scancode >= InputManager::POLLED_SCANCODES)
            return false;
    }
    return true;
}
static_assert(ScancodesFitStateArrays(), "key scancodes index the keyboard state arrays");

// The match is case-sensitive, and a null name is answered like an unknown one.
static int FindName(const char* const* names, int count, const char* name) {
    if (!name)
        return -1;
    for (int code = 0; code < count; code++) {
        if (strcmp(names[code], name) == 0)
            return code;
    }
    return -1;
}

// Only the low 16 bits count, so -1 and 65535 both give "UNKNOWN". Codes from 103 to 65534 have no
// name and give NULL.
const char* InputManager::GetKeyName(int key) {
    int code = key & 0xFFFF;
    if (code < NUM_KEYBOARD_KEYS)
        return KeyNames[code];
    if (code == UnknownKeyValue)
        return UnknownKeyName;
    return NULL;
}

// The mask makes the index non-negative, so the upper bound is the only test needed.
const char* InputManager::GetButtonName(int button) {
    int code = button & 0xFF;
    return code < NUM_CONTROLLER_BUTTONS ? ButtonNames[code] : NULL;
}

const char* InputManager::GetAxisName(int axis) {
    int code = axis & 0xFF;
    return code < NUM_CONTROLLER_AXES ? AxisNames[code] : NULL;
}

// "UNKNOWN" returns 65535, not -1, so a caller that tests for a negative result takes it as a
// valid name. GetKeyName turns that value back into the same text.
int InputManager::ParseKeyName(const char* name) {
    int code = FindName(KeyNames, NUM_KEYBOARD_KEYS, name);
    if (code < 0 && name && strcmp(name, UnknownKeyName) == 0)
        return UnknownKeyValue;
    return code;
}

int InputManager::ParseButtonName(const char* name) {
    return FindName(ButtonNames, NUM_CONTROLLER_BUTTONS, name);
}

int InputManager::ParseAxisName(const char* name) {
    return FindName(AxisNames, NUM_CONTROLLER_AXES, name);
}

// ---------------------------------------------------------------- keys and touch

bool InputManager::IsKeyDown(int key) {
    // The code check has to come first, because the key indexes the scancode table and the entry
    // found there indexes the state array.
    return IsKeyCode(key) && KeyboardState[KeyToSDLScancode[key]] != 0;
}

// True for the single step in which the key is down now and was up at the previous poll; holding
// it gives false from the next step on.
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

// The null test covers queries made before Init, after Dispose or when the allocation failed. The
// touch methods then answer 0 or false.
static TouchState* GetTouch(int slot) {
    if (!InputManager::TouchStates || slot < 0 || slot >= InputManager::NUM_TOUCH_STATES)
        return NULL;
    return &InputManager::TouchStates[slot];
}

// After the finger lifts this keeps its last position, since PollTouch writes X and Y only for a
// finger that is down.
float InputManager::TouchGetX(int slot) {
    TouchState* touch = GetTouch(slot);
    return touch ? touch->X : 0.0f;
}
float InputManager::TouchGetY(int slot) {
    TouchState* touch = GetTouch(slot);
    return touch ? touch->Y : 0.0f;
}
bool InputManager::TouchIsDown(int slot) {
    TouchState* touch = GetTouch(slot);
    return touch && touch->Down;
}
bool InputManager::TouchIsPressed(int slot) {
    TouchState* touch = GetTouch(slot);
    return touch && touch->Pressed;
}
bool InputManager::TouchIsReleased(int slot) {
    TouchState* touch = GetTouch(slot);
    return touch && touch->Released;
}

// ---------------------------------------------------------------- life cycle

void InputManager::Init() {
    // With both arrays zero, a key already held when Init runs counts as pressed in the first
    // poll.
    memset(KeyboardState, 0, sizeof KeyboardState);
    memset(KeyboardStateLast, 0, sizeof KeyboardStateLast);
    memset(KeyboardTapped, 0, sizeof KeyboardTapped);
    KeymodState = 0;
    MouseDown = MousePressed = MouseReleased = MouseTapped = 0;

    // Init can run again: this call deletes the old controllers first, and the touch records below
    // are kept once they exist.
    InitControllers();

    // Without the records every touch query answers 0 and Poll reads no
    // touch device; the rest of input works.
    if (!TouchStates)
        TouchStates = (TouchState*)Memory::TrackedCalloc("InputManager::TouchStates", NUM_TOUCH_STATES,
            sizeof(TouchState));
}

// Touch is read where the platform's primary input is a touch screen; a
// desktop's touch pad must not turn into touches.
static bool PlatformPollsTouch() {
    int platform = Application::Platform;
    return platform == Application::PLATFORM_IOS || platform == Application::PLATFORM_ANDROID ||
        platform == Application::PLATFORM_SWITCH;
}

// Slots follow the device's finger order in this step, not finger
// identity: when the first of two fingers lifts, slot 0 takes the other.
void InputManager::PollTouch() {
    if (!TouchStates || !PlatformPollsTouch())
        return;
    int width, height;
    Source->GetWindowSize(&width, &height);
    bool anyDown = false;
    int devices = Source->GetNumTouchDevices();
    for (int d = 0; d < devices; d++) {
        TouchDevice = Source->GetTouchDevice(d);
        if (TouchDevice == 0)
            continue;
        anyDown = false;
        int fingers = Source->GetNumTouchFingers(TouchDevice);
        // A device without fingers leaves the records alone, so the next device, or the loop at
        // the end, still sees the previous step's Down flags.
        for (int i = 0; i < NUM_TOUCH_STATES && fingers > 0; i++) {
            TouchState& touch = TouchStates[i];
            bool wasDown = touch.Down;
            touch.Down = 0;
            float x, y;
            // When two slots were down and one finger remains, slot 0 stays down, while slot 1
            // fails this test and reports released.
            if (i < fingers && Source->GetTouchFinger(TouchDevice, i, &x, &y)) {
                // Normalised positions become window pixels: 0.5 across a window 1280 wide is 640.
                touch.X = x * width;
                touch.Y = y * height;
                touch.Down = 1;
                anyDown = true;
            }
            touch.Pressed = touch.Down && !wasDown;
            touch.Released = wasDown && !touch.Down;
        }
        // The first device with a finger down takes all the slots for this step; later devices are
        // not read.
        if (anyDown)
            break;
    }
    if (anyDown)
        return;
    // No device has a finger down. A slot still marked down reports released now, and in the next
    // step, with Down at 0, reports nothing.
    for (int i = 0; i < NUM_TOUCH_STATES; i++) {
        TouchState& touch = TouchStates[i];
        bool wasDown = touch.Down;
        touch.Down = touch.Pressed = 0;
        touch.Released = wasDown;
    }
}

void InputManager::PollKeyboard() {
    // Must run before the state is cleared, because this copy is the only record of the previous
    // step.
    memcpy(KeyboardStateLast, KeyboardState, POLLED_SCANCODES);
    memset(KeyboardState, 0, POLLED_SCANCODES);
    int count = 0;
    const uint8* state = Source->GetKeyboardState(&count);
    // A source array shorter than the polled range leaves the remaining keys up, as cleared above;
    // a longer one is cut off so that the copy stays inside the polled part.
    if (state && count > 0)
        memcpy(KeyboardState, state, (size_t)std::min(count, (int)POLLED_SCANCODES));
    // A key that is already up again is still marked down here. A quick tap therefore reads as
    // pressed in this step and as released in the next, when the state returns to 0.
    for (int scancode = 0; scancode < POLLED_SCANCODES; scancode++)
        KeyboardState[scancode] |= KeyboardTapped[scancode];
    memset(KeyboardTapped, 0, POLLED_SCANCODES);

    uint16 mods = Source->GetModState();
    KeymodState = 0;
// There is no else between the tests, so one key can set two bits: left shift sets 0x001 and
// 0x008, giving 0x009.
#define ZAVEL_KEYMOD_POLL(suffix, word, bit, sdl) \
    if (mods & (sdl))                             \
        KeymodState |= bit;
    ZAVEL_KEYMOD_LIST(ZAVEL_KEYMOD_POLL)
#undef ZAVEL_KEYMOD_POLL
}

void InputManager::PollMouse() {
    // Clicks that began and ended between two polls are merged in, as taps are for keys.
    uint32 buttons = Source->GetMouseButtons() | (uint32)MouseTapped;
    MouseTapped = 0;
    int32 previous = MouseDown;
    MouseDown = MousePressed = MouseReleased = 0;
    // With a previous mask of 0x1 and buttons now 0x4, down becomes 0x4, pressed 0x4 and released
    // 0x1. Buttons past the eighth are dropped.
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

// Script threads read this state under the script lock; writing a whole
// step under it means none of them sees half of one step and half of the
// next.
void InputManager::Poll() {
    // The result is kept so that Unlock runs only after a Lock that succeeded.
    bool locked = ScriptManager::Lock();
    PollTouch();
    PollKeyboard();
    PollMouse();
    for (int i = 0; i < NumControllers; i++) {
        if (Controllers[i]->Connected)
            Controllers[i]->Update();
    }
    // Players come last because they derive their action states from the keyboard and controllers
    // sampled above; updating them earlier would give them the previous step's input.
    for (InputPlayer& player : Players)
        player.Update();
    if (locked)
        ScriptManager::Unlock();
}

// Only notes what went down; queries see it after the next Poll. Releases need no event, because
// Poll reads the current state anyway.
void InputManager::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN: {
        int scancode = event.key.keysym.scancode;
        if (scancode >= 0 && scancode < POLLED_SCANCODES)
            KeyboardTapped[scancode] = 1;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // SDL numbers buttons from 1; only the first eight have bits.
        if (event.button.button >= 1 && event.button.button <= 8)
            MouseTapped |= 1 << (event.button.button - 1);
        break;
    case SDL_CONTROLLERBUTTONDOWN: {
        int slot = FindController(event.cbutton.which);
        // A press from a device without a connected slot is dropped. The bound keeps the shift
        // within SDL's known buttons.
        if (slot >= 0 && event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
            Controllers[slot]->TappedSDLButtons |= 1u << event.cbutton.button;
        break;
    }
    default:
        break;
    }
}

void InputManager::Dispose() {
    // Has to come before the controllers are deleted, since the rumble is reached through them.
    ControllerStopRumble();
    for (int i = 0; i < NumControllers; i++) {
        Log::Print(Log::LOG_VERBOSE, "Closing controller %d", i);
        delete Controllers[i];
    }
    Controllers.clear();
    NumControllers = 0;

    Memory::Free(TouchStates);
    // Null makes touch queries answer 0 from here on and lets a later Init allocate the records
    // again.
    TouchStates = NULL;

    // The players' lists own their binds, so this deletes those too.
    ClearPlayers();
    Actions.clear();
}

// ---------------------------------------------------------------- controllers

void InputManager::InitControllers() {
    for (Controller* controller : Controllers)
        delete controller;
    Controllers.clear();
    NumControllers = 0;
    // Without SDL's game controller subsystem the slot list stays empty, and keyboard, mouse and
    // touch still work.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return;

    int joysticks = SDL_NumJoysticks();
    int count = 0;
    for (int i = 0; i < joysticks; i++)
        count += SDL_IsGameController(i) ? 1 : 0;
    Log::Print(Log::LOG_VERBOSE, "Opening controllers... (%d count)", count);
    // Device indexes count plain joysticks too, so a slot number can differ from its device index:
    // with a plain joystick at 0 and a controller at 1, the controller gets slot 0.
    for (int i = 0; i < joysticks; i++) {
        if (!SDL_IsGameController(i))
            continue;
        Controller* controller = OpenController(i);
        if (controller) {
            Controllers.push_back(controller);
            NumControllers++;
        }
    }
}

// The caller owns the result. A device that cannot be opened is logged and gives NULL, so it takes
// no slot.
Controller* InputManager::OpenController(int deviceIndex) {
    Controller* controller = new Controller();
    if (!controller->Open(deviceIndex)) {
        Log::Print(Log::LOG_ERROR, "Opening controller %d failed: %s", deviceIndex, SDL_GetError());
        delete controller;
        return NULL;
    }
    Log::Print(Log::LOG_VERBOSE, "Controller %d opened", deviceIndex);
    return controller;
}

// Looks for SDL's instance id, which stays with a device while it is connected, unlike device
// indexes, which shift as devices come and go. Closed slots are passed over so that an old id left
// in one cannot match.
int InputManager::FindController(int joystickID) {
    for (int i = 0; i < NumControllers; i++) {
        if (Controllers[i]->Connected && Controllers[i]->JoystickID == joystickID)
            return i;
    }
    return -1;
}

bool InputManager::AddController(int deviceIndex) {
    // SDL announces every device present at start-up again after Init has
    // opened it; a second slot on the same device would outlive its removal.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A negative id means SDL could not identify the device; opening is still tried and reports
    // the failure.
    if (id >= 0 && FindController(id) >= 0)
        return true;

    // Script threads read the slots, and adding one can move the list's storage, so the change is
    // made under the script lock.
    bool locked = ScriptManager::Lock();
    bool opened = false;
    int slot = 0;
    // The lowest closed slot is used before the list grows. With slots 0 and 2 connected and 1
    // closed, the new device takes slot 1, and a player set to read slot 1 gets it without any
    // change.
    while (slot < NumControllers && Controllers[slot]->Connected)
        slot++;
    if (slot < NumControllers) {
        opened = Controllers[slot]->Open(deviceIndex);
        if (!opened)
            Log::Print(Log::LOG_ERROR, "Opening controller %d failed: %s", deviceIndex, SDL_GetError());
    }
    else {
        Controller* controller = OpenController(deviceIndex);
        if (controller) {
            Controllers.push_back(controller);
            NumControllers = (int32)Controllers.size();
            opened = true;
        }
    }
    if (locked)
        ScriptManager::Unlock();
    return opened;
}

// Takes the instance id, not a device index. The device is closed but its slot stays, because
// erasing it would renumber the slots after it. An id that no connected slot has is ignored.
void InputManager::RemoveController(int joystickID) {
    int slot = FindController(joystickID);
    if (slot < 0)
        return;
    bool locked = ScriptManager::Lock();
    Controllers[slot]->Close();
    if (locked)
        ScriptManager::Unlock();
}

// A closed slot still returns its controller, so a result that is not null does not mean
// connected. The slot list keeps ownership.
Controller* InputManager::GetController(int index) {
    if (index < 0 || index >= NumControllers)
        return NULL;
    return Controllers[index];
}

// The slot's controller, rumble or player handed to `call`; `none` when
// there is none.
template <typename Result, typename Call>
static Result OnController(int index, Result none, Call call) {
    // The return type is taken from `none`, and the call's result is converted to it. That is why
    // some callers cast their fallback value.
    Controller* controller = InputManager::GetController(index);
    return controller ? call(*controller) : none;
}

// A slot without rumble answers false just like a missing slot, so callers need not tell the two
// apart.
template <typename Call>
static bool OnRumble(int index, Call call) {
    Controller* controller = InputManager::GetController(index);
    return controller && controller->Rumble && call(*controller->Rumble);
}

template <typename Result, typename Call>
static Result OnPlayer(int player, Result none, Call call) {
    InputPlayer* p = InputManager::GetPlayer(player);
    return p ? call(*p) : none;
}

// False for a number outside the list as well as for a closed slot.
bool InputManager::ControllerIsConnected(int index) {
    return OnController(index, false, [&](Controller& controller) { return controller.Connected; });
}

bool InputManager::ControllerIsXbox(int index) {
    return OnController(index, false, [&](Controller& controller) { return controller.IsXbox(); });
}
bool InputManager::ControllerIsPlayStation(int index) {
    return OnController(index, false, [&](Controller& controller) { return controller.IsPlayStation(); });
}
bool InputManager::ControllerIsJoyCon(int index) {
    return OnController(index, false, [&](Controller& controller) { return controller.IsJoyCon(); });
}
bool InputManager::ControllerHasShareButton(int index) {
    return OnController(index, false, [&](Controller& controller) { return controller.HasShareButton(); });
}
bool InputManager::ControllerHasMicrophoneButton(int index) {
    return OnController(index, false, [&](Controller& controller) { return controller.HasMicrophoneButton(); });
}
bool InputManager::ControllerHasPaddles(int index) {
    return OnController(index, false, [&](Controller& controller) { return controller.HasPaddles(); });
}

bool InputManager::ControllerIsButtonHeld(int index, int button) {
    return OnController(index, false, [&](Controller& controller) { return controller.IsButtonHeld(button); });
}
bool InputManager::ControllerIsButtonPressed(int index, int button) {
    return OnController(index, false, [&](Controller& controller) { return controller.IsButtonPressed(button); });
}
float InputManager::ControllerGetAxis(int index, int axis) {
    return OnController(index, 0.0f, [&](Controller& controller) { return controller.GetAxis(axis); });
}
// The cast makes the result an int instead of the constant's own type.
int InputManager::ControllerGetType(int index) {
    return OnController(index, (int)ControllerType_Unknown, [&](Controller& controller) { return controller.Type; });
}
const char* InputManager::ControllerGetName(int index) {
    return OnController(index, (const char*)NULL, [&](Controller& controller) { return controller.GetName(); });
}
void InputManager::ControllerSetPlayerIndex(int index, int player) {
    Controller* controller = GetController(index);
    if (controller)
        controller->SetPlayerIndex(player);
}

// The rumble of a slot, null without slot or rumble.
static class ControllerRumble* GetRumble(int index) {
    Controller* controller = InputManager::GetController(index);
    return controller ? controller->Rumble : NULL;
}

bool InputManager::ControllerHasRumble(int index) {
    return GetRumble(index) != NULL;
}
bool InputManager::ControllerIsRumbleActive(int index) {
    // The word class is needed: inside InputManager the plain name ControllerRumble means the
    // methods of that name, not the type.
    return OnRumble(index, [&](class ControllerRumble& rumble) { return rumble.Active; });
}
bool InputManager::ControllerIsRumblePaused(int index) {
    return OnRumble(index, [&](class ControllerRumble& rumble) { return rumble.Paused; });
}
bool InputManager::ControllerRumble(int index, float large, float small, int ms) {
    return OnRumble(index, [&](class ControllerRumble& rumble) { return rumble.Enable(large, small, (uint32)ms); });
}
bool InputManager::ControllerRumble(int index, float strength, int ms) {
    return ControllerRumble(index, strength, strength, ms);
}
void InputManager::ControllerStopRumble(int index) {
    class ControllerRumble* rumble = GetRumble(index);
    if (rumble)
        rumble->Stop();
}
// Skips rumbles that are not active, while the overload for one slot calls Stop regardless.
void InputManager::ControllerStopRumble() {
    for (int i = 0; i < NumControllers; i++) {
        class ControllerRumble* rumble = Controllers[i]->Rumble;
        if (rumble && rumble->Active)
            rumble->Stop();
    }
}
void InputManager::ControllerSetRumblePaused(int index, bool paused) {
    class ControllerRumble* rumble = GetRumble(index);
    if (rumble)
        rumble->SetPaused(paused);
}
bool InputManager::ControllerSetLargeMotorFrequency(int index, float frequency) {
    return OnRumble(index, [&](class ControllerRumble& rumble) { return rumble.SetLargeMotorFrequency(frequency); });
}
bool InputManager::ControllerSetSmallMotorFrequency(int index, float frequency) {
    return OnRumble(index, [&](class ControllerRumble& rumble) { return rumble.SetSmallMotorFrequency(frequency); });
}

// ---------------------------------------------------------------- players and actions

int InputManager::AddPlayer() {
    // Growing the list can move the players, so a pointer or reference obtained earlier must not
    // be used afterwards.
    Players.emplace_back();
    // Sizes the new player's lists for the actions known so far; RegisterAction extends them for
    // later ones.
    Players.back().SetNumActions(Actions.size());
    return (int)Players.size() - 1;
}

// The pointer is good only until players are added or cleared, so callers use it at once and keep
// the number instead.
InputPlayer* InputManager::GetPlayer(int player) {
    if (player < 0 || player >= GetPlayerCount())
        return NULL;
    return &Players[player];
}

// Any negative index is stored as -1, no controller. A slot that does not exist yet is accepted,
// so the choice can be made before the device is plugged in.
void InputManager::SetPlayerControllerIndex(int player, int index) {
    InputPlayer* p = GetPlayer(player);
    if (p)
        p->ControllerIndex = index < 0 ? -1 : index;
}

// -1 means either that the player reads no controller or that there is no such player.
int InputManager::GetPlayerControllerIndex(int player) {
    return OnPlayer(player, -1, [&](InputPlayer& p) { return p.ControllerIndex; });
}

// Answers from the states of the last Poll, both devices combined; the overloads with a device
// look at one. An unknown player gives false.
bool InputManager::IsActionHeld(int player, int action) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsInputHeld(action); });
}
bool InputManager::IsActionPressed(int player, int action) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsInputPressed(action); });
}
bool InputManager::IsActionReleased(int player, int action) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsInputReleased(action); });
}
bool InputManager::IsActionHeld(int player, int action, int device) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsInputHeld(action, device); });
}
bool InputManager::IsActionPressed(int player, int action, int device) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsInputPressed(action, device); });
}
bool InputManager::IsActionReleased(int player, int action, int device) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsInputReleased(action, device); });
}
bool InputManager::IsAnyActionHeld(int player) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsAnyInputHeld(); });
}
bool InputManager::IsAnyActionPressed(int player) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsAnyInputPressed(); });
}
bool InputManager::IsAnyActionReleased(int player) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsAnyInputReleased(); });
}
bool InputManager::IsAnyActionHeld(int player, int device) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsAnyInputHeld(device); });
}
bool InputManager::IsAnyActionPressed(int player, int device) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsAnyInputPressed(device); });
}
bool InputManager::IsAnyActionReleased(int player, int device) {
    return OnPlayer(player, false, [&](InputPlayer& p) { return p.IsAnyInputReleased(device); });
}
// The device is checked here because it indexes the array directly, without going through one of
// the player's methods.
bool InputManager::IsPlayerUsingDevice(int player, int device) {
    InputPlayer* p = GetPlayer(player);
    return p && device >= 0 && device < NUM_INPUT_DEVICE_TYPES && p->UsingDevice[device];
}
float InputManager::GetAnalogActionInput(int player, int action) {
    return OnPlayer(player, 0.0f, [&](InputPlayer& p) { return p.GetAnalogActionInput(action); });
}

// The player's list keeps ownership, so the pointer ends when that bind is replaced, removed or
// cleared. isDefault chooses the default list, whose changes reach the current binds only through
// a reset.
InputBind* InputManager::GetPlayerInputBind(int player, int action, int index, bool isDefault) {
    return OnPlayer(player, (InputBind*)NULL, [&](InputPlayer& p) {
        return isDefault ? p.GetDefaultBind(action, index) : p.GetBind(action, index);
    });
}
// On success the list owns the new bind and the old one is deleted. On false, which includes an
// unknown player, the caller still has to delete the bind it passed.
bool InputManager::SetPlayerInputBind(int player, int action, InputBind* bind, int index, bool isDefault) {
    return OnPlayer(player, false, [&](InputPlayer& p) {
        return isDefault ? p.ReplaceDefaultBind(action, bind, index) : p.ReplaceBind(action, bind, index);
    });
}
// Returns -1 when the bind was not taken, and it then stays the caller's to delete.
int InputManager::AddPlayerInputBind(int player, int action, InputBind* bind, bool isDefault) {
    return OnPlayer(player, -1, [&](InputPlayer& p) {
        return isDefault ? p.AddDefaultBind(action, bind) : p.AddBind(action, bind);
    });
}
bool InputManager::RemovePlayerInputBind(int player, int action, int index, bool isDefault) {
    return OnPlayer(player, false, [&](InputPlayer& p) {
        return isDefault ? p.RemoveDefaultBind(action, index) : p.RemoveBind(action, index);
    });
}
int InputManager::GetPlayerInputBindCount(int player, int action, bool isDefault) {
    return OnPlayer(player, 0, [&](InputPlayer& p) {
        return isDefault ? p.GetDefaultBindCount(action) : p.GetBindCount(action);
    });
}
void InputManager::ClearPlayerBinds(int player, int action, bool isDefault) {
    InputPlayer* p = GetPlayer(player);
    if (!p)
        return;
    if (isDefault)
        p->ClearDefaultBinds(action);
    else
        p->ClearBinds(action);
}
// The current binds become clones, so editing them later leaves the defaults unchanged.
void InputManager::ResetPlayerBinds(int player) {
    InputPlayer* p = GetPlayer(player);
    if (p)
        p->ResetBinds();
}
void InputManager::ClearPlayers() {
    Players.clear();
}

// Registering a known name again returns its first id, so callers need not check beforehand.
int InputManager::RegisterAction(const char* name) {
    if (!name)
        return -1;
    int id = GetActionID(name);
    if (id >= 0)
        return id;
    // The id is the position in the list: the third action gets id 2. This holds because actions
    // are appended or cleared together, never removed singly.
    Actions.push_back({name, (uint32)Actions.size()});
    // All players have to grow together, since the action id indexes their per-action lists.
    for (InputPlayer& player : Players)
        player.SetNumActions(Actions.size());
    return (int)Actions.size() - 1;
}

// The name must match exactly, including case; a null or empty name is never found.
int InputManager::GetActionID(const char* name) {
    if (!name || !name[0])
        return -1;
    for (const InputAction& action : Actions) {
        if (action.Name == name)
            return (int)action.ID;
    }
    return -1;
}

// Players stay, but shrinking their lists to 0 deletes their binds. New ids start at 0 again, so
// an id kept from before may name another action.
void InputManager::ClearInputs() {
    Actions.clear();
    for (InputPlayer& player : Players)
        player.SetNumActions(0);
}

// Expects an empty player list: the overload appends players but finds them by id - 1.
void InputManager::InitPlayerControls() {
    InitPlayerControls(Application::GameConfig);
}
