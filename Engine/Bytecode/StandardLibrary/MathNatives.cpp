// The natives of the Math class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl MathNatives[] = {
    NATIVE_TABLE_END,
};
