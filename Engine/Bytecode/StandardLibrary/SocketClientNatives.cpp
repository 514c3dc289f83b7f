// The natives of the SocketClient class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl SocketClientNatives[] = {
    NATIVE_TABLE_END,
};
