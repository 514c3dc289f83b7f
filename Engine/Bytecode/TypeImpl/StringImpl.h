#ifndef ENGINE_BYTECODE_TYPEIMPL_STRINGIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_STRINGIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script strings: the header Class of every new
// string object is this pointer as it stands when the object is made
// (null before Init runs).
class StringImpl {
public:
    static ObjClass* Class;
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_STRINGIMPL_H */
