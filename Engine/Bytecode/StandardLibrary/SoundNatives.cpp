// The natives of the Sound class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl SoundNatives[] = {
    NATIVE_TABLE_END,
};
