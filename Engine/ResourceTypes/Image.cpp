#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/Utilities/StringUtils.h>

Image::Image(const char* filename) {
    Filename = filename ? StringUtils::Duplicate(filename) : NULL;
    ID = -1;
    References = 1;
    ImageTexture = NULL;
}

Image::~Image() {
    Memory::Free(Filename);
    Filename = NULL;
}

Image* Image::AddRef() {
    References++;
    return this;
}

bool Image::TakeRef() {
    if (References == 0) {
        Log::Print(Log::LOG_ERROR, "Image \"%s\" has no reference left to drop!", Filename ? Filename : "");
        return false;
    }
    return --References == 0;
}
