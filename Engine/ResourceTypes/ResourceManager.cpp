#include <Engine/ResourceTypes/ResourceManager.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Utilities/StringUtils.h>

#include <SDL.h>
#include <sys/stat.h>

bool ResourceManager::UsingDataFolder = true;
bool ResourceManager::UsingModPack = false;

void ResourceManager::Init(const char* path) {
    UsingDataFolder = true;
    UsingModPack = false;
}

void ResourceManager::Dispose() {}

void ResourceManager::PrefixResourcePath(char* buffer, size_t size, const char* name) {
    snprintf(buffer, size, "Resources/%s", name);
}

void ResourceManager::PrefixParentPath(char* buffer, size_t size, const char* name) {
    snprintf(buffer, size, "%s", name);
}

// A normalised name that stays inside the resource folder: not empty, not
// absolute, and without a ".." element. Normalising resolves ".." only
// between "/" separators, so a name written with backslashes can still
// hold one after the leading ones.
static bool StaysInsideFolder(const char* normal) {
    if (!normal[0] || normal[0] == '/')
        return false;
    for (const char* element = normal; element;) {
        const char* end = strchr(element, '/');
        size_t length = end ? (size_t)(end - element) : strlen(element);
        if (length == 2 && element[0] == '.' && element[1] == '.')
            return false;
        element = end ? end + 1 : NULL;
    }
    return true;
}

// The folder path of a resource name into buffer; false (with a warning
// for a name that leaves the folder) when there is none or it names a
// folder.
static bool FolderPath(const char* name, char* buffer, size_t size) {
    if (!name)
        return false;
    char* normal = StringUtils::NormalizePath(name);
    if (!normal)
        return false;
    bool inside = StaysInsideFolder(normal);
    bool fits = false;
    if (!inside) {
        Log::Print(Log::LOG_WARN, "Resource name \"%s\" leads outside the resource folder!", name);
    }
    else {
        int length = snprintf(buffer, size, "Resources/%s", normal);
        fits = length >= 0 && (size_t)length < size;
    }
    Memory::Free(normal);
    if (!inside || !fits)
        return false;
    // A folder opens for reading, and then claims a length of 2^63 - 1
    // bytes that no read delivers.
    struct stat info;
    return !(stat(buffer, &info) == 0 && S_ISDIR(info.st_mode));
}

bool ResourceManager::LoadResource(const char* name, uint8** data, size_t* size) {
    char path[4096];
    if (!FolderPath(name, path, sizeof path))
        return false;
    SDL_RWops* handle = SDL_RWFromFile(path, "rb");
    if (!handle)
        return false;
    Sint64 length = SDL_RWsize(handle);
    if (length < 0) {
        Log::Print(Log::LOG_ERROR, "Could not get size of file \"%s\": %s", path, SDL_GetError());
        SDL_RWclose(handle);
        return false;
    }
    uint8* block = (uint64)length < SIZE_MAX ? (uint8*)Memory::Malloc((size_t)length + 1) : NULL;
    if (!block) {
        SDL_RWclose(handle);
        return false;
    }
    size_t got = length ? SDL_RWread(handle, block, 1, (size_t)length) : 0;
    SDL_RWclose(handle);
    if (got != (size_t)length) {
        Log::Print(Log::LOG_ERROR, "Could not read all of file \"%s\" (%zu of %lld bytes)!", path, got,
            (long long)length);
        Memory::Free(block);
        return false;
    }
    block[length] = 0;
    *data = block;
    *size = (size_t)length;
    return true;
}

bool ResourceManager::ResourceExists(const char* name) {
    char path[4096];
    if (!FolderPath(name, path, sizeof path))
        return false;
    SDL_RWops* handle = SDL_RWFromFile(path, "rb");
    if (!handle)
        return false;
    SDL_RWclose(handle);
    return true;
}
