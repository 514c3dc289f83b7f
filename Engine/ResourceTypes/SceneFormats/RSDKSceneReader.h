#ifndef ENGINE_RESOURCETYPES_SCENEFORMATS_RSDKSCENEREADER_H
#define ENGINE_RESOURCETYPES_SCENEFORMATS_RSDKSCENEREADER_H

#include <Engine/Includes/Standard.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>
#include <Engine/ResourceTypes/PaletteFile.h>

class Stream;

// Reads RSDK scenes (version 5: "SCN" and a zero byte, chosen by a ".bin"
// path) into the current scene: tile layers with their scroll data, and
// the placed objects, each spawned as the script class its name names
// with its variables as properties. Such files store only MD5 digests of
// object and variable names; the game supplies the names in
// "ObjectList.txt" and "PropertyList.txt" (one a line), read once per run.
// The stage's "16x16Tiles.gif" beside the scene is its tileset and gives
// palette 0; "Game/GameConfig.bin" and the stage's "StageConfig.bin" give
// palettes 0 to 7.
//
// Layout: every number little-endian but the scene magic. A text is a byte
// of length and its bytes; a compressed block is u32 4 + packed size, u32
// big-endian inflated size, zlib data.
//   Scene: magic, 16 bytes and a text and a byte skipped, layer count
//   (byte), layers, object definition count (byte), definitions.
//   Layer: a byte skipped, name, draw behaviour, draw group (bit 0x10
//   hidden), u16 width and height, i16 relative and constant Y, u16 scroll
//   info count, 6 bytes each, a block of scroll indexes, a block of
//   width x height u16 tiles (index bits 0-9, 1023 none; flips 10 and 11;
//   collision A 12-13, B 14-15).
//   Object definition: class digest, variable count v (the position counts
//   as variable 0), v - 1 x (digest, type byte), u16 entity count; per
//   entity u16 slot, u32 X and Y (16.16) and one value per variable.
//
// Entities enter the static list in slot order (0 to 2367), "Player"
// entities first in file order. An entity whose slot another one takes
// later, or whose slot is out of range, is removed (the collector frees
// it). A file cut short, an object whose name is not listed, or one for
// which no class list can be made fails the load with an error; what was
// read before stays.
class RSDKSceneReader {
public:
    // "CFG" and a zero byte: the game and stage configuration files.
    static const uint32 Magic = 0x00474643;
    // "SCN" and a zero byte, read big-endian.
    static const uint32 SceneMagic = 0x53434E00;
    // Entity slots of a scene.
    static const int SlotCount = 2368;

    // The name lists have been read (once per run).
    static bool Initialized;

    // What the reader is told of the stage's palettes and hands back, so
    // that it reads and writes no graphics state: where the colours of the
    // tileset (palette 0) and of the configuration files (0 to 7) go, how
    // images are decoded, and what the caller is then to do.
    struct Palettes {
        PaletteFile::Palette* Colors = NULL; // at least 8 palettes
        ImageOptions Images;                 // KeepIndices aside, which the reader chooses
        bool Changed = false;                // a colour was stored
        bool Indexed = false;                // the tileset's sheet keeps its indices: palettes are to be on
    };

    static bool Read(const char* path, const char* folder, Palettes* palettes);
    // Owns the stream and closes it on every path.
    // path names the file in messages (null: unnamed).
    static bool Read(Stream* stream, const char* folder, const char* path, Palettes* palettes);
    // Read "ObjectList.txt" and "PropertyList.txt": each line a name, found
    // by the digest of the name. "Blank Object" names the class
    // "Blank_Object" and "Music" the class "MusicObject"; every other name
    // its own class.
    static void LoadObjectList();
    static void LoadPropertyList();
    // "<folder>16x16Tiles.gif" as the scene's tileset (its sheet keeping
    // the colour indices, so that palettes are to be on afterwards) and its
    // colours as palette 0.
    static bool LoadTileset(const char* folder, Palettes* palettes);
    // Palette banks 0-7 of a game or stage configuration file; rows the
    // file leaves out keep their colours, and a file that is missing or has
    // the wrong magic changes nothing.
    static void GameConfig_GetColors(const char* path, Palettes* palettes);
    static void StageConfig_GetColors(const char* path, Palettes* palettes);
    // Frees the name lists; the next Read reads them again.
    static void Dispose();
};

#endif /* ENGINE_RESOURCETYPES_SCENEFORMATS_RSDKSCENEREADER_H */
