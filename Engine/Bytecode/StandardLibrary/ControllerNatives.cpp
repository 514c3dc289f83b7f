// The natives of the Controller class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ControllerNatives[] = {
    NATIVE_TABLE_END,
};
