#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_NATIVES_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_NATIVES_H

// What every native of the script API is written with: its declaration and
// its class's table (NativeIndex.h), the count checks, the argument getters,
// and the helpers that hand strings, map entries and matrices back.
//
// The contract of a native:
//   1. Check the count first, before any argument is read: the argument
//      array holds exactly argCount values, and the getters never look at
//      the count. An optional argument is read only when the count shows it
//      was passed.
//   2. Read each argument through a getter. A getter that refuses its
//      argument reports "Expected argument %d to be of type %s instead of
//      %s." (positions count from 1) and yields 0, 0.0 or null; the native
//      goes on with that value but never dereferences a null object, string
//      or handle.
//   3. Report every failure with a non-fatal runtime error on the calling
//      thread (THROW_ERROR), and after a failed count or range check return
//      null with no effect.
//   4. Read a value linked to engine memory only through its own tag (the
//      getters do), never a payload as a pointer by assumption.
//   5. Make objects only while holding the script lock (ReturnString and
//      the getters take it; a native making arrays or maps takes it itself).
//
//     VMValue String_Length(int argCount, VMValue* args, uint32 threadID) {
//         CHECK_ARGCOUNT(1);
//         char* text = LOCAL::GetString(args, 0, threadID);
//         if (!text)
//             return NULL_VAL;
//         return INTEGER_VAL((int32)strlen(text));
//     }

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/StandardLibrary/NativeIndex.h>
#include <Engine/Bytecode/Types.h>

#include <string>

class Stream;
struct Texture;

// Count checks at the top of a native; a mismatch reports and returns null.
#define CHECK_ARGCOUNT(expected)                                   \
    do {                                                           \
        if (!LOCAL::CheckArgCount(argCount, (expected), threadID)) \
            return NULL_VAL;                                       \
    } while (0)
#define CHECK_AT_LEAST_ARGCOUNT(minimum)                                  \
    do {                                                                  \
        if (!LOCAL::CheckAtLeastArgCount(argCount, (minimum), threadID)) \
            return NULL_VAL;                                              \
    } while (0)

// A non-fatal runtime error on the native's own thread.
#define THROW_ERROR(...) LOCAL::ThrowError(threadID, __VA_ARGS__)

// The reports that several natives share, for CheckRange.
#define RANGE_LAYER_INDEX "Layer index"
#define RANGE_VIEW_INDEX "View index"
#define RANGE_PALETTE_INDEX "Palette index"
#define RANGE_PALETTE_COLOR_INDEX "Palette color index"
#define RANGE_TILESET_INDEX "Tileset index"
#define RANGE_SCENE3D "Scene3D"
#define RANGE_ANIMATION_INDEX "Animation index"
#define RANGE_FRAME_INDEX "Frame index"

// The record through which the string formatter takes its values one by
// one: the values after the format string, their count, the index of the
// next one to take, and the calling thread.
struct FormatArgumentContext {
    VMValue* Args;
    int32 ArgCount;
    int32 Next;
    uint32 ThreadID;
};

// One value for one conversion of the formatter: the next value read with
// the integer, decimal or string getter (positions in reports count from
// the first value after the format), or, when no value is left, "Too few
// arguments for format string!" and 0, 0.0 or null. Each call takes one
// value, present or not.
int32 npf_getarg_int(FormatArgumentContext* context);
float npf_getarg_float(FormatArgumentContext* context);
ObjString* npf_getarg_str(FormatArgumentContext* context);

// Holds the script lock for the rest of a native's body (or a block of
// it); Held is false when the lock could not be taken.
class ScriptLock {
public:
    ScriptLock() : Held(ScriptManager::Lock()) {}
    ~ScriptLock() {
        if (Held)
            ScriptManager::Unlock();
    }
    ScriptLock(const ScriptLock&) = delete;
    ScriptLock& operator=(const ScriptLock&) = delete;
    const bool Held;
};

