// JPEG: recognised, never decoded or written.
#include <Engine/ResourceTypes/ImageFormats/JPEG.h>

#include <Engine/Diagnostics/Log.h>

JPEG* JPEG::Load(const char* path) {
    return NULL;
}

bool JPEG::Save(const char* path) {
    Log::Print(Log::LOG_ERROR, "Saving JPEG files is not supported! (%s)", path ? path : "");
    return false;
}

bool JPEG::Save(JPEG* jpeg, const char* path) {
    return jpeg && jpeg->Save(path);
}
