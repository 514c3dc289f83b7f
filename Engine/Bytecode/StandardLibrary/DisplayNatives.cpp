// The natives of the Display class: the size of the primary display's
// current mode.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <SDL.h>

// Display 0's current mode; 0 x 0 when SDL cannot give it.
static SDL_DisplayMode CurrentMode() {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) != 0)
        mode.w = mode.h = 0;
    return mode;
}

VMValue Display_GetWidth(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(CurrentMode().w);
}

VMValue Display_GetHeight(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(CurrentMode().h);
}
