// Ordered entity sequences with constant-time lookup: the slots with their
// gaps, and the table of each entity's first slot.

#include <Engine/Scene/EntitySequence.h>

int EntitySequence::OpenWalks = 0;

// ---------------------------------------------------------------- the slots

int EntitySequence::Add(Entity* entity) {
    if (!entity)
        return -1;
    SqueezeIfSparse();
    // Looked up before the entity goes in: a table made afresh now must not
    // count it already.
    Place* place = FindPlace(entity);
    uint32 slot = (uint32)SlotList.size();
    SlotList.push_back(entity);
    Live++;
    if (place)
        place->Copies++;
    else
        InsertPlace(entity, slot);
    return Live - 1;
}

int EntitySequence::SlotOf(Entity* entity) const {
    const Place* place = FindPlace(entity);
    return place ? (int)place->Slot : -1;
}

int EntitySequence::PositionOf(Entity* entity) {
    int slot = SlotOf(entity);
    if (slot < 0 || (size_t)slot < FirstGap)
        return slot;
    if (OpenWalks == 0) {
        Squeeze();
        return SlotOf(entity);
    }
    // A walk's slots may not move: the gaps before it are counted instead.
    int position = 0;
    for (int i = 0; i < slot; i++)
        position += SlotList[i] != NULL;
    return position;
}

Entity* EntitySequence::Nth(int n) {
    if (n < 0 || n >= Live)
        return NULL;
    // Asked position by position, a sequence is squeezed once, not counted
    // through every time.
    if ((size_t)n >= FirstGap)
        Squeeze();
    return SlotList[n];
}

bool EntitySequence::Remove(Entity* entity) {
    Place* place = FindPlace(entity);
    if (!place)
        return false;
    size_t slot = place->Slot;
    SlotList[slot] = NULL;
    Live--;
    Gaps++;
    FirstGap = std::min(FirstGap, slot);
    if (--place->Copies == 0)
        ErasePlace(place);
    else {
        // Only an entity that stands here more than once is searched for.
        size_t next = slot + 1;
        while (SlotList[next] != entity)
            next++;
        place->Slot = (uint32)next;
    }
    // Gaps at the end are no gaps: nothing after them moves.
    while (!SlotList.empty() && !SlotList.back()) {
        SlotList.pop_back();
        Gaps--;
    }
    if (Gaps == 0)
        FirstGap = NoGap;
    SqueezeIfSparse();
    return true;
}

void EntitySequence::Clear() {
    SlotList.clear();
    Live = 0;
    Gaps = 0;
    FirstGap = NoGap;
    std::fill(Places.begin(), Places.end(), Place{NULL, 0, 0});
    PlacesUsed = 0;
    PlacesStale = false;
    Moved();
}

void EntitySequence::Release() {
    Clear();
    std::vector<Entity*>().swap(SlotList);
    std::vector<Place>().swap(Places);
}

void EntitySequence::Moved() {
    LayoutStamp++;
}

// Moves every entity after the first gap down over the gaps, in order.
void EntitySequence::Squeeze() {
    if (Gaps == 0)
        return;
    size_t to = FirstGap;
    for (size_t from = FirstGap; from < SlotList.size(); from++) {
        Entity* entity = SlotList[from];
        if (!entity)
            continue;
        // A later place of an entity that stands here twice is not the one
        // its entry tells; its first place has moved already.
        if (!PlacesStale) {
            Place* place = FindPlace(entity);
            if (place->Slot == from)
                place->Slot = (uint32)to;
        }
        SlotList[to++] = entity;
    }
    SlotList.resize(to);
    Gaps = 0;
    FirstGap = NoGap;
    Moved();
}

// Each squeeze takes out at least as many gaps as it moves entities, so a
// removal costs a constant share of them however long the sequence.
void EntitySequence::SqueezeIfSparse() {
    if (OpenWalks == 0 && Gaps >= 16 && Gaps > (size_t)Live)
        Squeeze();
}

// ---------------------------------------------------------------- the table of places

// Entities are spread by the high bits of their address times the golden
// ratio, which mixes in every bit, aligned records' zero low ones included.
size_t EntitySequence::HomeOf(const Entity* entity) const {
    uint64 mixed = (uint64)(uintptr_t)entity * 0x9E3779B97F4A7C15ull;
    return (size_t)(mixed >> 32) & (Places.size() - 1);
}

EntitySequence::Place* EntitySequence::FindPlace(const Entity* entity) const {
    if (!entity || Live == 0)
        return NULL;
    FreshPlaces();
    if (Places.empty())
        return NULL;
    size_t mask = Places.size() - 1;
    for (size_t i = HomeOf(entity);; i = (i + 1) & mask) {
        Place& place = Places[i];
        if (place.Key == entity)
            return &place;
        if (!place.Key)
            return NULL;
    }
}

EntitySequence::Place* EntitySequence::InsertPlace(Entity* entity, uint32 slot) const {
    if ((PlacesUsed + 1) * 2 > Places.size())
        GrowPlaces();
    size_t mask = Places.size() - 1;
    size_t i = HomeOf(entity);
    while (Places[i].Key)
        i = (i + 1) & mask;
    Places[i] = Place{entity, slot, 1};
    PlacesUsed++;
    return &Places[i];
}

// Backward-shift deletion: each entry after the emptied one that its probe
// would no longer reach moves into the hole, so no tombstones are needed.
void EntitySequence::ErasePlace(Place* place) const {
    size_t mask = Places.size() - 1;
    size_t hole = (size_t)(place - Places.data());
    for (size_t i = (hole + 1) & mask; Places[i].Key; i = (i + 1) & mask) {
        size_t home = HomeOf(Places[i].Key);
        // The entry stays when its home lies cyclically in (hole, i].
        bool reachable = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
        if (!reachable) {
            Places[hole] = Places[i];
            hole = i;
        }
    }
    Places[hole] = Place{NULL, 0, 0};
    PlacesUsed--;
}

void EntitySequence::GrowPlaces() const {
    std::vector<Place> old;
    old.swap(Places);
    Places.assign(std::max<size_t>(16, old.size() * 2), Place{NULL, 0, 0});
    size_t mask = Places.size() - 1;
    for (const Place& place : old) {
        if (!place.Key)
            continue;
        size_t i = HomeOf(place.Key);
        while (Places[i].Key)
            i = (i + 1) & mask;
        Places[i] = place;
    }
}

void EntitySequence::RebuildPlaces() const {
    PlacesStale = false;
    std::fill(Places.begin(), Places.end(), Place{NULL, 0, 0});
    PlacesUsed = 0;
    for (size_t slot = 0; slot < SlotList.size(); slot++) {
        Entity* entity = SlotList[slot];
        if (!entity)
            continue;
        if (Place* place = FindPlace(entity))
            place->Copies++;
        else
            InsertPlace(entity, (uint32)slot);
    }
}
