#ifndef ENGINE_RESOURCETYPES_RESOURCEMANAGER_H
#define ENGINE_RESOURCETYPES_RESOURCEMANAGER_H

#include <Engine/Includes/Standard.h>

class Stream;

// Turns a resource name (a path relative to the game's data, such as
// "GameConfig.xml") into the resource's bytes. Names are normalised with
// StringUtils::NormalizePath first, so lookups are case-sensitive and
// "Objects/../GameConfig.xml" is "GameConfig.xml". A name that after
// normalising is absolute or climbs out of the data (holds a ".." element)
// is refused with a warning, wherever the data lies.
//
// A game's data is the resource pack "Data.zavel", optionally overlaid
// entry by entry by one mod pack, and the folder "Resources" for every name
// that no pack holds. The program only reads packs; an outside tool makes
// them.
//
// Pack file, little-endian: "ZAVEL", 3 bytes not interpreted, a 16-bit
// entry count, then 32 bytes per entry: the CRC-32 of the normalised name
// (4), the absolute offset of the stored bytes (8), the resource's size
// (8), a flag (4; 2 marks enciphered data) and the stored byte count (8),
// which when it differs from the size is one zlib stream that inflates to
// exactly the size. Packs are outside data: the table must fit in the file,
// and an entry whose bytes lie outside the pack or do not inflate to its
// size fails to load with a logged error.
//
// Loads may run on several threads: the entries of a pack share one stream
// position, so every pack read runs under one lock.
class ResourceManager {
public:
    static bool UsingDataFolder; // no data pack: names go to "Resources" unless a mod pack holds them
    static bool UsingModPack;

    // Opens the data pack at path ("Data.zavel" when null) when it exists,
    // then the mod pack when modPack names a file that exists. The
    // application passes the [game] "modpacks" setting as modPack.
    static void Init(const char* path, const char* modPack);
    static void Init(const char* path);
    // Adds the pack file's entries; a later entry of a key replaces the
    // earlier one. Logs and returns false when the file does not open or is
    // not a sound pack, and then adds nothing. Needs Init.
    static bool Load(const char* path);
    // The same over an open stream, which the manager keeps (and closes at
    // Dispose) when its table was read and closes at once otherwise. label
    // names the pack in messages.
    static bool Load(Stream* stream, const char* label);

    // On success *data is a new Memory::Malloc block of *size + 1 bytes
    // whose last byte is 0, owned by the caller; on failure neither output
    // is written. A missing resource fails without a message; the caller
    // reports it.
    static bool LoadResource(const char* name, uint8** data, size_t* size);
    static bool ResourceExists(const char* name);
    // "Resources/<name>" and "<name>" into buffer, cut to size.
    static void PrefixResourcePath(char* buffer, size_t size, const char* name);
    static void PrefixParentPath(char* buffer, size_t size, const char* name);
    // Closes every pack and forgets their entries; names go to the folder
    // again.
    static void Dispose();
};

// One pack entry as the registry keeps it.
struct ResourceRegistryItem {
    Stream* Table;    // the open pack that holds it
    const char* Pack; // its name, for messages
    uint64 Offset;
    uint64 Size;
    uint32 DataFlag;
    uint64 CompressedSize;
};

#endif /* ENGINE_RESOURCETYPES_RESOURCEMANAGER_H */
