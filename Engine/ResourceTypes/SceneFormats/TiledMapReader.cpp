// Tiled maps: the map element, tilesets (embedded and external) with their
// tile animations, base64 tile layers, object groups, groups and custom
// properties, and the base64 decoder the layers need.
#include <Engine/ResourceTypes/SceneFormats/TiledMapReader.h>

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Compression/ZLibStream.h>
#include <Engine/ResourceTypes/SceneFormats/SceneCursor.h>
#include <Engine/Scene.h>
#include <Engine/TextFormats/XML/XMLParser.h>
#include <Engine/Utilities/StringUtils.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Padded cells of the layers of the map being read, for the scene's cap.
uint64 MapCells = 0;
// The resource path of the map being read, for messages.
std::string MapPath;

// Milliseconds of one frame at 60 frames per second.
const double FrameMilliseconds = 1000.0 / 60.0;

std::string Text(Token token) {
    return XMLParser::TokenToStdString(token);
}

Token Attribute(XMLNode* node, const char* name) {
    return node->Attributes.Get(name);
}

bool Has(XMLNode* node, const char* name) {
    return node->Attributes.Exists(name);
}

bool IsElement(XMLNode* node, const char* name) {
    return node->Name.Type == XML_TOKEN_ELEMENT && XMLParser::MatchToken(node->Name, name);
}

// The text a decimal number starts with; 0 when it starts with none.
double Number(Token token) {
    std::string text = Text(token);
    return text.empty() ? 0.0 : strtod(text.c_str(), NULL);
}

// Decimals as floats, saturated at the float limits (a double past them has
// no float value).
float Decimal(double value) {
    if (value != value)
        return 0.0f;
    return value > FLT_MAX ? FLT_MAX : value < -FLT_MAX ? -FLT_MAX : (float)value;
}

float Decimal(Token token) {
    return Decimal(Number(token));
}

// Whole numbers are the decimal truncated, saturated at the int limits.
int Integer(Token token) {
    return SaturateCast<int>(Number(token));
}

// GIDs use all 32 bits, more than a float or an int holds exactly.
uint32 Unsigned(Token token) {
    std::string text = Text(token);
    return (uint32)strtoull(text.c_str(), NULL, 10);
}

// The first element of a document: a doctype or stray text before it is
// passed over.
XMLNode* TopElement(XMLNode* document) {
    for (XMLNode* child : document->Children) {
        if (child->Name.Type == XML_TOKEN_ELEMENT)
            return child;
    }
    return NULL;
}

// The text of an element's first child, when that is a text node.
bool FirstText(XMLNode* node, Token* text) {
    if (node->Children.empty() || node->Children[0]->Name.Type != XML_TOKEN_TEXT)
        return false;
    *text = node->Children[0]->Name;
    return true;
}

// folder + relative, normalised, into *path; false, after an error, when
// the result would leave the game's data (an absolute path is taken as
// relative to the folder, as everything else).
bool ResolvePath(const std::string& folder, Token relative, std::string* path) {
    std::string joined = folder + Text(relative);
    char* normal = StringUtils::NormalizePath(joined.c_str());
    bool inside = normal && strcmp(normal, "..") && strncmp(normal, "../", 3) && normal[0] != '/';
    if (inside)
        *path = normal;
    else
        Log::Print(Log::LOG_ERROR, "Tiled map path \"%s\" leads outside the game's data!", joined.c_str());
    Memory::Free(normal);
    return inside;
}

// The folder of a resource path, with its trailing "/"; empty at the top.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

VMValue StringValue(Token token) {
    return OBJECT_VAL(CopyString(token.Start ? token.Start : "", token.Length > 0 ? (size_t)token.Length : 0));
}

VMValue PairValue(double x, double y) {
    ObjArray* array = NewArray();
    array->Values->reserve(2);
    array->Values->push_back(DECIMAL_VAL(Decimal(x)));
    array->Values->push_back(DECIMAL_VAL(Decimal(y)));
    return OBJECT_VAL(array);
}

