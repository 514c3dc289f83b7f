// The natives of the Draw class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl DrawNatives[] = {
    NATIVE_TABLE_END,
};
