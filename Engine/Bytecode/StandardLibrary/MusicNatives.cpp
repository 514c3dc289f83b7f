// The natives of the Music class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl MusicNatives[] = {
    NATIVE_TABLE_END,
};
