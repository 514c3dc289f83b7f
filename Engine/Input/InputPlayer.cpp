// Input players: per-action bind lists and the per-step action states of
// the keyboard and the player's controller, per device and combined.

#include <Engine/Input/InputPlayer.h>

#include <Engine/InputManager.h>

#include <algorithm>

// Keeps two sets of bind lists per player, the current ones and the defaults, and turns the
// current ones into action states once per step. The static helpers do the checked list work for
// both sets. Update first samples the controller, then marks presses and holds for each device,
// and only then looks for releases, because a release depends on what both devices reported. The
// queries at the end read the states left by the last Update, and the analog query also reads the
// controller's axes and buttons.
typedef std::vector<PlayerInputConfig> BindLists;

static bool IsIndex(const PlayerInputConfig& list, int index) {
    return index >= 0 && (size_t)index < list.Binds.size();
}

static bool HasAction(const BindLists& lists, int action) {
    return action >= 0 && (size_t)action < lists.size();
}

// On success the list owns the bind and the new index is returned. On -1 nothing was taken, so the
// bind still belongs to the caller.
static int AddTo(BindLists& lists, int action, InputBind* bind) {
    if (!bind || !HasAction(lists, action))
        return -1;
    lists[action].Binds.emplace_back(bind);
    return (int)lists[action].Binds.size() - 1;
}

static bool ReplaceIn(BindLists& lists, int action, InputBind* bind, int index) {
    if (!bind || !HasAction(lists, action) || !IsIndex(lists[action], index))
        return false;
    // The bind that was at this index is deleted here, so pointers obtained earlier through
    // GetFrom for it become invalid.
    lists[action].Binds[index].reset(bind);
    return true;
}

static bool RemoveFrom(BindLists& lists, int action, int index) {
    if (!HasAction(lists, action) || !IsIndex(lists[action], index))
        return false;
    // Later binds move down by one: after removing index 1 of three, the former index 2 is index
    // 1.
    lists[action].Binds.erase(lists[action].Binds.begin() + index);
    return true;
}

static InputBind* GetFrom(BindLists& lists, int action, int index) {
    if (!HasAction(lists, action) || !IsIndex(lists[action], index))
        return NULL;
    // The list keeps ownership; the pointer is only good until the bind is replaced, removed or
    // cleared.
    return lists[action].Binds[index].get();
}

static int CountIn(const BindLists& lists, int action) {
    return HasAction(lists, action) ? (int)lists[action].Binds.size() : 0;
}

static void ClearIn(BindLists& lists, int action) {
    if (HasAction(lists, action))
        lists[action].Binds.clear();
}

// Appends copies of the binds of one type, or of all types when type is negative. The two lists
// must be different objects, since appending to the list being walked would invalidate the loop.
static void AppendClones(PlayerInputConfig& to, const PlayerInputConfig& from, int type) {
    for (const std::unique_ptr<InputBind>& bind : from.Binds) {
        if (type < 0 || bind->Type == type)
            to.Binds.emplace_back(bind->Clone());
    }
}

// Keeps every per-action array at the same length, which the loops below rely on: they run to
// Binds.size() and index the other arrays unchecked. Growing leaves existing binds and states
// alone and starts new actions empty; shrinking deletes the binds of the dropped actions.
void InputPlayer::SetNumActions(size_t count) {
    Binds.resize(count);
    DefaultBinds.resize(count);
    for (PlayerInputStatus& status : Status)
        status.State.resize(count, INPUT_STATE_NONE);
    AllStatus.State.resize(count, INPUT_STATE_NONE);
    NumPressed.resize(count, 0);
    NumHeld.resize(count, 0);
    ControllerState.resize(count, INPUT_STATE_NONE);
}

