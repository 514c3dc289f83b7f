// The natives of the Array class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ArrayNatives[] = {
    NATIVE_TABLE_END,
};
