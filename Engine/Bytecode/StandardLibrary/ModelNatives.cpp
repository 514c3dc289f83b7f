// The natives of the Model class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ModelNatives[] = {
    NATIVE_TABLE_END,
};
