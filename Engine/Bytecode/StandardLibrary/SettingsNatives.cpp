// The natives of the Settings class, and its table of those that are built.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

const NativeImpl SettingsNatives[] = {
    NATIVE_TABLE_END,
};
