#ifndef ENGINE_INPUT_INPUTSOURCE_H
#define ENGINE_INPUT_INPUTSOURCE_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

// Where the input manager reads the platform's device state: the keyboard,
// modifiers, mouse buttons, touch devices, the window size that touch
// positions scale to, and the tick count that ends timed rumble. Poll reads
// each once per update step. The SDL source is the default; tests install
// their own to feed states that SDL cannot be made to report (its keyboard
// state cannot be injected) and to move time without waiting.
// Controllers are read from SDL directly: SDL's virtual joysticks feed them.
class InputSource {
public:
    virtual ~InputSource() {}
    // SDL's keyboard state array indexed by scancode, and its length.
    virtual const uint8* GetKeyboardState(int* count) = 0;
    // SDL_Keymod bits.
    virtual uint16 GetModState() = 0;
    // SDL's mouse button mask: bit n is button n + 1.
    virtual uint32 GetMouseButtons() = 0;
    // The game window's size in pixels.
    virtual void GetWindowSize(int* width, int* height) = 0;
    virtual int GetNumTouchDevices() = 0;
    // 0 when there is no device at that index.
    virtual SDL_TouchID GetTouchDevice(int index) = 0;
    virtual int GetNumTouchFingers(SDL_TouchID device) = 0;
    // The finger's normalised position (0 to 1); false when it is gone.
    virtual bool GetTouchFinger(SDL_TouchID device, int index, float* x, float* y) = 0;
    // Milliseconds, as SDL_GetTicks counts them (wrapping at 2^32).
    virtual uint32 GetTicks() = 0;
};

// The platform itself.
class SDLInputSource : public InputSource {
public:
    const uint8* GetKeyboardState(int* count) override;
    uint16 GetModState() override;
    uint32 GetMouseButtons() override;
    void GetWindowSize(int* width, int* height) override;
    int GetNumTouchDevices() override;
    SDL_TouchID GetTouchDevice(int index) override;
    int GetNumTouchFingers(SDL_TouchID device) override;
    bool GetTouchFinger(SDL_TouchID device, int index, float* x, float* y) override;
    uint32 GetTicks() override;
};

#endif /* ENGINE_INPUT_INPUTSOURCE_H */
