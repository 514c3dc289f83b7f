#ifndef ENGINE_RESOURCETYPES_SCENEFORMATS_TILEDMAPREADER_H
#define ENGINE_RESOURCETYPES_SCENEFORMATS_TILEDMAPREADER_H

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Utilities/HashMap.h>

class Tileset;
struct XMLNode;

// Reads a map of the Tiled editor (TMX, XML) into the current scene: the
// tile size, the tilesets (embedded, or external TSX files whose image
// paths are taken relative to the TSX), their tile animations, tile layers
// stored as base64 (optionally zlib-compressed), object groups whose
// objects become entities of the script class the object's name names,
// groups nested to any depth, and the custom properties of the map, its
// layers and its objects.
//
// Tile words: the GID with bits 24-29 cleared and both collision planes
// solid; bits 31 and 30 are Tiled's horizontal and vertical flips, which
// are the engine's. GID 0, and a GID past the tilesets, is the empty tile
// (index 0). Orthogonal maps only, finite ones; layers in XML or CSV, or
// compressed other than with zlib, fail the map with an error naming the
// format.
//
// The map is untrusted: sizes are checked against the scene's layer caps,
// decoded data against the layer, paths against the game's data (a path
// that leaves it loads nothing), and markup errors end the load with an
// error, never the program.
class TiledMapReader {
public:
    // Reads the map at path; folder is the map's folder with its trailing
    // "/", against which the map's paths are taken. False after an error
    // when the map (or an external tileset) cannot be read, is not a
    // finite map, or a layer cannot be read; what was read before the
    // failure stays in the scene.
    static bool Read(const char* path, const char* folder);

    // One tileset element (or the TSX file it names); false when an
    // external tileset cannot be read.
    static bool LoadTileset(XMLNode* tilesetNode, const char* folder);
    // The tileset's image, cut into tiles from firstGID on, as a new last
    // entry of Scene::Tilesets; null when the image cannot be loaded. Valid
    // until the next tileset is added.
    static Tileset* ParseTilesetImage(XMLNode* imageNode, uint64 firstGID, const char* folder);
    // The animation of one "tile" element of the tileset, when it has one.
    static void ParseTile(Tileset* tileset, XMLNode* tileNode);
    // The tile tileID (a global index) plays the "frame" children: each
    // "tileid" is a tile of this tileset's image, each "duration" in
    // milliseconds becomes frames at 60 per second (rounded up).
    static void ParseTileAnimation(int tileID, uint64 firstGID, Tileset* tileset, XMLNode* animationNode);
    // One tile layer appended to Scene::Layers; false after an error.
    static bool ParseLayer(XMLNode* layerNode);
    // Spawns the group's objects as static entities; always true.
    static bool ParseObjectGroup(XMLNode* groupNode);
    // "layer", "objectgroup" or "group"; any other element is passed over
    // and gives true.
    static bool ParseGroupable(XMLNode* node);
    // ParseGroupable on each child in order; false at the first failure.
    static bool ParseGroup(XMLNode* groupNode);
    // Puts the property's value into the map under its "name"; a property
    // without a name is passed over.
    static void ParsePropertyNode(XMLNode* propertyNode, HashMap<VMValue>* map);
    // The value of a "property" element, by its "type": "int" and "object"
    // integers, "float" a decimal, "bool" 0 for "false" and 1 otherwise,
    // "color" the integer of the hexadecimal digits after "#" (0 when they
    // are missing), "file" a string; any other type a two-decimal array for
    // a value "vec2 X,Y", else a string. Without "value", the element's
    // text as a string, or null when it has none.
    static VMValue ParseProperty(XMLNode* propertyNode);
    // The "points" attribute ("X,Y" pairs separated by spaces) as an array
    // of two-decimal arrays, up to the first piece that is not a pair; null
    // without "points".
    static VMValue ParsePolyPoints(XMLNode* node);
};

// The standard base64 alphabet (A-Z, a-z, 0-9, "+", "/"): a character's
// six bits, or -1 for any other character.
int base64_decode_value(int character);
// Decodes text, skipping every character outside the alphabet ("=" and
// white space included), into out, which must hold base64_decoded_size
// (length) bytes; the bytes written, a final incomplete group's included.
size_t base64_decode_block(const char* text, size_t length, uint8* out);
// The most bytes length characters of base64 decode into.
size_t base64_decoded_size(size_t length);

#endif /* ENGINE_RESOURCETYPES_SCENEFORMATS_TILEDMAPREADER_H */
