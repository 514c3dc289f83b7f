#ifndef ENGINE_SCENE_ENTITYSEQUENCE_H
#define ENGINE_SCENE_ENTITYSEQUENCE_H

// Entities in an order of their own, as a draw group and a registry keep
// them, with the place of each one found in constant time: appending,
// finding and removing an entity cost the same in a sequence of ten as in
// one of ten thousand, so filing or dropping a whole scene's entities takes
// time in proportion to their number, not to its square.
//
// A removal leaves a gap (a null slot) instead of moving every later entity
// down a place; the gaps are squeezed out, the order kept, once they
// outnumber the entities, or when a position among the entities is asked
// for. A walk over Slots() goes by index and passes over the nulls. While a
// Walk is open no sequence squeezes by itself, so a walk's index stays on
// its entity whatever the calls it makes add or remove; a sort is the one
// thing that still moves entities under it, which Layout() tells.
//
// An entity may stand in a sequence more than once (a draw group takes what
// it is given): finding and removing act on its first place, and only the
// removal of such an entity looks onward for its next one.

#include <Engine/Includes/Standard.h>

#include <algorithm>
#include <vector>

class Entity;

class EntitySequence {
public:
    EntitySequence() = default;
    EntitySequence(const EntitySequence&) = delete;
    EntitySequence& operator=(const EntitySequence&) = delete;

    // In order, null where an entity was removed.
    const std::vector<Entity*>& Slots() const { return SlotList; }
    int Count() const { return Live; }

    // Appends (null is not taken: -1); the entity's position among the
    // sequence's entities, which is Count() - 1.
    int Add(Entity* entity);
    bool Contains(Entity* entity) const { return FindPlace(entity) != NULL; }
    // The slot of its first place, or -1.
    int SlotOf(Entity* entity) const;
    // Its first place among the entities, gaps not counted, or -1.
    int PositionOf(Entity* entity);
    // The entity at position n among the entities; null outside them.
    Entity* Nth(int n);
    // Takes out its first place; false when it is not there.
    bool Remove(Entity* entity);
    void Clear();
    // Stable sort of the entities by `less`.
    template <typename Less>
    void Sort(Less less) {
        Squeeze();
        std::stable_sort(SlotList.begin(), SlotList.end(), less);
        Moved();
        PlacesStale = true;
    }
    // Clear, and the storage given back.
    void Release();

    // Changes whenever entities move to other slots (a squeeze, a sort, a
    // clear): a walk by slot that sees it change looks its entity up anew.
    uint32 Layout() const { return LayoutStamp; }

    // Holds back the squeezing of every sequence while it lives.
    class Walk {
    public:
        Walk() { OpenWalks++; }
        ~Walk() { OpenWalks--; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
    };

private:
    // Where an entity stands: the slot of its first place and how many
    // places it has. Key null: an empty entry.
    struct Place {
        Entity* Key;
        uint32 Slot;
        uint32 Copies;
    };
    static constexpr size_t NoGap = (size_t)-1;
    static int OpenWalks;

    std::vector<Entity*> SlotList;
    int Live = 0;
    size_t Gaps = 0;
    size_t FirstGap = NoGap;
    uint32 LayoutStamp = 0;
    // An open-addressed table of the places, a power of two long (or
    // empty), at most half full; probed linearly. Made again at the first
    // lookup after a sort rather than by the sort, which runs every frame
    // in a group kept sorted while lookups are rare.
    mutable std::vector<Place> Places;
    mutable size_t PlacesUsed = 0;
    mutable bool PlacesStale = false;

    void Moved();
    size_t HomeOf(const Entity* entity) const;
    Place* FindPlace(const Entity* entity) const;
    Place* InsertPlace(Entity* entity, uint32 slot) const;
    void ErasePlace(Place* place) const;
    void GrowPlaces() const;
    void RebuildPlaces() const;
    void FreshPlaces() const {
        if (PlacesStale)
            RebuildPlaces();
    }
    void Squeeze();
    void SqueezeIfSparse();
};

#endif /* ENGINE_SCENE_ENTITYSEQUENCE_H */
