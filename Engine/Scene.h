#ifndef ENGINE_SCENE_H
#define ENGINE_SCENE_H

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Scene/ObjectList.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene/SceneLayer.h>
#include <Engine/Scene/TileConfig.h>
#include <Engine/Scene/TileSpriteInfo.h>
#include <Engine/Scene/Tileset.h>
#include <Engine/Scene/View.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

class Entity;
class GameTexture;
class Stream;
struct Animator;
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

    // ---------------------------------------------------------------- tiles, tilesets and tile animation
    // Layers index one global tile list (TileSpriteInfos); each tileset
    // owns a range of it. (Scene/SceneTiles.cpp)
    static std::vector<Tileset> Tilesets;              // load order
    static std::vector<TileSpriteInfo> TileSpriteInfos; // by global tile index
    static int32 TileCount;        // tile indices; also the block size of each collision plane table
    static int32 BaseTileCount;    // TileCount as the scene file left it, restored on restart
    static int32 BaseTilesetCount; // likewise the number of tilesets
    static int32 TileWidth;        // pixels; 16 unless the scene says otherwise
    static int32 TileHeight;
    static int32 EmptyTile;            // tile index that means no tile
    static int32 TileAnimationEnabled; // 0 off, 1 while not paused, 2 always
    static bool AnyLayerTileChange;    // scripts wrote tiles since the last restart

    static void RunTileAnimations();
    // Cuts the image at path into TileWidth x TileHeight tiles and appends
    // them as a new tileset; false when the image cannot be loaded.
    static bool AddTileset(const char* path);
    // Resizes the collision plane tables to count tiles, keeping the records
    // of the tiles that stay in all four flip blocks.
    static void SetTileCount(uint64 count);
    static Tileset* GetTileset(int tileID);
    static TileAnimator* GetTileAnimator(int tileID);
    // Writes one tile word. Nothing happens outside the layers, outside the
    // layer, or for a tile index (low 24 bits) that is neither a tile of the
    // list nor EmptyTile.
    static void SetTile(int layer, int x, int y, int tileID, int flipX, int flipY, int collisionA,
        int collisionB);
    // Deletes every tileset's sprite and name; empties Tilesets and
    // TileSpriteInfos.
    static void UnloadTilesets();
    // Disposes every layer and empties Layers.
    static void UnloadLayers();

    // ---------------------------------------------------------------- tile collision tables and files
    // One table per collision plane (A, then B), each 4 x TileCount
    // records: unflipped, flipped horizontally, vertically, both ways.
    // (Scene/SceneTileCollision.cpp)
    static std::vector<TileConfig*> TileCfg;
    static bool TileCfgLoaded; // a tile collision file was read into the tables

    // Sizes, allocates and clears both tables.
    static void InitTileCollisions();
    // Reads a tile collision file ("TIL" + zero byte, or "TCOL" for the
    // tileset of that index) into the tables; false, with the tables as
    // they were, when it cannot be read.
    static bool LoadTileCollisions(const char* path, size_t tilesetIndex);
    static bool LoadRSDKTileConfig(int tilesetIndex, Stream* stream);
    // Fills the record from 38 bytes of tile data, then its flipped variants.
    static void ReadRSDKTile(TileConfig* config, uint8* src);
    static bool LoadZCOLTileConfig(size_t tilesetIndex, Stream* stream);
    static void ClearTileCollisions(TileConfig* config, size_t count);
    static void UnloadTileCollisions();

    // ---------------------------------------------------------------- resource lists
    // Scripts know resources by their position in these lists; a free slot
    // is null and is reused by the next load. (Scene/SceneResources.cpp)
    static std::vector<ResourceType*> SpriteList; // sprites, and fonts made into sprites
    static std::vector<ResourceType*> ImageList;
    static std::vector<ResourceType*> SoundList;
    static std::vector<ResourceType*> MusicList;
    static std::vector<ResourceType*> ModelList;
    static std::vector<ResourceType*> MediaList; // nothing adds videos
    static std::vector<GameTexture*> TextureList;
    static std::vector<Animator*> AnimatorList;

    // True when the list holds the entry's path (index is that slot, and
    // the given entry is deleted); otherwise false with index the first
    // free slot (foundEmpty) or the list's size.
    static bool GetResourceListSpace(std::vector<ResourceType*>* list, ResourceType* resource, size_t& index,
        bool& foundEmpty);
    // True when the path is in the list (the given entry is deleted);
    // otherwise stores the entry in the first free slot or at the end.
    static bool GetResource(std::vector<ResourceType*>* list, ResourceType* resource, size_t& index);
    // Each gives the resource's index, or -1 when it cannot be loaded.
    static int LoadSpriteResource(const char* path, int scope);
    static int LoadImageResource(const char* path, int scope);
    static int LoadFontResource(const char* path, int size, int scope);
    static int LoadModelResource(const char* path, int scope);
    static int LoadMusicResource(const char* path, int scope);
    static int LoadSoundResource(const char* path, int scope);
    static int LoadVideoResource(const char* path, int scope);
    static ResourceType* GetSpriteResource(int index);
    static ResourceType* GetImageResource(int index);
    static bool GetTextureListSpace(size_t* index);
    static size_t AddGameTexture(GameTexture* texture);
    static bool FindGameTextureByID(int id, size_t& index);
    // Hands the script API the lookups of every resource list, so that
    // handles name their slots.
    static void LinkResourceLists();
    // Frees every resource whose scope is at most scope (SCOPE_SCENE at a
    // scene load, SCOPE_GAME at exit).
    static void DisposeInScope(uint32 scope);
    // Frees every resource and empties all eight lists (exit).
    static void DisposeResourceLists();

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

    // Values scripts read and write as linked globals (CurrentView,
    // Scene_TimeEnabled ...); the scene keeps them for them.
    static int ViewCurrent; // the view being drawn
    static int Filter;
    static int DebugMode;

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