int InputPlayer::AddBind(int action, InputBind* bind) {
    return AddTo(Binds, action, bind);
}
int InputPlayer::AddDefaultBind(int action, InputBind* bind) {
    return AddTo(DefaultBinds, action, bind);
}
bool InputPlayer::ReplaceBind(int action, InputBind* bind, int index) {
    return ReplaceIn(Binds, action, bind, index);
}
bool InputPlayer::ReplaceDefaultBind(int action, InputBind* bind, int index) {
    return ReplaceIn(DefaultBinds, action, bind, index);
}
bool InputPlayer::RemoveBind(int action, int index) {
    return RemoveFrom(Binds, action, index);
}
bool InputPlayer::RemoveDefaultBind(int action, int index) {
    return RemoveFrom(DefaultBinds, action, index);
}
InputBind* InputPlayer::GetBind(int action, int index) {
    return GetFrom(Binds, action, index);
}
InputBind* InputPlayer::GetDefaultBind(int action, int index) {
    return GetFrom(DefaultBinds, action, index);
}
int InputPlayer::GetBindCount(int action) {
    return CountIn(Binds, action);
}
int InputPlayer::GetDefaultBindCount(int action) {
    return CountIn(DefaultBinds, action);
}
void InputPlayer::ClearBinds(int action) {
    ClearIn(Binds, action);
}
void InputPlayer::ClearDefaultBinds(int action) {
    ClearIn(DefaultBinds, action);
}

void InputPlayer::ResetBinds() {
    for (size_t action = 0; action < Binds.size(); action++) {
        // Without clearing first, the defaults would be added behind the binds already there.
        Binds[action].Binds.clear();
        AppendClones(Binds[action], DefaultBinds[action], -1);
    }
}

// Reads the other player's current binds, not its defaults, and appends them to the defaults of
// this one, so a second call adds them again. This player's current binds only follow at the next
// ResetBinds. Actions that just one of the players has are skipped.
void InputPlayer::CopyDefaultBinds(InputPlayer& other, int type) {
    size_t count = std::min(DefaultBinds.size(), other.Binds.size());
    for (size_t action = 0; action < count; action++)
        AppendClones(DefaultBinds[action], other.Binds[action], type);
}

// ---------------------------------------------------------------- states

// The controller's own state machine per action: pressed, held while it
// stays down, released, then none.
static uint8 NextControllerState(uint8 state, bool held) {
    // From none, the inputs down, down, up, up give pressed, held, released, none. A released
    // action that goes down again at once is a new press.
    bool wasActive = state == INPUT_STATE_PRESSED || state == INPUT_STATE_HELD;
    if (held)
        return wasActive ? INPUT_STATE_HELD : INPUT_STATE_PRESSED;
    return wasActive ? INPUT_STATE_RELEASED : INPUT_STATE_NONE;
}

static bool IsActive(uint8 state) {
    return state == INPUT_STATE_PRESSED || state == INPUT_STATE_HELD;
}

// Tells whether the action is held, or newly pressed when held is false, on one device. The
// keyboard is read live from the binds, but the controller answer comes from ControllerState, so
// UpdateControllerStates must have run this step. A positive answer also marks the device as in
// use.
bool InputPlayer::DeviceTest(int device, int action, bool held) {
    bool result = false;
    if (device == InputDevice_Keyboard) {
        for (const std::unique_ptr<InputBind>& bind : Binds[action].Binds) {
            if (InputBind::IsKeyboardBindActive(bind.get(), held)) {
                result = true;
                break;
            }
        }
    }
    else {
        uint8 state = ControllerState[action];
        result = held ? IsActive(state) : state == INPUT_STATE_PRESSED;
    }
    if (result)
        UsingDevice[device] = true;
    return result;
}

void InputPlayer::UpdateControllerStates() {
    Controller* controller = InputManager::GetController(ControllerIndex);
    for (size_t action = 0; action < Binds.size(); action++) {
        // These counts are shared by both devices, so they are cleared once here, before the first
        // UpdateDevice adds to them.
        NumPressed[action] = NumHeld[action] = 0;
        // A missing or disconnected controller reads as not held, so actions it was holding go
        // through released instead of sticking.
        bool held = InputBind::IsControllerListHeld(Binds[action].Binds, controller);
        ControllerState[action] = NextControllerState(ControllerState[action], held);
    }
}

void InputPlayer::UpdateDevice(int device) {
    PlayerInputStatus& status = Status[device];
    status.NumHeld = status.NumPressed = status.NumReleased = 0;
    for (size_t action = 0; action < Binds.size(); action++) {
        uint8& state = status.State[action];
        // An action that is already active on this device stays held when
        // another of its binds goes down: a press there is no new press,
        // and counting it as neither would release the action for a step.
        if (!IsActive(state) && DeviceTest(device, (int)action, false)) {
            state = INPUT_STATE_PRESSED;
            NumPressed[action]++;
            // A hold on either device outranks a press on the other, whichever is handled first:
            // this test keeps an earlier hold, and the branch below overwrites an earlier press.
            if (AllStatus.State[action] != INPUT_STATE_HELD)
                AllStatus.State[action] = INPUT_STATE_PRESSED;
            status.NumPressed++;
            AnyPressed = true;
        }
        else if (DeviceTest(device, (int)action, true)) {
            AllStatus.State[action] = INPUT_STATE_HELD;
            state = INPUT_STATE_HELD;
            status.NumHeld++;
            NumHeld[action]++;
            AnyHeld = true;
        }
    }
}

