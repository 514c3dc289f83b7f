// The built-in class of script functions.

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Bytecode/TypeImpl/BuiltinClass.h>
#include <Engine/Bytecode/TypeImpl/FunctionImpl.h>

// Sets up the class that script functions share, whose one native, bind, pairs a function with a
// receiver and whose property writes are all refused.
ObjClass* FunctionImpl::Class = NULL;

void FunctionImpl::Init() {
    Class = BuiltinClass::Make("$$FunctionImpl");
    ScriptManager::DefineNative(Class, "bind", VM_Bind);
    Class->PropertySet = BuiltinClass::RefuseProperty;
}

VMValue FunctionImpl::VM_Bind(int argCount, VMValue* args, uint32 threadID) {
    if (!StandardLibrary::CheckArgCount(argCount, 2, threadID))
        return NULL_VAL;
    ObjFunction* function = StandardLibrary::GetFunction(args, 0, threadID);
    if (!function)
        return NULL_VAL;
    // The receiver is args[1] and the function args[0]; only the function is checked for its type.
    return OBJECT_VAL(NewBoundMethod(args[1], function));
}
