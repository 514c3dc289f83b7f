#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/StandardLibrary/InstanceNatives.h>

bool (*StandardLibrary::SpriteAt)(int index, ISprite** sprite) = NULL;
bool (*StandardLibrary::SoundAt)(int index, ISound** sound) = NULL;
bool (*StandardLibrary::ImageAt)(int index, Image** image) = NULL;

// ---------------------------------------------------------------- registration

// Key-bind slots of the application's developer keys, in slot order; the
// value of each constant is its position here.
static const char* const KeyBindNames[] = {
    "KeyBind_Fullscreen",
    "KeyBind_DevRestartApp",
    "KeyBind_DevRestartScene",
    "KeyBind_DevRecompile",
    "KeyBind_DevPerfSnapshot",
    "KeyBind_DevLayerInfo",
    "KeyBind_DevFastForward",
    "KeyBind_DevFrameStepper",
    "KeyBind_DevStepFrame",
    "KeyBind_DevTileCol",
    "KeyBind_DevObjectRegions",
    "KeyBind_DevQuit",
};

void StandardLibrary::Link() {
    if (!ScriptManager::Constants)
        return;
    for (int i = 0; i < (int)(sizeof KeyBindNames / sizeof KeyBindNames[0]); i++)
        ScriptManager::GlobalConstInteger(NULL, KeyBindNames[i], i);
    // Instance.Create ahead of the rest of the script API, so that scripts
    // can make entities; the registration from the native index takes it
    // over.
    InstanceNatives::Link();
}

// ---------------------------------------------------------------- argument checks

#define THROW_ERROR(threadID, ...)                                                   \
    do {                                                                             \
        if ((threadID) < THREAD_COUNT_MAX)                                           \
            ScriptManager::Threads[(threadID)].ThrowRuntimeError(false, __VA_ARGS__); \
    } while (0)

bool StandardLibrary::CheckArgCount(int argCount, int expected, uint32 threadID) {
    if (argCount == expected)
        return true;
    THROW_ERROR(threadID, "Expected %d arguments but got %d.", expected, argCount);
    return false;
}

bool StandardLibrary::CheckAtLeastArgCount(int argCount, int expected, uint32 threadID) {
    if (argCount >= expected)
        return true;
    THROW_ERROR(threadID, "Expected at least %d arguments but got %d.", expected, argCount);
    return false;
}

static void ThrowTypeError(VMValue* args, int index, const char* expected, uint32 threadID) {
    THROW_ERROR(threadID, "Expected argument %d to be of type %s instead of %s.", index + 1, expected,
        GetValueTypeString(args[index]));
}

int32 StandardLibrary::GetInteger(VMValue* args, int index, uint32 threadID) {
    if (IS_ANY_INTEGER(args[index]))
        return AS_ANY_INTEGER(args[index]);
    ThrowTypeError(args, index, GetTypeString(VAL_INTEGER), threadID);
    return 0;
}

float StandardLibrary::GetDecimal(VMValue* args, int index, uint32 threadID) {
    VMValue value = args[index];
    if (IS_ANY_DECIMAL(value))
        return AS_ANY_DECIMAL(value);
    if (IS_ANY_INTEGER(value))
        return (float)AS_ANY_INTEGER(value);
    ThrowTypeError(args, index, GetTypeString(VAL_DECIMAL), threadID);
    return 0.0f;
}

// The object of an argument of one kind, read under the script lock; null
// after the type error, or quietly when the lock cannot be taken.
static Obj* GetObjectOfType(VMValue* args, int index, ObjType type, uint32 threadID) {
    if (!ScriptManager::Lock())
        return NULL;
    Obj* object = NULL;
    if (IsObjectType(args[index], type))
        object = AS_OBJECT(args[index]);
    else
        ThrowTypeError(args, index, GetObjectTypeString(type), threadID);
    ScriptManager::Unlock();
    return object;
}

char* StandardLibrary::GetString(VMValue* args, int index, uint32 threadID) {
    ObjString* string = (ObjString*)GetObjectOfType(args, index, OBJ_STRING, threadID);
    return string ? string->Chars : NULL;
}

ObjArray* StandardLibrary::GetArray(VMValue* args, int index, uint32 threadID) {
    return (ObjArray*)GetObjectOfType(args, index, OBJ_ARRAY, threadID);
}

ObjMap* StandardLibrary::GetMap(VMValue* args, int index, uint32 threadID) {
    return (ObjMap*)GetObjectOfType(args, index, OBJ_MAP, threadID);
}

ObjFunction* StandardLibrary::GetFunction(VMValue* args, int index, uint32 threadID) {
    return (ObjFunction*)GetObjectOfType(args, index, OBJ_FUNCTION, threadID);
}

ObjInstance* StandardLibrary::GetInstance(VMValue* args, int index, uint32 threadID) {
    return (ObjInstance*)GetObjectOfType(args, index, OBJ_INSTANCE, threadID);
}

ISprite* StandardLibrary::GetSprite(VMValue* args, int index, uint32 threadID) {
    int32 where = GetInteger(args, index, threadID);
    ISprite* sprite = NULL;
    if (!SpriteAt || !SpriteAt(where, &sprite)) {
        THROW_ERROR(threadID, "Sprite index \"%d\" outside bounds of list.", where);
        return NULL;
    }
    return sprite;
}

ISound* StandardLibrary::GetSound(VMValue* args, int index, uint32 threadID) {
    int32 where = GetInteger(args, index, threadID);
    ISound* sound = NULL;
    if (!SoundAt || !SoundAt(where, &sound)) {
        THROW_ERROR(threadID, "Sound index \"%d\" outside bounds of list.", where);
        return NULL;
    }
    return sound;
}
