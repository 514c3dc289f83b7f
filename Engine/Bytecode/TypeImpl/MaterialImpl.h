#ifndef ENGINE_BYTECODE_TYPEIMPL_MATERIALIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_MATERIALIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script materials: the header Class of every new
// material object is this pointer as it stands when the object is made
// (null before Init runs).
class MaterialImpl {
public:
    static ObjClass* Class;
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_MATERIALIMPL_H */
