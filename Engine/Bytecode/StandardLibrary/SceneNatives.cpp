// Natives of the Scene class for scene requests and state: loads and
// restarts (recorded here, carried out at the end of the frame), the
// scene-list position, the loaded scene's name, size and properties, tile
// collision files, the pause flag and the debug mode. The class's natives
// are split over five files:
//   SceneNatives.cpp        requests and state
//   SceneEntityNatives.cpp  entity walks and counts, movement, object collision
//   SceneLayerNatives.cpp   layers, draw groups, view masks
//   SceneScrollNatives.cpp  scroll, parallax, deformation, layer functions
//   SceneTileNatives.cpp    tiles, tilesets, tile animation

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene/SceneInfo.h>
#include <Engine/Utilities/StringUtils.h>

#include <algorithm>

// ---------------------------------------------------------------- the scene-list position and current entry

VMValue Scene_GetListPos(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::CurrentSceneInList);
}

// Scene.SetListPos(position): unchecked; list requests and queries treat a
// position that names no entry as no current entry.
VMValue Scene_SetListPos(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreInteger(argCount, args, threadID, &Scene::CurrentSceneInList);
}

VMValue Scene_GetActiveCategory(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::ActiveCategory);
}

VMValue Scene_SetActiveCategory(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreInteger(argCount, args, threadID, &Scene::ActiveCategory);
}

VMValue Scene_GetCategoryCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, SceneInfo::NumCategories());
}

VMValue Scene_GetStageCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, SceneInfo::NumTotalScenes);
}

namespace {

bool CurrentEntryValid() {
    return SceneInfo::IsEntryValid(Scene::ActiveCategory, Scene::CurrentSceneInList);
}

// A native that compares its string argument with a text of the current
// entry: true only for an equal text that is not empty.
VMValue CurrentEntryIs(int argCount, VMValue* args, uint32 threadID,
    std::string (*text)(int category, int entry)) {
    CHECK_ARGCOUNT(1);
    char* wanted = LOCAL::GetString(args, 0, threadID);
    if (!wanted)
        return NULL_VAL;
    std::string current = text(Scene::ActiveCategory, Scene::CurrentSceneInList);
    return INTEGER_VAL(!current.empty() && current == wanted);
}

VMValue CurrentText(int argCount, uint32 threadID, const char* text) {
    CHECK_ARGCOUNT(0);
    return LOCAL::ReturnString(text);
}

} // namespace

VMValue Scene_IsCurrentEntryValid(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(CurrentEntryValid());
}

VMValue Scene_CheckValidScene(int argCount, VMValue* args, uint32 threadID) {
    return Scene_IsCurrentEntryValid(argCount, args, threadID);
}

VMValue Scene_IsUsingFolder(int argCount, VMValue* args, uint32 threadID) {
    return CurrentEntryIs(argCount, args, threadID, SceneInfo::GetFolder);
}

VMValue Scene_CheckSceneFolder(int argCount, VMValue* args, uint32 threadID) {
    return Scene_IsUsingFolder(argCount, args, threadID);
}

VMValue Scene_IsUsingID(int argCount, VMValue* args, uint32 threadID) {
    return CurrentEntryIs(argCount, args, threadID, SceneInfo::GetID);
}

VMValue Scene_CheckSceneID(int argCount, VMValue* args, uint32 threadID) {
    return Scene_IsUsingID(argCount, args, threadID);
}

// The texts of the list entry the loaded scene came from.
VMValue Scene_GetCurrentFolder(int argCount, VMValue* args, uint32 threadID) {
    return CurrentText(argCount, threadID, Scene::CurrentFolder);
}

VMValue Scene_GetCurrentID(int argCount, VMValue* args, uint32 threadID) {
    return CurrentText(argCount, threadID, Scene::CurrentID);
}

VMValue Scene_GetCurrentResourceFolder(int argCount, VMValue* args, uint32 threadID) {
    return CurrentText(argCount, threadID, Scene::CurrentResourceFolder);
}

// The list reads "resourceFolder" and "spriteFolder" into one text.
VMValue Scene_GetCurrentSpriteFolder(int argCount, VMValue* args, uint32 threadID) {
    return CurrentText(argCount, threadID, Scene::CurrentResourceFolder);
}

VMValue Scene_GetCurrentCategory(int argCount, VMValue* args, uint32 threadID) {
    return CurrentText(argCount, threadID, Scene::CurrentCategory);
}

// ---------------------------------------------------------------- the loaded scene

VMValue Scene_GetName(int argCount, VMValue* args, uint32 threadID) {
    return CurrentText(argCount, threadID, Scene::CurrentScene);
}

namespace {

// The layer that gives the scene its size: the first named "FG Low", else
// the first; null without layers.
const SceneLayer* SizeLayer() {
    for (const SceneLayer& layer : Scene::Layers) {
        if (strcmp(layer.Name, "FG Low") == 0)
            return &layer;
    }
    return Scene::Layers.empty() ? NULL : &Scene::Layers[0];
}

} // namespace

// Scene.GetWidth(), Scene.GetHeight(): in tiles.
VMValue Scene_GetWidth(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    const SceneLayer* layer = SizeLayer();
    return INTEGER_VAL(layer ? layer->Width : 0);
}

VMValue Scene_GetHeight(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    const SceneLayer* layer = SizeLayer();
    return INTEGER_VAL(layer ? layer->Height : 0);
}

VMValue Scene_GetTileWidth(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::TileWidth);
}

VMValue Scene_GetTileHeight(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::TileHeight);
}

