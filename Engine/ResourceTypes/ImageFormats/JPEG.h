#ifndef ENGINE_RESOURCETYPES_IMAGEFORMATS_JPEG_H
#define ENGINE_RESOURCETYPES_IMAGEFORMATS_JPEG_H

#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>

// JPEG files are recognised by their leading bytes but not decoded: the
// engine carries no JPEG decoder.
class JPEG : public ImageFormat {
public:
    // Always null.
    static JPEG* Load(const char* path);

    // JPEG files cannot be written: false, with the file left as it was.
    bool Save(const char* path) override;
    static bool Save(JPEG* jpeg, const char* path);
};

#endif /* ENGINE_RESOURCETYPES_IMAGEFORMATS_JPEG_H */
