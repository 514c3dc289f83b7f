// The natives of the Directory class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl DirectoryNatives[] = {
    NATIVE_TABLE_END,
};
