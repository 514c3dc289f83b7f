// The natives of the JSON class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl JSONNatives[] = {
    NATIVE_TABLE_END,
};
