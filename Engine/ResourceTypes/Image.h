#ifndef ENGINE_RESOURCETYPES_IMAGE_H
#define ENGINE_RESOURCETYPES_IMAGE_H

#include <Engine/Includes/Standard.h>

struct Texture;

// A reference-counted image resource. The scene's image list holds one
// reference, each material texture slot that shows the image another; the
// holder that drops the last one deletes the image.
//
// Decoding and the image's texture arrive with the image formats; for now
// an image is its name, its list index and its count.
class Image {
public:
    char* Filename;    // owned copy; may be null
    int32 ID;          // index in the scene's image list; -1 until stored there
    uint32 References; // 1 when made
    Texture* ImageTexture; // the loaded texture; null until image formats load one

    explicit Image(const char* filename);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // One more reference; returns the image.
    Image* AddRef();
    // One reference fewer; true when that was the last, and the caller then
    // deletes the image. A count that is already 0 (a reference dropped
    // twice) is logged and left alone, and gives false, so the image is not
    // deleted a second time.
    bool TakeRef();
};

#endif /* ENGINE_RESOURCETYPES_IMAGE_H */
