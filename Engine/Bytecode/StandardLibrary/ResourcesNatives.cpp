// The natives of the Resources class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ResourcesNatives[] = {
    NATIVE_TABLE_END,
};
