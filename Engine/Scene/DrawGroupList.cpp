// One draw group's entities in drawing order.

#include <Engine/Scene/DrawGroupList.h>

#include <Engine/Types/Entity.h>

// Holds a draw group's entities in an owned sequence and flags when their Depth order may be
// stale, so that adding many entities costs one later Sort instead of one each.
void DrawGroupList::Init() {
    if (Entities)
        Entities->Clear(); // never leak a sequence that was not disposed
    else
        Entities = new EntitySequence();
}

int DrawGroupList::Add(Entity* entity) {
    if (!Entities)
        return -1;
    int index = Entities->Add(entity);
    if (EntityDepthSortingEnabled && index >= 0)
        NeedsSorting = true;
    return index;
}

void DrawGroupList::Clear() {
    if (Entities)
        Entities->Clear();
    NeedsSorting = false;
}

void DrawGroupList::Sort() {
    if (Entities)
        Entities->Sort([](const Entity* a, const Entity* b) { return a->Depth < b->Depth; });
    NeedsSorting = false;
}

void DrawGroupList::Dispose() {
    delete Entities;
    // Null marks the group disposed, so a repeated Dispose deletes nothing.
    Entities = NULL;
}
