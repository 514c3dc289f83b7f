// The natives of the Application class: the engine version, the game's
// information texts, the command line, the frame rate, the engine's key
// binds, the mouse cursor and quitting.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Application.h>
#include <Engine/InputManager.h>
#include <Engine/Utilities/StringUtils.h>

#include <SDL.h>

// Each native checks its argument count before it touches an argument, since the expected ones may
// not be there. Setters then convert through the LOCAL getters, which report a wrong type and give
// 0 or null, and numbers with a fixed range pass CheckRange before the engine sees them. The state
// itself lives in Application's statics and in SDL, so nothing is cached here and a getter shows
// the value of the moment. Natives that hand back text or an array build it under the script lock
// and give null when the lock cannot be taken.
VMValue Application_GetCommandLineArguments(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (!ScriptManager::Lock())
        return NULL_VAL;
    ObjArray* array = NewArray();
    // A null entry becomes an empty string instead of being skipped, so positions in the script's
    // array match those in CmdLineArgs.
    for (char* argument : Application::CmdLineArgs)
        array->Values->push_back(OBJECT_VAL(CopyString(argument ? argument : "")));
    ScriptManager::Unlock();
    return OBJECT_VAL(array);
}

// ---------------------------------------------------------------- version

VMValue Application_GetEngineVersionString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return LOCAL::ReturnString(Application::EngineVersion);
}

VMValue Application_GetEngineVersionMajor(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::EngineVersionMajor);
}

VMValue Application_GetEngineVersionMinor(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::EngineVersionMinor);
}

VMValue Application_GetEngineVersionPatch(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::EngineVersionPatch);
}

VMValue Application_GetEngineVersionPrerelease(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return LOCAL::ReturnString(Application::EngineVersionPrerelease);
}

// The engine has no codename.
VMValue Application_GetEngineVersionCodename(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return NULL_VAL;
}

// ---------------------------------------------------------------- frame rate

VMValue Application_GetTargetFrameRate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::TargetFPS);
}

VMValue Application_SetTargetFrameRate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 fps = LOCAL::GetInteger(args, 0, threadID);
    // Both ends are allowed: 1 and 240 pass, 0 and 241 are reported and leave the rate as it was.
    // A wrong type arrives here as 0 and is refused too.
    if (LOCAL::CheckRange("Framerate", fps, 1, 240, threadID))
        Application::SetTargetFrameRate(fps);
    return NULL_VAL;
}

VMValue Application_GetFPS(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return DECIMAL_VAL(Application::CurrentFPS);
}

// ---------------------------------------------------------------- key binds

VMValue Application_GetKeyBind(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 bind = LOCAL::GetInteger(args, 0, threadID);
    // CheckRange includes its upper end, hence the count minus one.
    if (!LOCAL::CheckRange("Key bind", bind, 0, NUM_KEYBINDS - 1, threadID))
        return NULL_VAL;
    return INTEGER_VAL(Application::GetKeyBind(bind));
}

// -1 unbinds.
VMValue Application_SetKeyBind(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 bind = LOCAL::GetInteger(args, 0, threadID);
    int32 key = LOCAL::GetInteger(args, 1, threadID);
    // The first failure ends the test, so a bad bind is reported alone, and nothing is stored
    // unless both values pass. The key's range starts at -1 to let the unbinding value through.
    if (!LOCAL::CheckRange("Key bind", bind, 0, NUM_KEYBINDS - 1, threadID) ||
        !LOCAL::CheckRange("Keyboard key", key, -1, NUM_KEYBOARD_KEYS - 1, threadID))
        return NULL_VAL;
    Application::SetKeyBind(bind, key);
    return NULL_VAL;
}

// ---------------------------------------------------------------- game information

static VMValue SetGameText(int argCount, VMValue* args, uint32 threadID, char* field, size_t size) {
    CHECK_ARGCOUNT(1);
    char* text = LOCAL::GetString(args, 0, threadID);
    // Null means the getter refused the argument, and the field keeps its old text. An empty
    // string is not null and is copied like any other.
    if (text)
        StringUtils::Copy(field, text, size); // at most 255 bytes and the terminator
    return NULL_VAL;
}

// Defines the getter and setter of one text. The field must be a char array, not a pointer,
// because sizeof supplies the capacity that bounds the copy. It is taken here since inside
// SetGameText the field is only a pointer, whose size says nothing about the buffer.
#define GAME_TEXT(name, field)                                                                         \
    VMValue Application_Get##name(int argCount, VMValue* args, uint32 threadID) {                     \
        CHECK_ARGCOUNT(0);                                                                             \
        return LOCAL::ReturnString(Application::field);                                               \
    }                                                                                                  \
    VMValue Application_Set##name(int argCount, VMValue* args, uint32 threadID) {                     \
        return SetGameText(argCount, args, threadID, Application::field, sizeof Application::field); \
    }
GAME_TEXT(GameTitle, GameTitle)
GAME_TEXT(GameTitleShort, GameTitleShort)
GAME_TEXT(GameVersion, GameVersion)
GAME_TEXT(GameDescription, GameDescription)
#undef GAME_TEXT

// ---------------------------------------------------------------- cursor and quitting

VMValue Application_SetCursorVisible(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 visible = LOCAL::GetInteger(args, 0, threadID);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    return NULL_VAL;
}

VMValue Application_GetCursorVisible(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    // SDL_QUERY asks for the state without changing it. SDL's negative error result compares
    // unequal and so reads as 0, hidden.
    return INTEGER_VAL(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE);
}

// The frame loop ends after the current frame and the engine shuts down as
// usual.
VMValue Application_Quit(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    // Only the flag changes, so the calling script carries on after this call.
    Application::Running = false;
    return NULL_VAL;
}