// "#" and hexadecimal digits: the integer they spell, its low 32 bits when
// there are more than eight digits; 0 without the "#" or the digits.
int ColorValue(Token token) {
    std::string text = Text(token);
    if (text.size() < 2 || text[0] != '#' || !isxdigit((unsigned char)text[1]))
        return 0;
    uint32 color = 0;
    for (size_t i = 1; i < text.size() && isxdigit((unsigned char)text[i]); i++) {
        char c = text[i];
        color = color << 4 | (uint32)(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    }
    return (int)color;
}

// "X,Y" at the start of text, two decimal numbers; the characters read.
bool ReadPair(const char* text, double* x, double* y, const char** end) {
    char* after;
    *x = strtod(text, &after);
    if (after == text || *after != ',')
        return false;
    const char* second = after + 1;
    *y = strtod(second, &after);
    if (after == second)
        return false;
    *end = after;
    return true;
}

// The engine's tile word for a stored GID, with tiles entries in the list.
uint32 TileWord(uint32 gid, uint32 tiles) {
    uint32 index = gid & TILE_INDEX_MASK;
    if (index == 0 || index >= tiles)
        return (uint32)Scene::EmptyTile;
    return (gid & 0xC0FFFFFF) | 3u << TILE_COLLISION_A_SHIFT | 3u << TILE_COLLISION_B_SHIFT;
}

void PutProperties(XMLNode* propertiesNode, HashMap<VMValue>* map) {
    for (XMLNode* property : propertiesNode->Children) {
        if (IsElement(property, "property"))
            TiledMapReader::ParsePropertyNode(property, map);
    }
}

// The line after a refused layer's message: where it is and what to save
// it as in Tiled.
void LogLayerFix(const std::string& name) {
    Log::Print(Log::LOG_ERROR,
        "Tiled map \"%s\", layer \"%s\": left out; save the map with Map > Map Properties > Tile Layer Format "
        "set to \"Base64 (zlib compressed)\" (or \"Base64 (uncompressed)\").",
        MapPath.c_str(), name.c_str());
}

// The decoded and, when compressed, inflated bytes of a layer's "data"
// element into tiles (dataSize bytes, zero-filled); false after an error.
bool ReadLayerData(XMLNode* data, const std::string& name, std::vector<uint8>* tiles) {
    if (!Has(data, "encoding")) {
        Log::Print(Log::LOG_ERROR, "Unsupported tile layer format \"XML\"!");
        LogLayerFix(name);
        return false;
    }
    Token encoding = Attribute(data, "encoding");
    if (!XMLParser::MatchToken(encoding, "base64")) {
        if (XMLParser::MatchToken(encoding, "csv"))
            Log::Print(Log::LOG_ERROR, "Unsupported tile layer format \"CSV\"!");
        else
            Log::Print(Log::LOG_ERROR, "Unsupported tile layer format!");
        LogLayerFix(name);
        return false;
    }
    bool compressed = Has(data, "compression");
    if (compressed && !XMLParser::MatchToken(Attribute(data, "compression"), "zlib")) {
        Log::Print(Log::LOG_ERROR, "Unsupported tile layer compression format!");
        LogLayerFix(name);
        return false;
    }

    Token text = {};
    FirstText(data, &text);
    size_t length = text.Length > 0 ? (size_t)text.Length : 0;
    std::vector<uint8> decoded(base64_decoded_size(length));
    size_t decodedSize = base64_decode_block(text.Start, length, decoded.data());

    size_t filled = 0;
    if (compressed) {
        int status = ZLibStream::Decompress(tiles->data(), tiles->size(), decoded.data(), decodedSize, &filled);
        // -5: the layer filled before the zlib stream ended; the rest is
        // more than the layer holds.
        if (status != 0 && !(status == -5 && filled == tiles->size())) {
            Log::Print(Log::LOG_ERROR, "Tile layer \"%s\" holds damaged zlib data (zlib status %d)!", name.c_str(),
                status);
            return false;
        }
    }
    else {
        filled = decodedSize < tiles->size() ? decodedSize : tiles->size();
        if (filled)
            memcpy(tiles->data(), decoded.data(), filled);
    }
    if (filled < tiles->size())
        Log::Print(Log::LOG_WARN, "Tile layer \"%s\" holds %zu of its %zu bytes of tiles; the rest is empty.",
            name.c_str(), filled, tiles->size());
    return true;
}

bool ReadMap(XMLNode* document, const char* path, const std::string& folder) {
    XMLNode* map = TopElement(document);
    if (!map || !XMLParser::MatchToken(map->Name, "map")) {
        Log::Print(Log::LOG_ERROR, "\"%s\" is not a Tiled map: its first element is not \"map\"!", path);
        return false;
    }
    if (XMLParser::MatchToken(Attribute(map, "infinite"), "1")) {
        Log::Print(Log::LOG_ERROR,
            "Not compatible with infinite maps! (Map > Map Properties > Set \"Infinite\" to unchecked)");
        return false;
    }
    // Isometric, staggered and hexagonal maps place their tiles otherwise;
    // read as orthogonal they would load without a word and look wrong.
    Token orientation = Attribute(map, "orientation");
    if (orientation.Length && !XMLParser::MatchToken(orientation, "orthogonal")) {
        Log::Print(Log::LOG_ERROR, "\"%s\" is a Tiled map of \"%.*s\" orientation; only orthogonal maps are read!", path,
            (int)orientation.Length, orientation.Start);
        return false;
    }

    Scene::EmptyTile = 0;
    // A size of 0 or less leaves the scene's (16 from the load).
    int tileWidth = Integer(Attribute(map, "tilewidth"));
    int tileHeight = Integer(Attribute(map, "tileheight"));
    if (tileWidth > 0)
        Scene::TileWidth = tileWidth;
    if (tileHeight > 0)
        Scene::TileHeight = tileHeight;
    Scene::PriorityPerLayer = Scene::BasePriorityPerLayer;
    Scene::InitPriorityLists();

    // A layer that fails is left out with its message; what follows it
    // (objects most of all) is still read.
    bool whole = true;
    for (XMLNode* child : map->Children) {
        if (child->Name.Type != XML_TOKEN_ELEMENT)
            continue;
        bool read = true;
        if (IsElement(child, "tileset"))
            read = TiledMapReader::LoadTileset(child, folder.c_str());
        else if (IsElement(child, "properties")) {
            if (!Scene::Properties)
                Scene::Properties = new HashMap<VMValue>(NULL, 4);
            PutProperties(child, Scene::Properties);
        }
        else if (IsElement(child, "group"))
            read = TiledMapReader::ParseGroup(child);
        else
            read = TiledMapReader::ParseGroupable(child);
        whole = whole && read;
    }
    return whole;
}

} // namespace

