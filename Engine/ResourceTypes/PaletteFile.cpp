// Palette files: every format Palette.LoadFromResource reads, and the
// writers that make them.

#include <Engine/ResourceTypes/PaletteFile.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ImageFormats/GIF.h>
#include <Engine/ResourceTypes/ImageFormats/PNG.h>
#include <Engine/Utilities/StringUtils.h>

#include <spng.h>

#include <algorithm>

namespace {

// Turns palette bytes into colour arrays supplied by the caller, and colour arrays back into file
// bytes. Load opens the resource, picks a reader from its path, and closes the resource once that
// reader has returned. The raw-byte readers parse through a ByteCursor, check the magic where
// there is one, and share ReadRow, so the conversion from RGB triplets to the caller's colour
// order sits in one place. GIF and PNG go through their image decoders instead, which yield whole
// colour tables. The writers run the other way: ARGBColors undoes the colour order first, then
// rows are appended as triplets or handed to an encoder.
const uint8 RSDKMagic[4] = {'C', 'F', 'G', 0};
const uint8 ZPALMagic[4] = {'Z', 'P', 'A', 'L'};

// Another magic changes nothing, but is said: a game maker who named the
// wrong file would otherwise see nothing at all.
bool NotOfTheFormat(ByteCursor& cursor, const char* reason) {
    // The failure has to be recorded before Report, whose result the readers return directly as
    // their own.
    cursor.FailAt(0, reason);
    return cursor.Report();
}

// Texts of a length byte and that many bytes.
bool SkipStrings(ByteCursor& cursor, int count) {
    // The loop does not test for failure after each text; a failed cursor stays failed, so one
    // check at the end covers them all. The count comes from a byte or a constant, so a damaged
    // file costs at most 255 rounds.
    for (int i = 0; i < count; i++)
        cursor.Text8();
    return !cursor.Failed();
}

// One row of 16 triplets into the palette, in the given order; false,
// with the row as it was, when the file ends inside it.
bool ReadRow(ByteCursor& cursor, uint32* row, uint32 pixelFormat) {
    // All 48 bytes are claimed before the first colour is stored, which is what keeps a row from
    // being half replaced.
    const uint8* at = cursor.Take(PaletteFile::ROW_BYTES);
    if (!at)
        return false;
    // Bytes 0x10, 0x20, 0x30 make 0xFF102030, which ToNative then puts in the caller's order:
    // 0xFF302010 where that order swaps red and blue.
    for (int i = 0; i < PaletteFile::ROW_COLORS; i++, at += 3)
        row[i] = ImageFormat::ToNative(0xFF000000 | (uint32)at[0] << 16 | (uint32)at[1] << 8 | at[2], pixelFormat);
    return true;
}

// Also used on ARGB copies and on a GIF's colour table, so whatever is passed must have ROWS full
// rows. Row 3 starts at colour 48.
uint32* RowOf(uint32* palette, int row) {
    return palette + row * PaletteFile::ROW_COLORS;
}

// The rows a row mask names, each stored; false when the file ended first.
// *stored counts the rows that were.
bool ReadMaskedRows(ByteCursor& cursor, uint32* palette, uint16 mask, uint32 pixelFormat, int* stored) {
    // Rows are packed in ascending order with no gaps for absent ones. Mask 0x0005 means 96 bytes
    // follow: the first 48 go to row 0, the next 48 to row 2.
    for (int row = 0; row < PaletteFile::ROWS; row++) {
        if (!(mask & (1 << row)))
            continue;
        if (!ReadRow(cursor, RowOf(palette, row), pixelFormat))
            return false;
        (*stored)++;
    }
    return true;
}

// The eight banks of an RSDK configuration, the cursor at the first.
// A file that ends inside them keeps the rows read before and is reported.
bool ReadRSDKBanks(ByteCursor& cursor, PaletteFile::Palette* palettes, uint32 pixelFormat) {
    int stored = 0;
    for (int bank = 0; bank < PaletteFile::RSDK_BANKS; bank++) {
        uint16 mask = cursor.U16();
        // The failure test comes before the mask is used, since a mask read past the end did not
        // come from the file. A bank with mask 0 takes just its two mask bytes, and the next bank
        // follows at once.
        if (cursor.Failed() || !ReadMaskedRows(cursor, palettes[bank], mask, pixelFormat, &stored))
            break;
    }
    cursor.Report();
    // Running out of data is no failure in itself: one stored row is enough for true, as the
    // caller must then mark the palettes as changed. A complete file whose masks are all 0 gives
    // false.
    return stored > 0;
}

// ---- writing

void PutUInt16(std::vector<uint8>& out, uint32 value) {
    out.push_back((uint8)value);
    out.push_back((uint8)(value >> 8));
}

// The colours as ARGB words, whatever their order (swapping red and blue
// twice gives them back).
std::vector<uint32> ARGBColors(const uint32* palette, uint32 pixelFormat) {
    // Works on a copy, so the caller's palette is left untouched while it is being written.
    std::vector<uint32> colors(palette, palette + PaletteFile::COLORS);
    for (uint32& color : colors)
        color = ImageFormat::ToNative(color, pixelFormat);
    return colors;
}

// Expects ARGB order, so callers pass colours through ARGBColors first. The top byte, alpha, is
// dropped; reading the row back makes every colour opaque.
void PutRow(std::vector<uint8>& out, const uint32* argb) {
    for (int i = 0; i < PaletteFile::ROW_COLORS; i++) {
        out.push_back((uint8)(argb[i] >> 16));
        out.push_back((uint8)(argb[i] >> 8));
        out.push_back((uint8)argb[i]);
    }
}

// The counterpart of ReadMaskedRows plus the mask before it. The output grows by 2 bytes and 48
// for each set bit, so mask 0 adds just the two mask bytes.
void PutMaskedRows(std::vector<uint8>& out, const uint32* palette, uint16 mask, uint32 pixelFormat) {
    std::vector<uint32> argb = ARGBColors(palette, pixelFormat);
    PutUInt16(out, mask);
    for (int row = 0; row < PaletteFile::ROWS; row++) {
        if (mask & (1 << row))
            PutRow(out, RowOf(argb.data(), row));
    }
}

// Reads RSDK_BANKS entries from both arrays, so each must hold at least eight, even if some masks
// are 0.
void PutRSDKBanks(std::vector<uint8>& out, const PaletteFile::Palette* palettes, const uint16* rowMasks,
    uint32 pixelFormat) {
    for (int bank = 0; bank < PaletteFile::RSDK_BANKS; bank++)
        PutMaskedRows(out, palettes[bank], rowMasks[bank], pixelFormat);
    out.push_back(0); // no sound effects
}

// Loads with indices kept or not as the format needs it. An empty file is
// no image; the decoders are not handed one.
template <typename Format>
Format* LoadImage(const uint8* bytes, size_t size, const char* name, bool keepIndices, ImageOptions options) {
    if (!bytes || !size)
        return NULL;
    // options was passed by value, so this override does not reach the caller's settings.
    options.KeepIndices = keepIndices;
    return Format::Load(bytes, size, name, options);
}

} // namespace

