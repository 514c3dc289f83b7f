// The natives of the Texture class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl TextureNatives[] = {
    NATIVE_TABLE_END,
};
