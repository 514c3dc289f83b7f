// What the built-in classes of arrays, maps, functions, strings and materials share.

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/TypeImpl/BuiltinClass.h>
#include <Engine/Hashing/Murmur.h>

// Makes the classes that built-in kinds of objects use and supplies the hook that turns property
// writes into script errors. RefuseProperty returns true even when the thread ID is out of range,
// where it has no thread to raise the error on.
ObjClass* BuiltinClass::Make(const char* name) {
    ObjClass* klass = NewClass(Murmur::EncryptString(name));
    klass->Name = CopyString(name);
    ScriptManager::ClassImplList.push_back(klass);
    return klass;
}

bool BuiltinClass::RefuseProperty(Obj* object, uint32 hash, VMValue value, uint32 threadID) {
    if (threadID < THREAD_COUNT_MAX) {
        VMThread& thread = ScriptManager::Threads[threadID];
        thread.ThrowRuntimeError(false, "Cannot set property %s on a value of type %s.",
            thread.GetVariableOrMethodName(hash), GetObjectTypeString(object->Type));
    }
    return true;
}