// Scene.PropertyExists(name): false for a scene without properties.
VMValue Scene_PropertyExists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NULL_VAL;
    return INTEGER_VAL(Scene::Properties && Scene::Properties->Exists(name));
}

// Scene.GetProperty(name): the value, or null.
VMValue Scene_GetProperty(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    VMValue value = NULL_VAL;
    if (name && Scene::Properties)
        Scene::Properties->GetIfExists(name, &value);
    return value;
}

// Scene.LoadTileCollisions(path [, tileset = 0]): read at once.
VMValue Scene_LoadTileCollisions(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    int32 tileset = LOCAL::GetOptionalInteger(args, argCount, 1, 0, threadID);
    if (!path)
        return NULL_VAL;
    // A negative index becomes one past every tileset, which the reader
    // refuses for the files that name a tileset.
    Scene::LoadTileCollisions(path, (size_t)(int64)tileset);
    return NULL_VAL;
}

VMValue Scene_AreTileCollisionsLoaded(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::TileCfgLoaded);
}

// ---------------------------------------------------------------- pause and debug mode

// Scene.IsPaused(...): any arguments, unread.
VMValue Scene_IsPaused(int argCount, VMValue* args, uint32 threadID) {
    return INTEGER_VAL(Scene::Paused);
}

// Scene.SetPaused(paused): at once; the next update step skips what a
// pause stops. Every restart unpauses.
VMValue Scene_SetPaused(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreFlag(argCount, args, threadID, &Scene::Paused);
}

VMValue Scene_GetDebugMode(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::DebugMode);
}

// Scene.SetDebugMode(value): a value for scripts, with no meaning to the
// engine; every restart sets it back to 0.
VMValue Scene_SetDebugMode(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreInteger(argCount, args, threadID, &Scene::DebugMode);
}

// ---------------------------------------------------------------- requests

namespace {

// Records a scene for the end of the frame. A path that names no scene
// file is refused at once, so the scene that runs keeps running (a load
// of a missing file would leave an empty scene); so is a path too long to
// record, which cut to fit would name another file. False after the
// report.
bool RequestScene(const char* path, bool noPersistency, uint32 threadID) {
    size_t length = strlen(path);
    if (length >= sizeof Scene::NextScene) {
        THROW_ERROR("Scene path of %d characters is too long (at most %d).", (int)std::min<size_t>(length, INT32_MAX),
            (int)sizeof Scene::NextScene - 1);
        return false;
    }
    if (!ResourceManager::ResourceExists(path)) {
        THROW_ERROR("Couldn't open file '%s'!", path);
        return false;
    }
    StringUtils::Copy(Scene::NextScene, path, sizeof Scene::NextScene);
    Scene::NoPersistency = noPersistency;
    return true;
}

// The current list entry's scene; nothing, and no report, while the list
// position names no entry.
void RequestCurrentEntry(bool noPersistency, uint32 threadID) {
    if (CurrentEntryValid())
        RequestScene(SceneInfo::GetFilename(Scene::ActiveCategory, Scene::CurrentSceneInList).c_str(), noPersistency,
            threadID);
}

} // namespace

// Scene.Load(), Scene.Load(noPersistency), Scene.Load(path [,
// noPersistency]): the path, or without one the current list entry, is
// loaded at the end of the frame (a later request in the same frame wins);
// noPersistency also drops the entities that persist with the scene. Only
// a plain integer first argument is a flag.
VMValue Scene_Load(int argCount, VMValue* args, uint32 threadID) {
    if (argCount == 0 || IS_INTEGER(args[0])) {
        bool noPersistency = argCount > 0 && AS_INTEGER(args[0]) != 0;
        RequestCurrentEntry(noPersistency, threadID);
        return NULL_VAL;
    }
    char* path = LOCAL::GetString(args, 0, threadID);
    bool noPersistency = LOCAL::GetOptionalInteger(args, argCount, 1, 0, threadID) != 0;
    if (path)
        RequestScene(path, noPersistency, threadID);
    return NULL_VAL;
}

// Scene.LoadNoPersistency(path)
VMValue Scene_LoadNoPersistency(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (path)
        RequestScene(path, true, threadID);
    return NULL_VAL;
}

// Scene.LoadPosition([any [, noPersistency]]): the current list entry; the
// first argument is never read.
VMValue Scene_LoadPosition(int argCount, VMValue* args, uint32 threadID) {
    bool noPersistency = argCount >= 2 && LOCAL::GetInteger(args, 1, threadID) != 0;
    RequestCurrentEntry(noPersistency, threadID);
    return NULL_VAL;
}

// Scene.Change(entry), Scene.Change(category, entry): makes the named
// entry the current one (entry 0 of the category for a name it lacks; the
// category "global" in the first form). Nothing is loaded: a following
// Scene.Load() loads it. A category that does not exist or has no entries
// changes nothing.
VMValue Scene_Change(int argCount, VMValue* args, uint32 threadID) {
    if (argCount != 1 && argCount != 2) {
        THROW_ERROR("Expected %d arguments but got %d.", 2, argCount);
        return NULL_VAL;
    }
    char* category = argCount == 2 ? LOCAL::GetString(args, 0, threadID) : (char*)"global";
    char* entry = LOCAL::GetString(args, argCount - 1, threadID);
    if (category && entry)
        Scene::SetCurrent(category, entry);
    return NULL_VAL;
}

VMValue Scene_SetScene(int argCount, VMValue* args, uint32 threadID) {
    return Scene_Change(argCount, args, threadID);
}

// Scene.Restart(): at the end of the frame; twice in one frame is one
// restart.
VMValue Scene_Restart(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Scene::DoRestart = true;
    return NULL_VAL;
}
