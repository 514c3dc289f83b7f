// When binds are active: the modifier rule of keyboard binds, and how a
// controller axis becomes a digital input or an analog value.

#include <Engine/Input/InputBind.h>

#include <Engine/Input/Controller.h>
#include <Engine/InputManager.h>
#include <Engine/Math/Math.h>

// Decides whether binds are active from the current key and controller readings, keeping no state
// of its own. Keyboard binds are tested one at a time, while controller binds are searched as a
// whole list in order until one settles the answer. Both list searches read axes through the same
// deadzone step, so the digital and the analog result of an axis start from the same value.
bool InputBind::IsKeyboardBindActive(const InputBind* bind, bool held) {
    if (!bind || bind->Type != InputBind_Keyboard || !bind->IsDefined())
        return false;
    const KeyboardBind* key = static_cast<const KeyboardBind*>(bind);
    if (key->Modifiers != 0 && !InputManager::CheckKeyModifiers(key->Modifiers))
        return false;
    return held ? InputManager::IsKeyDown(key->Key) : InputManager::IsKeyPressed(key->Key);
}

float InputBind::ApplyAxisDeadzone(float value, float deadzone) {
    // A deadzone that covers the whole range leaves nothing to scale: the
    // formula below would divide zero by zero at full deflection, or give
    // near-full values back for a deadzone past 1.
    if (deadzone >= 1.0f)
        return 0.0f;
    float magnitude = fabsf(value);
    // The reading is multiplied by this scale, so the response is curved: with a deadzone of 0.2,
    // a reading of 0.6 gives 0.4 / 0.8 = 0.5 and returns 0.3. Inside the deadzone the scale is
    // negative and clamps to 0.
    float scale = (float)((double)(magnitude - deadzone) / (1.0 - (double)deadzone));
    return value * Math::Clamp(scale, 0.0f, 1.0f);
}

static bool IsConnected(Controller* controller) {
    return controller && controller->Connected;
}

static float ReadAxis(const ControllerAxisBind* bind, Controller* controller) {
    float value = controller->GetAxis(bind->Axis);
    if (bind->AxisDeadzone != 0.0)
        value = InputBind::ApplyAxisDeadzone(value, (float)bind->AxisDeadzone);
    return value;
}

bool InputBind::IsControllerListHeld(const std::vector<std::unique_ptr<InputBind>>& binds, Controller* controller) {
    if (!IsConnected(controller))
        return false;
    for (const std::unique_ptr<InputBind>& bind : binds) {
        if (!bind->IsDefined())
            continue;
        if (bind->Type == InputBind_ControllerButton) {
            if (controller->IsButtonHeld(static_cast<ControllerButtonBind*>(bind.get())->Button))
                return true;
        }
        else if (bind->Type == InputBind_ControllerAxis) {
            const ControllerAxisBind* axis = static_cast<ControllerAxisBind*>(bind.get());
            double value = ReadAxis(axis, controller);
            // The comparison is strict and uses the scaled value: a raw 0.7 with a deadzone of 0.2
            // becomes 0.4375 and misses the default threshold of 0.5.
            if (axis->AxisNegative ? value < -axis->AxisDigitalThreshold : value > axis->AxisDigitalThreshold)
                return true;
        }
    }
    return false;
}

bool InputBind::GetAnalogValue(const std::vector<std::unique_ptr<InputBind>>& binds, Controller* controller,
    float* out) {
    if (!IsConnected(controller))
        return false;
    for (const std::unique_ptr<InputBind>& bind : binds) {
        if (!bind->IsDefined())
            continue;
        if (bind->Type == InputBind_ControllerAxis) {
            *out = ReadAxis(static_cast<ControllerAxisBind*>(bind.get()), controller);
            // An axis bind ends the search even when it reads 0, so later binds are not looked at,
            // whereas a button that is up is passed over.
            return true;
        }
        if (bind->Type == InputBind_ControllerButton &&
            controller->IsButtonHeld(static_cast<ControllerButtonBind*>(bind.get())->Button)) {
            *out = 1.0f;
            return true;
        }
    }
    return false;
}
