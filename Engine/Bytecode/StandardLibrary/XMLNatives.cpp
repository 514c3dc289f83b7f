// The natives of the XML class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl XMLNatives[] = {
    NATIVE_TABLE_END,
};
