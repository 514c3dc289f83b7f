#ifndef ENGINE_RESOURCETYPES_PALETTEFILE_H
#define ENGINE_RESOURCETYPES_PALETTEFILE_H

// Palette files: the colour tables that Palette.LoadFromResource reads
// into the palettes its caller gives (the global ones), and writers that
// make each format from palettes, so that what is read can be written
// back.
//
// Formats, chosen by a text the path contains, in any case:
//   "StageConfig.bin", "GameConfig.bin": RSDK configuration files, whose
//       eight palette banks fill palettes 0 to 7;
//   ".act": 256 RGB triplets, 768 bytes, no header;
//   ".col": an 8-byte header, then as ".act";
//   ".zpal": the engine's own, "ZPAL", u32 palette count, then per
//       palette a u16 row mask and the triplets of each row whose bit is
//       set (little-endian);
//   ".gif": the colour table of a GIF image;
//   ".png": the palette of an indexed PNG image.
// A palette row is 16 colours, row r colours r x 16 to r x 16 + 15, and a
// row mask has bit r for row r. A triplet red, green, blue is the opaque
// ARGB colour 0xFFRRGGBB; palettes hold colours in the order the caller
// names (ImageOptions::PixelFormat, the back end's native one for the
// engine), and the image formats are decoded as its options say.
//
// The readers treat the file as untrusted: they read only the bytes it
// has, and store a row only when all 16 of its colours are there, so a
// file that stops early leaves the rows it does not hold as they were.

#include <Engine/Includes/Standard.h>

#include <vector>

struct ImageOptions;

class PaletteFile {
public:
    enum {
        PALETTES = 256,
        COLORS = 256,
        ROWS = 16,
        ROW_COLORS = 16,
        ROW_BYTES = ROW_COLORS * 3,
        COL_HEADER = 8,
        RSDK_BANKS = 8,
    };
    enum Format {
        FORMAT_UNKNOWN,
        FORMAT_RSDK_STAGE,
        FORMAT_RSDK_GAME,
        FORMAT_ACT,
        FORMAT_COL,
        FORMAT_ZPAL,
        FORMAT_GIF,
        FORMAT_PNG,
    };
    typedef uint32 Palette[COLORS];

    // The format a path names: an RSDK configuration when it holds
    // "StageConfig.bin" or "GameConfig.bin", else the first of ".act",
    // ".col", ".zpal", ".gif" and ".png" it holds ("palette.act.bak" is
    // ".act"); the case of the path does not matter.
    static Format FormatOf(const char* path);

    // Palette.LoadFromResource: reads the resource at path into
    // `palettes` (PALETTES of them); true when it changed colours, and the
    // caller is to mark them as changed. The RSDK formats fill palettes 0
    // to 7 whatever `palette` is; the others start at `palette`. keepMask
    // (".act", ".col", ".gif") names rows that keep their colours. A
    // resource that cannot be read changes nothing, silently; a path of no
    // known format logs "Cannot read palette \"%s\"!".
    static bool Load(Palette* palettes, int palette, const char* path, uint16 keepMask,
        const ImageOptions& options);

    // ---- readers, into `palettes` (PALETTES palettes) or one palette, in
    // the colour order of options.PixelFormat. Each gives true when the
    // file was of its kind and the caller is to mark the palettes as
    // changed.

    // The 16 rows in order from the first byte; rows with their bit in
    // keepMask are read past and keep their colours. A file that ends
    // early stores the rows it holds and logs that it is cut short (as do
    // the readers below). Always true.
    static bool ReadACT(const uint8* bytes, size_t size, Palette palette, uint16 keepMask,
        const ImageOptions& options, const char* name = NULL);
    static bool ReadCOL(const uint8* bytes, size_t size, Palette palette, uint16 keepMask,
        const ImageOptions& options, const char* name = NULL);
    // Palettes from `first` on, never past the last; false for another
    // magic (nothing changes, and that is logged).
    static bool ReadZPAL(const uint8* bytes, size_t size, Palette* palettes, int first, const ImageOptions& options,
        const char* name = NULL);
    // Rows whose bit is clear take the image's colour table as it is
    // (entries past the file's own table are 0). False, changing nothing,
    // when the image does not decode. Indices are never kept, whatever
    // options.KeepIndices says.
    static bool ReadGIF(const uint8* bytes, size_t size, const char* name, Palette palette, uint16 keepMask,
        const ImageOptions& options);
    // The palette of an indexed PNG replaces colours 0 on as the image
    // reader gives them; false, changing nothing, for any other PNG.
    // Indices are always kept, whatever options.KeepIndices says.
    static bool ReadPNG(const uint8* bytes, size_t size, const char* name, Palette palette,
        const ImageOptions& options);
    // The eight banks of an RSDK stage or game configuration into
    // palettes 0 to 7; a bank's row mask names the rows it holds, which
    // are stored, and the others keep their colours. False for another
    // magic, or when no row could be read.
    static bool ReadRSDKStageConfig(const uint8* bytes, size_t size, Palette* palettes, const ImageOptions& options,
        const char* name = NULL);
    static bool ReadRSDKGameConfig(const uint8* bytes, size_t size, Palette* palettes, const ImageOptions& options,
        const char* name = NULL);

    // ---- writers: file bytes that read back as the palettes given, whose
    // colours are in the order pixelFormat names. GIF and PNG hold a
    // 16 x 16 image whose pixel i has index i; PNG keeps no transparency,
    // as its reader applies none.

    static std::vector<uint8> WriteACT(const Palette palette, uint32 pixelFormat);
    static std::vector<uint8> WriteCOL(const Palette palette, uint32 pixelFormat);
    // rowMasks[i] names the rows written of palettes[i].
    static std::vector<uint8> WriteZPAL(const Palette* palettes, const uint16* rowMasks, int count,
        uint32 pixelFormat);
    static bool WriteGIF(const Palette palette, uint32 pixelFormat, std::vector<uint8>* out);
    static bool WritePNG(const Palette palette, uint32 pixelFormat, std::vector<uint8>* out);
    // A configuration with no object names and no sound effects, the
    // banks' rows as rowMasks names them.
    static std::vector<uint8> WriteRSDKStageConfig(const Palette* palettes, const uint16 rowMasks[RSDK_BANKS],
        uint32 pixelFormat);
    static std::vector<uint8> WriteRSDKGameConfig(const Palette* palettes, const uint16 rowMasks[RSDK_BANKS],
        uint32 pixelFormat);
};

#endif /* ENGINE_RESOURCETYPES_PALETTEFILE_H */
