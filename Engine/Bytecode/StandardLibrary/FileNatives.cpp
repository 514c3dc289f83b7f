// The natives of the File class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl FileNatives[] = {
    NATIVE_TABLE_END,
};