// ---------------------------------------------------------------- the map

bool TiledMapReader::Read(const char* path, const char* folder) {
    XMLNode* document = path ? XMLParser::ParseFromResource(path) : NULL;
    if (!document) {
        Log::Print(Log::LOG_ERROR, "Could not parse from resource \"%s\"", path ? path : "");
        return false;
    }
    MapCells = 0;
    MapPath = path;
    bool read = ReadMap(document, path, folder ? folder : "");
    XMLParser::Free(document);
    return read;
}

// ---------------------------------------------------------------- tilesets

bool TiledMapReader::LoadTileset(XMLNode* tilesetNode, const char* folder) {
    double first = Number(Attribute(tilesetNode, "firstgid"));
    if (!(first >= 0.0 && first <= (double)TILE_INDEX_MASK)) {
        Log::Print(Log::LOG_ERROR, "Tileset with first tile ID %s is passed over: tile IDs run from 0 to %u!",
            Text(Attribute(tilesetNode, "firstgid")).c_str(), TILE_INDEX_MASK);
        return true;
    }
    uint64 firstGID = (uint64)first;

    XMLNode* tileset = tilesetNode;
    XMLNode* external = NULL;
    std::string imageFolder = folder;
    if (Has(tilesetNode, "source")) {
        std::string path;
        if (!ResolvePath(folder, Attribute(tilesetNode, "source"), &path))
            return false;
        external = XMLParser::ParseFromResource(path.c_str());
        tileset = external ? TopElement(external) : NULL;
        if (!tileset || !XMLParser::MatchToken(tileset->Name, "tileset")) {
            if (external)
                Log::Print(Log::LOG_ERROR, "\"%s\" is not a Tiled tileset: its first element is not \"tileset\"!",
                    path.c_str());
            Log::Print(Log::LOG_ERROR, "Could not parse from resource \"%s\"", path.c_str());
            XMLParser::Free(external);
            return false;
        }
        // Tiled writes a tileset's image path relative to the tileset file.
        imageFolder = FolderOf(path);
    }

    int current = -1; // index in Scene::Tilesets of the tileset being read
    for (XMLNode* child : tileset->Children) {
        if (IsElement(child, "image")) {
            current = ParseTilesetImage(child, firstGID, imageFolder.c_str()) ? (int)Scene::Tilesets.size() - 1 : -1;
        }
        else if (IsElement(child, "tile") && current >= 0) {
            ParseTile(&Scene::Tilesets[current], child);
        }
    }
    XMLParser::Free(external);
    return true;
}

