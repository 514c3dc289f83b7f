#ifndef ENGINE_INPUT_INPUTPLAYER_H
#define ENGINE_INPUT_INPUTPLAYER_H

#include <Engine/Input/InputBind.h>

#include <memory>
#include <vector>

enum { InputDevice_Keyboard, InputDevice_Controller, NUM_INPUT_DEVICE_TYPES };

// Action states: went active this step, active for more than one step, went
// inactive this step.
enum { INPUT_STATE_NONE, INPUT_STATE_PRESSED, INPUT_STATE_HELD, INPUT_STATE_RELEASED };

// The binds of one action. The list owns them: replacing, removing or
// clearing an entry deletes its bind.
struct PlayerInputConfig {
    std::vector<std::unique_ptr<InputBind>> Binds;
};

// One device's view of a player's actions, and the step's counts of actions
// it found held, pressed and released. Counts are bytes.
struct PlayerInputStatus {
    std::vector<uint8> State; // one action state per action
    uint8 NumHeld = 0;
    uint8 NumPressed = 0;
    uint8 NumReleased = 0;
};

// One input player: per action its current and default binds and the action
// states derived each update step from the keyboard (device 0) and from the
// controller slot it reads (device 1), per device and combined. Every
// per-action list has one entry per registered action. Players live by
// value in a list and move when it grows; the binds move with them.
class InputPlayer {
public:
    std::vector<PlayerInputConfig> Binds;
    std::vector<PlayerInputConfig> DefaultBinds;
    PlayerInputStatus Status[NUM_INPUT_DEVICE_TYPES];
    PlayerInputStatus AllStatus; // combined states; its counts are not kept
    std::vector<uint8> NumPressed; // per action: devices that newly pressed it this step
    std::vector<uint8> NumHeld;    // per action: devices that hold it this step
    bool AnyHeld = false;
    bool AnyPressed = false;
    bool AnyReleased = false;
    std::vector<uint8> ControllerState; // per action: its state on the controller
    bool UsingDevice[NUM_INPUT_DEVICE_TYPES] = {false, false};
    int32 ControllerIndex = -1; // slot read as device 1; -1 = none

    // Grows or shrinks every per-action list; new actions start with no
    // binds and state 0, dropped ones delete their binds.
    void SetNumActions(size_t count);
    // The step's state update, from the keyboard state and the controller
    // sampled in the same poll.
    void Update();

    // The list takes the bind when the call succeeds; otherwise the bind
    // stays the caller's.
    int AddBind(int action, InputBind* bind);
    int AddDefaultBind(int action, InputBind* bind);
    bool ReplaceBind(int action, InputBind* bind, int index);
    bool ReplaceDefaultBind(int action, InputBind* bind, int index);
    bool RemoveBind(int action, int index);
    bool RemoveDefaultBind(int action, int index);
    InputBind* GetBind(int action, int index);
    InputBind* GetDefaultBind(int action, int index);
    int GetBindCount(int action);
    int GetDefaultBindCount(int action);
    void ClearBinds(int action);
    void ClearDefaultBinds(int action);
    // Every action's current binds become clones of its default binds.
    void ResetBinds();
    // Appends to this player's default binds clones of the other player's
    // current binds of one type, for every action.
    void CopyDefaultBinds(InputPlayer& other, int type);

    bool IsInputHeld(int action);
    bool IsInputPressed(int action);
    bool IsInputReleased(int action);
    bool IsInputHeld(int action, int device);
    bool IsInputPressed(int action, int device);
    bool IsInputReleased(int action, int device);
    bool IsAnyInputHeld() { return AnyHeld; }
    bool IsAnyInputPressed() { return AnyPressed; }
    bool IsAnyInputReleased() { return AnyReleased; }
    bool IsAnyInputHeld(int device);
    bool IsAnyInputPressed(int device);
    bool IsAnyInputReleased(int device);
    float GetAnalogActionInput(int action);

private:
    bool IsAction(int action) const { return action >= 0 && (size_t)action < Binds.size(); }
    static bool IsDevice(int device) { return device >= 0 && device < NUM_INPUT_DEVICE_TYPES; }
    bool DeviceTest(int device, int action, bool held);
    void UpdateControllerStates();
    void UpdateDevice(int device);
    void ReleaseDevice(int device);
};

#endif /* ENGINE_INPUT_INPUTPLAYER_H */
