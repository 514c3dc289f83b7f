// The base of the image formats: palette copies, colour order, and the file
// access and size checks that every loader shares.
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/FileStream.h>
#include <Engine/IO/ResourceStream.h>

// Loading runs from OpenStream through ReadFile, whose block LoadFile passes to a format's own
// Load and then frees. The decoder puts its dimensions through CheckSize, and Release discards an
// image whose decoding failed. CheckSize judges by the limit passed to it, so changing this shared
// value affects only callers that copy it into their options.
uint64 ImageFormat::MaxPixels = (uint64)1 << 28;

bool ImageFormat::Save(const char* path) {
    return false;
}

ImageFormat::~ImageFormat() {
    Memory::Free(Colors);
}

uint32* ImageFormat::GetPalette() {
    if (!Colors || !NumPaletteColors)
        return NULL;
    // Null can also mean that this allocation failed, not just that there is no palette.
    uint32* palette = (uint32*)Memory::TrackedMalloc("ImageFormat::Colors", NumPaletteColors * sizeof(uint32));
    if (palette)
        memcpy(palette, Colors, NumPaletteColors * sizeof(uint32));
    return palette;
}

Stream* ImageFormat::OpenStream(const char* path) {
    if (!path)
        return NULL;
    if (strncmp(path, "file://", 7) == 0)
        return FileStream::New(path + 7, FileStream::READ_ACCESS);
    return ResourceStream::New(path);
}

uint8* ImageFormat::ReadFile(const char* path, size_t* size) {
    Stream* stream = OpenStream(path);
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Could not open file '%s'!", path ? path : "");
        return NULL;
    }
    uint64 length = stream->Length();
    // One spare byte, so that an empty file still gives a block.
    uint8* data = length < SIZE_MAX ? (uint8*)Memory::Malloc((size_t)length + 1) : NULL;
    // A short read counts as failure, so decoders never see a partly filled block.
    bool read = data && stream->ReadBytes(data, (size_t)length) == length;
    stream->Close();
    if (!read) {
        Log::Print(Log::LOG_ERROR, "Could not open file '%s'!", path);
        Memory::Free(data);
        return NULL;
    }
    *size = (size_t)length;
    return data;
}

bool ImageFormat::CheckSize(uint64 width, uint64 height, uint64 maxPixels, const char* what, const char* path) {
    // Each side is bounded before multiplying: 2^32 x 2^32 would wrap to 0 in 64 bits and pass the
    // product test alone.
    if (width == 0 || height == 0 || width > maxPixels || height > maxPixels || width * height > maxPixels) {
        Log::Print(Log::LOG_ERROR, "%s of size %llu x %llu cannot be loaded (at most %llu pixels)! (%s)", what,
            (unsigned long long)width, (unsigned long long)height, (unsigned long long)maxPixels, path);
        return false;
    }
    return true;
}

void ImageFormat::Release(ImageFormat* image) {
    if (image) {
        // The destructor frees only Colors, so the pixels must go first, while the object can
        // still be read.
        Memory::Free(image->Data);
        delete image;
    }
}

bool ImageFormat::RefuseSave(const char* format, const char* path) {
    Log::Print(Log::LOG_ERROR, "Saving %s files is not supported! (%s)", format, path ? path : "");
    return false;
}
