// The natives of the Array class. They change the array in place, under the
// script lock, so every other reference to it sees the change.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/VMThread.h>

#include <algorithm>

namespace {

// The most elements Array.Create makes at once (16 bytes each): a script
// that asks for more gets a report, not a machine out of memory.
const int32 CreateLengthMax = 1 << 24;

// ---------------------------------------------------------------- sorting

// A stable merge sort: runs of RunLength sorted by insertion, then merged
// pairwise, bottom up. Every index it touches is bounded by the block it
// works on, never by what `less` answered, so a comparison that is no
// ordering at all (a script's, or one between numbers and other values)
// can give a strange order but never a read outside the array.
const size_t RunLength = 8;

template <typename Less>
void InsertionSort(VMValue* values, size_t count, Less& less) {
    for (size_t i = 1; i < count; i++) {
        VMValue value = values[i];
        size_t j = i;
        for (; j > 0 && less(value, values[j - 1]); j--)
            values[j] = values[j - 1];
        values[j] = value;
    }
}

// Merges [left, middle) and [middle, right) into out; a value of the right
// block goes first only when it is less, so equal values keep their order.
template <typename Less>
void Merge(const VMValue* left, const VMValue* middle, const VMValue* right, VMValue* out, Less& less) {
    const VMValue* a = left;
    const VMValue* b = middle;
    while (a < middle && b < right)
        *out++ = less(*b, *a) ? *b++ : *a++;
    while (a < middle)
        *out++ = *a++;
    while (b < right)
        *out++ = *b++;
}

template <typename Less>
void StableSort(ArrayValues& values, Less less) {
    size_t count = values.size();
    VMValue* data = values.data();
    for (size_t start = 0; start < count; start += RunLength)
        InsertionSort(data + start, std::min(RunLength, count - start), less);
    if (count <= RunLength)
        return;

    std::vector<VMValue> scratch(count);
    VMValue* from = data;
    VMValue* to = scratch.data();
    for (size_t width = RunLength; width < count; width *= 2) {
        for (size_t left = 0; left < count; left += 2 * width) {
            size_t middle = std::min(left + width, count);
            size_t right = std::min(left + 2 * width, count);
            Merge(from + left, from + middle, from + right, to + left, less);
        }
        std::swap(from, to);
    }
    if (from != data)
        std::copy(from, from + count, data);
}

// The default ordering: only numbers are ordered, integers as integers and
// any other pair of numbers as 32-bit floats. A value that is no number is
// neither less nor greater than anything.
bool NumberLess(VMValue a, VMValue b) {
    if (IS_ANY_INTEGER(a) && IS_ANY_INTEGER(b))
        return AS_ANY_INTEGER(a) < AS_ANY_INTEGER(b);
    if (!IS_NUMBER(a) || !IS_NUMBER(b))
        return false;
    return AS_DECIMAL(ScriptManager::CastValueAsDecimal(a)) < AS_DECIMAL(ScriptManager::CastValueAsDecimal(b));
}

bool AllPlainIntegers(const ArrayValues& values) {
    for (const VMValue& value : values) {
        if (value.Type != VAL_INTEGER)
            return false;
    }
    return true;
}

// A script function as the ordering: a is less than b exactly when
// function(a, b) gives the integer 1. The function sits below its
// arguments as any callee does, so its frame is laid out as a script
// call's would be.
struct ScriptLess {
    VMThread* Thread;
    ObjFunction* Function;
    bool operator()(VMValue a, VMValue b) const {
        Thread->Push(OBJECT_VAL(Function));
        Thread->Push(a);
        Thread->Push(b);
        VMValue result = Thread->RunEntityFunction(Function, 2);
        Thread->Pop(3);
        return IS_INTEGER(result) && AS_INTEGER(result) == 1;
    }
};

} // namespace

// ---------------------------------------------------------------- natives

VMValue Array_Create(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    int32 length = LOCAL::GetInteger(args, 0, threadID);
    VMValue value = argCount == 2 ? args[1] : NULL_VAL;
    if (length > CreateLengthMax) {
        THROW_ERROR("Array length %d is above the limit of %d elements.", length, CreateLengthMax);
        return NULL_VAL;
    }
    ScriptLock lock;
    if (!lock.Held)
        return NULL_VAL;
    ObjArray* array = NewArray();
    if (length > 0)
        array->Values->assign((size_t)length, value);
    return OBJECT_VAL(array);
}

