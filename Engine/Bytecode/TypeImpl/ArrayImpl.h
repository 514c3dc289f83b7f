#ifndef ENGINE_BYTECODE_TYPEIMPL_ARRAYIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_ARRAYIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script arrays: the header Class of every new
// array object is this pointer as it stands when the object is made
// (null before Init runs).
class ArrayImpl {
public:
    static ObjClass* Class;
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_ARRAYIMPL_H */
