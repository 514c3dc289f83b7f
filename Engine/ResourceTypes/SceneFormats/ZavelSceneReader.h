#ifndef ENGINE_RESOURCETYPES_SCENEFORMATS_ZAVELSCENEREADER_H
#define ENGINE_RESOURCETYPES_SCENEFORMATS_ZAVELSCENEREADER_H

#include <Engine/Includes/Standard.h>

class Stream;
struct SceneLayer;

// Reads the engine's own scene file ("ZSCN") into the current scene: the
// tileset image "Tileset.png" of the scene's folder with its empty tile,
// the tile layers with their scroll data, and the entities, each spawned
// as its script class with its stored properties. Classes and properties
// are named in the file's class table and found by the MD5 digest of the
// name.
//
// File layout (little-endian except the big-endian uncompressed size of a
// compressed block):
//   "ZSCN", major (must be 0), minor, u16 patch, two ignored u32, an
//   ignored byte when the patch's low byte is 1 or more, an ignored byte,
//   layer count (byte), the layers, the class table, the entities.
//   Layer: name (byte length + bytes), draw behaviour, draw group (bit
//   0x10: hidden, group in the low four bits), u16 width and height in
//   tiles, i16 relative and constant Y, u16 scroll info count, 6 bytes per
//   scroll info (i16 relative, i16 constant parallax, can-deform byte, a
//   spare byte), a compressed block of scroll index bytes (one per pixel
//   line), a compressed block of tile words in rows of the padded width.
//   Class table: u16 count; per class its name, a property count byte and
//   per property its name and type byte.
//   Entities: u16 count; per entity the class name's digest (16 bytes),
//   u32 X and Y (unsigned 16.16), a filter byte, a property count byte and
//   per property the name's digest, a type byte and the value.
//
// The reader is a bounded cursor over the stream: a file cut short, a
// layer too large or one whose buffers cannot be had fails the load with
// no layers and no entities; an entity section that goes wrong (cut
// short, a property type with no known size) ends with an error, keeping
// the entities read before it.
class ZavelSceneReader {
public:
    static const uint32 Magic = 0x4E43535A; // "ZSCN"

    // Largest layer, in padded cells (64 MiB for each of its two tile
    // buffers), and the most cells all layers of a scene may have; every
    // scene reader keeps to them (AdmitSceneLayer).
    static uint64 MaxLayerCells;
    static uint64 MaxSceneCells;

    static bool Read(const char* path, const char* folder);
    // Owns the stream and closes it on every path.
    // path names the file in messages (null: unnamed).
    static bool Read(Stream* stream, const char* folder, const char* path = NULL);
    // Appends "<folder>/Tileset.png" cut into the scene's tile size, plus
    // the empty tile, as the scene's tileset.
    static bool LoadTileset(const char* folder);
    // Stored tile words (index in bits 0-11, flips in 12-13, collision A in
    // 14-15, B in 16-17, 0xFFFFFFFF none) into engine tile words, cell
    // (x, y) at x + (y << WidthInBits); cells outside Width x Height, words
    // of no tile and indices past the tile list become EmptyTile.
    static void ConvertTileData(SceneLayer* layer);
};

#endif /* ENGINE_RESOURCETYPES_SCENEFORMATS_ZAVELSCENEREADER_H */
