// The natives of the Touch class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl TouchNatives[] = {
    NATIVE_TABLE_END,
};
