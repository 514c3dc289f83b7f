// The argument handling shared by every native: count and range checks,
// the typed getters, handle lookups in the scene's lists, and the helpers
// that hand strings, map entries and matrices back to scripts.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Stream.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/Utilities/StringUtils.h>

#include <cstdarg>

// Turns raw script arguments into checked C++ values, and C++ results back into script values.
// Object arguments go through GetObjectOfType, scene handles through SlotAt and the list accessors
// installed in StandardLibrary, and format values through TakeFormatArgument. Reports from all of
// them end in ThrowError, which raises a non-fatal error on the calling thread; the helper then
// returns false, 0 or null, and the native decides whether to stop. Helpers that allocate or read
// script objects mostly take the script lock themselves and fail quietly without it.
void LOCAL::ThrowError(uint32 threadID, const char* format, ...) {
    if (threadID >= THREAD_COUNT_MAX)
        return;
    // vsnprintf cuts a longer message to 2047 bytes and still terminates it.
    char message[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The finished text goes in as an argument, not as the format: it may contain percent signs of
    // its own, which must not be formatted a second time.
    ScriptManager::Threads[threadID].ThrowRuntimeError(false, "%s", message);
}

// After a report the getters hand control back through the thread's hook
// for it (which does nothing today), as every getter failure does.
static void Reported(uint32 threadID) {
    if (threadID < THREAD_COUNT_MAX)
        ScriptManager::Threads[threadID].ReturnFromNative();
}

// ---------------------------------------------------------------- checks

bool LOCAL::CheckArgCount(int argCount, int expected, uint32 threadID) {
    if (argCount == expected)
        return true;
    ThrowError(threadID, "Expected %d arguments but got %d.", expected, argCount);
    return false;
}

bool LOCAL::CheckAtLeastArgCount(int argCount, int minimum, uint32 threadID) {
    if (argCount >= minimum)
        return true;
    ThrowError(threadID, "Expected at least %d arguments but got %d.", minimum, argCount);
    return false;
}

// Both ends belong to the range, and `what` opens the message: a frame rate of 0 gives "Framerate
// 0 out of range. (1 - 240)".
bool LOCAL::CheckRange(const char* what, int32 value, int32 min, int32 max, uint32 threadID) {
    if (value >= min && value <= max)
        return true;
    ThrowError(threadID, "%s %d out of range. (%d - %d)", what, value, min, max);
    return false;
}

// ---------------------------------------------------------------- getters

static void ThrowTypeError(VMValue* args, int index, const char* expected, uint32 threadID) {
    // The message names the type found, so args[index] is read here and the index must lie within
    // the arguments that came.
    LOCAL::ThrowError(threadID, "Expected argument %d to be of type %s instead of %s.", index + 1, expected,
        GetValueTypeString(args[index]));
    Reported(threadID);
}

int32 LOCAL::GetInteger(VMValue* args, int index, uint32 threadID) {
    // Decimals are refused, not truncated: 2.5 raises the type error and gives 0, which the caller
    // cannot tell from a real 0.
    if (IS_ANY_INTEGER(args[index]))
        return AS_ANY_INTEGER(args[index]);
    ThrowTypeError(args, index, GetTypeString(VAL_INTEGER), threadID);
    return 0;
}

float LOCAL::GetDecimal(VMValue* args, int index, uint32 threadID) {
    VMValue value = args[index];
    if (IS_ANY_DECIMAL(value))
        return AS_ANY_DECIMAL(value);
    // Integers are accepted and converted. A float holds whole numbers exactly only up to
    // 16777216, so 16777217 comes out as 16777216.
    if (IS_ANY_INTEGER(value))
        return AS_DECIMAL(ScriptManager::CastValueAsDecimal(value));
    ThrowTypeError(args, index, GetTypeString(VAL_DECIMAL), threadID);
    return 0.0f;
}

// The result tells whether the count was right, not what the flag is. On a wrong count the flag
// stays untouched; a wrong type is reported but still returns true, with the flag false.
bool LOCAL::GetFlagArgument(int argCount, VMValue* args, bool* flag, uint32 threadID) {
    if (!CheckArgCount(argCount, 1, threadID))
        return false;
    *flag = GetInteger(args, 0, threadID) != 0;
    return true;
}

// The fallback is for a missing argument only. One that is present but of the wrong type is
// reported and gives 0, even where the fallback is -1.
int32 LOCAL::GetOptionalInteger(VMValue* args, int argCount, int index, int32 fallback, uint32 threadID) {
    return index < argCount ? GetInteger(args, index, threadID) : fallback;
}

float LOCAL::GetOptionalDecimal(VMValue* args, int argCount, int index, float fallback, uint32 threadID) {
    return index < argCount ? GetDecimal(args, index, threadID) : fallback;
}

// The object of an argument of one kind, read under the script lock; null
// after the type error, or quietly when the lock cannot be taken. The one
// Lock is paired with exactly one Unlock on every path.
static Obj* GetObjectOfType(VMValue* args, int index, ObjType type, uint32 threadID) {
    // The Array natives get here with the script lock already held, so the lock has to nest; the
    // Unlock below gives back this level only.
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

// Points into the script's string and is no copy: the caller must not free it, and must copy text
// that has to outlive the string, as SetGameText does.
char* LOCAL::GetString(VMValue* args, int index, uint32 threadID) {
    ObjString* string = GetVMString(args, index, threadID);
    return string ? string->Chars : NULL;
}

ObjString* LOCAL::GetVMString(VMValue* args, int index, uint32 threadID) {
    // The cast relies on the kind checked inside, so the OBJ_ constant and the type cast to must
    // be changed together, here and in the getters below.
    return (ObjString*)GetObjectOfType(args, index, OBJ_STRING, threadID);
}

ObjArray* LOCAL::GetArray(VMValue* args, int index, uint32 threadID) {
    return (ObjArray*)GetObjectOfType(args, index, OBJ_ARRAY, threadID);
}

ObjMap* LOCAL::GetMap(VMValue* args, int index, uint32 threadID) {
    return (ObjMap*)GetObjectOfType(args, index, OBJ_MAP, threadID);
}

ObjInstance* LOCAL::GetInstance(VMValue* args, int index, uint32 threadID) {
    return (ObjInstance*)GetObjectOfType(args, index, OBJ_INSTANCE, threadID);
}

ObjFunction* LOCAL::GetFunction(VMValue* args, int index, uint32 threadID) {
    return (ObjFunction*)GetObjectOfType(args, index, OBJ_FUNCTION, threadID);
}

ObjBoundMethod* LOCAL::GetBoundMethod(VMValue* args, int index, uint32 threadID) {
    return (ObjBoundMethod*)GetObjectOfType(args, index, OBJ_BOUND_METHOD, threadID);
}

ObjStream* LOCAL::GetStream(VMValue* args, int index, uint32 threadID) {
    return (ObjStream*)GetObjectOfType(args, index, OBJ_STREAM, threadID);
}

// ---------------------------------------------------------------- handles

// The slot at `where` of one of the scene's lists; outside the list (or
// with no list installed) the kind's report and null.
template <typename T>
static T* SlotAt(bool (*at)(int, T**), int32 where, const char* kind, uint32 threadID) {
    T* entry = NULL;
    // A null result has two meanings: an error already raised, or an empty slot that raised
    // nothing. Callers that must tell them apart cannot do so from the pointer.
    if (!at || !at(where, &entry)) {
        LOCAL::ThrowError(threadID, "%s index \"%d\" outside bounds of list.", kind, where);
        Reported(threadID);
        return NULL;
    }
    return entry;
}

ISprite* LOCAL::GetSpriteIndex(int32 where, uint32 threadID) {
    return SlotAt(StandardLibrary::SpriteAt, where, "Sprite", threadID);
}

ISprite* LOCAL::GetSprite(VMValue* args, int index, uint32 threadID) {
    return GetSpriteIndex(GetInteger(args, index, threadID), threadID);
}

ISound* LOCAL::GetSound(VMValue* args, int index, uint32 threadID) {
    return SlotAt(StandardLibrary::SoundAt, GetInteger(args, index, threadID), "Sound", threadID);
}

// Music entries are ISound objects too but sit in their own list, so an index into one list means
// nothing in the other.
ISound* LOCAL::GetMusic(VMValue* args, int index, uint32 threadID) {
    return SlotAt(StandardLibrary::MusicAt, GetInteger(args, index, threadID), "Music", threadID);
}

Image* LOCAL::GetImage(VMValue* args, int index, uint32 threadID) {
    return SlotAt(StandardLibrary::ImageAt, GetInteger(args, index, threadID), "Image", threadID);
}

IModel* LOCAL::GetModel(VMValue* args, int index, uint32 threadID) {
    return SlotAt(StandardLibrary::ModelAt, GetInteger(args, index, threadID), "Model", threadID);
}

void* LOCAL::GetVideo(VMValue* args, int index, uint32 threadID) {
    // The accessor hands out untyped pointers, so T is void here and the caller has to know the
    // real type.
    return SlotAt(StandardLibrary::VideoAt, GetInteger(args, index, threadID), "Video", threadID);
}

GameTexture* LOCAL::GetTexture(VMValue* args, int index, uint32 threadID) {
    return SlotAt(StandardLibrary::TextureAt, GetInteger(args, index, threadID), "Texture", threadID);
}

Animator* LOCAL::GetAnimator(VMValue* args, int index, uint32 threadID) {
    return SlotAt(StandardLibrary::AnimatorAt, GetInteger(args, index, threadID), "Animator", threadID);
}

Texture* LOCAL::GetImageTexture(VMValue* args, int index, uint32 threadID) {
    Image* image = GetImage(args, index, threadID);
    // Null covers an index outside the list, an empty slot and an image whose ImageTexture is
    // null.
    return image ? image->ImageTexture : NULL;
}

// ---------------------------------------------------------------- results

VMValue LOCAL::ReturnString(const char* text) {
    // Null text is turned away before the lock is taken, so this return has nothing to release.
    // Empty text is not null and gives an empty string.
    if (!text || !ScriptManager::Lock())
        return NULL_VAL;
    VMValue value = OBJECT_VAL(CopyString(text));
    ScriptManager::Unlock();
    return value;
}

VMValue LOCAL::ReturnString(const std::string& text) {
    if (!ScriptManager::Lock())
        return NULL_VAL;
    // The size is passed along, so the length comes from the std::string and not from a search for
    // the terminator.
    VMValue value = OBJECT_VAL(CopyString(text.c_str(), text.size()));
    ScriptManager::Unlock();
    return value;
}

// Takes over the stream: past the null check each path closes it, so the caller must not use or
// close it afterwards.
VMValue LOCAL::ReturnStreamText(Stream* stream) {
    if (!stream)
        return NULL_VAL;
    // Script strings count their bytes in 32 bits.
    uint64 length = stream->Length();
    // The length is tested first, so an oversized stream never takes the lock, and this branch
    // closes the stream without an Unlock.
    if (length > (uint64)INT32_MAX || !ScriptManager::Lock()) {
        stream->Close();
        return NULL_VAL;
    }
    // The terminator lands at Chars[length] after a full read, so the allocation has to hold one
    // byte more than the length asked for.
    ObjString* text = AllocString((size_t)length);
    // A file that shrank since it was measured gives what it still holds.
    size_t got = length ? stream->ReadBytes(text->Chars, (size_t)length) : 0;
    // If 100 bytes were measured and 60 read, Length becomes 60 and the terminator goes to index
    // 60. An empty stream skips the read and gives an empty string, not null.
    text->Length = got;
    text->Chars[got] = '\0';
    stream->Close();
    ScriptManager::Unlock();
    return OBJECT_VAL(text);
}

void LOCAL::AddToMap(ObjMap* map, const char* key, VMValue value) {
    if (!map || !key)
        return;
    MapImpl::Put(map, key, value);
}

// Whether the array is a matrix: exactly 16 elements, each a number.
static bool IsMatrixArray(ObjArray* array, uint32 threadID) {
    // Silent, because a null array usually comes from GetArray, which has raised its own error.
    if (!array || !array->Values)
        return false;
    size_t count = array->Values->size();
    if (count != 16) {
        // The count is a size_t but %d takes an int, so it is clamped instead of wrapped.
        LOCAL::ThrowError(threadID, "Matrix has unexpected size (expected 16 elements, but has %d)",
            SaturateCast<int32>((double)count));
        return false;
    }
    for (size_t i = 0; i < 16; i++) {
        VMValue element = (*array->Values)[i];
        if (!IS_NUMBER(element)) {
            LOCAL::ThrowError(threadID, "Expected matrix element %d to be of type %s instead of %s.", (int)i + 1,
                GetTypeString(VAL_DECIMAL), GetValueTypeString(element));
            return false;
        }
    }
    return true;
}

// The whole array is checked before the first write, so when this returns false `out` is
// unchanged, never half filled.
bool LOCAL::MatrixHelper_CopyFrom(float out[4][4], ObjArray* array, uint32 threadID) {
    if (!IsMatrixArray(array, threadID))
        return false;
    for (int i = 0; i < 16; i++) {
        VMValue element = (*array->Values)[i];
        // Four consecutive elements fill one first index: element 6 goes to out[1][2], as 6 / 4 is
        // 1 and 6 % 4 is 2.
        out[i / 4][i % 4] = IS_ANY_DECIMAL(element) ? AS_ANY_DECIMAL(element) : (float)AS_ANY_INTEGER(element);
    }
    return true;
}

// The target must already be a matrix: 16 nulls, as Array.Create(16) makes them, are refused.
// Integer elements are replaced by decimals.
bool LOCAL::MatrixHelper_CopyTo(const float in[4][4], ObjArray* array, uint32 threadID) {
    if (!IsMatrixArray(array, threadID))
        return false;
    for (int i = 0; i < 16; i++)
        (*array->Values)[i] = DECIMAL_VAL(in[i / 4][i % 4]);
    return true;
}

// ---------------------------------------------------------------- formatter values

// The index of the value this conversion takes, or -1 after the report
// when none is left; the formatter's count of taken values moves on either
// way, so later conversions keep their places.
static int32 TakeFormatArgument(FormatArgumentContext* context) {
    int32 index = context->Next++;
    if (index >= 0 && index < context->ArgCount)
        return index;
    LOCAL::ThrowError(context->ThreadID, "Too few arguments for format string!");
    return -1;
}

int32 npf_getarg_int(FormatArgumentContext* context) {
    int32 index = TakeFormatArgument(context);
    // A missing value and one of the wrong type both give 0 after their report, so formatting can
    // continue.
    return index < 0 ? 0 : LOCAL::GetInteger(context->Args, index, context->ThreadID);
}

float npf_getarg_float(FormatArgumentContext* context) {
    int32 index = TakeFormatArgument(context);
    return index < 0 ? 0.0f : LOCAL::GetDecimal(context->Args, index, context->ThreadID);
}

ObjString* npf_getarg_str(FormatArgumentContext* context) {
    int32 index = TakeFormatArgument(context);
    // Null when no value is left, the type is wrong or the lock cannot be taken, so the caller
    // must test it before reading the text.
    return index < 0 ? NULL : LOCAL::GetVMString(context->Args, index, context->ThreadID);
}
