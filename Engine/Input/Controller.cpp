// Game controller slots: opening and closing SDL devices, the engine's
// controller types, and the per-step sample of buttons and axes.

#include <Engine/Input/Controller.h>

#include <Engine/Diagnostics/Memory.h>

// Binds a controller slot to an SDL device and keeps a sample of its buttons and axes. Open
// acquires the device and the sample arrays, Update refreshes them, and Close releases everything
// and resets the slot. IsButtonHeld, IsButtonPressed and GetAxis answer from the last sample,
// while GetButton asks SDL directly. TappedSDLButtons carries one bit per SDL button into the next
// Update, which uses the bits and clears them, so SDL's button numbers must fit in 32 bits.
static_assert(SDL_CONTROLLER_BUTTON_MAX <= 32, "tapped SDL buttons are bits of one word");

// Indexed by the engine's button number. A list shorter than the array would leave zeros at the
// end, which SDL reads as its A button.
static const SDL_GameControllerButton ButtonToSDL[NUM_CONTROLLER_BUTTONS] = {
#define ZAVEL_BUTTON_SDL(name, sdl) sdl,
    ZAVEL_BUTTON_LIST(ZAVEL_BUTTON_SDL)
#undef ZAVEL_BUTTON_SDL
};

// The list's names are pasted onto SDL's prefix, so each must match the ending of an SDL axis
// constant.
static const SDL_GameControllerAxis AxisToSDL[NUM_CONTROLLER_AXES] = {
#define ZAVEL_AXIS_SDL(name) SDL_CONTROLLER_AXIS_##name,
    ZAVEL_AXIS_LIST(ZAVEL_AXIS_SDL)
#undef ZAVEL_AXIS_SDL
};

// Separate bits, so that one byte per type can hold any mix of traits; all six together make 63.
enum { IS_XBOX = 1, IS_PLAYSTATION = 2, IS_JOYCON = 4, HAS_SHARE = 8, HAS_MICROPHONE = 16, HAS_PADDLES = 32 };

static const uint8 TypeTraits[NUM_CONTROLLER_TYPES] = {
#define ZAVEL_CONTROLLER_TYPE_TRAITS(name, xbox, playstation, joycon, share, microphone, paddles)      \
    (uint8)((xbox ? IS_XBOX : 0) | (playstation ? IS_PLAYSTATION : 0) | (joycon ? IS_JOYCON : 0) | \
        (share ? HAS_SHARE : 0) | (microphone ? HAS_MICROPHONE : 0) | (paddles ? HAS_PADDLES : 0)),
    ZAVEL_CONTROLLER_TYPE_LIST(ZAVEL_CONTROLLER_TYPE_TRAITS)
#undef ZAVEL_CONTROLLER_TYPE_TRAITS
};

// By SDL_GameControllerType number, 0 to 13. SDL's virtual controllers and
// any type newer than this table count as Xbox 360 controllers, the layout
// SDL's own mappings follow.
static const int32 TypeBySDLType[] = {
    ControllerType_Unknown,          // SDL_CONTROLLER_TYPE_UNKNOWN
    ControllerType_Xbox360,          // SDL_CONTROLLER_TYPE_XBOX360
    ControllerType_XboxOne,          // SDL_CONTROLLER_TYPE_XBOXONE
    ControllerType_PS3,              // SDL_CONTROLLER_TYPE_PS3
    ControllerType_PS4,              // SDL_CONTROLLER_TYPE_PS4
    ControllerType_SwitchPro,        // SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO
    ControllerType_Xbox360,          // SDL_CONTROLLER_TYPE_VIRTUAL
    ControllerType_PS5,              // SDL_CONTROLLER_TYPE_PS5
    ControllerType_AmazonLuna,       // SDL_CONTROLLER_TYPE_AMAZON_LUNA
    ControllerType_Stadia,           // SDL_CONTROLLER_TYPE_GOOGLE_STADIA
    ControllerType_NvidiaShield,     // SDL_CONTROLLER_TYPE_NVIDIA_SHIELD
    ControllerType_SwitchJoyConLeft, // SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT
    ControllerType_SwitchJoyConRight,
    ControllerType_SwitchJoyConPair,
};

int32 Controller::TypeFromSDL(int sdlType) {
    if (sdlType < 0)
        return ControllerType_Unknown;
    // The table ends at 13, so type 14 and up take this path instead of reading past it.
    if (sdlType >= (int)(sizeof TypeBySDLType / sizeof TypeBySDLType[0]))
        return ControllerType_Xbox360;
    return TypeBySDLType[sdlType];
}

