#ifndef ENGINE_BYTECODE_TYPEIMPL_FUNCTIONIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_FUNCTIONIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script functions: the header Class of every new
// function object is this pointer as it stands when the object is made
// (null before Init runs).
class FunctionImpl {
public:
    static ObjClass* Class;
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_FUNCTIONIMPL_H */
