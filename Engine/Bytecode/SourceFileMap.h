#ifndef ENGINE_BYTECODE_SOURCEFILEMAP_H
#define ENGINE_BYTECODE_SOURCEFILEMAP_H

// Incremental recompilation of the game's scripts at start-up, and the map
// of which compiled files declare each script class.
//
// Sources are the "*.zsl" files under "Scripts"; each compiles into
// "Resources/Objects/%08X.ibc", named by its file hash (the combined hash
// of its path below "Scripts", without the extension). Two maps persist
// between runs:
//   "SourceFileMap.bin" (working folder): {u32 file hash, u32 text hash}
//     records, then the u32 checksum of the list of source paths;
//   "Resources/Objects/Objects.zcm", read as the resource
//     "Objects/Objects.zcm": "ZMAP", bytes 0 1 2 3, u32 class count, then
//     per class {u32 class name hash, u32 n, n u32 file hashes}.
// All little-endian. A class's file list holds the file with its plain
// declaration first and the files extending it after, the order in which
// the script manager runs them. A game shipped without sources runs from
// the class map and the compiled files alone (in a pack or a folder).
//
// Only changed sources compile: a source whose text hash matches the one
// recorded, and whose compiled file exists, is left alone. Adding,
// removing or renaming a source changes the path checksum and rebuilds
// everything; so does a class map that is missing or unreadable, since the
// class entries of the files left alone would be lost otherwise.

#include <Engine/Includes/Standard.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

class SourceFileMap {
public:
    static bool Initialized;
    static HashMap<uint32>* Checksums;                // file hash -> text hash of the source last compiled
    static HashMap<std::vector<uint32>*>* ClassMap;   // class name hash -> file hashes; owns the lists
    static uint32 DirectoryChecksum;                  // of the sorted source paths
    static uint32 Magic;                              // "ZMAP" read as a little-endian u32
    // The class map was read whole at CheckInit; false for a missing or
    // unreadable one, which makes the next build a full one.
    static bool ClassMapLoaded;

    // Loads both maps once; later calls do nothing.
    static void CheckInit();
    // CheckInit, then recompiles what changed and writes the maps when
    // anything did.
    static void CheckForUpdate();
    static void Dispose();

    // Readers of the two files' bytes (outside data: every count is
    // checked against the bytes there are). ReadClassMap fills ClassMap,
    // which it empties first, and is false, with the map left empty and an
    // error logged, for anything but a whole, well-formed map.
    // ReadChecksums fills Checksums and DirectoryChecksum; false for fewer
    // than 4 bytes.
    static bool ReadClassMap(const uint8* data, size_t size);
    static bool ReadChecksums(const uint8* data, size_t size);
    // The bytes of the class map file as they would be written; the caller
    // frees them with Memory::Free.
    static uint8* WriteClassMap(size_t* size);

    // Records that a compiled file declares a class (`extension`: with a
    // plus sign): a plain declaration goes to the front of the class's
    // list, an extension to the back, and a file is listed once.
    static void AddClassFile(uint32 classHash, uint32 fileHash, bool extension);
    // Takes a file out of every class's list, and drops classes left with
    // none; done before a file is recompiled, so that a class it no longer
    // declares stops naming it.
    static void RemoveFile(uint32 fileHash);

private:
    static void ClearClassMap();
};

#endif /* ENGINE_BYTECODE_SOURCEFILEMAP_H */
