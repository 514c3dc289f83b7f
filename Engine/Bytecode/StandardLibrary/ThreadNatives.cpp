// The natives of the Thread class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ThreadNatives[] = {
    NATIVE_TABLE_END,
};