// The forms the natives call. StandardLibrary's public getters forward here.
namespace LOCAL {

void ThrowError(uint32 threadID, const char* format, ...) __attribute__((format(printf, 2, 3)));

// False after "Expected %d arguments but got %d." ("Expected at least %d
// arguments but got %d.") on the calling thread.
bool CheckArgCount(int argCount, int expected, uint32 threadID);
bool CheckAtLeastArgCount(int argCount, int minimum, uint32 threadID);
// False after "<what> %d out of range. (%d - %d)", filled with the value
// and the lowest and highest allowed values ("Layer index 9 out of range.
// (0 - 3)").
bool CheckRange(const char* what, int32 value, int32 min, int32 max, uint32 threadID);

// Integer or linked integer; a decimal is refused, never truncated. 0 after
// the report.
int32 GetInteger(VMValue* args, int index, uint32 threadID);
// Decimal or linked decimal, or an integer of either kind as a float; 0.0
// after the report.
float GetDecimal(VMValue* args, int index, uint32 threadID);
// The one argument of a switch native, on when its integer is not 0;
// false, and *flag unchanged, after the count report.
bool GetFlagArgument(int argCount, VMValue* args, bool* flag, uint32 threadID);
// An optional argument: read with its getter when the count shows it was
// passed, else the fallback with no report.
int32 GetOptionalInteger(VMValue* args, int argCount, int index, int32 fallback, uint32 threadID);
float GetOptionalDecimal(VMValue* args, int argCount, int index, float fallback, uint32 threadID);
// Objects of one kind, read under the script lock: null after the report,
// or quietly when the lock cannot be taken. GetString gives the string's
// own characters (not a copy); GetFunction takes plain functions only
// (closures, bound methods and natives are refused).
char* GetString(VMValue* args, int index, uint32 threadID);
ObjString* GetVMString(VMValue* args, int index, uint32 threadID);
ObjArray* GetArray(VMValue* args, int index, uint32 threadID);
ObjMap* GetMap(VMValue* args, int index, uint32 threadID);
ObjInstance* GetInstance(VMValue* args, int index, uint32 threadID);
ObjFunction* GetFunction(VMValue* args, int index, uint32 threadID);
ObjBoundMethod* GetBoundMethod(VMValue* args, int index, uint32 threadID);
ObjStream* GetStream(VMValue* args, int index, uint32 threadID);

// A stream argument that is still open: null (after `closedText`) for one
// that was closed, or (already reported) when the getter gave null.
// WritableStream also refuses a stream opened only for reading, after
// "Cannot write to closed stream!" or "Cannot write to read-only stream!".
ObjStream* OpenStream(ObjStream* stream, const char* closedText, uint32 threadID);
ObjStream* WritableStream(ObjStream* stream, uint32 threadID);

// Handles: the integer argument indexes one of the scene's resource lists.
// A handle outside the list reports "<Kind> index \"%d\" outside bounds of
// list." and gives null; an emptied slot gives null with no report.
ISprite* GetSpriteIndex(int32 where, uint32 threadID);
ISprite* GetSprite(VMValue* args, int index, uint32 threadID);
ISound* GetSound(VMValue* args, int index, uint32 threadID);
ISound* GetMusic(VMValue* args, int index, uint32 threadID);
Image* GetImage(VMValue* args, int index, uint32 threadID);
IModel* GetModel(VMValue* args, int index, uint32 threadID);
void* GetVideo(VMValue* args, int index, uint32 threadID); // the slot's media player
GameTexture* GetTexture(VMValue* args, int index, uint32 threadID);
Animator* GetAnimator(VMValue* args, int index, uint32 threadID);
// The texture of the image a handle names: null (after GetImage's report)
// when it names none, or when the image has no texture.
Texture* GetImageTexture(VMValue* args, int index, uint32 threadID);

// A new script string holding a copy of the text, made under the script
// lock; null (not an empty string) for a null text or when the lock cannot
// be taken.
VMValue ReturnString(const char* text);
VMValue ReturnString(const std::string& text);
// The stream's bytes as a new script string, unchanged (NUL bytes kept),
// made under the script lock. The stream is closed on every path. Null for
// a null stream, one longer than a script string counts (INT32_MAX bytes),
// or when the lock cannot be taken.
VMValue ReturnStreamText(Stream* stream);
// Stores the value in the map under a copy of the key, as the element
// instruction does; a key already there keeps its place and gets the value.
void AddToMap(ObjMap* map, const char* key, VMValue value);
// A matrix array is exactly 16 numbers, element i the entry at row i / 4,
// column i % 4. Both refuse any other array, with a report on the thread
// and no change: "Matrix has unexpected size (expected 16 elements, but
// has %d)", or "Expected matrix element %d to be of type Decimal instead
// of %s." (counted from 1). Integer elements are read as decimals; each
// element is read through its own tag.
bool MatrixHelper_CopyFrom(float out[4][4], ObjArray* array, uint32 threadID);
bool MatrixHelper_CopyTo(const float in[4][4], ObjArray* array, uint32 threadID);

} // namespace LOCAL

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_NATIVES_H */
