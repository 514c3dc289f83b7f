#ifndef ENGINE_INPUT_CONTROLLER_H
#define ENGINE_INPUT_CONTROLLER_H

#include <Engine/Includes/Standard.h>
#include <Engine/Input/ControllerCodes.h>
#include <Engine/Input/ControllerRumble.h>

#include <SDL.h>

// One controller slot of the input manager: an SDL game controller while
// connected, sampled once per update step, and an empty slot that keeps its
// index after the device goes. Buttons and axes are the engine's codes.
class Controller {
public:
    int32 Type = ControllerType_Unknown; // 0 while disconnected
    bool Connected = false;
    uint8* ButtonsPressed = NULL; // NUM_CONTROLLER_BUTTONS: went down this step
    uint8* ButtonsHeld = NULL;    // NUM_CONTROLLER_BUTTONS: down this step
    float* Axes = NULL;           // NUM_CONTROLLER_AXES: SDL's reading / 32767
    ControllerRumble* Rumble = NULL; // only when the device can rumble
    SDL_GameController* Device = NULL;
    SDL_Joystick* Joystick = NULL;
    int32 JoystickID = -1;
    // Bit n: SDL button n went down since the last Update, as its events
    // told (InputManager::HandleEvent). A press and release that both fall
    // between two samples leave SDL's state as it was; this makes the
    // button held for the next step.
    uint32 TappedSDLButtons = 0;

    Controller() {}
    ~Controller() { Close(); }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Opens the SDL device at that index into this slot; false, the slot
    // unchanged, when SDL cannot open it or the state cannot be allocated.
    bool Open(int deviceIndex);
    // Stops the rumble, releases the device and empties the slot.
    void Close();
    // The values of an empty slot (nothing is released).
    void Reset();
    // Samples buttons and axes and ends an expired rumble. A button tapped
    // since the last Update counts as held.
    void Update();

    // SDL's live reading, not this step's sample.
    bool GetButton(int button);
    bool IsButtonHeld(int button);
    bool IsButtonPressed(int button);
    float GetAxis(int axis);
    const char* GetName();
    void SetPlayerIndex(int index);

    bool IsXbox();
    bool IsPlayStation();
    bool IsJoyCon();
    bool HasShareButton();
    bool HasMicrophoneButton();
    bool HasPaddles();

    // The engine type of an SDL_GameControllerType value.
    static int32 TypeFromSDL(int sdlType);
};

#endif /* ENGINE_INPUT_CONTROLLER_H */
