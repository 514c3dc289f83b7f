// The natives of the SceneList class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl SceneListNatives[] = {
    NATIVE_TABLE_END,
};
