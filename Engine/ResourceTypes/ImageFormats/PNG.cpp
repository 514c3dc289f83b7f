// PNG loading through libspng: indexed files as palette indices, every
// other file as colour words in the back end's pixel order.
#include <Engine/ResourceTypes/ImageFormats/PNG.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Compression/ZLibStream.h>

#include <new>
#include <spng.h>

// Each chunk, and all cached chunk data together, may take at most this
// many bytes; libspng refuses a file that claims more.
static const size_t PNG_CHUNK_LIMIT = 0x4000000;

// Fills the PNG from the file bytes held by ctx; false after an error.
// Bits of one pixel as the file stores it.
static uint64 StoredBitsPerPixel(const struct spng_ihdr& header) {
    static const uint8 channels[7] = {1, 0, 3, 1, 2, 0, 4}; // by colour type
    return (uint64)(header.color_type < 7 ? channels[header.color_type] : 0) * header.bit_depth;
}

static bool Decode(PNG* png, spng_ctx* ctx, const char* path, size_t fileSize, const ImageOptions& options) {
    spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_chunk_limits(ctx, PNG_CHUNK_LIMIT, PNG_CHUNK_LIMIT);
    uint64 sideLimit = options.MaxPixels < 0x7FFFFFFF ? options.MaxPixels : 0x7FFFFFFF;
    spng_set_image_limits(ctx, (uint32)sideLimit, (uint32)sideLimit);

    struct spng_ihdr header;
    int result = spng_get_ihdr(ctx, &header);
    if (result) {
        Log::Print(Log::LOG_ERROR, "spng_ctx_new() failed! %s", spng_strerror(result));
        return false;
    }
    if (!ImageFormat::CheckSize(header.width, header.height, options.MaxPixels, "PNG", path))
        return false;
    // The rows inflate from the file's data, so they cannot be more than
    // deflate's best ratio makes of the whole file: a header that claims
    // more is a bomb, refused before the pixels are allocated.
    uint64 storedBytes = (uint64)header.height * ((header.width * StoredBitsPerPixel(header) + 7) / 8);
    if (storedBytes > ZLibStream::MaxInflatedSize(fileSize)) {
        Log::Print(Log::LOG_ERROR, "PNG of size %u x %u cannot come from %zu bytes! (%s)", header.width,
            header.height, fileSize, path);
        return false;
    }
    png->Width = header.width;
    png->Height = header.height;

    struct spng_plte palette;
    bool indexed = header.color_type == SPNG_COLOR_TYPE_INDEXED && options.KeepIndices;
    if (indexed) {
        result = spng_get_plte(ctx, &palette);
        if (result == SPNG_ECHUNKAVAIL)
            indexed = false;
        else if (result) {
            Log::Print(Log::LOG_ERROR, "spng_get_plte() failed! %s", spng_strerror(result));
            return false;
        }
    }

    int format = indexed ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
    size_t pixels = (size_t)png->Width * png->Height;
    size_t decodedSize = 0;
    result = spng_decoded_image_size(ctx, format, &decodedSize);
    if (!result && !indexed && decodedSize != pixels * 4)
        result = SPNG_EOVERFLOW;
    if (result) {
        Log::Print(Log::LOG_ERROR, "spng_decode_image() failed! %s", spng_strerror(result));
        return false;
    }

    png->Data = (uint32*)Memory::TrackedMalloc("PNG::Data", pixels * sizeof(uint32));
    if (!png->Data)
        return false;

    if (!indexed) {
        // RGBA bytes decode straight into Data and are reordered in place.
        result = spng_decode_image(ctx, png->Data, decodedSize, format, SPNG_DECODE_TRNS);
        if (result) {
            Log::Print(Log::LOG_ERROR, "spng_decode_image() failed! %s", spng_strerror(result));
            return false;
        }
        png->ReadPixelDataARGB((uint8*)png->Data, 4, options.PixelFormat);
        return true;
    }

    // Zeroed on purpose: for interlaced files below 8 bits libspng ORs each
    // pass's indices into the row bytes instead of storing them.
    uint8* indices = (uint8*)Memory::Calloc(1, decodedSize ? decodedSize : 1);
    if (!indices)
        return false;
    result = spng_decode_image(ctx, indices, decodedSize, format, SPNG_DECODE_TRNS);
    if (result) {
        Log::Print(Log::LOG_ERROR, "spng_decode_image() failed! %s", spng_strerror(result));
        Memory::Free(indices);
        return false;
    }
    if (header.bit_depth == 8) {
        for (size_t i = 0; i < pixels; i++)
            png->Data[i] = indices[i];
    }
    else
        png->ReadPixelBitstream(indices, header.bit_depth);
    Memory::Free(indices);

    png->Colors = (uint32*)Memory::TrackedCalloc("PNG::Colors", 256, sizeof(uint32));
    if (!png->Colors)
        return false;
    // The palette's own transparency (tRNS) is not applied: palette
    // drawing has its own rule for which index is see-through.
    uint32 entries = palette.n_entries < 256 ? palette.n_entries : 256;
    for (uint32 i = 0; i < entries; i++) {
        const spng_plte_entry& entry = palette.entries[i];
        png->Colors[i] = ImageFormat::ToNative(0xFF000000 | entry.red << 16 | entry.green << 8 | entry.blue, options.PixelFormat);
    }
    png->Paletted = true;
    png->NumPaletteColors = 256;
    return true;
}

