#ifndef ENGINE_FILESYSTEM_FILE_H
#define ENGINE_FILESYSTEM_FILE_H

#include <Engine/Includes/Standard.h>

// Direct access to host files, outside the resource system. Paths are used
// unchanged, relative to the working directory unless absolute.
class File {
public:
    // The file exists (or at least opens for reading).
    static bool Exists(const char* path);
    // Reads the whole file into a new block of n + 1 bytes with a zero at
    // the end and returns n; the caller frees *out with Memory::Free. On
    // any failure (no file, no memory, fewer bytes read than the file's
    // length) *out is null and 0 is returned; an empty file gives 0 and a
    // one-byte block.
    static size_t ReadAllBytes(const char* path, char** out);
    // Creates or truncates the file and writes n bytes; false for a null or
    // empty path, null data, or when the bytes do not all reach the file.
    static bool WriteAllBytes(const char* path, const char* data, size_t n);
};

#endif /* ENGINE_FILESYSTEM_FILE_H */
