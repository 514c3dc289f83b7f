// The natives of the Video class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl VideoNatives[] = {
    NATIVE_TABLE_END,
};
