#ifndef ENGINE_TYPES_ENTITY_H
#define ENGINE_TYPES_ENTITY_H

// The base of everything that lives in a scene: one record per object
// instance. The scene drives an entity only through the fifteen virtual
// operations below (all empty here); the script entity overrides them to
// run its script class's events, and links most fields to script fields of
// the same names, so the widths and types of the script-visible fields are
// part of the script interface (i32 fields as 32-bit integers, f32 fields
// as 32-bit decimals).
//
// The scene creates and lists entities but never deletes one that is not
// marked Removed: Scene::RemoveObject takes an entity out of every list and
// calls Remove, and the entity is deleted (Dispose, then delete) when the
// collector frees its script instance.

#include <Engine/Includes/Standard.h>
#include <Engine/Types/CollisionBox.h>
#include <Engine/Types/EntityHitbox.h>

class ObjectList;
class ISprite;

class alignas(64) Entity {
public:
    // The members each update step reads of every entity come first, in
    // the two cache lines after the vtable pointer (the record is aligned to
    // them): the pass walks thousands of entities three times a step, and
    // scattered, these would cost it six lines per entity and walk.
    Entity* PrevEntity = NULL; // the scene's static or dynamic list
    Entity* NextEntity = NULL;
    ObjectList* List = NULL;   // the class list
    int32 Active = 1;        // 0: no updates, no drawing; a dynamic entity then leaves the scene
    int32 Pauseable = 1;     // skipped while the scene is paused (unless ACTIVE_ALWAYS or ACTIVE_PAUSED)
    int32 Activity = 4;      // ActivityMode; ACTIVE_BOUNDS
    int32 InRange = 0;       // this step's range test
    int32 OnScreen = 1;     // 1 when the last step ran Update; gates the early and late updates
    int32 WasOffScreen = 0; // 1 after a step out of range
    int32 AutoAnimate = 1;
    int32 AutoPhysics = 0;
    float32 X = 0.0f; // pixels
    float32 Y = 0.0f;
    float32 XSpeed = 0.0f; // pixels per step, applied by ApplyMotion
    float32 YSpeed = 0.0f;
    int32 CurrentAnimation = -1;
    int32 Priority = 0;           // draw group; the scene clamps it to its groups
    int32 PriorityListIndex = -1; // -1: not yet filed in a draw group
    int32 PriorityOld = -1;       // the group it is filed in
    float32 Depth = 0.0f;         // sort key inside the draw group
    float32 DepthOld = 0.0f;      // Depth at the last filing
    // The update region, centred on the position; an explicit extent on an
    // axis (either of its two edges non-zero) is used instead of W or H.
    float32 UpdateRegionW = 0.0f;
    float32 UpdateRegionH = 0.0f;
    float32 UpdateRegionTop = 0.0f;
    float32 UpdateRegionLeft = 0.0f;
    float32 UpdateRegionRight = 0.0f;
    float32 UpdateRegionBottom = 0.0f;

    float32 InitialX = 0.0f; // spawn position; a restart puts a scene entity back here
    float32 InitialY = 0.0f;
    int32 Interactable = 1;
    int32 Persistence = 0;   // Persistence_NONE, _SCENE, _GAME
    bool Created = false;    // set by the derived class when its create event ran
    bool PostCreated = false;
    float32 Z = 0.0f;
    float32 GroundSpeed = 0.0f;
    float32 Gravity = 0.0f; // added to YSpeed by ApplyMotion
    int32 Ground = 0;
    int32 Visible = 1;
    int32 ViewRenderFlag = -1;  // bit i: may be drawn in view i
    int32 ViewOverrideFlag = 0; // bit i: drawn in view i even when the scene's view mask clears it
    float32 RenderRegionW = 0.0f;
    float32 RenderRegionH = 0.0f;
    float32 RenderRegionTop = 0.0f;
    float32 RenderRegionLeft = 0.0f;
    float32 RenderRegionRight = 0.0f;
    float32 RenderRegionBottom = 0.0f;
    int32 Angle = 0;
    int32 AngleMode = 0;
    float32 ScaleX = 1.0f;
    float32 ScaleY = 1.0f;
    float32 Rotation = 0.0f;
    float32 Alpha = 1.0f;
    float32 ZDepth = 0.0f;
    int32 Sprite = -1; // index into the scene's sprite list
    int32 CurrentFrame = -1;
    int32 CurrentFrameCount = 0;
    float32 AnimationSpeedMult = 1.0f;
    int32 AnimationSpeedAdd = 0;
    float32 AnimationSpeed = 0.0f;
    float32 AnimationTimer = 0.0f;
    int32 AnimationFrameDuration = 0;
    int32 AnimationLoopIndex = 0;
    EntityHitbox Hitbox;
    int32 FlipFlag = 0; // bit 0 mirrors the hitbox horizontally, bit 1 vertically
    float32 SensorX = 0.0f;
    float32 SensorY = 0.0f;
    int32 SensorCollided = 0;
    int32 SensorAngle = 0;
    float32 VelocityX = 0.0f;
    float32 VelocityY = 0.0f;
    float32 GroundVel = 0.0f;
    int32 OnGround = 0;
    int32 Direction = 0;
    int32 TileCollisions = 0;
    int32 CollisionLayers = 0;
    int32 CollisionPlane = 0;
    int32 CollisionMode = 0;
    int32 SlotID = -1;
    bool Removed = false; // out of the scene; only waiting to be freed

