#ifndef ENGINE_SCENE_OBJECTREGISTRY_H
#define ENGINE_SCENE_OBJECTREGISTRY_H

#include <Engine/Includes/Standard.h>
#include <Engine/Types/Entity.h>

#include <vector>

// A named set of entities that scripts fill and query: insertion order, no
// duplicates. It never owns its entities.
class ObjectRegistry {
public:
    std::vector<Entity*> Entities;

    ObjectRegistry() = default;
    ~ObjectRegistry() { Dispose(); }
    ObjectRegistry(const ObjectRegistry&) = delete;
    ObjectRegistry& operator=(const ObjectRegistry&) = delete;

    void Add(Entity* entity);
    bool Contains(Entity* entity) const;
    // Erases the first occurrence, keeping the order of the rest.
    void Remove(Entity* entity);
    void Clear() { Entities.clear(); }
    template <typename F>
    void Iterate(F&& fn) {
        for (size_t i = 0; i < Entities.size(); i++)
            fn(Entities[i]);
    }
    // Walks a scene list from `first` by NextEntity and removes every
    // entity of it whose Persistence is at most `scope`.
    void RemoveNonPersistentFromLinkedList(Entity* first, int scope = 0);
    // Entities[n], or null outside the registry.
    Entity* GetNth(int n) const;
    Entity* GetClosest(int x, int y) const;
    int Count() const { return (int)Entities.size(); }
    void Dispose() { std::vector<Entity*>().swap(Entities); }

    // The squared distance of an entity's position, truncated to whole
    // pixels, from (x, y). Unsigned 64 bits hold every such square sum, so
    // entities far away compare rightly instead of wrapping around.
    static uint64 SquaredDistance(const Entity* entity, int x, int y);
};

#endif /* ENGINE_SCENE_OBJECTREGISTRY_H */
