// JPEG: recognised, never decoded or written.
#include <Engine/ResourceTypes/ImageFormats/JPEG.h>

#include <Engine/Diagnostics/Log.h>

// Said, with the file, so that a game maker sees which image to convert.
JPEG* JPEG::Load(const char* path) {
    Log::Print(Log::LOG_ERROR, "JPEG files are not decoded! (%s)", path ? path : "");
    return NULL;
}

bool JPEG::Save(const char* path) {
    return RefuseSave("JPEG", path);
}

bool JPEG::Save(JPEG* jpeg, const char* path) {
    return jpeg && jpeg->Save(path);
}
