// RSDK scenes: the name lists that turn digests back into names, the scene
// file's layers and object definitions, the stage tileset and the palettes
// of the configuration files.
#include <Engine/ResourceTypes/SceneFormats/RSDKSceneReader.h>

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/CRC32.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ImageFormats/GIF.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/ResourceTypes/SceneFormats/SceneCursor.h>
#include <Engine/Scene.h>

#include <string>
#include <vector>

bool RSDKSceneReader::Initialized = false;

namespace {

// The texts of the two lists (the maps' values point into them) and the
// names by the CRC-32 of their digests.
char* ObjectNames = NULL;
char* PropertyNames = NULL;
HashMap<const char*>* ObjectHashes = NULL;
HashMap<const char*>* PropertyHashes = NULL;
// Entities of this class enter the scene before all slotted ones.
uint32 HACK_PlayerNameHash = 0;

const uint32 EmptyTile = 1023;

// A variable of an object definition: its name's key and its type.
struct Variable {
    uint32 Key;
    uint8 Type;
};

enum { VARIABLE_STRING = 8, VARIABLE_POSITION = 9, VARIABLE_NONE = 10 };

// The slot table while a scene is read. Its entities are in no scene list
// yet, so the collector learns of them here: a class that loads during the
// read runs script code, which may collect.
Entity** PendingSlots = NULL;
void (*SceneRoots)() = NULL;

void GrayPendingSlots() {
    if (SceneRoots)
        SceneRoots();
    for (int slot = 0; PendingSlots && slot < RSDKSceneReader::SlotCount; slot++) {
        ScriptEntity* entity = dynamic_cast<ScriptEntity*>(PendingSlots[slot]);
        if (entity) {
            GarbageCollector::GrayObject(entity->Instance);
            GarbageCollector::GrayHashMap(entity->Properties);
        }
    }
}

// An entity that will not enter the scene: marked removed, it goes with
// its instance at the next collection. It never ran an event, so none runs.
void Discard(Entity* entity) {
    entity->Active = ACTIVE_NEVER;
    entity->Removed = true;
}

// Reads a name list resource into *text and *map; nothing when it is
// missing. Each line is stored under the CombinedHash of its text; the
// value is the class or property name it stands for.
void LoadNameList(const char* name, char** text, HashMap<const char*>** map, int capacity, bool classes) {
    uint8* data = NULL;
    size_t size = 0;
    if (*text || !ResourceManager::LoadResource(name, &data, &size))
        return;
    *text = (char*)Memory::Malloc(size + 1);
    if (!*text) {
        Memory::Free(data);
        return;
    }
    memcpy(*text, data, size);
    (*text)[size] = '\0';
    Memory::Free(data);

    *map = new HashMap<const char*>(NULL, capacity);
    char* line = *text;
    char* end = *text + size;
    for (;;) {
        char* newline = (char*)memchr(line, '\n', (size_t)(end - line));
        char* lineEnd = newline ? newline : end;
        if (newline && newline > line && newline[-1] == '\r')
            newline[-1] = '\0';
        *lineEnd = '\0';
        const char* value = line;
        if (classes && !strcmp(line, "Blank Object"))
            value = "Blank_Object";
        else if (classes && !strcmp(line, "Music"))
            value = "MusicObject";
        (*map)->Put(CombinedHash::EncryptString(line), value);
        if (!newline)
            break;
        line = newline + 1;
    }
    HACK_PlayerNameHash = CombinedHash::EncryptString("Player");
}

uint32 DigestKey(const uint8* digest) {
    return CRC32::EncryptData(digest, 16);
}

// An RSDK tile word as the engine's.
uint32 TileWord(uint16 stored) {
    return (uint32)(stored & 0x3FF) | (stored & 0x400 ? TILE_FLIPX_MASK : 0) | (stored & 0x800 ? TILE_FLIPY_MASK : 0) |
        (uint32)((stored >> 12) & 3) << TILE_COLLISION_A_SHIFT | (uint32)((stored >> 14) & 3) << TILE_COLLISION_B_SHIFT;
}

// Reads one layer record into a new last entry of Scene::Layers.
bool ReadLayer(SceneCursor& in, uint64* sceneCells) {
    in.Skip(1);
    std::string name(in.Text8());
    uint8 drawBehavior = in.U8();
    uint8 drawGroup = in.U8();
    uint16 width = in.U16();
    uint16 height = in.U16();
    if (in.Failed() || !AdmitSceneLayer(name.c_str(), width, height, sceneCells))
        return false;

    Scene::Layers.emplace_back(width, height);
    SceneLayer& layer = Scene::Layers.back();
    if (width && height && !layer.Tiles)
        return false; // the layer logged it
    NameSceneLayer(&layer, name);
    layer.DrawBehavior = drawBehavior;
    layer.RelativeY = in.I16();
    layer.ConstantY = in.I16();
    layer.Flags = name.compare(0, 2, "FG") == 0 ? 1 : 0; // collidable
    if (name != "Move")
        layer.Flags |= 2 | 4; // repeats both ways
    layer.DrawGroup = drawGroup & 0x0F;
    layer.Visible = !(drawGroup & 0x10);
    if (!ReadSceneScrollData(in, layer))
        return false;

    // Cells the block does not reach, and the padding, hold no tile.
    size_t cells = (size_t)width * height;
    std::vector<uint16> stored(cells, (uint16)EmptyTile);
    if (!in.Block(stored.data(), (uint32)(cells * 2), "Layer has more stored tile data (%u) than allocated (%u)"))
        return false;
    if (layer.Tiles) {
        Memory::Memset4(layer.Tiles, EmptyTile, layer.DataSize / 4);
        for (size_t y = 0; y < height; y++) {
            uint32* row = layer.Tiles + (y << layer.WidthInBits);
            for (size_t x = 0; x < width; x++)
                row[x] = TileWord(stored[y * width + x]);
        }
        memcpy(layer.TilesBackup, layer.Tiles, layer.DataSize);
    }
    layer.UpdateScrollSplits();
    return true;
}

// A variable's value, read by its type.
VMValue ReadValue(SceneCursor& in, uint8 type) {
    switch (type) {
    case 0:
        return INTEGER_VAL(in.U8());
    case 1:
        return INTEGER_VAL(in.U16());
    case 3:
        return INTEGER_VAL((int8)in.U8());
    case 4:
        return INTEGER_VAL(in.I16());
    case 2:
    case 5:
    case 6:
    case 7:
    case 11:
        return INTEGER_VAL(in.I32());
    case VARIABLE_STRING: {
        // 16-bit units; the string keeps the low byte of each.
        uint16 length = in.U16();
        std::vector<uint8> units(2 * (size_t)length);
        if (!in.Read(units.data(), units.size()))
            return NULL_VAL;
        for (size_t i = 0; i < length; i++)
            units[i] = units[2 * i];
        return OBJECT_VAL(CopyString((const char*)units.data(), length));
    }
    case VARIABLE_POSITION: {
        // Signed 16.16.
        float x = (float)(in.I32() / 65536.0), y = (float)(in.I32() / 65536.0);
        if (in.Failed())
            return NULL_VAL;
        ObjArray* array = NewArray();
        array->Values->reserve(2);
        array->Values->push_back(DECIMAL_VAL(x));
        array->Values->push_back(DECIMAL_VAL(y));
        return OBJECT_VAL(array);
    }
    default:
        return NULL_VAL; // 10 and every type past 11 store nothing
    }
}

// One object definition and its entities: players into the static list at
// once, the others into the slot table.
bool ReadObjectDefinition(SceneCursor& in, Entity** slots, int slotCount) {
    uint8 digest[16];
    if (!in.Read(digest, sizeof digest))
        return false;
    uint32 key = DigestKey(digest);
    const char* className = NULL;
    if (!ObjectHashes || !ObjectHashes->GetIfExists(key, &className)) {
        Log::Print(Log::LOG_VERBOSE, "Could not find object name with hash: 0x%08X", key);
        Log::Print(Log::LOG_ERROR, "Could not create object list!");
        return false;
    }
    uint32 classHash = CombinedHash::EncryptString(className);
    ObjectList* list = Scene::GetStaticObjectList(className);
    if (!list) {
        Log::Print(Log::LOG_ERROR, "Could not create object list for '%s'!", className);
        return false;
    }

    // Variable 0 is the position, stored with every entity; a count of 0
    // declares none either.
    uint8 count = in.U8();
    std::vector<Variable> variables;
    for (int i = 1; i < count && !in.Failed(); i++) {
        uint8 record[17];
        in.Read(record, sizeof record);
        variables.push_back({DigestKey(record), record[16]});
    }
    uint16 entities = in.U16();
    for (int i = 0; i < entities && !in.Failed(); i++) {
        int slot = in.U16();
        if (slot >= slotCount)
            Log::Print(Log::LOG_ERROR, "Too many objects in scene! (Count: %d, Max: %d)", slot + 1, slotCount);
        float x = (float)(in.U32() / 65536.0), y = (float)(in.U32() / 65536.0);
        if (in.Failed())
            break;

        if (!list->SpawnFunction)
            WarnUnknownSceneClass("RSDK scene", in.File(), className);
        Entity* entity = list->SpawnFunction ? list->Spawn() : NULL;
        if (entity) {
            entity->X = entity->InitialX = x;
            entity->Y = entity->InitialY = y;
            entity->List = list;
            entity->SlotID = slot;
            if (classHash == HACK_PlayerNameHash) {
                Scene::AddStatic(list, entity);
            }
            else if (slot < slotCount) {
                if (slots[slot])
                    Discard(slots[slot]);
                slots[slot] = entity;
            }
            else {
                Discard(entity);
                entity = NULL;
            }
        }

        // Values of an entity that is not kept are read and dropped.
        ScriptEntity* scriptEntity = dynamic_cast<ScriptEntity*>(entity);
        for (const Variable& variable : variables) {
            VMValue value = ReadValue(in, variable.Type);
            const char* name = NULL;
            if (!in.Failed() && scriptEntity && scriptEntity->Properties && PropertyHashes &&
                PropertyHashes->GetIfExists(variable.Key, &name))
                scriptEntity->Properties->Put(name, value);
        }
    }
    return !in.Failed();
}

// Tiles whose index names no tile of the list become the empty tile.
void ClampLayerTiles() {
    uint32 tiles = (uint32)Scene::TileSpriteInfos.size();
    for (SceneLayer& layer : Scene::Layers) {
        if (!layer.Tiles)
            continue;
        for (size_t i = 0; i < layer.DataSize / 4; i++) {
            uint32 index = layer.Tiles[i] & TILE_INDEX_MASK;
            if (index != EmptyTile && index >= tiles)
                layer.Tiles[i] = EmptyTile;
        }
        memcpy(layer.TilesBackup, layer.Tiles, layer.DataSize);
    }
}

bool ReadLayers(SceneCursor& in) {
    double start = Clock::GetTicks();
    int count = in.U8();
    Scene::Layers.reserve(Scene::Layers.size() + count);
    uint64 sceneCells = 0;
    for (int i = 0; i < count; i++) {
        size_t before = Scene::Layers.size();
        if (!ReadLayer(in, &sceneCells)) {
            // A layer read in part is dropped; those before it stay.
            if (Scene::Layers.size() > before) {
                Scene::Layers.back().Dispose();
                Scene::Layers.pop_back();
            }
            return false;
        }
        SceneLayer& layer = Scene::Layers.back();
        Log::Print(Log::LOG_VERBOSE, "Layer %d (%s): Width (%d) Height (%d) DrawGroup (%d)", i, layer.Name,
            layer.Width, layer.Height, layer.DrawGroup);
    }
    Log::Print(Log::LOG_VERBOSE, "Scene Layer load took %.3f milliseconds.", Clock::GetTicks() - start);
    return true;
}

// The object definitions; their entities enter the static list in slot
// order once all are read. On a failure the slotted entities are removed.
bool ReadObjects(SceneCursor& in) {
    double start = Clock::GetTicks();
    int count = in.U8();
    if (in.Failed())
        return false;
    Log::Print(Log::LOG_VERBOSE, "Object Definition Count: %d", count);
    Scene::AddManagers();

    Entity** slots = (Entity**)Memory::Calloc(RSDKSceneReader::SlotCount, sizeof(Entity*));
    if (!slots) {
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for object slots!");
        return false;
    }
    PendingSlots = slots;
    SceneRoots = GarbageCollector::GraySceneRoots;
    GarbageCollector::GraySceneRoots = GrayPendingSlots;

    bool read = true;
    for (int i = 0; i < count && read; i++)
        read = ReadObjectDefinition(in, slots, RSDKSceneReader::SlotCount);
    for (int slot = 0; slot < RSDKSceneReader::SlotCount; slot++) {
        Entity* entity = slots[slot];
        if (!entity)
            continue;
        if (read)
            Scene::AddStatic(entity->List, entity);
        else
            Discard(entity);
    }

    GarbageCollector::GraySceneRoots = SceneRoots;
    PendingSlots = NULL;
    Memory::Free(slots);
    if (read)
        Log::Print(Log::LOG_VERBOSE, "Scene Object load took %.3f milliseconds.", Clock::GetTicks() - start);
    return read;
}

// The scene records after the magic; false after an error.
bool ReadScene(SceneCursor& in) {
    // Editor data, an editor text and a byte.
    in.Skip(16);
    in.Text8();
    in.Skip(1);
    return !in.Failed() && ReadLayers(in) && ReadObjects(in);
}

// The palette banks of a configuration file. Another magic changes
// nothing and is not reported; a file too short to hold one is.
void ReadPaletteBanks(const char* path, bool gameConfig, RSDKSceneReader::Palettes* palettes) {
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream)
        return;
    const uint8* bytes = stream->PointerStart;
    size_t size = (size_t)stream->Size;
    ByteCursor in(bytes, size, path);
    if (in.U32() == RSDKSceneReader::Magic) {
        bool stored = gameConfig
            ? PaletteFile::ReadRSDKGameConfig(bytes, size, palettes->Colors, palettes->Images, path)
            : PaletteFile::ReadRSDKStageConfig(bytes, size, palettes->Colors, palettes->Images, path);
        palettes->Changed = palettes->Changed || stored;
    }
    in.Report();
    stream->Close();
}

} // namespace

