#ifndef ENGINE_BYTECODE_TYPEIMPL_MAPIMPL_H
#define ENGINE_BYTECODE_TYPEIMPL_MAPIMPL_H

#include <Engine/Bytecode/Types.h>

// The built-in class of script maps: the header Class of every new
// map object is this pointer as it stands when the object is made
// (null before Init runs).
class MapImpl {
public:
    static ObjClass* Class;
};

#endif /* ENGINE_BYTECODE_TYPEIMPL_MAPIMPL_H */
