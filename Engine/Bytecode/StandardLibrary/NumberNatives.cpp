// The natives of the Number class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl NumberNatives[] = {
    NATIVE_TABLE_END,
};
