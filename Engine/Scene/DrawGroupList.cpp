// One draw group's entities in drawing order.

#include <Engine/Scene/DrawGroupList.h>

#include <Engine/Types/Entity.h>

#include <algorithm>

void DrawGroupList::Init() {
    if (Entities)
        Entities->clear(); // never leak a vector that was not disposed
    else
        Entities = new std::vector<Entity*>();
}

int DrawGroupList::Add(Entity* entity) {
    if (!Entities)
        return -1;
    Entities->push_back(entity);
    if (EntityDepthSortingEnabled)
        NeedsSorting = true;
    return (int)Entities->size() - 1;
}

int DrawGroupList::GetEntityIndex(Entity* entity) const {
    if (!Entities)
        return -1;
    auto found = std::find(Entities->begin(), Entities->end(), entity);
    return found == Entities->end() ? -1 : (int)(found - Entities->begin());
}

void DrawGroupList::Remove(Entity* entity) {
    int index = GetEntityIndex(entity);
    if (index >= 0)
        Entities->erase(Entities->begin() + index);
}

void DrawGroupList::Clear() {
    if (Entities)
        Entities->clear();
    NeedsSorting = false;
}

void DrawGroupList::Sort() {
    if (Entities) {
        std::stable_sort(Entities->begin(), Entities->end(),
            [](const Entity* a, const Entity* b) { return a->Depth < b->Depth; });
    }
    NeedsSorting = false;
}

void DrawGroupList::Dispose() {
    delete Entities;
    Entities = NULL;
}
