// The natives of the TileInfo class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl TileInfoNatives[] = {
    NATIVE_TABLE_END,
};
