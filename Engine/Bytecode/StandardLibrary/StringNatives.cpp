// The natives of the String class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl StringNatives[] = {
    NATIVE_TABLE_END,
};
