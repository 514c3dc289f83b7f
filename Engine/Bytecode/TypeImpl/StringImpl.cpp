// The built-in class of script strings.

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/TypeImpl/BuiltinClass.h>
#include <Engine/Bytecode/TypeImpl/StringImpl.h>

ObjClass* StringImpl::Class = NULL;

void StringImpl::Init() {
    Class = BuiltinClass::Make("$$StringImpl");
    Class->ElementGet = VM_ElementGet;
    Class->PropertySet = BuiltinClass::RefuseProperty;
}

bool StringImpl::VM_ElementGet(Obj* object, VMValue index, VMValue* result, uint32 threadID) {
    // The cast below needs a real string; for any other kind the hook answers false and leaves the
    // result untouched.
    if (object->Type != OBJ_STRING)
        return false;
    VMValue value = NULL_VAL;
    if (!IS_INTEGER(index)) {
        // The message is shared with arrays, word for word.
        ScriptManager::Threads[threadID].ThrowRuntimeError(
            false, "Cannot get value from array using non-Integer value as an index.");
    }
    else {
        ObjString* string = (ObjString*)object;
        int64 length = (int64)string->Length;
        // Held in 64 bits, so adding the length cannot overflow. In a string of length 5, index -2
        // becomes 3, while -6 becomes -1 and is refused.
        int64 at = AS_INTEGER(index);
        if (at < 0)
            at += length;
        // An empty string refuses every index. The message shows the adjusted index: -6 on length
        // 5 is reported as -1.
        if (at < 0 || at >= length)
            ScriptManager::Threads[threadID].ThrowRuntimeError(
                false, "Index %d is out of bounds of string of length %d.", (int)at, (int)length);
        else
            value = OBJECT_VAL(CopyString(string->Chars + at, 1));
    }
    if (result)
        *result = value;
    return true;
}
