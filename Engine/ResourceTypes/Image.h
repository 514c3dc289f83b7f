#ifndef ENGINE_RESOURCETYPES_IMAGE_H
#define ENGINE_RESOURCETYPES_IMAGE_H

#include <Engine/Includes/Standard.h>

class ImageFormat;
struct ImageOptions;
struct Texture;

// A reference-counted image resource: an image file made into a texture.
// The scene's image list holds one reference, each material texture slot
// that shows the image another; the holder that drops the last one
// deletes the image.
class Image {
public:
    char* Filename;        // owned copy; may be null
    int32 ID;              // index in the scene's image list; -1 until stored there
    uint32 References;     // 1 when made
    Texture* ImageTexture; // null when the file could not be loaded

    // Loads the texture at once (LoadTextureFromResource).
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
    // Releases the name and the texture; the destructor calls it.
    void Dispose();

    // The texture of an image file: the format is chosen by the file's
    // leading bytes (PNG, JPEG), else by ".gif" in the path. Null for a
    // path that does not open (silently), a format that is not known, or a
    // file that does not decode.
    Texture* LoadTextureFromResource(const char* path);

    // What the engine's decoders are told: indices kept while
    // Graphics::UsePalettes is set, colour words in the back end's
    // preferred order, at most ImageFormat::MaxPixels pixels.
    static ImageOptions DecodeOptions();

    // Decodes an image file as LoadTextureFromResource does, logging as it
    // does, and hands over the format object (the caller deletes it and
    // frees its Data); null on every failure.
    static ImageFormat* LoadFormat(const char* path);
    // Decodes the file as that format, timed and logged as above, with the
    // options given or DecodeOptions(); null, after "PNG could not be
    // loaded!" (or JPEG, GIF), when it gives no pixels.
    enum Format { FORMAT_PNG, FORMAT_JPEG, FORMAT_GIF };
    static ImageFormat* LoadFormat(const char* path, Format format);
    static ImageFormat* LoadFormat(const char* path, Format format, const ImageOptions& options);

    // The texture of decoded pixels; takes the format object and deletes it.
    static Texture* CreateTexture(const char* path, ImageFormat* image);

    // Makes the texture from decoded pixels, taking data and palette.
    static Texture* CreateTexture(const char* path, uint32 width, uint32 height, uint32* data, uint32* palette,
        uint32 paletteCount);
};

#endif /* ENGINE_RESOURCETYPES_IMAGE_H */
