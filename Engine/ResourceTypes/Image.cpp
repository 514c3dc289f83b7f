// Image resources: reference counting, and the path from an image file's
// bytes to its texture.
#include <Engine/ResourceTypes/Image.h>

#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/IO/Stream.h>
#include <Engine/ResourceTypes/ImageFormats/GIF.h>
#include <Engine/ResourceTypes/ImageFormats/JPEG.h>
#include <Engine/ResourceTypes/ImageFormats/PNG.h>
#include <Engine/Utilities/StringUtils.h>

// Takes an image file through a decoder to a graphics texture, which a counted Image object holds.
// LoadFormat picks the decoder from the file's first bytes or its name, and CreateTexture then
// uses up the decoded image and frees its pixels. Callers that already know the format, such as
// sprite sheets, enter at the later steps. An Image starts with one reference, and a failed load
// leaves its ImageTexture null.
Image::Image(const char* filename) {
    Filename = filename ? StringUtils::Duplicate(filename) : NULL;
    ID = -1;
    References = 1;
    ImageTexture = Filename ? LoadTextureFromResource(Filename) : NULL;
}

Image::~Image() {
    Dispose();
}

Image* Image::AddRef() {
    References++;
    return this;
}

// True just for the call that drops the last reference: with two held, the first call gives false
// and the second true. Nothing is freed here, so the caller acts on the true. A further call is
// refused, which keeps the count from going below zero.
bool Image::TakeRef() {
    if (References == 0) {
        Log::Print(Log::LOG_ERROR, "Image \"%s\" has no reference left to drop!", Filename ? Filename : "");
        return false;
    }
    return --References == 0;
}

void Image::Dispose() {
    Memory::Free(Filename);
    // Cleared, like the texture below, so that the destructor does not free it again after an
    // explicit Dispose.
    Filename = NULL;
    if (ImageTexture)
        Graphics::DisposeTexture(ImageTexture);
    ImageTexture = NULL;
}

ImageOptions Image::DecodeOptions() {
    ImageOptions options;
    options.KeepIndices = Graphics::UsePalettes;
    options.PixelFormat = Graphics::PreferredPixelFormat;
    options.MaxPixels = ImageFormat::MaxPixels;
    return options;
}

ImageFormat* Image::LoadFormat(const char* path) {
    Stream* stream = ImageFormat::OpenStream(path);
    if (!stream)
        return NULL;
    // A file shorter than four bytes reads zeros for what it lacks, which
    // match no magic.
    uint32 magic = stream->ReadUInt32();
    // The decoders open the file again from its path, so this stream serves the magic alone.
    stream->Close();

    // The value is read low byte first: a PNG file opens with 89 50 4E 47. JPEG is told by two
    // bytes, FF D8, hence the mask.
    if (magic == 0x474E5089)
        return LoadFormat(path, FORMAT_PNG);
    if ((magic & 0xFFFF) == 0xD8FF)
        return LoadFormat(path, FORMAT_JPEG);
    // The name counts only when neither magic matched, so a PNG file named ".gif" still decodes as
    // PNG.
    if (StringUtils::StrCaseStr(path, ".gif"))
        return LoadFormat(path, FORMAT_GIF);
    Log::Print(Log::LOG_ERROR, "Unsupported image format! %s", path);
    return NULL;
}

ImageFormat* Image::LoadFormat(const char* path, Format format) {
    return LoadFormat(path, format, DecodeOptions());
}

ImageFormat* Image::LoadFormat(const char* path, Format format, const ImageOptions& options) {
    // Indexed by format, so the order has to follow the enum's values.
    static const char* names[] = {"PNG", "JPEG", "GIF"};
    double start = Clock::GetTicks();
    ImageFormat* image = NULL;
    switch (format) {
    case FORMAT_PNG:
        image = PNG::Load(path, options);
        break;
    case FORMAT_JPEG:
        image = JPEG::Load(path);
        break;
    case FORMAT_GIF:
        image = GIF::Load(path, options);
        break;
    }
    // An image object without pixels is a failure too, and is released here.
    if (!image || !image->Data) {
        ImageFormat::Release(image);
        Log::Print(Log::LOG_ERROR, "%s could not be loaded!", names[format]);
        return NULL;
    }
    Log::Print(Log::LOG_VERBOSE, "%s load took %.3f ms (%s)", names[format], Clock::GetTicks() - start, path);
    return image;
}

Texture* Image::LoadTextureFromResource(const char* path) {
    ImageFormat* image = LoadFormat(path);
    return image ? CreateTexture(path, image) : NULL;
}

// Takes over image, which is gone on return even when the result is null.
Texture* Image::CreateTexture(const char* path, ImageFormat* image) {
    uint32 width = image->Width;
    uint32 height = image->Height;
    uint32* data = image->Data;
    // Detached before the delete below, because the pixels must outlive the image object; the
    // overload called last frees them.
    image->Data = NULL;
    Memory::Track(data, "Texture::Data");
    uint32* palette = image->Paletted ? image->GetPalette() : NULL;
    uint32 paletteCount = palette ? image->NumPaletteColors : 0;
    delete image;
    return CreateTexture(path, width, height, data, palette, paletteCount);
}

Texture* Image::CreateTexture(const char* path, uint32 width, uint32 height, uint32* data, uint32* palette,
    uint32 paletteCount) {
    // The flag set here holds for this one texture and is cleared again after the create call. An
    // oversized image only gets a warning, and creation is still tried.
    if (Graphics::ForceSoftwareTextures())
        Graphics::NoInternalTextures = true;
    else if (width > Graphics::MaxTextureWidth || height > Graphics::MaxTextureHeight)
        Log::Print(Log::LOG_WARN, "Image file \"%s\" of size %d x %d is larger than maximum size of %d x %d!", path,
            (int)width, (int)height, (int)Graphics::MaxTextureWidth, (int)Graphics::MaxTextureHeight);

    // The texture copies the pixels; it takes the palette.
    Texture* texture = Graphics::CreateTextureFromPixels(width, height, data, (int)(width * 4));
    // When no texture was made nothing takes the palette, so it is freed here.
    if (texture && palette)
        Graphics::SetTexturePalette(texture, palette, paletteCount);
    else
        Memory::Free(palette);

    Graphics::NoInternalTextures = false;
    Memory::Free(data);
    return texture;
}
