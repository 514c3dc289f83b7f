// The natives of the Animator class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl AnimatorNatives[] = {
    NATIVE_TABLE_END,
};
