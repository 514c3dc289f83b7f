// The natives of the Resources class, and its table of those that are
// built: so far the loads of models, music and sounds.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Scene.h>

// path, scope: the handle of the resource in its scene list, or -1. A
// path that is no string loads nothing.
static VMValue LoadInto(int argCount, VMValue* args, uint32 threadID, int (*load)(const char*, int)) {
    CHECK_ARGCOUNT(2);
    char* path = LOCAL::GetString(args, 0, threadID);
    int32 scope = LOCAL::GetInteger(args, 1, threadID);
    if (!path)
        return INTEGER_VAL(-1);
    return INTEGER_VAL(load(path, scope));
}

VMValue Resources_LoadModel(int argCount, VMValue* args, uint32 threadID) {
    return LoadInto(argCount, args, threadID, Scene::LoadModelResource);
}

VMValue Resources_LoadMusic(int argCount, VMValue* args, uint32 threadID) {
    return LoadInto(argCount, args, threadID, Scene::LoadMusicResource);
}

VMValue Resources_LoadSound(int argCount, VMValue* args, uint32 threadID) {
    return LoadInto(argCount, args, threadID, Scene::LoadSoundResource);
}

const NativeImpl ResourcesNatives[] = {
    NATIVE_IMPL(Resources, LoadModel),
    NATIVE_IMPL(Resources, LoadMusic),
    NATIVE_IMPL(Resources, LoadSound),
    NATIVE_TABLE_END,
};
