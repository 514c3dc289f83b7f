#ifndef ENGINE_FILESYSTEM_DIRECTORY_H
#define ENGINE_FILESYSTEM_DIRECTORY_H

#include <Engine/Includes/Standard.h>

#include <vector>

// Direct access to host folders: existence, creation, the working folder
// and listings filtered by wildcard patterns (StringUtils::WildcardMatch
// on the entry's name: "*" any run, "?" one character, case-sensitive).
//
// Listing entries are "path/name" strings made with the C library's
// calloc; the caller releases each with free(), not Memory::Free. Nothing
// here logs; failures show only in the results.
class Directory {
public:
    static bool Exists(const char* path);
    // One folder, permission bits 0777 under the process's mask; false when
    // it exists already or its parent is missing.
    static bool Create(const char* path);
    // False when the working folder's path does not fit in size bytes.
    static bool GetCurrentWorkingDirectory(char* buffer, size_t size);

    // Appends the files of path (with recursive, of every folder below it)
    // whose names match pattern, then sorts the whole list byte-wise. Links
    // count as files; a folder that cannot be opened adds nothing.
    static void GetFiles(std::vector<char*>* list, const char* path, const char* pattern, bool recursive);
    static std::vector<char*> GetFiles(const char* path, const char* pattern, bool recursive);
    // Appends the subfolders of path whose names match pattern, in listing
    // order; with recursive, each folder is followed by its own subfolders,
    // and folders whose names do not match are still searched.
    static void GetDirectories(std::vector<char*>* list, const char* path, const char* pattern, bool recursive);
    static std::vector<char*> GetDirectories(const char* path, const char* pattern, bool recursive);

    // Sort order of GetFiles: true when a sorts before b byte-wise.
    static bool CompareFunction(char* a, char* b);

    // Some file systems list every entry with an unknown type, and the
    // listings then ask the file itself (lstat). Setting this makes them
    // ask for every entry, so that path can be tried anywhere.
    static bool IgnoreListedEntryTypes;
};

#endif /* ENGINE_FILESYSTEM_DIRECTORY_H */
