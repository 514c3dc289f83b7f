// The natives of the Application class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ApplicationNatives[] = {
    NATIVE_TABLE_END,
};
