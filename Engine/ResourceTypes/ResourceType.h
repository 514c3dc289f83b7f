#ifndef ENGINE_RESOURCETYPES_RESOURCETYPE_H
#define ENGINE_RESOURCETYPES_RESOURCETYPE_H

#include <Engine/Includes/Standard.h>

// One entry of a scene resource list: the CRC-32 of the path, the loaded
// object (an ISprite*, Image*, IModel* or ISound*, by list) and its unload
// scope (0 scene, 1 game).
struct ResourceType {
    uint32 FilenameHash = 0;
    void* Object = NULL;
    uint32 UnloadPolicy = 0;
};

#endif /* ENGINE_RESOURCETYPES_RESOURCETYPE_H */
