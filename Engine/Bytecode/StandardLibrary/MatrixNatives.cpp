// The natives of the Matrix class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl MatrixNatives[] = {
    NATIVE_TABLE_END,
};
