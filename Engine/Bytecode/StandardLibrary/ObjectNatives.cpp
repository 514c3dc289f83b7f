// The natives of the Object class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ObjectNatives[] = {
    NATIVE_TABLE_END,
};