// The RSDK names are tested before the extensions, so "StageConfig.bin.act" is a stage
// configuration.
PaletteFile::Format PaletteFile::FormatOf(const char* path) {
    if (!path)
        return FORMAT_UNKNOWN;
    if (StringUtils::StrCaseStr(path, "StageConfig.bin"))
        return FORMAT_RSDK_STAGE;
    if (StringUtils::StrCaseStr(path, "GameConfig.bin"))
        return FORMAT_RSDK_GAME;
    static const struct {
        const char* Text;
        Format Kind;
    } extensions[] = {
        {".act", FORMAT_ACT}, {".col", FORMAT_COL}, {".zpal", FORMAT_ZPAL}, {".gif", FORMAT_GIF}, {".png", FORMAT_PNG},
    };
    // Table order decides, not position in the path: "art.png/sky.gif" and "art.gif/sky.png" are
    // both GIF, because ".gif" is listed before ".png". Moving entries changes how such paths are
    // read.
    for (const auto& extension : extensions) {
        if (StringUtils::StrCaseStr(path, extension.Text))
            return extension.Kind;
    }
    return FORMAT_UNKNOWN;
}

bool PaletteFile::Load(Palette* palettes, int palette, const char* path, uint16 keepMask,
    const ImageOptions& options) {
    // Guards the palettes[palette] indexing below. It applies to the RSDK formats too, although
    // they ignore the number.
    if (palette < 0 || palette >= PALETTES)
        return false;
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream)
        return false;
    // These bytes belong to the stream, so the readers must be done with them before Close.
    const uint8* bytes = stream->PointerStart;
    size_t size = (size_t)stream->Size;
    bool updated = false;
    switch (FormatOf(path)) {
    case FORMAT_RSDK_STAGE:
        updated = ReadRSDKStageConfig(bytes, size, palettes, options, path);
        break;
    case FORMAT_RSDK_GAME:
        updated = ReadRSDKGameConfig(bytes, size, palettes, options, path);
        break;
    case FORMAT_ACT:
        updated = ReadACT(bytes, size, palettes[palette], keepMask, options, path);
        break;
    case FORMAT_COL:
        updated = ReadCOL(bytes, size, palettes[palette], keepMask, options, path);
        break;
    case FORMAT_ZPAL:
        updated = ReadZPAL(bytes, size, palettes, palette, options, path);
        break;
    case FORMAT_GIF:
        updated = ReadGIF(bytes, size, path, palettes[palette], keepMask, options);
        break;
    case FORMAT_PNG:
        updated = ReadPNG(bytes, size, path, palettes[palette], options);
        break;
    case FORMAT_UNKNOWN:
        // Reached only after the resource was opened, so a missing resource with an unknown
        // extension logs nothing.
        Log::Print(Log::LOG_ERROR, "Cannot read palette \"%s\"!", path);
        break;
    }
    // Every case breaks out to here rather than returning, so the stream is closed whichever
    // reader ran.
    stream->Close();
    return updated;
}

