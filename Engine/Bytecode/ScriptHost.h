#ifndef ENGINE_BYTECODE_SCRIPTHOST_H
#define ENGINE_BYTECODE_SCRIPTHOST_H

// What the script runtime (compiler, interpreter, collector) asks of the
// program that runs it: to show a message box, to read a setting, and to
// clean up before the process ends. The application hands them over at
// start-up (Application::InstallScriptHost); this is the runtime's only way
// up to it. Unset, no box is shown, every setting keeps its default, and
// the process ends without a clean-up.

#include <Engine/Includes/Standard.h>

#include <SDL2/SDL_messagebox.h>

class ScriptHost {
public:
    // Shows a modal box and stores the chosen button's id; false when no
    // box can be shown (no display, a headless video driver).
    typedef bool (*MessageBoxFn)(uint32 flags, const char* title, const char* message,
        const SDL_MessageBoxButtonData* buttons, int count, int* chosen);
    // Reads a boolean setting; false when there is none, and `value` keeps
    // its default.
    typedef bool (*SettingFn)(const char* section, const char* key, bool* value);

    static MessageBoxFn MessageBox;
    static SettingFn Setting;
    // Runs before the process ends on the runtime's request.
    static void (*Cleanup)();

    static bool ShowMessageBox(uint32 flags, const char* title, const char* message,
        const SDL_MessageBoxButtonData* buttons, int count, int* chosen);
    static bool ReadSetting(const char* section, const char* key, bool* value);
    // Cleanup, when installed, then the end of the process with the code,
    // or with 0 once a stop is requested (SafePoint::RequestStop).
    [[noreturn]] static void Terminate(int exitCode);
};

#endif /* ENGINE_BYTECODE_SCRIPTHOST_H */
