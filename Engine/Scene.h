#ifndef ENGINE_SCENE_H
#define ENGINE_SCENE_H

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Scene/ObjectList.h>
#include <Engine/Scene/SceneLayer.h>
#include <Engine/Scene/View.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

class Entity;
class DrawGroupList;
class ObjectRegistry;
struct ResourceType;

// When an entity updates (Entity::Activity); script constants of the same
// names.
enum ActivityMode {
    ACTIVE_NEVER = 0,
    ACTIVE_ALWAYS = 1,
    ACTIVE_NORMAL = 2,
    ACTIVE_PAUSED = 3,
    ACTIVE_BOUNDS = 4, // the default: while its update region meets a view
    ACTIVE_XBOUNDS = 5,
    ACTIVE_YBOUNDS = 6,
    ACTIVE_RBOUNDS = 7,
};

// Which scene changes an entity survives (Entity::Persistence).
enum {
    Persistence_NONE = 0,
    Persistence_SCENE = 1,
    Persistence_GAME = 2,
};

// The running scene: its views, layers, entity lists and the scene-list
// position, driven by the frame loop through Init, AfterScene, Update,
// Render and Dispose.
class Scene {
public:
    enum { MAX_SCENE_VIEWS = 8 };

    static int ActiveCategory;     // scene-list category of the current scene
    static int CurrentSceneInList; // entry in that category
    static char CurrentScene[256]; // resource path of the loaded scene, empty for none
    static char CurrentID[256];
    static char CurrentCategory[256];
    static char CurrentFolder[256];
    static char CurrentResourceFolder[256];
    static char NextScene[256]; // a requested scene change; empty when none is pending
    static bool DoRestart;      // a requested restart

    static int ShowTileCollisionFlag; // 0 off, 1 plane A, 2 plane B
    static bool DEV_NoTiles;        // tile layers are not drawn
    static bool DEV_NoObjectRender; // entities are not drawn

    static HashMap<ObjectList*>* ObjectLists;       // by CombinedHash of the class name; null before a scene exists
    static HashMap<ObjectList*>* StaticObjectLists; // the same for static classes
    static View Views[MAX_SCENE_VIEWS];
    static ViewRenderPerformance PERF_ViewRender[MAX_SCENE_VIEWS];
    static std::vector<SceneLayer> Layers;

    static int Frame;   // update steps run while not paused, since the last restart
    static bool Paused; // the frame counter and timer stand still

    // ---- entities: the entity lists, class lists, registries, draw groups,
    // the "Static" entity, the update pass and the scene timer.

    // The static list (placed by the scene file and the managers) and the
    // dynamic list (made while the scene runs) through PrevEntity and
    // NextEntity; an entity is in one of them. The scene-wide list holds
    // both in order of addition, through PrevSceneEntity/NextSceneEntity.
    static Entity* StaticObjectFirst;
    static Entity* StaticObjectLast;
    static int StaticObjectCount;
    static Entity* DynamicObjectFirst;
    static Entity* DynamicObjectLast;
    static int DynamicObjectCount;
    static Entity* ObjectFirst;
    static Entity* ObjectLast;
    static int ObjectCount;

    static HashMap<ObjectRegistry*>* ObjectRegistries; // by CombinedHash of the name
    static HashMap<VMValue>* Properties;               // the scene file's properties; null for none
    static DrawGroupList* PriorityLists;               // PriorityPerLayer groups ("Scene::PriorityLists")
    static int PriorityPerLayer;                       // 1..256 once set; 0 before
    static int BasePriorityPerLayer;                   // the group count when none is set
    static ObjectList* StaticObjectList;               // the class list of the "Static" entity
    static Entity* StaticObject;                       // the game-wide "Static" entity: in no entity list
    // Views 0 to ViewsActive - 1 are those the range test looks at.
    static int ViewsActive;