bool Controller::Open(int deviceIndex) {
    SDL_GameController* device = SDL_GameControllerOpen(deviceIndex);
    if (!device)
        return false;
    // Zeroed arrays mean that nothing counts as held yet, so a button already down when the device
    // opens is reported as pressed by the first Update.
    uint8* pressed = (uint8*)Memory::Calloc(NUM_CONTROLLER_BUTTONS, 1);
    uint8* held = (uint8*)Memory::Calloc(NUM_CONTROLLER_BUTTONS, 1);
    float* axes = (float*)Memory::Calloc(NUM_CONTROLLER_AXES, sizeof(float));
    if (!pressed || !held || !axes) {
        // A slot is connected with all of its state or not at all.
        Memory::Free(pressed);
        Memory::Free(held);
        Memory::Free(axes);
        SDL_GameControllerClose(device);
        // Set after the cleanup, so that this is the message SDL_GetError gives the caller.
        SDL_SetError("Out of memory");
        return false;
    }
    Device = device;
    Type = TypeFromSDL(SDL_GameControllerGetType(device));
    Joystick = SDL_GameControllerGetJoystick(device);
    JoystickID = SDL_JoystickInstanceID(Joystick);
    Connected = true;
    // Rumble stays null for a device without it, which is why Update and Close test it first.
    if (SDL_GameControllerHasRumble(device))
        Rumble = new ControllerRumble(device);
    ButtonsPressed = pressed;
    ButtonsHeld = held;
    Axes = axes;
    return true;
}

void Controller::Close() {
    if (Rumble) {
        // The motors are stopped while the device is still open.
        Rumble->Stop();
        delete Rumble;
    }
    Memory::Free(ButtonsPressed);
    Memory::Free(ButtonsHeld);
    Memory::Free(Axes);
    ButtonsPressed = ButtonsHeld = NULL;
    Axes = NULL;
    if (Device)
        SDL_GameControllerClose(Device);
    // Reset only forgets the handles and releases nothing, so it has to come last.
    Reset();
}

void Controller::Reset() {
    Type = ControllerType_Unknown;
    Connected = false;
    Device = NULL;
    Joystick = NULL;
    Rumble = NULL;
    // SDL never gives an open joystick a negative instance ID, so -1 matches no device.
    JoystickID = -1;
    TappedSDLButtons = 0;
}

// Needs an open slot, since it writes to the sample arrays without testing them.
void Controller::Update() {
    if (Rumble)
        Rumble->Update();
    for (int i = 0; i < NUM_CONTROLLER_BUTTONS; i++) {
        // A tap bit counts as down for this one sample, so a button pressed and let go between two
        // updates is still seen.
        uint8 down = SDL_GameControllerGetButton(Device, ButtonToSDL[i]) != 0 ||
            ((TappedSDLButtons >> ButtonToSDL[i]) & 1) != 0;
        // Compares with the previous sample, so it must run before ButtonsHeld is overwritten. A
        // button that is up, down, down, up gives pressed values of 0, 1, 0, 0.
        ButtonsPressed[i] = down && !ButtonsHeld[i];
        ButtonsHeld[i] = down;
    }
    TappedSDLButtons = 0;
    for (int i = 0; i < NUM_CONTROLLER_AXES; i++)
        Axes[i] = (float)(SDL_GameControllerGetAxis(Device, AxisToSDL[i]) / 32767.0);
}

// Shows the state SDL has now, which may differ from the last sample and leaves out tap bits.
bool Controller::GetButton(int button) {
    if (!Device || button < 0 || button >= NUM_CONTROLLER_BUTTONS)
        return false;
    return SDL_GameControllerGetButton(Device, ButtonToSDL[button]) != 0;
}

bool Controller::IsButtonHeld(int button) {
    if (!Connected || button < 0 || button >= NUM_CONTROLLER_BUTTONS)
        return false;
    return ButtonsHeld[button] != 0;
}

// Stays true until the next Update, however often it is asked.
bool Controller::IsButtonPressed(int button) {
    if (!Connected || button < 0 || button >= NUM_CONTROLLER_BUTTONS)
        return false;
    return ButtonsPressed[button] != 0;
}

float Controller::GetAxis(int axis) {
    // An unconnected slot or unknown axis reads as centred.
    if (!Connected || axis < 0 || axis >= NUM_CONTROLLER_AXES)
        return 0.0f;
    return Axes[axis];
}

const char* Controller::GetName() {
    return Device ? SDL_GameControllerName(Device) : NULL;
}

void Controller::SetPlayerIndex(int index) {
    if (Device)
        SDL_GameControllerSetPlayerIndex(Device, index);
}

static bool HasTrait(int32 type, uint8 trait) {
    // The range test comes first, so an unexpected type has no traits instead of indexing outside
    // the table.
    return type >= 0 && type < NUM_CONTROLLER_TYPES && (TypeTraits[type] & trait) != 0;
}

// This and the trait queries below rely on the type stored by Open, and do not ask the device
// again.
bool Controller::IsXbox() {
    return HasTrait(Type, IS_XBOX);
}
bool Controller::IsPlayStation() {
    return HasTrait(Type, IS_PLAYSTATION);
}
bool Controller::IsJoyCon() {
    return HasTrait(Type, IS_JOYCON);
}
bool Controller::HasShareButton() {
    return HasTrait(Type, HAS_SHARE);
}
bool Controller::HasMicrophoneButton() {
    return HasTrait(Type, HAS_MICROPHONE);
}
bool Controller::HasPaddles() {
    return HasTrait(Type, HAS_PADDLES);
}
