#ifndef ENGINE_RESOURCETYPES_SCENEFORMATS_TILEDMAPREADER_H
#define ENGINE_RESOURCETYPES_SCENEFORMATS_TILEDMAPREADER_H

#include <Engine/Includes/Standard.h>

// Tiled TMX maps: tilesets, tile layers, object groups and properties.
//
// Not read yet: a map loads as an empty scene, and the load is
// reported as failed.
class TiledMapReader {
public:
    static bool Read(const char* path, const char* folder);
};

#endif /* ENGINE_RESOURCETYPES_SCENEFORMATS_TILEDMAPREADER_H */