// ---------------------------------------------------------------- readers

// A file shorter than its rows keeps the rows it holds; the rest of the
// palette stays as it was, and the shortage is reported.
bool PaletteFile::ReadACT(const uint8* bytes, size_t size, Palette palette, uint16 keepMask,
    const ImageOptions& options, const char* name) {
    ByteCursor cursor(bytes, size, name);
    for (int row = 0; row < ROWS; row++) {
        // Kept rows still have to move the cursor on. With keepMask 0x0001 the first 48 bytes are
        // passed over and row 1 is read from byte 48, where it belongs.
        bool read = keepMask & (1 << row) ? cursor.Skip(ROW_BYTES)
                                          : ReadRow(cursor, RowOf(palette, row), options.PixelFormat);
        if (!read)
            break;
    }
    cursor.Report();
    return true;
}

bool PaletteFile::ReadCOL(const uint8* bytes, size_t size, Palette palette, uint16 keepMask,
    const ImageOptions& options, const char* name) {
    if (!bytes || size < COL_HEADER) {
        ByteCursor(bytes, size, name).Report();
        return true;
    }
    // The size is known to be at least COL_HEADER here; otherwise the unsigned subtraction would
    // wrap to a huge length. The header's contents are not examined.
    return ReadACT(bytes + COL_HEADER, size - COL_HEADER, palette, keepMask, options, name);
}

bool PaletteFile::ReadZPAL(const uint8* bytes, size_t size, Palette* palettes, int first, const ImageOptions& options,
    const char* name) {
    ByteCursor cursor(bytes, size, name);
    if (!cursor.Match(ZPALMagic, 4))
        return NotOfTheFormat(cursor, "not a ZPAL palette file");
    uint32 count = cursor.U32();
    // Tested after the magic, so a file of another kind is still reported. The answer is true
    // because the file was of its kind, though no palette is touched.
    if (first < 0 || first >= PALETTES)
        return true;
    // The subtraction cannot go negative after the check above. With first 250 and a count of 10,
    // six palettes are read, into 250 to 255, and the remaining data is ignored.
    if (count > (uint32)(PALETTES - first))
        count = (uint32)(PALETTES - first);
    int stored = 0;
    for (uint32 i = 0; i < count && !cursor.Failed(); i++) {
        uint16 mask = cursor.U16();
        if (cursor.Failed() || !ReadMaskedRows(cursor, palettes[first + i], mask, options.PixelFormat, &stored))
            break;
    }
    cursor.Report();
    return true;
}