VMValue Array_Length(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ScriptLock lock;
    if (!lock.Held)
        return INTEGER_VAL(0);
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NULL_VAL;
    return INTEGER_VAL(SaturateCast<int32>((double)array->Values->size()));
}

VMValue Array_Push(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (lock.Held && array)
        array->Values->push_back(args[1]);
    return NULL_VAL;
}

VMValue Array_Pop(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!lock.Held || !array)
        return NULL_VAL;
    if (array->Values->empty()) {
        THROW_ERROR("Cannot pop from an empty array.");
        return NULL_VAL;
    }
    VMValue last = array->Values->back();
    array->Values->pop_back();
    return last;
}

VMValue Array_Insert(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (!lock.Held || !array)
        return NULL_VAL;
    // The count itself appends.
    int32 count = SaturateCast<int32>((double)array->Values->size());
    if (!LOCAL::CheckRange("Index", index, 0, count, threadID))
        return NULL_VAL;
    array->Values->insert(array->Values->begin() + index, args[2]);
    return NULL_VAL;
}

VMValue Array_Erase(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    int32 index = LOCAL::GetInteger(args, 1, threadID);
    if (!lock.Held || !array)
        return NULL_VAL;
    if (array->Values->empty()) {
        THROW_ERROR("Cannot erase from an empty array.");
        return NULL_VAL;
    }
    int32 last = SaturateCast<int32>((double)array->Values->size() - 1);
    if (!LOCAL::CheckRange("Index", index, 0, last, threadID))
        return NULL_VAL;
    array->Values->erase(array->Values->begin() + index);
    return NULL_VAL;
}

VMValue Array_Clear(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (lock.Held && array)
        array->Values->clear();
    return NULL_VAL;
}

VMValue Array_Shift(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    int32 toFront = LOCAL::GetInteger(args, 1, threadID);
    if (!lock.Held || !array || array->Values->size() < 2)
        return NULL_VAL;
    ArrayValues& values = *array->Values;
    if (toFront)
        std::rotate(values.begin(), values.end() - 1, values.end());
    else
        std::rotate(values.begin(), values.begin() + 1, values.end());
    return NULL_VAL;
}

VMValue Array_SetAll(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    int64 start = LOCAL::GetInteger(args, 1, threadID);
    int64 end = LOCAL::GetInteger(args, 2, threadID);
    if (!lock.Held || !array || array->Values->empty())
        return NULL_VAL;
    int64 last = (int64)array->Values->size() - 1;
    if (start < 0)
        start = 0;
    else if (start > last)
        start = last;
    if (end < 0 || end > last)
        end = last;
    for (int64 i = start; i <= end; i++)
        (*array->Values)[(size_t)i] = args[3];
    return NULL_VAL;
}

VMValue Array_Reverse(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    int64 start = argCount >= 2 ? LOCAL::GetInteger(args, 1, threadID) : 0;
    int64 end = argCount >= 3 ? LOCAL::GetInteger(args, 2, threadID) : -1;
    if (!lock.Held || !array)
        return NULL_VAL;
    int64 count = (int64)array->Values->size();
    if (argCount < 3)
        end = count;
    if (start < 0 || start >= count || start >= end) {
        THROW_ERROR("Start index out of range.");
        return NULL_VAL;
    }
    if (end < 1 || end > count) {
        THROW_ERROR("End index out of range.");
        return NULL_VAL;
    }
    std::reverse(array->Values->begin() + start, array->Values->begin() + end);
    return NULL_VAL;
}

VMValue Array_Sort(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    ScriptLock lock;
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    ObjFunction* function = argCount >= 2 ? LOCAL::GetFunction(args, 1, threadID) : NULL;
    if (!lock.Held || !array || threadID >= THREAD_COUNT_MAX)
        return NULL_VAL;
    if (!function) {
        if (AllPlainIntegers(*array->Values))
            StableSort(*array->Values, [](VMValue a, VMValue b) { return AS_INTEGER(a) < AS_INTEGER(b); });
        else
            StableSort(*array->Values, NumberLess);
        return NULL_VAL;
    }
    // The function runs script code that may change the array; the sort
    // works on a copy, which then replaces what the array holds.
    ArrayValues values = *array->Values;
    StableSort(values, ScriptLess{&ScriptManager::Threads[threadID], function});
    *array->Values = std::move(values);
    return NULL_VAL;
}
