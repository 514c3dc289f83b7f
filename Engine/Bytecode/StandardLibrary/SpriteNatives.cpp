// The natives of the Sprite class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl SpriteNatives[] = {
    NATIVE_TABLE_END,
};
