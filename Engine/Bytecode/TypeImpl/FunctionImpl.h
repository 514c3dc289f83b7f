#ifndef ENGINE_BYTECODE_TYPEIMPL_FUNCTIONIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_FUNCTIONIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script functions, "$$FunctionImpl": the header
// Class of every function made after Init.
class FunctionImpl {
public:
    static ObjClass* Class; // null until Init

    static void Init();

    // "bind": a new bound method of the function and the argument, which
    // becomes the receiver whatever it is (null included).
    static VMValue VM_Bind(int argCount, VMValue* args, uint32 threadID);
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_FUNCTIONIMPL_H */
