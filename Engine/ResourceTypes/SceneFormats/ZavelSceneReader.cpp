// The engine's binary scene reader: header, tileset, tile layers with their
// scroll data and tiles, the class table and the entities placed in the
// scene, read through one bounded cursor.
#include <Engine/ResourceTypes/SceneFormats/ZavelSceneReader.h>

#include <Engine/ResourceTypes/SceneFormats/SceneCursor.h>

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/MD5.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Math/Math.h>
#include <Engine/Scene.h>

#include <string>
#include <unordered_map>
#include <vector>

uint64 ZavelSceneReader::MaxLayerCells = (uint64)1 << 24;
uint64 ZavelSceneReader::MaxSceneCells = (uint64)1 << 26;

namespace {

// A name's MD5 digest, as the file stores it for classes and properties.
struct SceneHash {
    uint8 Bytes[16];
    bool operator==(const SceneHash& other) const { return !memcmp(Bytes, other.Bytes, sizeof Bytes); }
};

// A digest is already evenly spread: its first eight bytes serve as the key.
struct SceneHashKey {
    size_t operator()(const SceneHash& hash) const {
        size_t key;
        memcpy(&key, hash.Bytes, sizeof key);
        return key;
    }
};
typedef std::unordered_map<SceneHash, size_t, SceneHashKey> SceneHashIndex;

struct SceneClassProperty {
    std::string Name;
    SceneHash Hash;
    uint8 Type;
};

struct SceneClass {
    std::string Name;
    SceneHash Hash;
    std::vector<SceneClassProperty> Properties;
    SceneHashIndex PropertyIndex; // the first property of each digest
    ObjectList* List = NULL; // the class's static list, once an entity needs it
};

// The class table of the file being read; it lives for one Read only.
std::vector<SceneClass> SceneClasses;
// The first class of each digest: a file may hold 65,535 classes and as
// many entities, each looked up by its class.
SceneHashIndex SceneClassIndex;

// Entity records of this class make no entity.
const SceneHash BlankClass = {{0x19, 0x19, 0x19, 0x19, 0x29, 0x29, 0x29, 0x29, 0x39, 0x39, 0x39, 0x39, 0x49, 0x49,
    0x49, 0x49}};

// Property types 0 to 11 have a known size; later ones have none, so a
// record that uses one cannot be stepped over.
enum { PROPERTY_TYPE_COUNT = 12, PROPERTY_STRING = 8, PROPERTY_POSITION = 9 };

SceneHash HashString(const std::string& text) {
    SceneHash hash;
    MD5::EncryptData(hash.Bytes, text.data(), text.size());
    return hash;
}

// The unsigned 16.16 fixed point of positions.
float FromFixed(uint32 value) {
    return (float)(value / 65536.0);
}

// ---------------------------------------------------------------- layers

bool ReadTileData(SceneCursor& in, SceneLayer& layer) {
    size_t filled = 0;
    if (!in.Block(layer.Tiles, layer.DataSize, "Layer has more stored tile data (%u) than allocated (%u)", &filled))
        return false;
    // Cells the block does not reach hold no tile (a cell it reaches in
    // part keeps the bytes it got).
    size_t cells = layer.DataSize / 4, reached = (filled + 3) / 4;
    if (layer.Tiles && reached < cells)
        Memory::Memset4(layer.Tiles + reached, 0xFFFFFFFF, cells - reached);
    return true;
}

// Reads one layer record into a new last entry of Scene::Layers; sceneCells
// counts the padded cells of the layers read so far.
bool ReadLayer(SceneCursor& in, uint64& sceneCells) {
    std::string name(in.Text8());
    uint8 drawBehavior = in.U8();
    uint8 drawGroup = in.U8();
    uint16 width = in.U16();
    uint16 height = in.U16();
    if (in.Failed())
        return false;

    uint64 cells = (uint64)Math::CeilPOT(width) * (uint64)Math::CeilPOT(height);
    if (!AdmitSceneLayer(name.c_str(), width, height, &sceneCells))
        return false;

    Scene::Layers.emplace_back(width, height);
    SceneLayer& layer = Scene::Layers.back();
    if (cells && !layer.Tiles)
        return false; // the layer logged it

    NameSceneLayer(&layer, name);
    layer.Flags = 1; // collidable
    layer.Visible = !(drawGroup & 0x10);
    layer.DrawGroup = drawGroup & 0x10 ? drawGroup & 0x0F : drawGroup;
    layer.DrawBehavior = drawBehavior;
    layer.RelativeY = in.I16();
    layer.ConstantY = in.I16();

    if (!ReadSceneScrollData(in, layer) || !ReadTileData(in, layer))
        return false;
    ZavelSceneReader::ConvertTileData(&layer);
    if (layer.Tiles)
        memcpy(layer.TilesBackup, layer.Tiles, layer.DataSize);
    layer.UpdateScrollSplits();
    return true;
}

bool ReadLayers(SceneCursor& in) {
    uint8 count = in.U8();
    if (in.Failed())
        return false;
    Scene::Layers.reserve(count);
    uint64 sceneCells = 0;
    for (int i = 0; i < count; i++) {
        if (!ReadLayer(in, sceneCells))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- classes and entities

bool ReadClasses(SceneCursor& in) {
    SceneClasses.clear();
    SceneClassIndex.clear();
    uint16 count = in.U16();
    for (int i = 0; i < count && !in.Failed(); i++) {
        SceneClass klass;
        klass.Name = in.Text8();
        klass.Hash = HashString(klass.Name);
        uint8 properties = in.U8();
        for (int p = 0; p < properties && !in.Failed(); p++) {
            SceneClassProperty property;
            property.Name = in.Text8();
            property.Hash = HashString(property.Name);
            property.Type = in.U8();
            klass.PropertyIndex.emplace(property.Hash, klass.Properties.size());
            klass.Properties.push_back(property);
        }
        SceneClassIndex.emplace(klass.Hash, SceneClasses.size());
        SceneClasses.push_back(std::move(klass));
    }
    return !in.Failed();
}

void FreeClasses() {
    std::vector<SceneClass>().swap(SceneClasses);
    SceneHashIndex().swap(SceneClassIndex);
}

SceneClass* FindClass(const SceneHash& hash) {
    auto found = SceneClassIndex.find(hash);
    return found == SceneClassIndex.end() ? NULL : &SceneClasses[found->second];
}

const SceneClassProperty* FindProperty(const SceneClass* klass, const SceneHash& hash) {
    auto found = klass->PropertyIndex.find(hash);
    return found == klass->PropertyIndex.end() ? NULL : &klass->Properties[found->second];
}

// Bytes of a value of a fixed-size type.
uint32 ValueSize(uint8 type) {
    switch (type) {
    case 0:
    case 3:
        return 1;
    case 1:
    case 4:
        return 2;
    case PROPERTY_POSITION:
        return 8;
    default:
        return 4;
    }
}

bool SkipProperty(SceneCursor& in, uint8 type) {
    if (type == PROPERTY_STRING)
        return in.Skip(2 * (uint64)in.U16());
    return in.Skip(ValueSize(type));
}

bool ReadValue(SceneCursor& in, uint8 type, VMValue* value) {
    if (type == PROPERTY_STRING) {
        // 16-bit units; the string keeps the low byte of each.
        // Read in place: a unit's low byte lands where the string's byte
        // goes (the buffer outlives the call, so thousands of properties
        // cost no allocation each).
        static std::vector<uint8> units;
        uint16 length = in.U16();
        units.resize(2 * (size_t)length + 1);
        if (!in.Read(units.data(), 2 * (size_t)length))
            return false;
        for (size_t i = 0; i < length; i++)
            units[i] = units[2 * i];
        *value = OBJECT_VAL(CopyString((const char*)units.data(), length));
        return true;
    }
    uint8 bytes[8];
    if (!in.Read(bytes, ValueSize(type)))
        return false;
    switch (ValueSize(type)) {
    case 1:
        *value = INTEGER_VAL(bytes[0]);
        break;
    case 2:
        *value = INTEGER_VAL(ByteCursor::LE16(bytes));
        break;
    case 4:
        *value = INTEGER_VAL((int)ByteCursor::LE32(bytes));
        break;
    default: {
        ObjArray* array = NewArray();
        array->Values->reserve(2);
        array->Values->push_back(DECIMAL_VAL(FromFixed(ByteCursor::LE32(bytes))));
        array->Values->push_back(DECIMAL_VAL(FromFixed(ByteCursor::LE32(bytes + 4))));
        *value = OBJECT_VAL(array);
    }
    }
    return true;
}

// The 16-byte name digest and the type of a property record; false, with
// the error logged, for a type with no known size.
bool ReadPropertyHeader(SceneCursor& in, int entity, SceneHash* hash, uint8* type) {
    uint8 header[17];
    if (!in.Read(header, sizeof header))
        return false;
    memcpy(hash->Bytes, header, 16);
    *type = header[16];
    if (*type >= PROPERTY_TYPE_COUNT) {
        Log::Print(Log::LOG_ERROR, "Entity %d of the scene has a property of unknown type %u; no more entities are read!",
            entity, *type);
        return false;
    }
    return true;
}

// The class's object list, found (and the class's script loaded) at the
// first entity of the class.
ObjectList* ClassList(SceneClass* klass) {
    if (!klass->List)
        klass->List = Scene::GetStaticObjectList(klass->Name.c_str());
    return klass->List;
}

// A new static entity of the class at the position, or null when the class
// makes no entities (said once when it names no script class). scene names
// the file in that warning.
ScriptEntity* SpawnPlaced(const char* scene, SceneClass* klass, float x, float y, int slot) {
    ObjectList* list = ClassList(klass);
    if (!list || !list->SpawnFunction) {
        WarnUnknownSceneClass("Zavel scene", scene, klass->Name.c_str());
        return NULL;
    }
    Entity* entity = list->Spawn();
    if (!entity)
        return NULL;
    entity->X = entity->InitialX = x;
    entity->Y = entity->InitialY = y;
    entity->List = list;
    entity->SlotID = slot;
    Scene::AddStatic(list, entity);
    // The script spawner makes script entities (no cast needs to ask); any
    // other spawner's entity takes no values unless it is one.
    if (list->SpawnFunction == ScriptManager::ObjectSpawnFunction)
        return static_cast<ScriptEntity*>(entity);
    return dynamic_cast<ScriptEntity*>(entity);
}

// The values of one entity's property records that its class declares
// (with no class, every value is skipped).
typedef std::vector<std::pair<const char*, VMValue>> PropertyValues;

bool ReadEntityProperties(SceneCursor& in, int entity, int count, const SceneClass* klass, PropertyValues* values) {
    for (int p = 0; p < count; p++) {
        SceneHash hash;
        uint8 type;
        if (!ReadPropertyHeader(in, entity, &hash, &type))
            return false;
        const SceneClassProperty* property = klass ? FindProperty(klass, hash) : NULL;
        if (!property) {
            if (!SkipProperty(in, type))
                return false;
            continue;
        }
        VMValue value;
        if (!ReadValue(in, type, &value))
            return false;
        values->push_back({property->Name.c_str(), value});
    }
    return true;
}

// Each record is read whole before its entity is made, so an entity is
// placed with every stored value or not at all. The values of a record
// that fails belong to nothing and go at the next collection.
bool ReadEntities(SceneCursor& in) {
    uint16 count = in.U16();
    PropertyValues values;
    for (int i = 0; i < count && !in.Failed(); i++) {
        // Class digest, X, Y, filter, property count.
        uint8 record[26];
        if (!in.Read(record, sizeof record))
            break;
        SceneHash hash;
        memcpy(hash.Bytes, record, 16);
        SceneClass* klass = hash == BlankClass ? NULL : FindClass(hash);
        // Loading a class runs its script, where the collector may run: the
        // values read below are held by nothing it sees until they are in
        // the entity, so the class is loaded before they are made.
        if (klass)
            ClassList(klass);
        values.clear();
        if (!ReadEntityProperties(in, i, record[25], klass, &values))
            return false;
        if (!klass)
            continue;
        ScriptEntity* entity = SpawnPlaced(in.File(), klass, FromFixed(ByteCursor::LE32(record + 16)),
            FromFixed(ByteCursor::LE32(record + 20)), i);
        if (!entity || !entity->Properties)
            continue;
        entity->Properties->Reserve((int32)values.size() + 1);
        entity->Properties->Put("filter", INTEGER_VAL(record[24]));
        for (const auto& value : values)
            entity->Properties->Put(value.first, value.second);
    }
    return !in.Failed();
}

bool ReadScene(SceneCursor& in, const char* folder) {
    uint32 magic = in.U32();
    if (in.Failed() || magic != ZavelSceneReader::Magic) {
        Log::Print(Log::LOG_ERROR, "Not a Zavel scene!");
        return false;
    }
    uint8 major = in.U8();
    uint8 minor = in.U8();
    uint8 patch = (uint8)in.U16();
    if (in.Failed())
        return false;
    Log::Print(Log::LOG_VERBOSE, "Scene version: %d.%d.%d", major, minor, patch);
    if (major != 0) {
        Log::Print(Log::LOG_ERROR, "Unrecognized scene version %d.%d.%d!", major, minor, patch);
        return false;
    }
    // Two u32, a byte from patch 1 on, and a byte, none of them used.
    if (!in.Skip(8 + (patch >= 1 ? 1 : 0) + 1))
        return false;

    // Without a tileset every tile becomes the empty tile.
    ZavelSceneReader::LoadTileset(folder);
    Scene::PriorityPerLayer = Scene::BasePriorityPerLayer;
    Scene::InitPriorityLists();

    // Entities are placed only once the layers and the class table are
    // whole.
    bool read = ReadLayers(in) && ReadClasses(in);
    if (!read)
        Scene::UnloadLayers();
    else
        read = ReadEntities(in);
    FreeClasses();
    return read;
}

} // namespace

bool ZavelSceneReader::Read(const char* path, const char* folder) {
    Stream* stream = path ? ResourceStream::New(path) : NULL;
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", path ? path : "");
        return false;
    }
    return Read(stream, folder, path);
}

bool ZavelSceneReader::Read(Stream* stream, const char* folder, const char* path) {
    if (!stream)
        return false;
    SceneCursor in(stream, path);
    bool read = ReadScene(in, folder ? folder : "");
    in.Report();
    stream->Close();
    return read;
}

bool ZavelSceneReader::LoadTileset(const char* folder) {
    char path[4096];
    snprintf(path, sizeof path, "%s/Tileset.png", folder ? folder : "");
    return Scene::AppendTileset(path, true);
}

void ZavelSceneReader::ConvertTileData(SceneLayer* layer) {
    if (!layer || !layer->Tiles)
        return;
    const uint32 empty = (uint32)Scene::EmptyTile;
    const uint32 tiles = (uint32)Scene::TileSpriteInfos.size();
    // The engine's flip and collision bits for stored bits 12-17.
    uint32 high[64];
    for (uint32 bits = 0; bits < 64; bits++) {
        high[bits] = (bits & 1 ? TILE_FLIPX_MASK : 0) | (bits & 2 ? TILE_FLIPY_MASK : 0) |
            ((bits >> 2) & 3) << TILE_COLLISION_A_SHIFT | ((bits >> 4) & 3) << TILE_COLLISION_B_SHIFT;
    }
    uint32* row = layer->Tiles;
    for (int32 y = 0; y < layer->PaddedHeight; y++, row += layer->PaddedWidth) {
        int32 width = y < layer->Height ? layer->Width : 0;
        for (int32 x = 0; x < width; x++) {
            uint32 stored = row[x];
            uint32 index = stored & 0xFFF;
            row[x] = stored == 0xFFFFFFFF || index >= tiles ? empty : index | high[(stored >> 12) & 63];
        }
        for (int32 x = width; x < layer->PaddedWidth; x++)
            row[x] = empty;
    }
}
