// The natives of the Touch class: the eight touch slots of this update step.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/InputManager.h>

// Each takes the slot as its one argument; a slot outside 0 to 7 reads as
// a touch that never happened. The count is checked as every other
// native's is, so a call without the slot reports rather than reading
// past the arguments.
static VMValue TouchPosition(int argCount, VMValue* args, uint32 threadID, float (*query)(int)) {
    CHECK_ARGCOUNT(1);
    return DECIMAL_VAL(query(LOCAL::GetInteger(args, 0, threadID)));
}

static VMValue TouchFlag(int argCount, VMValue* args, uint32 threadID, bool (*query)(int)) {
    CHECK_ARGCOUNT(1);
    return INTEGER_VAL(query(LOCAL::GetInteger(args, 0, threadID)) ? 1 : 0);
}

VMValue Touch_GetX(int argCount, VMValue* args, uint32 threadID) {
    return TouchPosition(argCount, args, threadID, InputManager::TouchGetX);
}
VMValue Touch_GetY(int argCount, VMValue* args, uint32 threadID) {
    return TouchPosition(argCount, args, threadID, InputManager::TouchGetY);
}
VMValue Touch_IsDown(int argCount, VMValue* args, uint32 threadID) {
    return TouchFlag(argCount, args, threadID, InputManager::TouchIsDown);
}
VMValue Touch_IsPressed(int argCount, VMValue* args, uint32 threadID) {
    return TouchFlag(argCount, args, threadID, InputManager::TouchIsPressed);
}
VMValue Touch_IsReleased(int argCount, VMValue* args, uint32 threadID) {
    return TouchFlag(argCount, args, threadID, InputManager::TouchIsReleased);
}
