// The natives of the Audio class: the user's master, music and sound
// volumes, in percent.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Application.h>

// Lets scripts read and change three volumes held by Application. The getters return its fields
// directly, while the setters share one checked path that ends in the matching Application
// function, so the range rule lives in one place.
VMValue Audio_GetMasterVolume(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::MasterVolume);
}
VMValue Audio_GetMusicVolume(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::MusicVolume);
}
VMValue Audio_GetSoundVolume(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::SoundVolume);
}

// A volume outside 0 to 100 is refused, not clamped: the old one stays.
static VMValue SetVolume(int argCount, VMValue* args, uint32 threadID, void (*set)(int)) {
    CHECK_ARGCOUNT(1);
    int32 volume = LOCAL::GetInteger(args, 0, threadID);
    // Both ends are accepted: 0 and 100 reach the setter, while -1 and 101 only raise the error.
    if (volume < 0)
        THROW_ERROR("Volume cannot be lower than 0.");
    else if (volume > 100)
        THROW_ERROR("Volume cannot be higher than 100.");
    else
        set(volume);
    // Accepted and refused values both give null, so the result does not tell a script whether the
    // volume changed.
    return NULL_VAL;
}
VMValue Audio_SetMasterVolume(int argCount, VMValue* args, uint32 threadID) {
    return SetVolume(argCount, args, threadID, Application::SetMasterVolume);
}
VMValue Audio_SetMusicVolume(int argCount, VMValue* args, uint32 threadID) {
    return SetVolume(argCount, args, threadID, Application::SetMusicVolume);
}
VMValue Audio_SetSoundVolume(int argCount, VMValue* args, uint32 threadID) {
    return SetVolume(argCount, args, threadID, Application::SetSoundVolume);
}
