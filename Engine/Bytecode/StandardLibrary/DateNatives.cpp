// The natives of the Date class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl DateNatives[] = {
    NATIVE_TABLE_END,
};
