// The natives of the Random class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl RandomNatives[] = {
    NATIVE_TABLE_END,
};
