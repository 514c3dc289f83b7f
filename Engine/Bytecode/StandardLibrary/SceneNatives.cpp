// The natives of the Scene class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl SceneNatives[] = {
    NATIVE_TABLE_END,
};
