// The scene's life cycle: the script runtime's start, scene loading with the
// persistence rules, restart, the end-of-frame requests and disposal.
#include <Engine/Scene.h>

#include <Engine/Application.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Rendering/Material.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/ResourceTypes/SceneFormats/RSDKSceneReader.h>
#include <Engine/ResourceTypes/SceneFormats/TiledMapReader.h>
#include <Engine/ResourceTypes/SceneFormats/ZavelSceneReader.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/ObjectRegistry.h>
#include <Engine/Scene/SceneInfo.h>
#include <Engine/TextFormats/INI/INI.h>
#include <Engine/Utilities/StringUtils.h>

#include <algorithm>
#include <unordered_set>

int Scene::ActiveCategory = 0;
int Scene::CurrentSceneInList = 0;
char Scene::CurrentScene[256];
char Scene::CurrentID[256];
char Scene::CurrentCategory[256];
char Scene::CurrentFolder[256];
char Scene::CurrentResourceFolder[256];
char Scene::NextScene[256];
bool Scene::DoRestart = false;
bool Scene::NoPersistency = false;
bool Scene::Loaded = false;

int Scene::ShowTileCollisionFlag = 0;
bool Scene::DEV_NoTiles = false;
bool Scene::DEV_NoObjectRender = false;

HashMap<ObjectList*>* Scene::ObjectLists = NULL;
HashMap<ObjectList*>* Scene::StaticObjectLists = NULL;
View Scene::Views[MAX_SCENE_VIEWS];
ViewRenderPerformance Scene::PERF_ViewRender[MAX_SCENE_VIEWS];
std::vector<SceneLayer> Scene::Layers;

int Scene::Frame = 0;
bool Scene::Paused = false;

int Scene::ViewCurrent = 0;
int Scene::Filter = 255;
int Scene::DebugMode = 0;

// ---------------------------------------------------------------- the scene's share of the script runtime

// The scene's roots for the collector: each entity's instance and
// properties (static list, then dynamic), the scene's and each layer's
// properties.
static void GrayEntities(Entity* first) {
    Scene::Iterate(first, [](Entity* entity) {
        ScriptEntity* scriptEntity = (ScriptEntity*)entity;
        GarbageCollector::GrayObject(scriptEntity->Instance);
        GarbageCollector::GrayHashMap(scriptEntity->Properties);
    });
}

static void GraySceneRoots() {
    GrayEntities(Scene::StaticObjectFirst);
    GrayEntities(Scene::DynamicObjectFirst);
    GarbageCollector::GrayHashMap(Scene::Properties);
    for (SceneLayer& layer : Scene::Layers)
        GarbageCollector::GrayHashMap(layer.Properties);
}

// An entity whose instance the collector frees goes with it once it has
// left the scene; one still in the scene is never handed here, since the
// scene keeps its instance alive.
void Scene::DeleteRemoved(Entity* entity) {
    if (!entity || !entity->Removed)
        return;
    entity->Dispose();
    delete entity;
}

// A material's texture image: the image list's entry for the path, in
// scene scope, with one more reference that the material holds.
static Image* MaterialImage(const char* path) {
    int index = Scene::LoadImageResource(path, SCOPE_SCENE);
    ResourceType* entry = Scene::GetImageResource(index);
    return entry && entry->Object ? ((Image*)entry->Object)->AddRef() : NULL;
}

// The collector's hook for the entity of an instance that it frees. The
// instance goes right after, so the entity lets go of it without unbinding
// its fields one by one: at a scene change with thousands of entities that
// would be most of the change's time.
static void DeleteEntityOfFreedInstance(Entity* entity) {
    if (!entity || !entity->Removed)
        return;
    ((ScriptEntity*)entity)->Instance = NULL;
    Scene::DeleteRemoved(entity);
}

static void StartScriptRuntime() {
    GarbageCollector::Init();
    GarbageCollector::GraySceneRoots = GraySceneRoots;
    GarbageCollector::DeleteRemovedEntity = DeleteEntityOfFreedInstance;
    Scene::LinkResourceLists();
    Material::LoadImage = MaterialImage;

    Compiler::Init();
    SourceFileMap::CheckForUpdate();
    Application::GameStart = true;

    ScriptManager::Init();
    ScriptManager::ResetStack();
    ScriptManager::LinkStandardLibrary();
    ScriptManager::LinkExtensions();
}

