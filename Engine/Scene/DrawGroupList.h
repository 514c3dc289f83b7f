#ifndef ENGINE_SCENE_DRAWGROUPLIST_H
#define ENGINE_SCENE_DRAWGROUPLIST_H

#include <Engine/Includes/Standard.h>

#include <vector>

class Entity;

// The entities of one draw group in drawing order, re-sorted by Depth when
// asked. A disposed group (Entities null) holds nothing: every operation
// on it is harmless, adding included, which does nothing.
class DrawGroupList {
public:
    std::vector<Entity*>* Entities = NULL; // owned
    bool EntityDepthSortingEnabled = false;
    bool NeedsSorting = false;

    DrawGroupList() { Init(); }
    // Nothing: the scene disposes each group before freeing the array.
    ~DrawGroupList() {}
    DrawGroupList(const DrawGroupList&) = delete;
    DrawGroupList& operator=(const DrawGroupList&) = delete;

    // A new empty vector; a previous one must have been disposed.
    void Init();
    // Appends; asks for a sort when depth sorting is on. The new index, or
    // -1 for a disposed group.
    int Add(Entity* entity);
    bool Contains(Entity* entity) const { return GetEntityIndex(entity) != -1; }
    int GetEntityIndex(Entity* entity) const;
    // Erases the first occurrence, keeping the order of the rest.
    void Remove(Entity* entity);
    void Clear();
    // Stable, ascending by Depth.
    void Sort();
    void Dispose();
    int Count() const { return Entities ? (int)Entities->size() : 0; }
};

#endif /* ENGINE_SCENE_DRAWGROUPLIST_H */
