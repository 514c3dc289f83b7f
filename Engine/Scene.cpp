#include <Engine/Scene.h>

#include <Engine/Rendering/Material.h>

#include <Engine/Application.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/ObjectRegistry.h>
#include <Engine/Scene/SceneInfo.h>
#include <Engine/TextFormats/INI/INI.h>
#include <Engine/Utilities/StringUtils.h>

int Scene::ActiveCategory = 0;
int Scene::CurrentSceneInList = 0;
char Scene::CurrentScene[256];
char Scene::CurrentID[256];
char Scene::CurrentCategory[256];
char Scene::CurrentFolder[256];
char Scene::CurrentResourceFolder[256];
char Scene::NextScene[256];
bool Scene::DoRestart = false;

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
int Scene::CurrentDrawGroup = 0;
int Scene::Filter = 255;
int Scene::DebugMode = 0;

static void InitViews() {
    for (int i = 0; i < Scene::MAX_SCENE_VIEWS; i++) {
        View& view = Scene::Views[i];
        view = View();
        view.Active = i == 0;
        view.Width = (float)Application::WindowWidth;
        view.Height = (float)Application::WindowHeight;
    }
    Scene::ViewsActive = 1;
    memset(Scene::PERF_ViewRender, 0, sizeof Scene::PERF_ViewRender);
}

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

static void StartScriptRuntime() {
    GarbageCollector::Init();
    GarbageCollector::GraySceneRoots = GraySceneRoots;
    GarbageCollector::DeleteRemovedEntity = Scene::DeleteRemoved;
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
    StartScriptRuntime();

    INI* settings = Application::Settings;
    if (settings) {
        settings->GetBool("dev", "notiles", &DEV_NoTiles);
        settings->GetBool("dev", "noobjectrender", &DEV_NoObjectRender);
        settings->GetInteger("dev", "viewCollision", &ShowTileCollisionFlag);
        settings->GetBool("dev", "loadAllClasses", &ScriptManager::LoadAllClasses);
    }

    InitViews();

    ScriptManager::LoadScript("init.zsl");
    if (ScriptManager::LoadAllClasses)
        ScriptManager::LoadClasses();
}

void Scene::LoadScene(const char* path) {
    if (!path)
        return;
    char* normal = StringUtils::NormalizePath(path);
    if (!normal)
        return;

    // The previous scene's tiles, tile collision and scene-scope resources.
    DisposeInScope(SCOPE_SCENE);
    UnloadLayers();
    UnloadTileCollisions();
    UnloadTilesets();
    TileWidth = TileHeight = 16;
    EmptyTile = 0;

    InitObjectListsAndRegistries();
    StaticObjectLists->Clear();

    StringUtils::Copy(CurrentScene, normal, sizeof CurrentScene);
    Memory::Free(normal);

    // What the previous scene's scripts left goes before the new scene's
    // scripts start making their own.
    ScriptManager::ResetStack();
    ScriptManager::ForceGarbageCollection();

    // No scene reader fills the draw groups yet: every scene has the base
    // count.
    FreePriorityLists();
    InitPriorityLists();
    // The game-wide "Static" entity comes with the first scene.
    if (Application::GameStart)
        AddStaticClass();

    if (!ResourceManager::ResourceExists(CurrentScene))
        Log::Print(Log::LOG_ERROR, "Could not find scene file \"%s\"!", CurrentScene);
    else
        Log::Print(Log::LOG_VERBOSE, "Loaded scene \"%s\"", CurrentScene);

    if (Application::GameStart) {
        CallGameStart();
        Application::GameStart = false;
    }
}

void Scene::Restart() {
    InitViews();
    ScriptManager::RequestGarbageCollection();
    ScriptManager::ResetStack();
    Frame = 0;
    Paused = false;
    TimeCounter = Minutes = Seconds = Milliseconds = 0;
    ClearPriorityLists();
    WalkObjectLists(ObjectList_CallLoads);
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
        LoadScene(path);
        DoRestart = true;
    }
    if (DoRestart) {
        Restart();
        DoRestart = false;
    }
}

void Scene::Render() {}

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
    CurrentScene[0] = '\0';
    NextScene[0] = '\0';
    DoRestart = false;
    SceneInfo::Clear();

    ScriptManager::Dispose();
    SourceFileMap::Dispose();
    Compiler::Dispose();
    GarbageCollector::GraySceneRoots = NULL;
    GarbageCollector::DeleteRemovedEntity = NULL;
    StandardLibrary::ClearResourceLists();
}
