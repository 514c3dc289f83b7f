#ifndef ENGINE_INPUT_INPUTACTION_H
#define ENGINE_INPUT_INPUTACTION_H

#include <Engine/Includes/Standard.h>

#include <string>

// A registered action name; ID is its index in InputManager::Actions, so ids
// are dense and in registration order.
struct InputAction {
    std::string Name; // compared exactly, case included
    uint32 ID;
};

#endif /* ENGINE_INPUT_INPUTACTION_H */
