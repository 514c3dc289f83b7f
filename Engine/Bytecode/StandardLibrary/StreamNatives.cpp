// The natives of the Stream class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl StreamNatives[] = {
    NATIVE_TABLE_END,
};