    // The scene timer: on while TimeEnabled is set and the scene is not
    // paused; a second lasts 60 or 61 steps.
    static int TimeEnabled;
    static int TimeCounter;
    static int Milliseconds;
    static int Seconds;
    static int Minutes;

    // Appends to a list; an entity without a class list ends the program.
    // Then the entity joins its class list and the scene-wide list.
    static void Add(Entity** first, Entity** last, int* count, Entity* entity);
    static void AddStatic(ObjectList* list, Entity* entity);
    static void AddDynamic(ObjectList* list, Entity* entity);
    static void AddToScene(Entity* entity);
    // Unlinks an entity that is not yet removed from that list (its own
    // links stay, so a walk that is on it goes on), then RemoveObject.
    static void Remove(Entity** first, Entity** last, int* count, Entity* entity);
    // Takes an entity out of its class list, every registry and draw group
    // and the scene-wide list, stops its sounds, then its Remove.
    static void RemoveObject(Entity* entity);
    static void RemoveFromScene(Entity* entity);
    static void Clear(Entity** first, Entity** last, int* count);
    // RemoveObject of every entity of a list, then the list is emptied.
    static void DeleteObjects(Entity** first, Entity** last, int* count);
    // Calls fn on each entity from `first` along NextEntity (IterateAll:
    // NextSceneEntity), reading the successor first: fn may remove it.
    template <typename F>
    static void Iterate(Entity* first, F&& fn);
    template <typename F>
    static void IterateAll(Entity* first, F&& fn);

    static void InitObjectListsAndRegistries();
    // A class list whose spawner is set when the class loads; in no map.
    static ObjectList* NewObjectList(const char* name);
    // The class's list, made and entered on first use (and its "_Load"
    // function run when callLoad is set); null only for a null name.
    static ObjectList* GetObjectList(const char* name, bool callLoad);
    static ObjectList* GetObjectList(const char* name) { return GetObjectList(name, true); }
    static ObjectList* GetStaticObjectList(const char* name);
    static void SpawnStaticObject(const char* name);
    // Calls fn(key, list) on every class list in insertion order, over a
    // snapshot of the map: the scripts fn runs may make new lists.
    static void WalkObjectLists(void (*fn)(uint32 key, ObjectList* list));
    static void AddManagers();
    static void AddStaticClass();
    static void CallGameStart();

    static void InitPriorityLists();
    // Clamps to 1..256; fewer groups dispose those past the count, more
    // grow the array.
    static void SetPriorityPerLayer(int count);
    static void ClearPriorityLists();
    static void ResetPriorityListIndex(Entity* first);
    static void FreePriorityLists();

    static void ProcessSceneTimer();

    // ---- resource lists: least form of the sprite list that entities
    // animate from; the scene's resource lists replace it.
    static std::vector<ResourceType*> SpriteList;
    // The entry, or null outside the list or for a free slot.
    static ResourceType* GetSpriteResource(int index);
    // ---- end of least form

    static void Init();
    static void LoadScene(const char* path);
    static void Restart();
    // Applies a scene change or restart requested during the last frame.
    static void AfterScene();
    static void Update();
    static void Render();
    static void ResetPerf();
    static void OnEvent(uint32 type);
    static void SetInfoFromCurrentID();
    // Disposes of and deletes an entity that is marked removed (the
    // collector calls it for the entity of an instance it frees).
    static void DeleteRemoved(Entity* entity);
    static void Dispose();

private:
    static int PriorityListsAllocated; // groups the array has room for
    static void ReservePriorityLists(int count);
};

template <typename F>
void Scene::Iterate(Entity* first, F&& fn) {
    for (Entity* entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        fn(entity);
    }
}

template <typename F>
void Scene::IterateAll(Entity* first, F&& fn) {
    for (Entity* entity = first, *next; entity; entity = next) {
        next = entity->NextSceneEntity;
        fn(entity);
    }
}

#endif /* ENGINE_SCENE_H */
