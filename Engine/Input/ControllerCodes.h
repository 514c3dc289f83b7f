#ifndef ENGINE_INPUT_CONTROLLERCODES_H
#define ENGINE_INPUT_CONTROLLERCODES_H

// The engine's controller buttons, axes and controller types: the lists
// that their codes, names, SDL mappings and the script constants are all
// made from. Like the key list, the order is the code: append only.

// BUTTON(name, SDL game controller button read for it). SDL has a single
// MISC1 button, which the share, microphone and misc buttons all read.
#define ZAVEL_BUTTON_LIST(BUTTON)                                                               \
    BUTTON(A, SDL_CONTROLLER_BUTTON_A) BUTTON(B, SDL_CONTROLLER_BUTTON_B)                       \
    BUTTON(X, SDL_CONTROLLER_BUTTON_X) BUTTON(Y, SDL_CONTROLLER_BUTTON_Y)                       \
    BUTTON(BACK, SDL_CONTROLLER_BUTTON_BACK) BUTTON(GUIDE, SDL_CONTROLLER_BUTTON_GUIDE)         \
    BUTTON(START, SDL_CONTROLLER_BUTTON_START)                                                  \
    BUTTON(LEFTSTICK, SDL_CONTROLLER_BUTTON_LEFTSTICK)                                          \
    BUTTON(RIGHTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK)                                        \
    BUTTON(LEFTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSHOULDER)                                    \
    BUTTON(RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)                                  \
    BUTTON(DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP) BUTTON(DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN) \
    BUTTON(DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_LEFT)                                          \
    BUTTON(DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)                                        \
    BUTTON(SHARE, SDL_CONTROLLER_BUTTON_MISC1) BUTTON(MICROPHONE, SDL_CONTROLLER_BUTTON_MISC1)  \
    BUTTON(TOUCHPAD, SDL_CONTROLLER_BUTTON_TOUCHPAD)                                            \
    BUTTON(PADDLE1, SDL_CONTROLLER_BUTTON_PADDLE1) BUTTON(PADDLE2, SDL_CONTROLLER_BUTTON_PADDLE2) \
    BUTTON(PADDLE3, SDL_CONTROLLER_BUTTON_PADDLE3) BUTTON(PADDLE4, SDL_CONTROLLER_BUTTON_PADDLE4) \
    BUTTON(MISC1, SDL_CONTROLLER_BUTTON_MISC1)

// AXIS(name): read from SDL's axis SDL_CONTROLLER_AXIS_##name.
#define ZAVEL_AXIS_LIST(AXIS) AXIS(LEFTX) AXIS(LEFTY) AXIS(RIGHTX) AXIS(RIGHTY) AXIS(TRIGGERLEFT) AXIS(TRIGGERRIGHT)

enum {
#define ZAVEL_BUTTON_ENUM(name, sdl) Button_##name,
    ZAVEL_BUTTON_LIST(ZAVEL_BUTTON_ENUM)
#undef ZAVEL_BUTTON_ENUM
    NUM_CONTROLLER_BUTTONS
};

enum {
#define ZAVEL_AXIS_ENUM(name) Axis_##name,
    ZAVEL_AXIS_LIST(ZAVEL_AXIS_ENUM)
#undef ZAVEL_AXIS_ENUM
    NUM_CONTROLLER_AXES
};

static_assert(NUM_CONTROLLER_BUTTONS == 23, "the button table holds 23 buttons");
static_assert(NUM_CONTROLLER_AXES == 6, "the axis table holds 6 axes");

// TYPE(name, Xbox, PlayStation, Joy-Con, share button, microphone button,
// paddles): the engine's controller kinds in type-number order with the
// predicates that hold for them. A Joy-Con pair is no Joy-Con.
#define ZAVEL_CONTROLLER_TYPE_LIST(TYPE)          \
    TYPE(Unknown, 0, 0, 0, 0, 0, 0)               \
    TYPE(Xbox360, 1, 0, 0, 0, 0, 0)               \
    TYPE(XboxOne, 1, 0, 0, 0, 0, 0)               \
    TYPE(XboxSeriesXS, 1, 0, 0, 1, 0, 0)          \
    TYPE(XboxElite, 1, 0, 0, 0, 0, 1)             \
    TYPE(PS3, 0, 1, 0, 0, 0, 0)                   \
    TYPE(PS4, 0, 1, 0, 0, 0, 0)                   \
    TYPE(PS5, 0, 1, 0, 0, 1, 0)                   \
    TYPE(SwitchJoyConPair, 0, 0, 0, 0, 0, 0)      \
    TYPE(SwitchJoyConLeft, 0, 0, 1, 1, 0, 0)      \
    TYPE(SwitchJoyConRight, 0, 0, 1, 0, 0, 0)     \
    TYPE(SwitchPro, 0, 0, 0, 1, 0, 0)             \
    TYPE(Stadia, 0, 0, 0, 0, 0, 0)                \
    TYPE(AmazonLuna, 0, 0, 0, 0, 1, 0)            \
    TYPE(NvidiaShield, 0, 0, 0, 0, 0, 0)

enum ControllerType {
#define ZAVEL_CONTROLLER_TYPE_ENUM(name, xbox, playstation, joycon, share, microphone, paddles) \
    ControllerType_##name,
    ZAVEL_CONTROLLER_TYPE_LIST(ZAVEL_CONTROLLER_TYPE_ENUM)
#undef ZAVEL_CONTROLLER_TYPE_ENUM
    NUM_CONTROLLER_TYPES
};

#endif /* ENGINE_INPUT_CONTROLLERCODES_H */
