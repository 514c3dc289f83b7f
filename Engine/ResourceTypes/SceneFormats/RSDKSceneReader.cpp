// RSDK scenes: the entry points scene loading calls; the format itself is
// not read yet.
#include <Engine/ResourceTypes/SceneFormats/RSDKSceneReader.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/Stream.h>
#include <Engine/Scene.h>

static bool LoadEmpty(const char* path) {
    Log::Print(Log::LOG_WARN, "RSDK scenes are not read yet: \"%s\" loads as an empty scene.", path);
    return false;
}

bool RSDKSceneReader::Read(const char* path, const char* folder) {
    return LoadEmpty(path ? path : "");
}

bool RSDKSceneReader::Read(Stream* stream, const char* folder) {
    if (stream)
        stream->Close();
    return LoadEmpty(Scene::CurrentScene);
}
