#ifndef ENGINE_INPUT_INPUTBIND_H
#define ENGINE_INPUT_INPUTBIND_H

#include <Engine/Includes/Standard.h>

#include <memory>
#include <vector>

class Controller;

enum InputBindType {
    InputBind_Keyboard,
    InputBind_ControllerButton,
    InputBind_ControllerAxis,
    NUM_INPUT_BIND_TYPES
};

// What ties an input action to one physical input. Binds are owned by the
// bind lists of the players; Clone makes the copy a new owner takes.
class InputBind {
public:
    const uint8 Type;

    virtual ~InputBind() {}
    // Binds nothing.
    virtual void Clear() {}
    virtual bool IsDefined() const = 0;
    virtual InputBind* Clone() const = 0;

    // A keyboard bind is active: its modifiers are all held (extra ones do
    // not matter) and its key is down (held) or went down this step (not
    // held). False for any other bind and for an undefined one.
    static bool IsKeyboardBindActive(const InputBind* bind, bool held);
    // The first defined controller bind of the list that is active on the
    // controller: a button held, or an axis past its threshold in its
    // direction after its deadzone. False without a connected controller.
    static bool IsControllerListHeld(const std::vector<std::unique_ptr<InputBind>>& binds, Controller* controller);
    // Scales the magnitude of an axis reading so that the deadzone reads 0
    // and full deflection reads full; the sign is kept.
    static float ApplyAxisDeadzone(float value, float deadzone);
    // The analog value of the first defined axis bind (after its deadzone,
    // with the axis's own sign), or 1 for a held button bind met before it.
    // False when the list gives neither or there is no connected controller.
    static bool GetAnalogValue(const std::vector<std::unique_ptr<InputBind>>& binds, Controller* controller,
        float* out);

protected:
    explicit InputBind(uint8 type) : Type(type) {}
    InputBind(const InputBind&) = default;
};

class KeyboardBind : public InputBind {
public:
    int32 Key;        // engine key code, -1 = none
    uint16 Modifiers; // KeyMod_ bits that must all be held

    KeyboardBind() : InputBind(InputBind_Keyboard) { Clear(); }
    explicit KeyboardBind(int key) : KeyboardBind() { Key = key; }
    void Clear() override {
        Key = -1;
        Modifiers = 0;
    }
    bool IsDefined() const override { return Key != -1; }
    InputBind* Clone() const override { return new KeyboardBind(*this); }
};

class ControllerButtonBind : public InputBind {
public:
    int32 Button; // engine button code, -1 = none

    ControllerButtonBind() : InputBind(InputBind_ControllerButton) { Clear(); }
    explicit ControllerButtonBind(int button) : ControllerButtonBind() { Button = button; }
    void Clear() override { Button = -1; }
    bool IsDefined() const override { return Button != -1; }
    InputBind* Clone() const override { return new ControllerButtonBind(*this); }
};

class ControllerAxisBind : public InputBind {
public:
    int32 Axis; // engine axis code, -1 = none
    double AxisDeadzone;         // 0 = none
    double AxisDigitalThreshold; // the magnitude past which the axis counts as held
    bool AxisNegative;           // held in the negative direction

    ControllerAxisBind() : InputBind(InputBind_ControllerAxis) { Clear(); }
    explicit ControllerAxisBind(int axis) : ControllerAxisBind() { Axis = axis; }
    void Clear() override {
        Axis = -1;
        AxisDeadzone = 0.0;
        AxisDigitalThreshold = 0.5;
        AxisNegative = false;
    }
    bool IsDefined() const override { return Axis != -1; }
    InputBind* Clone() const override { return new ControllerAxisBind(*this); }
};

#endif /* ENGINE_INPUT_INPUTBIND_H */