PNG* PNG::Load(const char* path, const ImageOptions& options) {
    return LoadFile<PNG>(path, options);
}

PNG* PNG::Load(const uint8* bytes, size_t size, const char* name, const ImageOptions& options) {
    if (!name)
        name = "";
    PNG* png = new (std::nothrow) PNG;
    if (!png)
        return NULL;
    spng_ctx* ctx = spng_ctx_new(0);
    bool loaded = false;
    if (!ctx)
        Log::Print(Log::LOG_ERROR, "spng_ctx_new() failed!");
    else {
        spng_set_png_buffer(ctx, bytes, size);
        loaded = Decode(png, ctx, name, size, options);
        spng_ctx_free(ctx);
    }
    if (!loaded) {
        // libspng's messages do not say which file it was.
        Log::Print(Log::LOG_ERROR, "Could not read \"%s\" as PNG!", name);
        Release(png);
        return NULL;
    }
    return png;
}

bool PNG::Save(const char* path) {
    return RefuseSave("PNG", path);
}

bool PNG::Save(PNG* png, const char* path) {
    return png && png->Save(path);
}

void PNG::ReadPixelBitstream(const uint8* data, int bitDepth) {
    uint32 mask = (1u << bitDepth) - 1;
    int perByte = 8 / bitDepth;
    size_t rowBytes = ((size_t)bitDepth * Width + 7) / 8;
    for (uint32 y = 0; y < Height; y++) {
        const uint8* row = data + rowBytes * y;
        uint32* out = Data + (size_t)Width * y;
        uint32 x = 0;
        for (size_t i = 0; i < rowBytes; i++) {
            uint8 byte = row[i];
            for (int k = 1; k <= perByte && x < Width; k++)
                out[x++] = (byte >> (8 - bitDepth * k)) & mask;
        }
    }
}

void PNG::ReadPixelDataARGB(const uint8* source, int channels, uint32 pixelFormat) {
    size_t count = (size_t)Width * Height;
    bool argb = pixelFormat == SDL_PIXELFORMAT_ARGB8888;
    if (channels == 4) {
        // Read as a little-endian word, RGBA bytes are already ABGR.
        if (!argb) {
            if (source != (const uint8*)Data)
                memcpy(Data, source, count * 4);
            return;
        }
        for (size_t i = 0; i < count; i++) {
            uint32 word;
            memcpy(&word, source + i * 4, 4);
            Data[i] = (word & 0xFF00FF00) | (word & 0xFF) << 16 | (word >> 16 & 0xFF);
        }
        return;
    }
    for (size_t i = 0; i < count; i++) {
        const uint8* p = source + i * 3;
        if (argb)
            Data[i] = 0xFF000000 | (uint32)p[0] << 16 | (uint32)p[1] << 8 | p[2];
        else
            Data[i] = 0xFF000000 | (uint32)p[2] << 16 | (uint32)p[1] << 8 | p[0];
    }
}
