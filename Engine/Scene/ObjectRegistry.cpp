// Named entity sets.

#include <Engine/Scene/ObjectRegistry.h>

void ObjectRegistry::Add(Entity* entity) {
    // Adding an entity again is a no-op, so it keeps its first position.
    if (!Contains(entity))
        Entities.Add(entity);
}

void ObjectRegistry::RemoveNonPersistentFromLinkedList(Entity* first, int scope) {
    for (Entity* entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (entity->Persistence <= scope)
            Remove(entity);
    }
}

uint64 ObjectRegistry::SquaredDistance(const Entity* entity, int x, int y) {
    // Each difference is held to int32 before widening, so a square is at most 2^62 and the sum at
    // most 2^63.
    int64 dx = SaturateCast<int32>(entity->X - (float32)x);
    int64 dy = SaturateCast<int32>(entity->Y - (float32)y);
    return (uint64)(dx * dx) + (uint64)(dy * dy);
}

Entity* ObjectRegistry::GetClosest(int x, int y) {
    if (Entities.Count() == 1)
        return Entities.Nth(0);
    Entity* closest = NULL;
    // Above any possible distance, so the first entity found always replaces it; an empty registry
    // returns null.
    uint64 best = UINT64_MAX;
    for (Entity* entity : Entities.Slots()) {
        if (!entity)
            continue;
        uint64 distance = SquaredDistance(entity, x, y);
        // Strictly less: on a tie the earlier slot wins.
        if (distance < best) {
            best = distance;
            closest = entity;
        }
    }
    return closest;
}
