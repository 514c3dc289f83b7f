#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_H

// The script API's registration and the public forms of the argument
// handling that every native shares: count checks and typed getters, for
// the natives of the built-in classes and script entities. The natives of
// the script API's own classes use the LOCAL forms and macros of
// StandardLibrary/Natives.h, which these forward to. A native reads like
//
//     if (!StandardLibrary::CheckArgCount(argCount, 2, threadID))
//         return NULL_VAL;
//     ObjArray* array = StandardLibrary::GetArray(args, 0, threadID);
//     if (!array)
//         return NULL_VAL;
//
// Errors are non-fatal runtime errors raised on the calling VM thread; a
// getter that refuses its argument gives 0 or null. Argument positions in
// messages count from 1 (for a method of a built-in class the receiver is
// argument 1), `index` counts from 0.

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>

struct Animator;
class GameTexture;
class IModel;
class ISprite;
class ISound;
class Image;

class StandardLibrary {
public:
    // Registers the whole script API into the script manager's tables, in
    // the order of the registration index (StandardLibrary/NativeIndex.def,
    // ScriptConstants.def): the namespace RSDK; each class, among the
    // constants or in RSDK's fields, with its natives and the constants
    // that follow it; then the linked
    // globals and the last constants. Call once per start of the script
    // runtime, after ScriptManager::Init; it reports nothing.
    static void Link();
    // A new class (namespace) named `name`: Murmur hash of the name, a
    // string copy of it as its name. Stored nowhere.
    static ObjClass* InitClass(const char* name);
    static ObjNamespace* InitNamespace(const char* name);

    // When the counts differ, raises "Expected %d arguments but got %d." and
    // returns false. A native that gets false returns null without reading
    // its arguments: the ones it expected may not be there.
    static bool CheckArgCount(int argCount, int expected, uint32 threadID = 0);
    // When fewer than `expected` arguments came, raises "Expected at least
    // %d arguments but got %d." and returns false.
    static bool CheckAtLeastArgCount(int argCount, int expected, uint32 threadID = 0);

    // Integer or linked integer; anything else raises the type error and
    // gives 0.
    static int32 GetInteger(VMValue* args, int index, uint32 threadID);
    // Any number, as a float; anything else raises and gives 0.
    static float GetDecimal(VMValue* args, int index, uint32 threadID);
    // The text of a string argument, or null (after the type error; or
    // silently when the script lock cannot be taken).
    static char* GetString(VMValue* args, int index, uint32 threadID);
    static ObjString* GetVMString(VMValue* args, int index, uint32 threadID);
    static ObjArray* GetArray(VMValue* args, int index, uint32 threadID);
    static ObjMap* GetMap(VMValue* args, int index, uint32 threadID);
    static ObjFunction* GetFunction(VMValue* args, int index, uint32 threadID);
    static ObjInstance* GetInstance(VMValue* args, int index, uint32 threadID);
    // The scene's sprite (sound) whose index the integer argument gives; an
    // index outside the list raises "Sprite index \"%d\" outside bounds of
    // list." ("Sound index ..."), an empty slot gives null quietly.
    static ISprite* GetSprite(VMValue* args, int index, uint32 threadID);
    static ISound* GetSound(VMValue* args, int index, uint32 threadID);

    // The scene's resource lists as the script API reads them, installed by
    // the scene. Each answers false when the index lies outside its list and
    // otherwise stores the slot's object, null for an empty slot. While one
    // is unset its list counts as empty.
    static bool (*SpriteAt)(int index, ISprite** sprite);
    static bool (*SoundAt)(int index, ISound** sound);
    static bool (*ImageAt)(int index, Image** image);
    static bool (*MusicAt)(int index, ISound** music);
    static bool (*ModelAt)(int index, IModel** model);
    static bool (*VideoAt)(int index, void** media);
    static bool (*TextureAt)(int index, GameTexture** texture);
    static bool (*AnimatorAt)(int index, Animator** animator);
    // Unsets all of them: every list counts as empty again.
    static void ClearResourceLists();
};

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_H */