// ---------------------------------------------------------------- entry points

bool RSDKSceneReader::Read(const char* path, const char* folder, Palettes* palettes) {
    Stream* stream = path ? ResourceStream::New(path) : NULL;
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", path ? path : "");
        return false;
    }
    return Read(stream, folder, path, palettes);
}

bool RSDKSceneReader::Read(Stream* stream, const char* folder, const char* path, Palettes* palettes) {
    if (!stream)
        return false;
    if (!Initialized) {
        LoadObjectList();
        LoadPropertyList();
        Initialized = true;
    }
    if (!ObjectNames) {
        Log::Print(Log::LOG_ERROR, "RSDK scenes cannot be read: the game has no \"ObjectList.txt\"!");
        stream->Close();
        return false;
    }
    folder = folder ? folder : "";

    Scene::TileCount = 1024;
    Scene::EmptyTile = EmptyTile;
    Scene::PriorityPerLayer = 16;
    Scene::InitPriorityLists();

    SceneCursor in(stream, path);
    // A file without the scene magic holds no layers or objects, but its
    // tileset and palettes are still read.
    bool read = true;
    if (in.U32BE() == SceneMagic)
        read = ReadScene(in);
    in.Report();
    stream->Close();

    LoadTileset(folder, palettes);
    ClampLayerTiles();
    if (!read)
        return false;

    const char* gameConfig = "Game/GameConfig.bin";
    if (ResourceManager::ResourceExists(gameConfig))
        GameConfig_GetColors(gameConfig, palettes);
    else
        Log::Print(Log::LOG_WARN, "No GameConfig at '%s'!", gameConfig);
    std::string stageConfig = std::string(folder) + "StageConfig.bin";
    if (ResourceManager::ResourceExists(stageConfig.c_str()))
        StageConfig_GetColors(stageConfig.c_str(), palettes);
    else
        Log::Print(Log::LOG_WARN, "No StageConfig at '%s'!", stageConfig.c_str());
    return true;
}

