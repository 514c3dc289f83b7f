// The SDL input source: the platform's keyboard, mouse, touch and tick
// readings behind the input manager's seam.

#include <Engine/Input/InputSource.h>

#include <Engine/Application.h>

// SDL owns the array and keeps it for the application's life, so it must not be freed.
const uint8* SDLInputSource::GetKeyboardState(int* count) {
    return SDL_GetKeyboardState(count);
}

uint16 SDLInputSource::GetModState() {
    return (uint16)SDL_GetModState();
}

// The NULL arguments leave out the cursor position.
uint32 SDLInputSource::GetMouseButtons() {
    return SDL_GetMouseState(NULL, NULL);
}

void SDLInputSource::GetWindowSize(int* width, int* height) {
    *width = *height = 0;
    // Without a window both sizes stay 0, so touch positions scaled by them come out as 0.
    if (Application::Window)
        SDL_GetWindowSize(Application::Window, width, height);
}

int SDLInputSource::GetNumTouchDevices() {
    return SDL_GetNumTouchDevices();
}

SDL_TouchID SDLInputSource::GetTouchDevice(int index) {
    return SDL_GetTouchDevice(index);
}

int SDLInputSource::GetNumTouchFingers(SDL_TouchID device) {
    return SDL_GetNumTouchFingers(device);
}

// x and y are written only when the finger exists, so they must not be read after false.
bool SDLInputSource::GetTouchFinger(SDL_TouchID device, int index, float* x, float* y) {
    SDL_Finger* finger = SDL_GetTouchFinger(device, index);
    if (!finger)
        return false;
    *x = finger->x;
    *y = finger->y;
    return true;
}

uint32 SDLInputSource::GetTicks() {
    return SDL_GetTicks();
}
