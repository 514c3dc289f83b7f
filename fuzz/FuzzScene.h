#ifndef FUZZ_FUZZSCENE_H
#define FUZZ_FUZZSCENE_H

// The scene state the scene reader targets share: class lists whose spawn
// function makes script entities without a script behind them, and one
// call that puts the scene back to empty after each input.

#include "FuzzCheck.h"

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Scene.h>

#include <vector>

// A 64 x 32 RGBA PNG, every pixel clear.
static const uint8 FuzzTilesetPNG[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x20, 0x08, 0x06, 0x00, 0x00, 0x00, 0xA2, 0x9D, 0x7E, 0x84,
    0x00, 0x00, 0x00, 0x1E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0xED, 0xC1, 0x01, 0x0D, 0x00, 0x00, 0x00, 0xC2, 0xA0,
    0xF7, 0x4F, 0x6D, 0x0F, 0x07, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x6E, 0x20, 0x20, 0x00, 0x01,
    0xB0, 0x45, 0x6D, 0xB7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// What every layer a reader makes keeps to: a scroll info for every scroll
// index, at least one when there are indexes, and tiles as loaded in the
// backup.
static inline void FuzzCheckLayerData(const SceneLayer& layer) {
    FUZZ_CHECK(layer.ScrollInfoCount >= 1 || !layer.ScrollIndexes);
    for (uint32 line = 0; layer.ScrollIndexes && line < 16 * layer.ScrollIndexCount; line++)
        FUZZ_CHECK(layer.ScrollIndexes[line] < layer.ScrollInfoCount);
    FUZZ_CHECK(!layer.Tiles || !memcmp(layer.Tiles, layer.TilesBackup, layer.DataSize));
}

// Every entity the spawn function made during the input, removed or not.
static std::vector<ScriptEntity*> FuzzMade;

// An entity as a script class makes one, less the script instance.
static inline Entity* FuzzSpawn(ObjectList* list) {
    ScriptEntity* entity = new ScriptEntity();
    entity->Properties = new HashMap<VMValue>(NULL, 4);
    FuzzMade.push_back(entity);
    return entity;
}

// A class list that spawns, entered under its name; the class lists must
// exist (Scene::InitObjectListsAndRegistries).
static inline ObjectList* FuzzAddClass(const char* name) {
    ObjectList* list = new ObjectList(name);
    list->SpawnFunction = FuzzSpawn;
    Scene::ObjectLists->Put(name, list);
    return list;
}

// Empties the entity lists (deleting what was made), the class lists, the
// draw groups, layers, tilesets and scene properties.
static inline void FuzzClearScene() {
    Scene::Clear(&Scene::StaticObjectFirst, &Scene::StaticObjectLast, &Scene::StaticObjectCount);
    Scene::Clear(&Scene::ObjectFirst, &Scene::ObjectLast, &Scene::ObjectCount);
    for (ScriptEntity* entity : FuzzMade)
        delete entity;
    FuzzMade.clear();
    Scene::ObjectLists->WithAll([](uint32, ObjectList* list) { delete list; });
    delete Scene::ObjectLists;
    delete Scene::StaticObjectLists;
    delete Scene::ObjectRegistries;
    Scene::ObjectLists = Scene::StaticObjectLists = NULL;
    Scene::ObjectRegistries = NULL;
    delete Scene::Properties;
    Scene::Properties = NULL;
    Scene::FreePriorityLists();
    Scene::UnloadLayers();
    Scene::UnloadTilesets();
    Scene::EmptyTile = 0;
    Scene::TileCount = 0;
    Scene::TileWidth = Scene::TileHeight = 16;
}

#endif
