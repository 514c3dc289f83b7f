#ifndef ENGINE_PLATFORMS_PLATFORM_H
#define ENGINE_PLATFORMS_PLATFORM_H

#include <Engine/Includes/Standard.h>

// The operating system's application-support folder, where the log and save
// files go when the platform has one. Fills the buffer and returns true, or
// returns false and writes nothing.
bool MacOS_GetApplicationSupportDirectory(char* buffer, int size);

#endif /* ENGINE_PLATFORMS_PLATFORM_H */
