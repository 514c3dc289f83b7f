#ifndef ENGINE_RESOURCETYPES_RESOURCEMANAGER_H
#define ENGINE_RESOURCETYPES_RESOURCEMANAGER_H

#include <Engine/Includes/Standard.h>

// Turns a resource name (a path relative to the game's data, such as
// "GameConfig.xml") into the resource's bytes. Names are normalised with
// StringUtils::NormalizePath first, so lookups are case-sensitive and
// "Objects/../GameConfig.xml" is "GameConfig.xml".
//
// For now resources come only from the plain "Resources" folder of the
// working directory; resource packs are not read yet. A name that after
// normalising is absolute or climbs out of the folder (holds a ".."
// element) is refused with a warning.
class ResourceManager {
public:
    static bool UsingDataFolder; // true: names are looked up in "Resources"
    static bool UsingModPack;

    // path names the data pack ("Data.zavel" when null); packs are not
    // read yet, so this only readies the folder lookup.
    static void Init(const char* path);
    // On success *data is a new Memory::Malloc block of *size + 1 bytes
    // whose last byte is 0, owned by the caller; on failure neither output
    // is written. A missing resource fails without a message; the caller
    // reports it.
    static bool LoadResource(const char* name, uint8** data, size_t* size);
    static bool ResourceExists(const char* name);
    // "Resources/<name>" and "<name>" into buffer, cut to size.
    static void PrefixResourcePath(char* buffer, size_t size, const char* name);
    static void PrefixParentPath(char* buffer, size_t size, const char* name);
    static void Dispose();
};

#endif /* ENGINE_RESOURCETYPES_RESOURCEMANAGER_H */
