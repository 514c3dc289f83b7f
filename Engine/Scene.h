#ifndef ENGINE_SCENE_H
#define ENGINE_SCENE_H

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Scene/ObjectList.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene/DebugHitbox.h>
#include <Engine/Scene/SceneLayer.h>
#include <Engine/Scene/Sensor.h>
#include <Engine/Scene/TileConfig.h>
#include <Engine/Scene/TileSpriteInfo.h>
#include <Engine/Scene/Tileset.h>
#include <Engine/Scene/View.h>
#include <Engine/Types/CollisionBox.h>
#include <Engine/Utilities/HashMap.h>

#include <vector>

class Entity;
class GameTexture;
class Stream;
struct Animator;
class DrawGroupList;
class ObjectRegistry;
struct ImageOptions;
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
    // The next change or restart also drops Persistence_SCENE entities.
    static bool NoPersistency;
    // False from a scene load until the restart that starts it: that
    // restart runs OnSceneLoad, every later one OnSceneRestart.
    static bool Loaded;

    static int ShowTileCollisionFlag; // 0 off, 1 plane A, 2 plane B
    static bool DEV_NoTiles;        // tile layers are not drawn
    static bool DEV_NoObjectRender; // entities are not drawn

    static HashMap<ObjectList*>* ObjectLists;       // by CombinedHash of the class name; null before a scene exists
    static HashMap<ObjectList*>* StaticObjectLists; // the same for static classes
    // The key of a class's or registry's name in ObjectLists,
    // StaticObjectLists and ObjectRegistries, the last few names
    // remembered: scripts name the same few classes thousands of times a
    // step (Instance.Create, `with`, the registry natives), and hashing a
    // name costs thousands of instructions.
    static uint32 NameKey(const char* name);
    static View Views[MAX_SCENE_VIEWS];
    static ViewRenderPerformance PERF_ViewRender[MAX_SCENE_VIEWS];

    // ---------------------------------------------------------------- views and scene rendering
    // Each active view in priority order draws, per draw group, the
    // group's entities and then its tile layers, into its draw target,
    // which is then copied to the window. (Scene/SceneRender.cpp)
    static int ViewRenderList[MAX_SCENE_VIEWS]; // the active views, by Priority, then index
    static int CurrentDrawGroup;                // the group being drawn; -1 outside drawing
    static int ObjectViewRenderFlag;            // bit i: entities may be drawn in view i
    static int TileViewRenderFlag;              // bit i: tile layers may be drawn in view i
    static bool ShowObjectRegions;              // overlay of render and update regions

    // Every view sized to the window with a draw target of its size and its
    // two matrices (once the graphics front end is up); only view 0 active;
    // every view mask open.
    static void InitViews();
    // Frees what InitViews and the stencil calls made.
    static void DisposeViews();
    static void SetViewActive(int index, bool active);
    static void SetViewPriority(int index, int priority);
    static void SortViews();
    // Only view 0 active, every priority 0.
    static void ResetViews();
    // Makes the view current, re-making its draw target when the view's
    // size no longer matches it, and binds the target.
    static void SetView(int index);
    // True when the rectangle meets an active view.
    static bool CheckPosOnScreen(float x, float y, float w, float h);
    static void RenderView(int index, bool recordPerf);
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
    // Cuts the image at path into TileWidth x TileHeight tiles appended to
    // TileSpriteInfos as a new tileset. withEmptyTile adds one more entry,
    // a 1 x 1 frame, and makes it EmptyTile (the engine's own scenes).
    // TileCount is left alone; false when the image cannot be loaded. The
    // image is decoded as options say, else as the engine decodes images.
    static bool AppendTileset(const char* path, bool withEmptyTile);
    static bool AppendTileset(const char* path, bool withEmptyTile, const ImageOptions& options);
    // The same for a tileset of a Tiled map, whose first tile is the global
    // ID firstGID: the list is first padded up to firstGID with 1 x 1
    // frames (GIDs that name no tile; with firstGID 1 on an empty list,
    // GID 0, the empty tile), then the tiles follow. The tileset's range
    // starts at its first tile, or at the padding when firstGID is 1, and
    // ends with its last tile.
    static bool AppendTilesetAt(const char* path, uint64 firstGID);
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

    // ---------------------------------------------------------------- tile collision queries, object collision, movement
    // Questions asked of the collidable layers' tiles (Scene/SceneCollision.cpp),
    // entity-to-entity checks on explicit boxes (Scene/SceneObjectCollision.cpp)
    // and path-grip movement (Scene/SceneMovement.cpp). Collision plane n is
    // TileCfg[n]; a plane outside the tables finds no tiles.
    static float CollisionMinimumDistance; // reach of the wall and air probes
    static float LowCollisionTolerance;    // snapping of the grounded finders on flat ground below speed 6
    static float HighCollisionTolerance;   // ... otherwise
    static int FloorAngleTolerance;        // 256 units per turn
    static int WallAngleTolerance;
    static int RoofAngleTolerance;

    // The angle byte (by the low four bits of sides: 2 right, 4 bottom,
    // 8 left, else top) of the first collidable layer whose tile at (x, y)
    // is solid for the sides and covers the point; -1 for none. Sides bit
    // 4 lets top-solid tiles count for the left and right sides.
    static int CollisionAt(int x, int y, int plane, int sides, int* angle);
    // The nearest surface along a line of length pixels from (x, y) in a
    // SensorDirection; the sensor's angle after a hit, else -1. A surface
    // behind the start point never counts.
    static int CollisionInLine(int x, int y, int direction, int length, int plane, bool compareAngle,
        Sensor* sensor);
    static void SetupCollisionConfig(float minimumDistance, float lowTolerance, float highTolerance,
        int floorAngleTolerance, int wallAngleTolerance, int roofAngleTolerance);
    // Whether the entity's point (offset) lies at most 14 pixels inside a
    // surface of the mode, on the layers of the mask; setPos moves it out.
    static bool ObjectTileCollision(Entity* entity, int layers, int mode, int plane, int xOffset, int yOffset,
        bool setPos);
    // Whether the first surface of the mode near the entity's point lies
    // within tolerance of it, on either side; the entity is then moved onto it.
    static bool ObjectTileGrip(Entity* entity, int layers, int mode, int plane, float xOffset, float yOffset,
        float tolerance);

    // "this" is the solid entity, "other" the one tested (and moved).
    // Boxes are relative to the positions and mirrored by this entity's
    // Direction for the test; the callers' boxes come back unchanged.
    static bool ShowHitboxes; // the checks record their boxes in DebugHitboxList
    enum { DEBUG_HITBOX_MAX = 1024 };
    static DebugHitbox DebugHitboxList[DEBUG_HITBOX_MAX];
    static int DebugHitboxCount; // emptied at the start of every update step
    static bool CheckObjectCollisionTouch(Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity,
        CollisionBox* otherBox);
    static bool CheckObjectCollisionCircle(Entity* thisEntity, float thisRadius, Entity* otherEntity,
        float otherRadius);
    // Other touches this as a solid box; setValues pushes it out and stops
    // or lands it.
    static bool CheckObjectCollisionBox(Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity,
        CollisionBox* otherBox, bool setValues);
    // Other comes down on this as a one-way platform (up, for an upside-down
    // other) and is placed on it; setValues lands it.
    static bool CheckObjectCollisionPlatform(Entity* thisEntity, CollisionBox* thisBox, Entity* otherEntity,
        CollisionBox* otherBox, bool setValues);
    // The record of this box (one with the same stored box, truncated
    // position and entity is reused); -1 when the list is full.
    static int AddDebugHitbox(int type, int direction, Entity* entity, CollisionBox* box);

    // One movement step of an entity along the tile surfaces by its
    // velocity: path grip on the ground (floors, walls, roofs, loops),
    // walls, floors and roofs in the air. Velocities are capped at
    // MaxMovementSpeed pixels per step; an entity whose position or
    // velocity is not finite is not moved.
    static constexpr float MaxMovementSpeed = 1024.0f;
    static void ProcessObjectMovement(Entity* entity, CollisionBox* outer, CollisionBox* inner);
    // Working state of the entity being moved; meaningful only during a call.
    static Entity* CollisionEntity;
    static CollisionBox CollisionOuter; // sets the reach of the floor and wall sensors
    static CollisionBox CollisionInner; // sets the spread of the side floor sensors
    // 0-2 the surface sensors, 3 the wall sensor, 4 the entity's point on
    // the ground (the left roof sensor in the air), 5 the right roof sensor.
    static CollisionSensor Sensors[6];
    static float CollisionTolerance;
    static bool UseCollisionOffset; // raises the wall sensor 4 pixels into the body
    static float CollisionMaskAir;  // longest air step, pixels
    static void ProcessPathGrip();
    static void ProcessAirCollision_Down();
    static void ProcessAirCollision_Up();
    static void SetPathGripSensors(CollisionSensor* sensors);
    // Grounded finders: snap a sensor onto the surface of their mode within
    // CollisionTolerance, preferring the outermost one.
    static void FindFloorPosition(CollisionSensor* sensor);
    static void FindLWallPosition(CollisionSensor* sensor);
    static void FindRoofPosition(CollisionSensor* sensor);
    static void FindRWallPosition(CollisionSensor* sensor);
    // Probes of the wall sensor and the air sensors: a hit needs the sensor
    // inside the surface by at most CollisionMinimumDistance (14 for walls).
    static void FloorCollision(CollisionSensor* sensor);
    static void RoofCollision(CollisionSensor* sensor);
    static void LWallCollision(CollisionSensor* sensor);
    static void RWallCollision(CollisionSensor* sensor);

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

    // ---------------------------------------------------------------- loading, restart, persistence and disposal
    // (Scene.cpp)
    // Starts the script runtime, reads the [dev] settings, sets up the
    // views and runs "init.zsl".
    static void Init();
    // Drops the current scene (keeping what persists) and reads the file
    // at path with the reader its first bytes or its name choose; the
    // scene stays unstarted until Restart. False, with nothing changed,
    // for a missing path or one of 256 characters or more (normalised):
    // cut to fit CurrentScene it would name another file.
    static bool LoadScene(const char* path);
    // Puts the loaded scene back to its start and runs the creation
    // events of its static entities.
    static void Restart();
    // Applies a scene change or restart requested during the last frame.
    static void AfterScene();
    // Entities whose Persistence is at most this go at the next change or
    // restart: 1 without persistency, else 0.
    static int GetPersistenceScopeForObjectDeletion();
    // Scene::Remove of every entity of the list that the scope drops.
    static void RemoveNonPersistentObjects(Entity** first, Entity** last, int* count);
    // Every entity leaves the scene; every class list and registry is
    // emptied.
    static void DeleteAllObjects();
    // Makes the entry of the named category current when that category
    // has entries (entry 0 for a name it lacks); requests no load.
    static void SetCurrent(const char* category, const char* entry);
    static void Update();
    static void Render();
    static void ResetPerf();
    static void OnEvent(uint32 type);
    // CurrentID, CurrentCategory, CurrentFolder and CurrentResourceFolder
    // from the current scene-list entry, each cut to its 256-byte buffer.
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
