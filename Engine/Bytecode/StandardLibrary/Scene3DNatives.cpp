// The natives of the Scene3D class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl Scene3DNatives[] = {
    NATIVE_TABLE_END,
};
