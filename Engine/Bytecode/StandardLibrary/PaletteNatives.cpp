// The natives of the Palette class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl PaletteNatives[] = {
    NATIVE_TABLE_END,
};