bool PaletteFile::ReadGIF(const uint8* bytes, size_t size, const char* name, Palette palette, uint16 keepMask,
    const ImageOptions& options) {
    GIF* gif = LoadImage<GIF>(bytes, size, name, false, options);
    if (!gif)
        return false;
    // An image can decode and still have no colour table; it is then released and the answer is
    // false.
    bool hasTable = gif->Colors != NULL;
    if (hasTable) {
        for (int row = 0; row < ROWS; row++) {
            // A set bit means keep here, the opposite of the row masks stored in files, where a
            // set bit means the row is present.
            if (!(keepMask & (1 << row)))
                memcpy(RowOf(palette, row), RowOf(gif->Colors, row), ROW_COLORS * sizeof(uint32));
        }
    }
    ImageFormat::Release(gif);
    return hasTable;
}

bool PaletteFile::ReadPNG(const uint8* bytes, size_t size, const char* name, Palette palette,
    const ImageOptions& options) {
    PNG* png = LoadImage<PNG>(bytes, size, name, true, options);
    if (!png)
        return false;
    bool paletted = png->Paletted && png->Colors;
    if (paletted) {
        // A 16-colour image replaces colours 0 to 15 and leaves 16 to 255 alone. The upper limit
        // keeps the copy inside the palette.
        uint32 count = std::min<uint32>(png->NumPaletteColors, COLORS);
        memcpy(palette, png->Colors, count * sizeof(uint32));
    }
    ImageFormat::Release(png);
    return paletted;
}

// Magic, a flag byte, the object names, the banks.
bool PaletteFile::ReadRSDKStageConfig(const uint8* bytes, size_t size, Palette* palettes,
    const ImageOptions& options, const char* name) {
    ByteCursor cursor(bytes, size, name);
    if (!cursor.Match(RSDKMagic, 4))
        return NotOfTheFormat(cursor, "not an RSDK configuration");
    // The flag byte has no effect on the palettes.
    cursor.Skip(1);
    if (!SkipStrings(cursor, cursor.U8()))
        return cursor.Report();
    return ReadRSDKBanks(cursor, palettes, options.PixelFormat);
}

// Magic, three texts (title, subtitle, version), a byte, a u16, the
// object names, the banks.
bool PaletteFile::ReadRSDKGameConfig(const uint8* bytes, size_t size, Palette* palettes,
    const ImageOptions& options, const char* name) {
    ByteCursor cursor(bytes, size, name);
    if (!cursor.Match(RSDKMagic, 4))
        return NotOfTheFormat(cursor, "not an RSDK configuration");
    // The result can be ignored: a failure here lasts, and the check after the object names
    // catches it.
    SkipStrings(cursor, 3);
    cursor.Skip(3);
    if (!SkipStrings(cursor, cursor.U8()))
        return cursor.Report();
    return ReadRSDKBanks(cursor, palettes, options.PixelFormat);
}

// ---------------------------------------------------------------- writers

std::vector<uint8> PaletteFile::WriteACT(const Palette palette, uint32 pixelFormat) {
    // Yields 768 bytes: 16 rows of 48.
    std::vector<uint8> out;
    std::vector<uint32> argb = ARGBColors(palette, pixelFormat);
    for (int row = 0; row < ROWS; row++)
        PutRow(out, RowOf(argb.data(), row));
    return out;
}

