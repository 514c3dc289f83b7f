#ifndef ENGINE_FILESYSTEM_DIRECTORY_H
#define ENGINE_FILESYSTEM_DIRECTORY_H

#include <Engine/Includes/Standard.h>

class Directory {
public:
    static bool Exists(const char* path);
    static bool Create(const char* path);
};

#endif /* ENGINE_FILESYSTEM_DIRECTORY_H */
