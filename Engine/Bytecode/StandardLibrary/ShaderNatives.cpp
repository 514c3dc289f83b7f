// The natives of the Shader class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl ShaderNatives[] = {
    NATIVE_TABLE_END,
};
