// JPEG: recognised, never decoded or written.
#include <Engine/ResourceTypes/ImageFormats/JPEG.h>

JPEG* JPEG::Load(const char* path) {
    return NULL;
}

bool JPEG::Save(const char* path) {
    return RefuseSave("JPEG", path);
}

bool JPEG::Save(JPEG* jpeg, const char* path) {
    return jpeg && jpeg->Save(path);
}
