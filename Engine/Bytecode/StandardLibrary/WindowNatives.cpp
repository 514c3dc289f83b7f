// The natives of the Window class: the game's one window, resized, moved,
// centred, retitled, made fullscreen or borderless, vertical sync, and its
// size and state read back.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Application.h>
#include <Engine/Graphics.h>

#include <SDL.h>

// Only a resizable window is sized, and its arguments are read only then;
// the size becomes the configured window size too.
VMValue Window_SetSize(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    if (!Application::IsWindowResizeable())
        return NULL_VAL;
    int32 width = SaturateCast<int32>(LOCAL::GetDecimal(args, 0, threadID));
    int32 height = SaturateCast<int32>(LOCAL::GetDecimal(args, 1, threadID));
    // The configured size divides every view's output rectangle: never 0.
    if (width < 1 || height < 1) {
        THROW_ERROR("Window size must be at least 1 x 1, not %d x %d.", width, height);
        return NULL_VAL;
    }
    Application::WindowWidth = width;
    Application::WindowHeight = height;
    Application::SetWindowSize(width, height);
    return NULL_VAL;
}

// flag: one integer, true when not 0.
static bool FlagArg(VMValue* args, uint32 threadID) {
    return LOCAL::GetInteger(args, 0, threadID) != 0;
}

VMValue Window_SetFullscreen(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Application::SetWindowFullscreen(FlagArg(args, threadID));
    return NULL_VAL;
}

VMValue Window_SetBorderless(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Application::SetWindowBorderless(FlagArg(args, threadID));
    return NULL_VAL;
}

VMValue Window_SetVSync(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Graphics::SetVSync(FlagArg(args, threadID));
    return NULL_VAL;
}

VMValue Window_SetPosition(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 x = LOCAL::GetInteger(args, 0, threadID);
    int32 y = LOCAL::GetInteger(args, 1, threadID);
    if (Application::Window)
        SDL_SetWindowPosition(Application::Window, x, y);
    return NULL_VAL;
}

VMValue Window_SetPositionCentered(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (Application::Window)
        SDL_SetWindowPosition(Application::Window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    return NULL_VAL;
}

VMValue Window_SetTitle(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* title = LOCAL::GetString(args, 0, threadID);
    if (title)
        Application::SetWindowTitle(title);
    return NULL_VAL;
}

// In window units (points), not drawable pixels; 0 without a window.
static void WindowSize(int* width, int* height) {
    *width = *height = 0;
    if (Application::Window)
        SDL_GetWindowSize(Application::Window, width, height);
}

VMValue Window_GetWidth(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    int width, height;
    WindowSize(&width, &height);
    return INTEGER_VAL(width);
}

VMValue Window_GetHeight(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    int width, height;
    WindowSize(&width, &height);
    return INTEGER_VAL(height);
}

VMValue Window_GetFullscreen(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::GetWindowFullscreen() ? 1 : 0);
}

VMValue Window_IsResizeable(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::IsWindowResizeable() ? 1 : 0);
}