void Scene::Init() {
    NextScene[0] = '\0';
    CurrentScene[0] = '\0';
    StartScriptRuntime();

    INI* settings = Application::Settings;
    if (settings) {
        settings->GetBool("dev", "notiles", &DEV_NoTiles);
        settings->GetBool("dev", "noobjectrender", &DEV_NoObjectRender);
        settings->GetInteger("dev", "viewCollision", &ShowTileCollisionFlag);
        settings->GetBool("dev", "loadAllClasses", &ScriptManager::LoadAllClasses);
    }

    // Views' draw targets are made with nearest filtering.
    Graphics::SetTextureInterpolation(false);
    InitViews();

    ScriptManager::LoadScript("init.zsl");
    if (ScriptManager::LoadAllClasses)
        ScriptManager::LoadClasses();
}

// ---------------------------------------------------------------- persistence

int Scene::GetPersistenceScopeForObjectDeletion() {
    return NoPersistency ? Persistence_SCENE : Persistence_NONE;
}

void Scene::RemoveNonPersistentObjects(Entity** first, Entity** last, int* count) {
    int scope = GetPersistenceScopeForObjectDeletion();
    Iterate(*first, [=](Entity* entity) {
        if (entity->Persistence <= scope)
            Remove(first, last, count, entity);
    });
}

// Takes the entities that a change or restart drops out of every class list
// and registry; along the static list too unless only the dynamic one goes.
// The class lists are emptied in one walk of each scene list, each dropped
// entity taken out of its own list when that is one of the scene's: a walk
// of the scene's entities for each class would make a scene of many
// classes cost their product.
static void RemoveNonPersistentFromLists(bool staticToo) {
    int scope = Scene::GetPersistenceScopeForObjectDeletion();
    std::vector<ObjectList*> lists;
    if (Scene::ObjectLists)
        Scene::ObjectLists->WithAll([&lists](uint32, ObjectList* list) { lists.push_back(list); });
    std::sort(lists.begin(), lists.end());
    auto fromLists = [&](Entity* first) {
        Scene::Iterate(first, [&](Entity* entity) {
            ObjectList* list = entity->List;
            if (entity->Persistence <= scope && list && std::binary_search(lists.begin(), lists.end(), list))
                list->Remove(entity);
        });
    };
    if (staticToo)
        fromLists(Scene::StaticObjectFirst);
    fromLists(Scene::DynamicObjectFirst);
    if (Scene::ObjectRegistries)
        Scene::ObjectRegistries->WithAllOrdered([&](uint32, ObjectRegistry* registry) {
            if (!registry)
                return;
            if (staticToo)
                registry->RemoveNonPersistentFromLinkedList(Scene::StaticObjectFirst, scope);
            registry->RemoveNonPersistentFromLinkedList(Scene::DynamicObjectFirst, scope);
        });
}

// ---------------------------------------------------------------- loading

// Reads an RSDK scene, given the global palettes and the engine's image
// options; what the reader did to the palettes is then made so.
static void ReadRSDKScene(Stream* stream, const char* path, const char* folder) {
    RSDKSceneReader::Palettes palettes;
    palettes.Colors = Graphics::PaletteColors;
    palettes.Images = Image::DecodeOptions();
    if (stream)
        RSDKSceneReader::Read(stream, folder, path, &palettes);
    else
        RSDKSceneReader::Read(path, folder, &palettes);
    if (palettes.Indexed)
        Graphics::UsePalettes = true;
    if (palettes.Changed)
        Graphics::PaletteUpdated = true;
}

// Hands the opened scene file to its reader: by its first four bytes, else
// by its name. False when the file cannot be opened or is too short to be
// any scene; the readers' own results do not matter here.
static bool ReadSceneFile(const char* path, const char* folder) {
    Stream* stream = ResourceStream::New(path);
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Couldn't open file '%s'!", path);
        return false;
    }
    if (stream->Length() < 4) {
        Log::Print(Log::LOG_ERROR, "Scene file '%s' is too short to be a scene (%llu bytes)!", path,
            (unsigned long long)stream->Length());
        stream->Close();
        return false;
    }
    uint32 magic = stream->ReadUInt32();
    if (magic == ZavelSceneReader::Magic) {
        stream->Seek(0);
        ZavelSceneReader::Read(stream, folder, path);
        return true;
    }
    if (magic == RSDKSceneReader::Magic) {
        stream->Seek(0);
        ReadRSDKScene(stream, path, folder);
        return true;
    }
    stream->Close();
    // RSDK scene files begin with "SCN" and a zero byte, not the magic
    // above: their ".bin" name chooses them.
    if (StringUtils::StrCaseStr(path, ".bin"))
        ReadRSDKScene(NULL, path, folder);
    else if (StringUtils::StrCaseStr(path, ".zcsn"))
        ZavelSceneReader::Read(path, folder);
    else
        TiledMapReader::Read(path, folder);
    return true;
}

