// The natives of the Device class: the platform the engine was built for.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Application.h>

VMValue Device_GetPlatform(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::Platform);
}

VMValue Device_IsPC(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::IsPC());
}

VMValue Device_IsMobile(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Application::IsMobile());
}
