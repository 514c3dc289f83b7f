#ifndef ENGINE_SCENE_OBJECTLIST_H
#define ENGINE_SCENE_OBJECTLIST_H

#include <Engine/Diagnostics/PerformanceTypes.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Types/Entity.h>

class ObjectList;

typedef Entity* (*ObjectSpawnFn)(ObjectList* list);

// The entities of one script class, threaded through the entities' own
// PrevEntityInList/NextEntityInList links, with the class's two class-wide
// hooks, its timing statistics and the spawner that makes a new entity of
// the class. It owns its names, never its entities.
class ObjectList {
public:
    int32 EntityCount = 0;
    // When the class-wide global update runs: 1 every step, 2 only while
    // the scene is not paused, 3 only while it is paused, else never.
    int32 Activity = 2;
    Entity* EntityFirst = NULL;
    Entity* EntityLast = NULL;
    char* ObjectName = NULL;               // owned
    char* LoadFunctionName = NULL;         // owned: class name + "_Load"
    char* GlobalUpdateFunctionName = NULL; // owned: class name + "_GlobalUpdate"
    ObjectListPerformance Performance;
    ObjectSpawnFn SpawnFunction = NULL;    // null: the class makes no entities

    explicit ObjectList(const char* name);
    ~ObjectList();
    ObjectList(const ObjectList&) = delete;
    ObjectList& operator=(const ObjectList&) = delete;

    // Appends at the end of the chain.
    void Add(Entity* entity);
    // Clears the entity's List and links and unlinks it; callers remove
    // only entities whose List is this one.
    void Remove(Entity* entity);
    bool Contains(Entity* entity) const;
    // Forgets the chain (the entities' links are left as they are).
    void Clear();
    void ResetPerf() { Performance.Clear(); }
    // A new entity of the class, or null without a spawn function.
    Entity* Spawn();
    // Calls fn on each entity, reading the next one first.
    template <typename F>
    void Iterate(F&& fn);
    // Walks a scene list from `first` by NextEntity and removes from this
    // list every entity of it whose Persistence is at most `scope`.
    void RemoveNonPersistentFromLinkedList(Entity* first, int scope = 0);
    // The entity n steps from the first (n <= 0 gives the first); null past
    // the end. Asked for n, n + 1, ... in turn, as a script walks a class
    // by index, each costs one step, not n.
    Entity* GetNth(int n) const;
    // The entity nearest to (x, y); ties keep the first.
    Entity* GetClosest(int x, int y) const;
    int Count() const { return EntityCount; }

private:
    // Where the last GetNth ended: valid while no class list has changed
    // since (any list's change may move an entity's links).
    mutable Entity* CursorEntity = NULL;
    mutable int CursorIndex = 0;
    mutable uint64 CursorChanges = 0;
    static uint64 Changes; // changes of all class lists so far
};

// Class-wide hooks, with the (key, list) of a walk over Scene::ObjectLists:
// the class's "_Load" function (unless the class has no entities and is not
// placed by the scene file), and its "_GlobalUpdate" function when its
// Activity allows it now.
void ObjectList_CallLoads(uint32 key, ObjectList* list);
void ObjectList_CallGlobalUpdates(uint32 key, ObjectList* list);

template <typename F>
void ObjectList::Iterate(F&& fn) {
    for (Entity* entity = EntityFirst, *next; entity; entity = next) {
        next = entity->NextEntityInList;
        fn(entity);
    }
}

#endif /* ENGINE_SCENE_OBJECTLIST_H */
