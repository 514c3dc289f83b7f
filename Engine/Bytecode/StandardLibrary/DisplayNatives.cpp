// The natives of the Display class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl DisplayNatives[] = {
    NATIVE_TABLE_END,
};
