#ifndef FUZZ_FUZZSCENE_H
#define FUZZ_FUZZSCENE_H

// The scene state the scene reader targets share: class lists whose spawn
// function makes script entities without a script behind them, and one
// call that puts the scene back to empty after each input.

#include "FuzzCheck.h"

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Scene.h>

#include <vector>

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