Tileset* TiledMapReader::ParseTilesetImage(XMLNode* imageNode, uint64 firstGID, const char* folder) {
    std::string path;
    if (!ResolvePath(folder, Attribute(imageNode, "source"), &path))
        return NULL;
    if (!Scene::AppendTilesetAt(path.c_str(), firstGID))
        return NULL;
    return &Scene::Tilesets.back();
}

void TiledMapReader::ParseTile(Tileset* tileset, XMLNode* tileNode) {
    int64 tile = (int64)Integer(Attribute(tileNode, "id")) + (int64)tileset->FirstGID;
    for (XMLNode* child : tileNode->Children) {
        if (IsElement(child, "animation") && tile >= 0 && tile < (int64)Scene::TileSpriteInfos.size())
            ParseTileAnimation((int)tile, tileset->FirstGID, tileset, child);
    }
}

void TiledMapReader::ParseTileAnimation(int tileID, uint64 firstGID, Tileset* tileset, XMLNode* animationNode) {
    // Frames are tiles of this tileset's image, by their place in it.
    std::vector<int> tiles, durations;
    for (XMLNode* frame : animationNode->Children) {
        if (!IsElement(frame, "frame"))
            continue;
        int position = Integer(Attribute(frame, "tileid"));
        int64 global = (int64)position + (int64)firstGID;
        if (position < 0 || global >= (int64)Scene::TileSpriteInfos.size())
            continue;
        tiles.push_back(position);
        durations.push_back(SaturateCast<int>(ceil(Number(Attribute(frame, "duration")) / FrameMilliseconds)));
    }
    tileset->AddTileAnimSequence(tileID, tiles, durations);
}

// ---------------------------------------------------------------- layers and groups

