// The built-in class of script arrays and its natives.

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/ArrayImpl.h>
#include <Engine/Bytecode/TypeImpl/BuiltinClass.h>

// Sets up the class that script arrays share, with the natives that step through an array and
// extend it. Init makes the class first, since the natives and the property hook are attached to
// it. A loop hands the index that VM_Iterate returns back to it as the next state and to
// VM_IteratorValue for the element, so the array itself holds no loop position.
ObjClass* ArrayImpl::Class = NULL;

void ArrayImpl::Init() {
    Class = BuiltinClass::Make("$$ArrayImpl");
    ScriptManager::DefineNative(Class, "iterate", VM_Iterate);
    ScriptManager::DefineNative(Class, "iteratorValue", VM_IteratorValue);
    ScriptManager::DefineNative(Class, AppendName, VM_Append);
    Class->PropertySet = BuiltinClass::RefuseProperty;
}

VMValue ArrayImpl::VM_Iterate(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2, threadID))
        return NULL_VAL;
    ObjArray* array = StandardLibrary::GetArray(args, 0, threadID);
    if (!array)
        return NULL_VAL;
    // Read afresh on each pass, so elements appended inside the loop are visited too.
    int64 count = (int64)array->Values->size();
    if (IS_NULL(args[1]))
        return count > 0 ? INTEGER_VAL(0) : NULL_VAL;
    // 64-bit, so that a state of INT32_MAX ends the loop instead of wrapping.
    int64 next = (int64)StandardLibrary::GetInteger(args, 1, threadID) + 1;
    // With three elements, state 1 gives 2, while state 2 gives 3, which is not below the count
    // and ends the loop.
    if (next >= 0 && next < count)
        return INTEGER_VAL((int32)next);
    return NULL_VAL;
}

VMValue ArrayImpl::VM_IteratorValue(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2, threadID))
        return NULL_VAL;
    ObjArray* array = StandardLibrary::GetArray(args, 0, threadID);
    if (!array)
        return NULL_VAL;
    int32 index = StandardLibrary::GetInteger(args, 1, threadID);
    int32 count = (int32)array->Values->size();
    if (index < 0 || index >= count) {
        ScriptManager::Threads[threadID].ThrowRuntimeError(
            false, "Index %d is out of bounds of array of size %d.", index, count);
        return NULL_VAL;
    }
    return (*array->Values)[index];
}

VMValue ArrayImpl::VM_Append(int argCount, VMValue* args, uint32 threadID) {
    ObjArray* array = argCount > 0 ? StandardLibrary::GetArray(args, 0, threadID) : NULL;
    if (!array)
        return NULL_VAL;
    // The values start after the array in args[0]; with an argCount of 1 the range is empty and
    // nothing is added.
    array->Values->insert(array->Values->end(), args + 1, args + argCount);
    GarbageCollector::CountBlock((size_t)(argCount - 1) * sizeof(VMValue));
    return args[0];
}
