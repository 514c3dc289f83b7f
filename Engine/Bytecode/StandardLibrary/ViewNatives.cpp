// The natives of the View class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ViewNatives[] = {
    NATIVE_TABLE_END,
};
