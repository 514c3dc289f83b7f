// The natives of the Resources class: sprites, images, fonts, models, music,
// sounds and videos loaded by path into the scene's resource lists (the
// handle is the slot), and resource files tested and read as text.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>

// path, scope: the handle of the resource in its scene list, or -1. A
// path that is no string loads nothing. The scope goes to the list as
// given: 0 or less is the scene's, above it the game's.
static VMValue LoadInto(int argCount, VMValue* args, uint32 threadID, int (*load)(const char*, int)) {
    CHECK_ARGCOUNT(2);
    char* path = LOCAL::GetString(args, 0, threadID);
    int32 scope = LOCAL::GetInteger(args, 1, threadID);
    if (!path)
        return INTEGER_VAL(-1);
    return INTEGER_VAL(load(path, scope));
}

VMValue Resources_LoadSprite(int argCount, VMValue* args, uint32 threadID) {
    return LoadInto(argCount, args, threadID, Scene::LoadSpriteResource);
}

VMValue Resources_LoadImage(int argCount, VMValue* args, uint32 threadID) {
    return LoadInto(argCount, args, threadID, Scene::LoadImageResource);
}

// The pixel size is truncated: 12.9 and 12 are one font.
VMValue Resources_LoadFont(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    char* path = LOCAL::GetString(args, 0, threadID);
    float size = LOCAL::GetDecimal(args, 1, threadID);
    int32 scope = LOCAL::GetInteger(args, 2, threadID);
    if (!path)
        return INTEGER_VAL(-1);
    return INTEGER_VAL(Scene::LoadFontResource(path, SaturateCast<int32>(size), scope));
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

VMValue Resources_LoadVideo(int argCount, VMValue* args, uint32 threadID) {
    return LoadInto(argCount, args, threadID, Scene::LoadVideoResource);
}

VMValue Resources_FileExists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    return INTEGER_VAL(path && ResourceManager::ResourceExists(path) ? 1 : 0);
}

VMValue Resources_ReadAllText(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NULL_VAL;
    return LOCAL::ReturnStreamText(ResourceStream::New(path));
}
