// The natives of the Serializer class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl SerializerNatives[] = {
    NATIVE_TABLE_END,
};
