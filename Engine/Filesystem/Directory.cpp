#include <Engine/Filesystem/Directory.h>

#include <dirent.h>
#include <sys/stat.h>

bool Directory::Exists(const char* path) {
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    closedir(dir);
    return true;
}

bool Directory::Create(const char* path) {
    return mkdir(path, 0777) == 0;
}