// The header is eight zero bytes, which ReadCOL steps over, making 776 bytes in all.
std::vector<uint8> PaletteFile::WriteCOL(const Palette palette, uint32 pixelFormat) {
    std::vector<uint8> out(COL_HEADER, 0);
    std::vector<uint8> rows = WriteACT(palette, pixelFormat);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

std::vector<uint8> PaletteFile::WriteZPAL(const Palette* palettes, const uint16* rowMasks, int count,
    uint32 pixelFormat) {
    std::vector<uint8> out(ZPALMagic, ZPALMagic + 4);
    // The count goes out as two halves, low one first, giving a little-endian u32: 0x00010002
    // becomes 02 00 01 00.
    PutUInt16(out, (uint32)count);
    PutUInt16(out, (uint32)count >> 16);
    for (int i = 0; i < count; i++)
        PutMaskedRows(out, palettes[i], rowMasks[i], pixelFormat);
    return out;
}

bool PaletteFile::WriteGIF(const Palette palette, uint32 pixelFormat, std::vector<uint8>* out) {
    std::vector<uint32> argb = ARGBColors(palette, pixelFormat);
    std::vector<uint32> indices(COLORS);
    for (int i = 0; i < COLORS; i++)
        indices[i] = (uint32)i;
    // The image points into the two local vectors instead of holding copies, so they must outlive
    // Encode and be detached before gif is destroyed.
    GIF gif;
    gif.Width = gif.Height = 16;
    gif.Colors = argb.data();
    gif.NumPaletteColors = COLORS;
    gif.Data = indices.data();
    bool encoded = gif.Encode(out, "palette");
    gif.Colors = NULL; // both are borrowed
    gif.Data = NULL;
    return encoded;
}

bool PaletteFile::WritePNG(const Palette palette, uint32 pixelFormat, std::vector<uint8>* out) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx)
        return false;
    // Must be set before encoding starts; spng_get_png_buffer below depends on it.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    struct spng_ihdr header = {};
    header.width = header.height = 16;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_INDEXED;
    struct spng_plte table = {};
    table.n_entries = COLORS;
    std::vector<uint32> argb = ARGBColors(palette, pixelFormat);
    for (int i = 0; i < COLORS; i++) {
        table.entries[i].red = (uint8)(argb[i] >> 16);
        table.entries[i].green = (uint8)(argb[i] >> 8);
        table.entries[i].blue = (uint8)argb[i];
    }
    uint8 indices[COLORS];
    for (int i = 0; i < COLORS; i++)
        indices[i] = (uint8)i;
    // libspng returns 0 for success. Each later step runs only if the one before succeeded, so the
    // logged text describes the first error.
    int result = spng_set_ihdr(ctx, &header);
    if (!result)
        result = spng_set_plte(ctx, &table);
    // SPNG_FMT_PNG takes the pixels in the layout the header declares, here one index byte each,
    // so 256 bytes fill 16 x 16. Finalizing writes the closing chunk, without which the file would
    // be incomplete.
    if (!result)
        result = spng_encode_image(ctx, indices, sizeof indices, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    size_t length = 0;
    void* encoded = result ? NULL : spng_get_png_buffer(ctx, &length, &result);
    if (encoded) {
        const uint8* bytes = (const uint8*)encoded;
        // Appends, so anything already in out stays in front of the PNG.
        out->insert(out->end(), bytes, bytes + length);
        free(encoded); // libspng's own allocation
    }
    else
        Log::Print(Log::LOG_ERROR, "Palette could not be written as PNG! %s", spng_strerror(result));
    spng_ctx_free(ctx);
    return encoded != NULL;
}

std::vector<uint8> PaletteFile::WriteRSDKStageConfig(const Palette* palettes, const uint16 rowMasks[RSDK_BANKS],
    uint32 pixelFormat) {
    // The bytes follow the order in which ReadRSDKStageConfig consumes them; a change to one needs
    // the same change in the other.
    std::vector<uint8> out(RSDKMagic, RSDKMagic + 4);
    out.push_back(0); // flag
    out.push_back(0); // object names
    PutRSDKBanks(out, palettes, rowMasks, pixelFormat);
    return out;
}

std::vector<uint8> PaletteFile::WriteRSDKGameConfig(const Palette* palettes, const uint16 rowMasks[RSDK_BANKS],
    uint32 pixelFormat) {
    std::vector<uint8> out(RSDKMagic, RSDKMagic + 4);
    // ReadRSDKGameConfig skips exactly three texts, so three must be written. Each is a length
    // byte and its characters without a NUL: "1.0" becomes 03 and three characters.
    for (const char* text : {"Zavel", "Palettes", "1.0"}) {
        out.push_back((uint8)strlen(text));
        out.insert(out.end(), text, text + strlen(text));
    }
    out.push_back(0); // the byte and the u16 after the texts
    PutUInt16(out, 0);
    out.push_back(0); // object names
    PutRSDKBanks(out, palettes, rowMasks, pixelFormat);
    return out;
}
