// The natives of the Image class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ImageNatives[] = {
    NATIVE_TABLE_END,
};
