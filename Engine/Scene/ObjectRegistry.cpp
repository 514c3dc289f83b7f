// Named entity sets.

#include <Engine/Scene/ObjectRegistry.h>

#include <algorithm>

void ObjectRegistry::Add(Entity* entity) {
    if (!Contains(entity))
        Entities.push_back(entity);
}

bool ObjectRegistry::Contains(Entity* entity) const {
    return std::find(Entities.begin(), Entities.end(), entity) != Entities.end();
}

void ObjectRegistry::Remove(Entity* entity) {
    if (!entity)
        return;
    auto found = std::find(Entities.begin(), Entities.end(), entity);
    if (found != Entities.end())
        Entities.erase(found);
}

void ObjectRegistry::RemoveNonPersistentFromLinkedList(Entity* first, int scope) {
    for (Entity* entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (entity->Persistence <= scope)
            Remove(entity);
    }
}

Entity* ObjectRegistry::GetNth(int n) const {
    if (n < 0 || (size_t)n >= Entities.size())
        return NULL;
    return Entities[n];
}

uint64 ObjectRegistry::SquaredDistance(const Entity* entity, int x, int y) {
    int64 dx = SaturateCast<int32>(entity->X - (float32)x);
    int64 dy = SaturateCast<int32>(entity->Y - (float32)y);
    return (uint64)(dx * dx) + (uint64)(dy * dy);
}

Entity* ObjectRegistry::GetClosest(int x, int y) const {
    if (Entities.size() == 1)
        return Entities[0];
    Entity* closest = NULL;
    uint64 best = UINT64_MAX;
    for (Entity* entity : Entities) {
        if (!entity)
            continue;
        uint64 distance = SquaredDistance(entity, x, y);
        if (distance < best) {
            best = distance;
            closest = entity;
        }
    }
    return closest;
}
