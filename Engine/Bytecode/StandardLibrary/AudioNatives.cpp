// The natives of the Audio class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl AudioNatives[] = {
    NATIVE_TABLE_END,
};