// What the previous scene leaves behind at a load: its non-persistent
// entities, scene-scope resources, layers, tile collision and properties.
static void ClearSceneForLoad() {
    RemoveNonPersistentFromLists(true);
    Scene::DisposeInScope(SCOPE_SCENE);
    Scene::RemoveNonPersistentObjects(&Scene::StaticObjectFirst, &Scene::StaticObjectLast, &Scene::StaticObjectCount);
    Scene::RemoveNonPersistentObjects(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast,
        &Scene::DynamicObjectCount);
    if (Scene::StaticObjectLists)
        Scene::StaticObjectLists->Clear();
    Scene::ClearPriorityLists();
    Scene::UnloadLayers();
    Scene::UnloadTileCollisions();
    delete Scene::Properties;
    Scene::Properties = NULL;

    // Entities removed above whose instances nothing else holds are freed,
    // and go with them.
    ScriptManager::ResetStack();
    ScriptManager::ForceGarbageCollection();
}

// The list entry whose tile collision file serves the scene just read: the
// current entry's, unless the scene was loaded by a path (the command line,
// Scene.Load) that another entry of the category names, whose folder then
// holds the file made for it. The current entry itself stays as it is.
static int TileConfigEntry() {
    int current = Scene::CurrentSceneInList;
    if (SceneInfo::GetFilename(Scene::ActiveCategory, current) == Scene::CurrentScene)
        return current;
    int entries = (int)SceneInfo::Categories[Scene::ActiveCategory].Entries.size();
    for (int entry = 0; entry < entries; entry++) {
        if (SceneInfo::GetFilename(Scene::ActiveCategory, entry) == Scene::CurrentScene)
            return entry;
    }
    return current;
}

// A Tiled map's tiles are solid on both planes but have no shape until a
// tile collision file gives them one, which Tiled itself does not write:
// the map maker is told once which file was looked for and what makes it.
static void NoteTiledMapWithoutShapes(const std::string& tileConfig) {
    static std::unordered_set<std::string> told;
    if (Scene::Tilesets.empty() || Scene::Tilesets[0].FirstGID == 0 || ResourceManager::ResourceExists(tileConfig.c_str()))
        return;
    if (told.insert(Scene::CurrentScene).second)
        Log::Print(Log::LOG_WARN,
            "Tiled map \"%s\" has no tile collision file, so its tiles have no shapes: make \"%s\" for its "
            "tileset with tools/tile-collision.py.",
            Scene::CurrentScene, tileConfig.c_str());
}

bool Scene::LoadScene(const char* path) {
    char* normal = path ? StringUtils::NormalizePath(path) : NULL;
    if (!normal || !normal[0]) {
        Log::Print(Log::LOG_ERROR, "No scene file named to load!");
        Memory::Free(normal);
        return false;
    }
    size_t length = strlen(normal);
    if (length >= sizeof CurrentScene) {
        Log::Print(Log::LOG_ERROR, "Scene path \"%.64s...\" is too long (%zu characters, at most %zu)!", normal,
            length, sizeof CurrentScene - 1);
        Memory::Free(normal);
        return false;
    }

    ClearSceneForLoad();

    // The folder keeps its slash: readers add "/" and a file name to it.
    char folder[sizeof CurrentScene];
    StringUtils::Copy(folder, normal, sizeof folder);
    char* slash = strrchr(folder, '/');
    if (slash)
        slash[1] = '\0';
    else
        folder[0] = '\0'; // a scene at the top of the data

    StringUtils::Copy(CurrentScene, normal, sizeof CurrentScene);
    Memory::Free(normal);

    UnloadTilesets();
    TileWidth = TileHeight = 16;
    EmptyTile = 0;
    InitObjectListsAndRegistries();
    // The reader sets the draw group count and builds the groups.
    FreePriorityLists();
    // The game-wide "Static" entity comes with the first scene.
    if (Application::GameStart)
        AddStaticClass();

    Log::Print(Log::LOG_INFO, "Starting scene \"%s\"...", CurrentScene);
    bool opened = ReadSceneFile(CurrentScene, folder);
    // A scene its reader could not read still files the entities that
    // persist into it in draw groups.
    if (!PriorityLists) {
        PriorityPerLayer = BasePriorityPerLayer;
        InitPriorityLists();
    }
    if (opened) {
        InitTileCollisions();
        SetInfoFromCurrentID();
        if (SceneInfo::IsEntryValid(ActiveCategory, CurrentSceneInList)) {
            std::string tileConfig = SceneInfo::GetTileConfigFilename(ActiveCategory, TileConfigEntry());
            if (!LoadTileCollisions(tileConfig.c_str(), 0))
                NoteTiledMapWithoutShapes(tileConfig);
        }
        Log::Print(Log::LOG_VERBOSE, "Loaded scene \"%s\"", CurrentScene);
        Log::Print(Log::LOG_INFO, "The scene holds %zu layers, %zu tiles in %zu tilesets and %d entities",
            Layers.size(), TileSpriteInfos.size(), Tilesets.size(), StaticObjectCount);
    }

    if (Application::GameStart) {
        CallGameStart();
        Application::GameStart = false;
    }
    Loaded = false;
    return true;
}

