// The natives of the Device class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl DeviceNatives[] = {
    NATIVE_TABLE_END,
};
