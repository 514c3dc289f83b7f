// The natives of the Instance class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl InstanceNatives[] = {
    NATIVE_TABLE_END,
};