void InputPlayer::ReleaseDevice(int device) {
    PlayerInputStatus& status = Status[device];
    for (size_t action = 0; action < Binds.size(); action++) {
        uint8& state = status.State[action];
        // The counts cover both devices, so a key let go while a controller button still holds the
        // action leaves the keyboard state as it was; the release comes once neither device has
        // it. This also means the combined state written below cannot overwrite a press or hold
        // from this step.
        if (IsActive(state) && NumPressed[action] == 0 && NumHeld[action] == 0) {
            AllStatus.State[action] = INPUT_STATE_RELEASED;
            state = INPUT_STATE_RELEASED;
            status.NumReleased++;
            AnyReleased = true;
        }
        else if (state == INPUT_STATE_RELEASED) {
            // Only this device's release ends; the combined state was
            // rebuilt this step and may hold another device's press.
            state = INPUT_STATE_NONE;
        }
    }
}

void InputPlayer::Update() {
    UsingDevice[InputDevice_Keyboard] = UsingDevice[InputDevice_Controller] = false;
    // The combined states are rebuilt from nothing each step, while the per-device states carry
    // over, as they are what presses and releases are detected against.
    std::fill(AllStatus.State.begin(), AllStatus.State.end(), INPUT_STATE_NONE);
    AllStatus.NumHeld = AllStatus.NumPressed = AllStatus.NumReleased = 0;
    AnyHeld = AnyPressed = AnyReleased = false;

    UpdateControllerStates();
    for (int device = 0; device < NUM_INPUT_DEVICE_TYPES; device++)
        UpdateDevice(device);
    for (int device = 0; device < NUM_INPUT_DEVICE_TYPES; device++)
        ReleaseDevice(device);
}

bool InputPlayer::IsInputHeld(int action) {
    // The step of the press counts as held too, so held and pressed are both true in it.
    return IsAction(action) && IsActive(AllStatus.State[action]);
}
bool InputPlayer::IsInputPressed(int action) {
    return IsAction(action) && AllStatus.State[action] == INPUT_STATE_PRESSED;
}
bool InputPlayer::IsInputReleased(int action) {
    return IsAction(action) && AllStatus.State[action] == INPUT_STATE_RELEASED;
}
bool InputPlayer::IsInputHeld(int action, int device) {
    return IsAction(action) && IsDevice(device) && IsActive(Status[device].State[action]);
}
bool InputPlayer::IsInputPressed(int action, int device) {
    return IsAction(action) && IsDevice(device) && Status[device].State[action] == INPUT_STATE_PRESSED;
}
bool InputPlayer::IsInputReleased(int action, int device) {
    return IsAction(action) && IsDevice(device) && Status[device].State[action] == INPUT_STATE_RELEASED;
}
bool InputPlayer::IsAnyInputHeld(int device) {
    // This counts only actions past their first step: in the step of a press NumPressed rises and
    // NumHeld does not, unlike IsInputHeld, which is already true then.
    return IsDevice(device) && Status[device].NumHeld != 0;
}
bool InputPlayer::IsAnyInputPressed(int device) {
    return IsDevice(device) && Status[device].NumPressed != 0;
}
bool InputPlayer::IsAnyInputReleased(int device) {
    return IsDevice(device) && Status[device].NumReleased != 0;
}

float InputPlayer::GetAnalogActionInput(int action) {
    if (!IsAction(action))
        return 0.0f;
    float value;
    // With a connected controller, a defined axis bind answers even at rest, with 0. The fallback
    // below serves actions without one, such as a key bind, which gives 1 while active on any
    // device.
    if (InputBind::GetAnalogValue(Binds[action].Binds, InputManager::GetController(ControllerIndex), &value))
        return value;
    return IsActive(AllStatus.State[action]) ? 1.0f : 0.0f;
}
