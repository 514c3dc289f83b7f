#ifndef ENGINE_RESOURCETYPES_IMAGEFORMATS_PNG_H
#define ENGINE_RESOURCETYPES_IMAGEFORMATS_PNG_H

#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>

// PNG files of every colour type, depth and interlace, decoded by libspng.
// An indexed file stays indexed only when the options keep indices;
// otherwise, as every other file, it becomes colour words with its
// transparency applied.
class PNG : public ImageFormat {
public:
    // Null, after an error message, when the file cannot be opened or
    // decoded. Chunks whose checksums are wrong are accepted, as they always
    // have been: files that games ship may carry them.
    static PNG* Load(const char* path, const ImageOptions& options);
    // The same from file bytes already in memory; name is for messages.
    static PNG* Load(const uint8* bytes, size_t size, const char* name, const ImageOptions& options);

    // PNG files cannot be written: false, with the file left as it was.
    bool Save(const char* path) override;
    static bool Save(PNG* png, const char* path);

    // Unpacks rows of 1-, 2- or 4-bit indices (each row ceil(depth x Width
    // / 8) bytes, most significant bits first) into Data.
    void ReadPixelBitstream(const uint8* data, int bitDepth);
    // Turns 8-bit RGBA (4 channels) or RGB (3) samples into colour words of
    // the pixel format in Data. With 4 channels source may be Data itself.
    void ReadPixelDataARGB(const uint8* source, int channels, uint32 pixelFormat);
};

#endif /* ENGINE_RESOURCETYPES_IMAGEFORMATS_PNG_H */
