// The natives of the Ease class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl EaseNatives[] = {
    NATIVE_TABLE_END,
};
