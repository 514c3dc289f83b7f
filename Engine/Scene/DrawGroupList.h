#ifndef ENGINE_SCENE_DRAWGROUPLIST_H
#define ENGINE_SCENE_DRAWGROUPLIST_H

#include <Engine/Includes/Standard.h>
#include <Engine/Scene/EntitySequence.h>

class Entity;

// The entities of one draw group in drawing order, re-sorted by Depth when
// asked. A disposed group (Entities null) holds nothing: every operation
// on it is harmless, adding included, which does nothing. Finding, adding
// and removing an entity take constant time (EntitySequence), so a scene's
// first step files thousands of entities, and a scene change drops them,
// without a search through the group for each.
class DrawGroupList {
public:
    EntitySequence* Entities = NULL; // owned
    bool EntityDepthSortingEnabled = false;
    bool NeedsSorting = false;

    DrawGroupList() { Init(); }
    // Nothing: the scene disposes each group before freeing the array.
    ~DrawGroupList() {}
    DrawGroupList(const DrawGroupList&) = delete;
    DrawGroupList& operator=(const DrawGroupList&) = delete;

    // A new empty sequence; a previous one must have been disposed.
    void Init();
    // Appends; asks for a sort when depth sorting is on. The new index, or
    // -1 for a disposed group.
    int Add(Entity* entity);
    bool Contains(Entity* entity) const { return Entities && Entities->Contains(entity); }
    // The position of its first occurrence in drawing order, or -1.
    int GetEntityIndex(Entity* entity) const { return Entities ? Entities->PositionOf(entity) : -1; }
    // Erases the first occurrence, keeping the order of the rest. An
    // entity leaving the scene is taken out of every group: most are
    // empty, and are told so here.
    void Remove(Entity* entity) {
        if (Entities && Entities->Count() > 0)
            Entities->Remove(entity);
    }
    void Clear();
    // Stable, ascending by Depth.
    void Sort();
    void Dispose();
    int Count() const { return Entities ? Entities->Count() : 0; }
};

#endif /* ENGINE_SCENE_DRAWGROUPLIST_H */