// ---------------------------------------------------------------- restart

// Tiles scripts changed go back to the file's, and tilesets added since
// the load go, with their tiles.
static void RestoreTiles() {
    if (Scene::AnyLayerTileChange) {
        for (SceneLayer& layer : Scene::Layers) {
            if (layer.Tiles && layer.TilesBackup)
                memcpy(layer.Tiles, layer.TilesBackup, layer.DataSize);
        }
        Scene::AnyLayerTileChange = false;
    }

    size_t baseTilesets = Scene::BaseTilesetCount > 0 ? (size_t)Scene::BaseTilesetCount : 0;
    size_t keptTiles = Scene::TileSpriteInfos.size();
    while (Scene::Tilesets.size() > baseTilesets) {
        Tileset& added = Scene::Tilesets.back();
        // An added tileset's tiles run from its start to the end of the list.
        if (added.StartTile < keptTiles)
            keptTiles = (size_t)added.StartTile;
        delete added.Sprite;
        Memory::Free(added.Filename);
        Scene::Tilesets.pop_back();
    }
    if (Scene::TileCount != Scene::BaseTileCount) {
        // Only ever shrinks: a scene without tilesets counts 1024 tiles that
        // have no entries.
        if (keptTiles < Scene::TileSpriteInfos.size())
            Scene::TileSpriteInfos.resize(keptTiles);
        Scene::SetTileCount((uint64)Scene::BaseTileCount);
    }
    for (Tileset& tileset : Scene::Tilesets)
        tileset.RestartAnimations();
}

// Class lists left without entities whose class the scene file does not
// place go; the next use of such a class makes its list again and runs its
// "_Load" function.
static void DeleteUnusedObjectLists() {
    if (!Scene::ObjectLists || !Scene::StaticObjectLists)
        return;
    std::vector<uint32> unused;
    Scene::ObjectLists->WithAllOrdered([&unused](uint32 key, ObjectList* list) {
        if (list && list->EntityCount == 0 && !Scene::StaticObjectLists->Exists(key))
            unused.push_back(key);
    });
    for (uint32 key : unused) {
        delete Scene::ObjectLists->Get(key);
        Scene::ObjectLists->Remove(key);
    }
}

void Scene::Restart() {
    ViewCurrent = 0;
    Graphics::CurrentView = NULL;
    Views[0].X = Views[0].Y = Views[0].Z = 0.0f;

    Frame = 0;
    Paused = false;
    TileAnimationEnabled = 1;
    TimeCounter = Minutes = Seconds = Milliseconds = 0;
    DebugMode = 0;
    ResetViews();
    ObjectViewRenderFlag = TileViewRenderFlag = -1;
    Graphics::UnloadSceneData();

    ClearPriorityLists();
    RemoveNonPersistentFromLists(false);
    RemoveNonPersistentObjects(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount);
    RestoreTiles();
    WalkObjectLists(ObjectList_CallLoads);

    // Each walk covers every static entity before the next begins: all are
    // put back before any is created, all created before any post-created.
    Iterate(StaticObjectFirst, [](Entity* entity) {
        if (entity->Persistence == Persistence_NONE)
            entity->Created = entity->PostCreated = false;
        if (!entity->Created) {
            entity->X = entity->InitialX;
            entity->Y = entity->InitialY;
            entity->Initialize();
        }
    });
    Iterate(StaticObjectFirst, [](Entity* entity) {
        if (!entity->Created)
            entity->Create();
    });
    DeleteUnusedObjectLists();
    Iterate(StaticObjectFirst, [](Entity* entity) {
        if (!entity->PostCreated)
            entity->PostCreate();
    });
    bool loaded = Loaded;
    IterateAll(ObjectFirst, [loaded](Entity* entity) {
        if (loaded)
            entity->OnSceneRestart();
        else
            entity->OnSceneLoad();
    });
    Loaded = true;

    ScriptManager::ResetStack();
    ScriptManager::RequestGarbageCollection();
    // The first frame of a restarted scene runs a single update step,
    // however long the load took.
    Application::FirstFrame = true;
}

