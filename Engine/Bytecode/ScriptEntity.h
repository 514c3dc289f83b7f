#ifndef ENGINE_BYTECODE_SCRIPTENTITY_H
#define ENGINE_BYTECODE_SCRIPTENTITY_H

// A scene entity whose behaviour is a script class: an Entity joined to one
// script instance. Each of the fifteen operations runs the class's event
// method of the same name on VM thread 0; in the other direction 74 script
// field names are bound to the entity's members (entries of the instance's
// layout that name a member, InstanceFields.h), so that scripts read and
// write X, Y, Visible, Priority and the rest directly in the entity, and
// four computed properties give the hitbox edges.
//
// The instance points back at its entity (BoundEntity). The scene owns the
// entity; the collector keeps the instance and Properties alive while the
// entity is in the scene, and when it frees the instance of a removed
// entity the scene disposes of and deletes the entity. Dispose unbinds the
// instance completely (entity pointer, hooks, linked fields), so an
// instance that outlives its entity never reaches freed memory.

#include <Engine/Bytecode/InstanceFields.h>
#include <Engine/Bytecode/Types.h>
#include <Engine/Types/Entity.h>
#include <Engine/Utilities/HashMap.h>

struct ClassEventPlaces;

class ScriptEntity : public Entity {
public:
    HashMap<VMValue>* Properties = NULL;  // named values from the scene file; made by Link
    // Starts a cache line: with the event slots below it fills the two
    // lines of the script part that each event reads.
    alignas(64) ObjInstance* Instance = NULL; // null before Link and after Dispose

private:
    // The record of where the instance's Object.Class and its parents hold
    // each event (its Class is the instance's class while Instance is set,
    // null without one), kept here so that an event the class lacks reads
    // nothing of the instance: Link binds only fresh instances, and
    // ChangeClass is the one place their class changes. One record serves
    // every entity of a class.
    ClassEventPlaces* ClassEvents = NULL;
    // The slot of each event name among the instance's own fields, -1 for
    // none, as of the layout EventLayout: a layout never changes, so the
    // events of every update step are found with one compare.
    const InstanceLayout* EventLayout = NULL;
    int16 EventFieldSlots[12];

public:
    // Records come from blocks of their own, one after another, so that
    // the update pass walks them through memory in order.
    static void* operator new(size_t size);
    static void operator delete(void* record, size_t size);

    // Set by the script API: entities initialised afterwards start with
    // AutoAnimate 0.
    static bool DisableAutoAnimate;

    ScriptEntity() = default;
    // Properties may point into the record itself.
    ScriptEntity(const ScriptEntity&) = delete;
    ScriptEntity& operator=(const ScriptEntity&) = delete;
    ~ScriptEntity() override;

    // Binds entity and instance: the instance's BoundEntity, a fresh
    // Properties map, the hitbox hooks and the linked fields.
    void Link(ObjInstance* instance);
    // Binds the 74 linked names to the entity's members in the instance's
    // fields, replacing fields of the same names: the instance's layout
    // becomes the linked root's, with its own fields after it.
    void LinkFields();

    // The instance's property hooks: the four hitbox edges. False for every
    // other name and for an instance without an entity.
    static bool VM_Getter(Obj* object, uint32 hash, VMValue* result, uint32 threadID);
    static bool VM_Setter(Obj* object, uint32 hash, VMValue value, uint32 threadID);

    // The callable under a name: the instance's own field, else the class's
    // method or an inherited one.
    bool GetCallableValue(uint32 hash, VMValue& out);
    // The function under a name in the instance's own class only.
    ObjFunction* GetCallableFunction(uint32 hash);
    // Runs the event of that name with the instance as receiver; an event
    // the class lacks is skipped. False only without an instance.
    bool RunFunction(uint32 hash);
    // "Create" of the own class, with `argument` when it declares a
    // parameter.
    void RunCreateFunction(VMValue argument);
    void RunInitializer();

    void Initialize() override;
    void Create() override;
    void Create(VMValue argument);
    void PostCreate() override;
    void UpdateEarly() override;
    void Update() override;
    void UpdateLate() override;
    void OnAnimationFinish() override;
    void OnSceneLoad() override;
    void OnSceneRestart() override;
    void GameStart() override;
    void RenderEarly() override;
    void Render(int viewX, int viewY) override;
    void RenderLate() override;
    void Remove() override;
    void Dispose() override;

    // Moves the entity to the class list of `name` and gives its instance
    // that class; fields, linked fields and properties stay.
    bool ChangeClass(const char* name);
    // Engine fields, then the instance's own (not linked) fields, then,
    // with `copyClass`, the class; then the properties.
    void Copy(ScriptEntity* destination, bool copyClass);
    void CopyFields(ScriptEntity* destination);
    void CopyVMFields(ScriptEntity* destination);

    // The events the operations run, by their place in the name table.
    enum Event {
        EVENT_POST_CREATE,
        EVENT_UPDATE_EARLY,
        EVENT_UPDATE,
        EVENT_UPDATE_LATE,
        EVENT_ON_ANIMATION_FINISH,
        EVENT_ON_SCENE_LOAD,
        EVENT_ON_SCENE_RESTART,
        EVENT_GAME_START,
        EVENT_RENDER_EARLY,
        EVENT_RENDER,
        EVENT_RENDER_LATE,
        EVENT_DISPOSE,
        EVENT_COUNT
    };

    // The names scripts know an entity by, as the reference in docs/ lists
    // them: the linked fields in registration order, each a decimal or an
    // integer; the four computed hitbox edges; the events, in Event's order.
    static int LinkedNameCount();
    static const char* LinkedName(int index);
    static bool LinkedNameIsDecimal(int index);
    static const char* const HitboxEdgeNames[4];
    static const char* EventName(Event event);

private:
    static_assert(EVENT_COUNT == 12, "a slot for each event");

    // RunFunction for one of the events.
    bool RunEvent(Event event);
    VMValue EventCallable(Event event);
    // The class's event method, as ScriptManager::GetClassMethod finds it.
    VMValue ClassEvent(Event event);
    VMValue FindClassEvent(Event event);
    // EventFieldSlots and EventLayout anew from the instance's layout.
    void FindEventFields();
    // Drops the linked entries from the instance's fields.
    void UnlinkFields();

    // A fresh Properties map, in the record, and its end. A placed entity
    // has a few properties: sixteen slots from a stock that outlives
    // entities hold seven, so a scene of thousands makes no allocation for
    // them after the first; more move to a block of the map's own, as any
    // map grows. The slots stay out of the record, which the update pass
    // walks: the smaller it is, the fewer pages a pass over thousands
    // spans.
    void MakeProperties();
    void FreeProperties();
    alignas(HashMap<VMValue>) unsigned char PropertyMap[sizeof(HashMap<VMValue>)];
    HashMapElement<VMValue>* PropertySlots = NULL; // from the stock; null when the entity holds none

public:
    static constexpr int PropertySlotCount = 16;
};

// The entity an instance is bound to, or null.
ScriptEntity* GetScriptEntity(Obj* instance);
// The entity of the instance argument at `index`: null after the type
// error for an argument that is not an instance, or for an instance without
// an entity.
ScriptEntity* GetScriptEntity(VMValue* args, int index, uint32 threadID);
// Present, active and not removed.
bool IsValidEntity(Entity* entity);
// `other` is valid and the self entity's hitbox overlaps it.
bool TestEntityCollision(Entity* other, Entity* self);

#endif /* ENGINE_BYTECODE_SCRIPTENTITY_H */
