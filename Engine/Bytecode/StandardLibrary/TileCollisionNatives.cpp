// The natives of the TileCollision class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl TileCollisionNatives[] = {
    NATIVE_TABLE_END,
};