    Entity* PrevEntityInList = NULL;
    Entity* NextEntityInList = NULL;
    Entity* PrevSceneEntity = NULL; // the scene-wide list
    Entity* NextSceneEntity = NULL;

    Entity() = default;
    // Virtual, so that deleting a derived entity through Entity* runs the
    // derived destructor. It frees nothing itself: Dispose releases what a
    // derived class owns.
    virtual ~Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    // The life-cycle operations, in slot order.
    virtual void Initialize() {}
    virtual void Create() {}
    virtual void PostCreate() {}
    virtual void UpdateEarly() {}
    virtual void Update() {}
    virtual void UpdateLate() {}
    virtual void OnAnimationFinish() {}
    virtual void OnSceneLoad() {}
    virtual void OnSceneRestart() {}
    virtual void GameStart() {}
    virtual void RenderEarly() {}
    virtual void Render(int viewX, int viewY) {}
    virtual void RenderLate() {}
    virtual void Remove() {}
    virtual void Dispose() {}

    // Sprite animation. None of them acts on a missing sprite, animation or
    // frame.
    void Animate();
    // ResetAnimation, unless `animation` is already the current one.
    void SetAnimation(int animation, int frame);
    void ResetAnimation(int animation, int frame);

    // YSpeed += Gravity, then X += XSpeed and Y += YSpeed.
    void ApplyMotion();
    void ApplyPhysics() {}

    // Makes the destination a copy of this entity: its class list, its
    // draw groups and its engine fields.
    void Copy(Entity* destination);
    // The engine fields only: every field from InitialX through SlotID and
    // Removed, except Created, PostCreated, Direction and TileCollisions;
    // never the list links.
    void CopyFields(Entity* destination);

    // Object-to-object tests on the two entities' hitboxes; "this" is the
    // solid one, `other` the one tested and moved.
    bool BasicCollideWithObject(Entity* other);
    bool CollideWithObject(Entity* other);
    int SolidCollideWithObject(Entity* other, int setValues);
    bool TopSolidCollideWithObject(Entity* other, int setValues);

private:
    // The sprite of the scene's sprite list entry `Sprite`, or null.
    ISprite* GetSprite() const;
};

// The scene's lists and the class lists are threaded through the entities'
// own link pairs; these keep any such list by the pair that is its own.

// Appends an entity to a list threaded through Prev and Next.
template <Entity* Entity::*Prev, Entity* Entity::*Next>
inline void LinkEntityAtEnd(Entity*& first, Entity*& last, Entity* entity) {
    entity->*Prev = last;
    entity->*Next = NULL;
    if (last)
        last->*Next = entity;
    else
        first = entity;
    last = entity;
}

// Takes an entity out of such a list, mending the ends and the neighbours;
// the entity's own links are left as they are.
template <Entity* Entity::*Prev, Entity* Entity::*Next>
inline void UnlinkEntity(Entity*& first, Entity*& last, Entity* entity) {
    if (entity->*Prev)
        (entity->*Prev)->*Next = entity->*Next;
    else if (first == entity)
        first = entity->*Next;
    if (entity->*Next)
        (entity->*Next)->*Prev = entity->*Prev;
    else if (last == entity)
        last = entity->*Prev;
}

#endif /* ENGINE_TYPES_ENTITY_H */
