#ifndef ENGINE_RESOURCETYPES_RESOURCETYPE_H
#define ENGINE_RESOURCETYPES_RESOURCETYPE_H

#include <Engine/Includes/Standard.h>

// Unload scopes of the scene's resources: scene resources go at the next
// scene load, game resources at exit. Any scope of 0 or less is the scene
// scope and any above it the game scope.
enum {
    SCOPE_SCENE = 0,
    SCOPE_GAME = 1,
};

// One entry of a scene resource list. Scripts know the resource by the
// entry's position in its list.
struct ResourceType {
    uint32 FilenameHash = 0; // CRC-32 of the normalised path (fonts: and the size)
    void* Object = NULL;     // the list's kind: ISprite*, Image*, IModel* or ISound*
    uint32 UnloadPolicy = SCOPE_SCENE;
};

#endif /* ENGINE_RESOURCETYPES_RESOURCETYPE_H */
