#include <Engine/Scene.h>

#include <Engine/Application.h>
#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/ResourceTypes/ResourceManager.h>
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
double Scene::Timer = 0.0;

int Scene::ViewCurrent = 0;
int Scene::TimeEnabled = 0;
int Scene::TimeCounter = 0;
int Scene::Minutes = 0;
int Scene::Seconds = 0;
int Scene::Milliseconds = 0;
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
    memset(Scene::PERF_ViewRender, 0, sizeof Scene::PERF_ViewRender);
}

// ---------------------------------------------------------------- the scene's share of the script runtime

// The scene's roots for the collector: each entity's instance and
// properties, the scene's and each layer's properties. None of these
// exist before scenes hold entities and properties, so there is nothing to
// gray yet; the hook is in place so that the collector's callers never
// change when they do.
static void GraySceneRoots() {}

// An entity whose instance the collector frees goes with it when it is
// marked removed; no entity exists yet.
void Scene::DeleteRemoved(Entity* entity) {}

static void StartScriptRuntime() {
    GarbageCollector::Init();
    GarbageCollector::GraySceneRoots = GraySceneRoots;
    GarbageCollector::DeleteRemovedEntity = Scene::DeleteRemoved;
    Scene::LinkResourceLists();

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

// The class-list maps exist from the first scene load on.
static void InitObjectLists() {
    if (!Scene::ObjectLists)
        Scene::ObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
    if (!Scene::StaticObjectLists)
        Scene::StaticObjectLists = new HashMap<ObjectList*>(CombinedHash::EncryptData, 4);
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

    InitObjectLists();
    StaticObjectLists->Clear();

    StringUtils::Copy(CurrentScene, normal, sizeof CurrentScene);
    Memory::Free(normal);

    // What the previous scene's scripts left goes before the new scene's
    // scripts start making their own.
    ScriptManager::ResetStack();
    ScriptManager::ForceGarbageCollection();

    if (!ResourceManager::ResourceExists(CurrentScene))
        Log::Print(Log::LOG_ERROR, "Could not find scene file \"%s\"!", CurrentScene);
    else
        Log::Print(Log::LOG_VERBOSE, "Loaded scene \"%s\"", CurrentScene);
}

void Scene::Restart() {
    InitViews();
    ScriptManager::RequestGarbageCollection();
    ScriptManager::ResetStack();
    Frame = 0;
    Timer = 0.0;
    Paused = false;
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

void Scene::Update() {
    if (!Paused) {
        Frame++;
        Timer += 1.0;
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
    // Static class lists are also entered in ObjectLists, which owns them.
    DeleteObjectLists(StaticObjectLists, false);
    DeleteObjectLists(ObjectLists, true);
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
