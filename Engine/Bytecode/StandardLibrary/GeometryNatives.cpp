// The natives of the Geometry class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl GeometryNatives[] = {
    NATIVE_TABLE_END,
};
