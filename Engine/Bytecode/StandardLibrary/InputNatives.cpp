// The natives of the Input class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl InputNatives[] = {
    NATIVE_TABLE_END,
};
