// The natives of the HTTP class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl HTTPNatives[] = {
    NATIVE_TABLE_END,
};
