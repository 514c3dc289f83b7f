// The natives of the VertexBuffer class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl VertexBufferNatives[] = {
    NATIVE_TABLE_END,
};
