// What this platform layer answers for the platform queries.

#include <Engine/Platforms/Platform.h>

// Linux has no application-support folder for the engine: the log and
// "save://" files live in the working directory.
bool MacOS_GetApplicationSupportDirectory(char* buffer, int size) {
    return false;
}
