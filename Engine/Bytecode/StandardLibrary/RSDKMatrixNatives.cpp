// The natives of the RSDK.Matrix class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl RSDKMatrixNatives[] = {
    NATIVE_TABLE_END,
};
