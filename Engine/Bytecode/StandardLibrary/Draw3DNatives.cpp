// The natives of the Draw3D class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl Draw3DNatives[] = {
    NATIVE_TABLE_END,
};