void Scene::AfterScene() {
    ScriptManager::ResetStack();
    ScriptManager::RequestGarbageCollection();
    if (NextScene[0]) {
        ScriptManager::ForceGarbageCollection();
        char path[sizeof NextScene];
        StringUtils::Copy(path, NextScene, sizeof path);
        NextScene[0] = '\0';
        // A refused path leaves the running scene as it is.
        if (LoadScene(path))
            DoRestart = true;
    }
    if (DoRestart) {
        Restart();
        NoPersistency = false;
        DoRestart = false;
    }
}

void Scene::ResetPerf() {
    if (!ObjectLists)
        return;
    ObjectLists->WithAll([](uint32, ObjectList* list) {
        if (list)
            list->ResetPerf();
    });
}

void Scene::OnEvent(uint32 type) {}

static void CopyText(char* destination, size_t size, const std::string& text) {
    StringUtils::Copy(destination, text.c_str(), size);
}

void Scene::SetCurrent(const char* category, const char* entry) {
    int index = SceneInfo::GetCategoryID(category);
    if (!SceneInfo::CategoryHasEntries(index))
        return;
    int position = SceneInfo::GetEntryID(index, entry);
    ActiveCategory = index;
    CurrentSceneInList = position >= 0 ? position : 0;
}

void Scene::SetInfoFromCurrentID() {
    if (!SceneInfo::IsEntryValid(ActiveCategory, CurrentSceneInList))
        return;
    const SceneListEntry& entry = SceneInfo::Categories[ActiveCategory].Entries[CurrentSceneInList];
    CopyText(CurrentID, sizeof CurrentID, entry.ID ? entry.ID : "");
    CopyText(CurrentCategory, sizeof CurrentCategory, SceneInfo::Categories[ActiveCategory].Name);
    CopyText(CurrentFolder, sizeof CurrentFolder, entry.Folder ? entry.Folder : "");
    CopyText(CurrentResourceFolder, sizeof CurrentResourceFolder, entry.ResourceFolder ? entry.ResourceFolder : "");
}

static void DeleteObjectLists(HashMap<ObjectList*>*& map, bool ownsLists) {
    if (!map)
        return;
    if (ownsLists) {
        map->WithAll([](uint32, ObjectList* list) { delete list; });
    }
    delete map;
    map = NULL;
}

void Scene::Dispose() {
    DisposeViews();
    // ---- entities. They leave the scene here (each runs its "Dispose"
    // event); the script manager's last collection below frees their
    // instances, and the entities go with them.
    if (StaticObject) {
        StaticObject->Active = 0;
        StaticObject->Removed = true;
        StaticObject = NULL;
    }
    DeleteObjects(&StaticObjectFirst, &StaticObjectLast, &StaticObjectCount);
    DeleteObjects(&DynamicObjectFirst, &DynamicObjectLast, &DynamicObjectCount);
    Clear(&ObjectFirst, &ObjectLast, &ObjectCount);
    FreePriorityLists();
    // Static class lists are also entered in ObjectLists, which owns them.
    DeleteObjectLists(StaticObjectLists, false);
    DeleteObjectLists(ObjectLists, true);
    if (ObjectRegistries) {
        ObjectRegistries->WithAll([](uint32, ObjectRegistry* registry) { delete registry; });
        delete ObjectRegistries;
        ObjectRegistries = NULL;
    }
    delete StaticObjectList;
    StaticObjectList = NULL;
    delete Properties;
    Properties = NULL;
    // ---- end of entities
    DisposeResourceLists();
    UnloadLayers();
    UnloadTilesets();
    UnloadTileCollisions();
    RSDKSceneReader::Dispose();
    CurrentScene[0] = '\0';
    NextScene[0] = '\0';
    DoRestart = false;
    NoPersistency = false;
    Loaded = false;
    SceneInfo::Clear();

    ScriptManager::Dispose();
    SourceFileMap::Dispose();
    Compiler::Dispose();
    GarbageCollector::GraySceneRoots = NULL;
    GarbageCollector::DeleteRemovedEntity = NULL;
    StandardLibrary::ClearResourceLists();
}
