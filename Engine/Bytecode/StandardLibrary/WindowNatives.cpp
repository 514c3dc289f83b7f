// The natives of the Window class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl WindowNatives[] = {
    NATIVE_TABLE_END,
};