bool TiledMapReader::ParseLayer(XMLNode* layerNode) {
    std::string name = Text(Attribute(layerNode, "name"));
    int width = Integer(Attribute(layerNode, "width"));
    int height = Integer(Attribute(layerNode, "height"));
    if (width < 0 || height < 0) {
        Log::Print(Log::LOG_ERROR, "Tile layer \"%s\" has no size (%d x %d tiles)!", name.c_str(), width, height);
        return false;
    }
    if (!AdmitSceneLayer(name.c_str(), (uint64)width, (uint64)height, &MapCells))
        return false;

    // A layer without data holds no tiles.
    std::vector<uint8> data((size_t)width * (size_t)height * 4, 0);
    HashMap<VMValue>* properties = NULL;
    for (XMLNode* child : layerNode->Children) {
        if (IsElement(child, "data")) {
            if (!ReadLayerData(child, name, &data)) {
                delete properties;
                return false;
            }
        }
        else if (IsElement(child, "properties")) {
            if (!properties)
                properties = new HashMap<VMValue>(NULL, 4);
            PutProperties(child, properties);
        }
    }

    SceneLayer layer(width, height);
    if (width && height && !layer.Tiles) {
        delete properties; // the layer logged it
        return false;
    }
    NameSceneLayer(&layer, name);
    layer.RelativeY = 256;
    layer.ConstantY = 0;
    layer.Flags = 1; // collidable
    layer.DrawGroup = 0;
    layer.Properties = properties;
    if (XMLParser::MatchToken(Attribute(layerNode, "visible"), "0"))
        layer.Visible = false;
    if (Has(layerNode, "opacity")) {
        layer.Blending = true;
        layer.Opacity = Decimal(Attribute(layerNode, "opacity"));
    }

    uint32 tiles = (uint32)Scene::TileSpriteInfos.size();
    for (int y = 0; layer.Tiles && y < height; y++) {
        uint32* row = layer.Tiles + ((size_t)y << layer.WidthInBits);
        const uint8* stored = data.data() + (size_t)y * (size_t)width * 4;
        for (int x = 0; x < width; x++)
            row[x] = TileWord(ByteCursor::LE32(stored + 4 * (size_t)x), tiles);
    }
    if (layer.Tiles)
        memcpy(layer.TilesBackup, layer.Tiles, layer.DataSize);

    layer.ScrollInfos = (ScrollingInfo*)Memory::TrackedCalloc("SceneLayer::ScrollInfos", 1, sizeof(ScrollingInfo));
    if (layer.ScrollInfos) {
        layer.ScrollInfoCount = 1;
        layer.ScrollInfos[0].RelativeParallax = 256;
    }
    layer.UpdateScrollSplits();
    Scene::Layers.push_back(layer);
    return true;
}

bool TiledMapReader::ParseObjectGroup(XMLNode* groupNode) {
    for (XMLNode* object : groupNode->Children) {
        // The group's own properties are an element too; it has no name.
        if (object->Name.Type != XML_TOKEN_ELEMENT || !Has(object, "name"))
            continue;
        std::string className = Text(Attribute(object, "name"));
        if (className.empty())
            continue;
        ObjectList* list = Scene::GetStaticObjectList(className.c_str());
        if (!list || !list->SpawnFunction) {
            WarnUnknownSceneClass("Tiled map", MapPath.c_str(), className.c_str());
            continue;
        }
        Entity* entity = list->Spawn();
        if (!entity)
            continue;

        entity->X = entity->InitialX = Decimal(Attribute(object, "x"));
        entity->Y = entity->InitialY = Decimal(Attribute(object, "y"));
        entity->List = list;
        // In the scene first, so the collector keeps the values below.
        Scene::AddStatic(list, entity);
        if (Has(object, "id"))
            entity->SlotID = Integer(Attribute(object, "id"));

        // Spawn functions make script entities; anything else takes no values.
        ScriptEntity* scriptEntity = dynamic_cast<ScriptEntity*>(entity);
        HashMap<VMValue>* values = scriptEntity ? scriptEntity->Properties : NULL;
        if (!values)
            continue;
        if (Has(object, "width") && Has(object, "height")) {
            values->Put("Width", INTEGER_VAL(Integer(Attribute(object, "width"))));
            values->Put("Height", INTEGER_VAL(Integer(Attribute(object, "height"))));
        }
        if (Has(object, "rotation"))
            values->Put("Rotation", INTEGER_VAL(Integer(Attribute(object, "rotation"))));
        if (Has(object, "gid")) {
            uint32 gid = Unsigned(Attribute(object, "gid"));
            values->Put("FlipX", INTEGER_VAL(gid & TILE_FLIPX_MASK ? 1 : 0));
            values->Put("FlipY", INTEGER_VAL(gid & TILE_FLIPY_MASK ? 1 : 0));
        }
        for (XMLNode* child : object->Children) {
            if (IsElement(child, "properties"))
                PutProperties(child, values);
            else if (IsElement(child, "polygon"))
                values->Put("PolygonPoints", ParsePolyPoints(child));
            else if (IsElement(child, "polyline"))
                values->Put("LinePoints", ParsePolyPoints(child));
        }
    }
    return true;
}

