// The script runtime's hooks into the program that runs it.

#include <Engine/Bytecode/ScriptHost.h>

#include <Engine/Bytecode/SafePoint.h>

#include <Engine/Diagnostics/Log.h>

#include <cstdlib>

ScriptHost::MessageBoxFn ScriptHost::MessageBox = NULL;
ScriptHost::SettingFn ScriptHost::Setting = NULL;
void (*ScriptHost::Cleanup)() = NULL;

bool ScriptHost::ShowMessageBox(uint32 flags, const char* title, const char* message,
    const SDL_MessageBoxButtonData* buttons, int count, int* chosen) {
    return MessageBox && MessageBox(flags, title, message, buttons, count, chosen);
}

bool ScriptHost::ReadSetting(const char* section, const char* key, bool* value) {
    return Setting && Setting(section, key, value);
}

// A program told to stop ends with 0, whatever failure it was showing:
// the signal ended it (a box that waited for its answer, say).
void ScriptHost::Terminate(int exitCode) {
    if (Cleanup)
        Cleanup();
    exit(SafePoint::StopRequested() ? 0 : exitCode);
}
