// The natives of the Controller class: the controller slots' connection,
// kind, buttons, axes and name, the player light, and the rumble motors.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/InputManager.h>

// The index counts slots, connected or not: an unplugged slot passes and
// answers as an empty slot does.
static bool CheckController(int32 index, uint32 threadID) {
    if (InputManager::NumControllers == 0) {
        THROW_ERROR("No controllers are connected.");
        return false;
    }
    return LOCAL::CheckRange("Controller index", index, 0, InputManager::NumControllers - 1, threadID);
}

// The controller natives word their button and axis reports without the
// range.
static bool CheckCode(const char* what, int32 code, int32 count, uint32 threadID) {
    if (code >= 0 && code < count)
        return true;
    THROW_ERROR("%s %d out of range.", what, code);
    return false;
}

// A NaN compares neither way and fails too.
static bool CheckStrength(const char* what, float value, uint32 threadID) {
    if (value >= 0.0f && value <= 1.0f)
        return true;
    THROW_ERROR("%s %f out of range. (0.0 - 1.0)", what, value);
    return false;
}

VMValue Controller_GetCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(InputManager::NumControllers);
}

// Only a negative index is refused: past the slots a controller is simply
// not connected.
VMValue Controller_IsConnected(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    if (index < 0) {
        THROW_ERROR("Controller index %d out of range.", index);
        return NULL_VAL;
    }
    return INTEGER_VAL(InputManager::ControllerIsConnected(index) ? 1 : 0);
}

// A query of one slot: count 1, the index, the answer as 1 or 0.
template <bool (*Query)(int)>
static VMValue SlotQuery(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckController(index, threadID))
        return NULL_VAL;
    return INTEGER_VAL(Query(index) ? 1 : 0);
}
VMValue Controller_IsXbox(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerIsXbox>(argCount, args, threadID);
}
VMValue Controller_IsPlayStation(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerIsPlayStation>(argCount, args, threadID);
}
VMValue Controller_IsJoyCon(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerIsJoyCon>(argCount, args, threadID);
}
VMValue Controller_HasShareButton(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerHasShareButton>(argCount, args, threadID);
}
VMValue Controller_HasMicrophoneButton(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerHasMicrophoneButton>(argCount, args, threadID);
}
VMValue Controller_HasPaddles(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerHasPaddles>(argCount, args, threadID);
}
VMValue Controller_HasRumble(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerHasRumble>(argCount, args, threadID);
}
VMValue Controller_IsRumbleActive(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerIsRumbleActive>(argCount, args, threadID);
}
VMValue Controller_IsRumblePaused(int argCount, VMValue* args, uint32 threadID) {
    return SlotQuery<InputManager::ControllerIsRumblePaused>(argCount, args, threadID);
}

// Both read this update step's sample, so they agree within a step.
template <bool (*Query)(int, int)>
static VMValue ButtonQuery(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    int32 button = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckController(index, threadID) || !CheckCode("Controller button", button, NUM_CONTROLLER_BUTTONS, threadID))
        return NULL_VAL;
    return INTEGER_VAL(Query(index, button) ? 1 : 0);
}
VMValue Controller_IsButtonHeld(int argCount, VMValue* args, uint32 threadID) {
    return ButtonQuery<InputManager::ControllerIsButtonHeld>(argCount, args, threadID);
}
VMValue Controller_IsButtonPressed(int argCount, VMValue* args, uint32 threadID) {
    return ButtonQuery<InputManager::ControllerIsButtonPressed>(argCount, args, threadID);
}
VMValue Controller_GetButton(int argCount, VMValue* args, uint32 threadID) {
    return ButtonQuery<InputManager::ControllerIsButtonHeld>(argCount, args, threadID);
}

VMValue Controller_GetAxis(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    int32 axis = LOCAL::GetInteger(args, 1, threadID);
    if (!CheckController(index, threadID) || !CheckCode("Controller axis", axis, NUM_CONTROLLER_AXES, threadID))
        return NULL_VAL;
    return DECIMAL_VAL(InputManager::ControllerGetAxis(index, axis));
}

VMValue Controller_GetType(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckController(index, threadID))
        return NULL_VAL;
    return INTEGER_VAL(InputManager::ControllerGetType(index));
}

VMValue Controller_GetName(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckController(index, threadID))
        return NULL_VAL;
    return LOCAL::ReturnString(InputManager::ControllerGetName(index));
}

// The player number goes to the device as it is; SDL decides what it
// shows for a number it has no light for.
VMValue Controller_SetPlayerIndex(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    int32 player = LOCAL::GetInteger(args, 1, threadID);
    if (CheckController(index, threadID))
        InputManager::ControllerSetPlayerIndex(index, player);
    return NULL_VAL;
}

// index, strength, duration; or index, large motor, small motor, duration.
// The duration is in milliseconds, 0 for a rumble that runs until stopped.
// Whether the device took it is not the script's concern: a controller
// without rumble accepts the call and nothing happens.
VMValue Controller_Rumble(int argCount, VMValue* args, uint32 threadID) {
    if (argCount != 3 && argCount != 4) {
        LOCAL::CheckArgCount(argCount, argCount < 3 ? 3 : 4, threadID);
        return NULL_VAL;
    }
    bool twoMotors = argCount == 4;
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    float large = LOCAL::GetDecimal(args, 1, threadID);
    float small = twoMotors ? LOCAL::GetDecimal(args, 2, threadID) : large;
    int32 duration = LOCAL::GetInteger(args, argCount - 1, threadID);
    if (!CheckController(index, threadID))
        return NULL_VAL;
    if (twoMotors) {
        if (!CheckStrength("Large motor frequency", large, threadID) ||
            !CheckStrength("Small motor frequency", small, threadID))
            return NULL_VAL;
    }
    else if (!CheckStrength("Rumble strength", large, threadID))
        return NULL_VAL;
    if (duration < 0) {
        THROW_ERROR("Rumble duration %d out of range.", duration);
        return NULL_VAL;
    }
    InputManager::ControllerRumble(index, large, small, duration);
    return NULL_VAL;
}

VMValue Controller_StopRumble(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    if (CheckController(index, threadID))
        InputManager::ControllerStopRumble(index);
    return NULL_VAL;
}

VMValue Controller_SetRumblePaused(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    int32 paused = LOCAL::GetInteger(args, 1, threadID);
    if (CheckController(index, threadID))
        InputManager::ControllerSetRumblePaused(index, paused != 0);
    return NULL_VAL;
}

template <bool (*Set)(int, float)>
static VMValue SetMotor(int argCount, VMValue* args, uint32 threadID, const char* what) {
    CHECK_ARGCOUNT(2);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    float frequency = LOCAL::GetDecimal(args, 1, threadID);
    if (CheckController(index, threadID) && CheckStrength(what, frequency, threadID))
        Set(index, frequency);
    return NULL_VAL;
}
VMValue Controller_SetLargeMotorFrequency(int argCount, VMValue* args, uint32 threadID) {
    return SetMotor<InputManager::ControllerSetLargeMotorFrequency>(argCount, args, threadID, "Large motor frequency");
}
VMValue Controller_SetSmallMotorFrequency(int argCount, VMValue* args, uint32 threadID) {
    return SetMotor<InputManager::ControllerSetSmallMotorFrequency>(argCount, args, threadID, "Small motor frequency");
}
