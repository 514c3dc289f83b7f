// The natives of the RSDK.Math class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl RSDKMathNatives[] = {
    NATIVE_TABLE_END,
};