bool TiledMapReader::ParseGroupable(XMLNode* node) {
    if (IsElement(node, "layer"))
        return ParseLayer(node);
    if (IsElement(node, "objectgroup"))
        return ParseObjectGroup(node);
    if (IsElement(node, "group"))
        return ParseGroup(node);
    return true;
}

bool TiledMapReader::ParseGroup(XMLNode* groupNode) {
    // The parser bounds the nesting, and with it this recursion. As in the
    // map, a layer that fails leaves the rest of its group to be read.
    bool whole = true;
    for (XMLNode* child : groupNode->Children) {
        if (child->Name.Type == XML_TOKEN_ELEMENT && !ParseGroupable(child))
            whole = false;
    }
    return whole;
}

// ---------------------------------------------------------------- properties

void TiledMapReader::ParsePropertyNode(XMLNode* propertyNode, HashMap<VMValue>* map) {
    if (!map || !Has(propertyNode, "name"))
        return;
    std::string name = Text(Attribute(propertyNode, "name"));
    map->Put(name.c_str(), ParseProperty(propertyNode));
}

VMValue TiledMapReader::ParseProperty(XMLNode* propertyNode) {
    if (!Has(propertyNode, "value")) {
        // Multi-line texts are stored as the element's text.
        Token text;
        return FirstText(propertyNode, &text) ? StringValue(text) : NULL_VAL;
    }
    Token type = Attribute(propertyNode, "type");
    Token value = Attribute(propertyNode, "value");
    if (XMLParser::MatchToken(type, "int") || XMLParser::MatchToken(type, "object"))
        return INTEGER_VAL(Integer(value));
    if (XMLParser::MatchToken(type, "float"))
        return DECIMAL_VAL(Decimal(value));
    if (XMLParser::MatchToken(type, "bool"))
        return INTEGER_VAL(XMLParser::MatchToken(value, "false") ? 0 : 1);
    if (XMLParser::MatchToken(type, "color"))
        return INTEGER_VAL(ColorValue(value));
    if (XMLParser::MatchToken(type, "file"))
        return StringValue(value);
    float x, y;
    if (sscanf(Text(value).c_str(), "vec2 %f,%f", &x, &y) == 2)
        return PairValue(x, y);
    return StringValue(value);
}

VMValue TiledMapReader::ParsePolyPoints(XMLNode* node) {
    if (!Has(node, "points"))
        return NULL_VAL;
    std::string points = Text(Attribute(node, "points"));
    ObjArray* array = NewArray();
    const char* at = points.c_str();
    for (;;) {
        while (*at == ' ')
            at++;
        double x, y;
        const char* end;
        if (!*at || !ReadPair(at, &x, &y, &end) || (*end && *end != ' '))
            break;
        array->Values->push_back(PairValue(x, y));
        at = end;
    }
    return OBJECT_VAL(array);
}

// ---------------------------------------------------------------- base64

int base64_decode_value(int character) {
    if (character >= 'A' && character <= 'Z')
        return character - 'A';
    if (character >= 'a' && character <= 'z')
        return character - 'a' + 26;
    if (character >= '0' && character <= '9')
        return character - '0' + 52;
    if (character == '+')
        return 62;
    if (character == '/')
        return 63;
    return -1;
}

size_t base64_decoded_size(size_t length) {
    return length / 4 * 3 + 3;
}

size_t base64_decode_block(const char* text, size_t length, uint8* out) {
    size_t written = 0;
    uint32 bits = 0;
    int held = 0; // bits waiting in `bits`
    for (size_t i = 0; i < length; i++) {
        int value = base64_decode_value((unsigned char)text[i]);
        if (value < 0)
            continue;
        bits = (bits << 6 | (uint32)value) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out[written++] = (uint8)(bits >> held);
        }
    }
    return written;
}