void RSDKSceneReader::LoadObjectList() {
    LoadNameList("ObjectList.txt", &ObjectNames, &ObjectHashes, 1024, true);
}

void RSDKSceneReader::LoadPropertyList() {
    LoadNameList("PropertyList.txt", &PropertyNames, &PropertyHashes, 512, false);
}

bool RSDKSceneReader::LoadTileset(const char* folder, Palettes* palettes) {
    std::string path = std::string(folder ? folder : "") + "16x16Tiles.gif";
    // The palette comes from the image as it is, so the image is read
    // without palettes once; its sheet then keeps the indices.
    ImageOptions colours = palettes->Images;
    colours.KeepIndices = false;
    GIF* gif = GIF::Load(path.c_str(), colours);
    palettes->Indexed = true;
    if (gif && gif->Colors) {
        memcpy(palettes->Colors[0], gif->Colors, sizeof palettes->Colors[0]);
        palettes->Changed = true;
    }
    if (gif)
        Memory::Free(gif->Data); // the pixels are the taker's, and nothing takes them
    delete gif;
    ImageOptions indices = palettes->Images;
    indices.KeepIndices = true;
    return Scene::AppendTileset(path.c_str(), false, indices);
}

void RSDKSceneReader::GameConfig_GetColors(const char* path, Palettes* palettes) {
    ReadPaletteBanks(path, true, palettes);
}

void RSDKSceneReader::StageConfig_GetColors(const char* path, Palettes* palettes) {
    ReadPaletteBanks(path, false, palettes);
}

void RSDKSceneReader::Dispose() {
    delete ObjectHashes;
    delete PropertyHashes;
    ObjectHashes = PropertyHashes = NULL;
    Memory::Free(ObjectNames);
    Memory::Free(PropertyNames);
    ObjectNames = PropertyNames = NULL;
    Initialized = false;
}
