#ifndef ENGINE_SCENE_OBJECTREGISTRY_H
#define ENGINE_SCENE_OBJECTREGISTRY_H

#include <Engine/Includes/Standard.h>
#include <Engine/Scene/EntitySequence.h>
#include <Engine/Types/Entity.h>

// A named set of entities that scripts fill and query: insertion order, no
// duplicates. It never owns its entities. Adding, finding and removing take
// constant time (EntitySequence): every entity that leaves the scene is
// taken out of every registry.
class ObjectRegistry {
public:
    EntitySequence Entities;

    ObjectRegistry() = default;
    ~ObjectRegistry() { Dispose(); }
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    void Add(Entity* entity);
    bool Contains(Entity* entity) const { return Entities.Contains(entity); }
    // Erases it, keeping the order of the rest.
    void Remove(Entity* entity) { Entities.Remove(entity); }
    void Clear() { Entities.Clear(); }
    // By position, as GetNth goes: fn may remove entities.
    template <typename F>
    void Iterate(F&& fn) {
        for (int i = 0; i < Entities.Count(); i++)
            fn(Entities.Nth(i));
    }
    // Walks a scene list from `first` by NextEntity and removes every
    // entity of it whose Persistence is at most `scope`.
    void RemoveNonPersistentFromLinkedList(Entity* first, int scope = 0);
    // The entity at position n, or null outside the registry.
    Entity* GetNth(int n) { return Entities.Nth(n); }
    Entity* GetClosest(int x, int y);
    int Count() const { return Entities.Count(); }
    void Dispose() { Entities.Release(); }

    // The squared distance of an entity's position, truncated to whole
    // pixels, from (x, y). Unsigned 64 bits hold every such square sum, so
    // entities far away compare rightly instead of wrapping around.
    static uint64 SquaredDistance(const Entity* entity, int x, int y);
};

#endif /* ENGINE_SCENE_OBJECTREGISTRY_H */
