// Tiled maps: the entry point scene loading calls; the format itself is
// not read yet.
#include <Engine/ResourceTypes/SceneFormats/TiledMapReader.h>

#include <Engine/Diagnostics/Log.h>

bool TiledMapReader::Read(const char* path, const char* folder) {
    Log::Print(Log::LOG_WARN, "Tiled maps are not read yet: \"%s\" loads as an empty scene.", path ? path : "");
    return false;
}
