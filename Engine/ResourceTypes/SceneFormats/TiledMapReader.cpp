// Tiled maps: the entry point scene loading calls; the format itself is
// not read yet.
#include <Engine/ResourceTypes/SceneFormats/TiledMapReader.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Scene.h>

bool TiledMapReader::Read(const char* path, const char* folder) {
    // What every reader does first: the scene's draw groups.
    Scene::PriorityPerLayer = Scene::BasePriorityPerLayer;
    Scene::InitPriorityLists();
    Log::Print(Log::LOG_WARN, "Tiled maps are not read yet: \"%s\" loads as an empty scene.", path ? path : "");
    return false;
}
