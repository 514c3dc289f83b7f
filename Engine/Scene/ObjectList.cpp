// A script class's entity chain, its class-wide hooks and its spawner.

#include <Engine/Scene/ObjectList.h>

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Scene.h>
#include <Engine/Scene/ObjectRegistry.h>
#include <Engine/Utilities/StringUtils.h>

#include <string>

// Chains a script class's entities through link fields in the entities themselves and calls the
// class-wide script functions by names built in the constructor. Add, Remove and Clear raise
// Changes, one counter shared by every list, and GetNth trusts its saved cursor only while that
// counter is unchanged.
uint64 ObjectList::Changes = 0;

ObjectList::ObjectList(const char* name) {
    std::string className = name ? name : "";
    ObjectName = StringUtils::Duplicate(className.c_str());
    LoadFunctionName = StringUtils::Duplicate((className + "_Load").c_str());
    GlobalUpdateFunctionName = StringUtils::Duplicate((className + "_GlobalUpdate").c_str());
}

ObjectList::~ObjectList() {
    Memory::Free(ObjectName);
    Memory::Free(LoadFunctionName);
    Memory::Free(GlobalUpdateFunctionName);
}

void ObjectList::Add(Entity* entity) {
    if (!entity)
        return;
    LinkEntityAtEnd<&Entity::PrevEntityInList, &Entity::NextEntityInList>(EntityFirst, EntityLast, entity);
    EntityCount++;
    Changes++;
}

// The entity must be in this list: the count drops without a check.
void ObjectList::Remove(Entity* entity) {
    if (!entity)
        return;
    entity->List = NULL;
    UnlinkEntity<&Entity::PrevEntityInList, &Entity::NextEntityInList>(EntityFirst, EntityLast, entity);
    entity->PrevEntityInList = NULL;
    entity->NextEntityInList = NULL;
    EntityCount--;
    Changes++;
}

bool ObjectList::Contains(Entity* entity) const {
    for (Entity* e = EntityFirst; e; e = e->NextEntityInList) {
        if (e == entity)
            return true;
    }
    return false;
}

// Forgets the chain without visiting the entities, whose own links and List stay as they were.
void ObjectList::Clear() {
    EntityCount = 0;
    EntityFirst = NULL;
    EntityLast = NULL;
    Changes++;
    ResetPerf();
}

Entity* ObjectList::Spawn() {
    return SpawnFunction ? SpawnFunction(this) : NULL;
}

void ObjectList::RemoveNonPersistentFromLinkedList(Entity* first, int scope) {
    // This follows NextEntity, not the class chain, so entities of other lists turn up and the
    // List test passes them over.
    for (Entity* entity = first, *next; entity; entity = next) {
        next = entity->NextEntity;
        if (entity->Persistence <= scope && entity->List == this)
            Remove(entity);
    }
}

Entity* ObjectList::GetNth(int n) const {
    Entity* entity = EntityFirst;
    int at = 0;
    // The chain only runs forward: after GetNth(5), GetNth(6) takes one step, while GetNth(4)
    // starts again from the first entity. A walk past the end saves null, which also forces a
    // fresh start.
    if (CursorEntity && CursorChanges == Changes && CursorIndex <= n) {
        entity = CursorEntity;
        at = CursorIndex;
    }
    for (; at < n && entity; at++)
        entity = entity->NextEntityInList;
    CursorEntity = entity;
    CursorIndex = at;
    CursorChanges = Changes;
    return entity;
}

Entity* ObjectList::GetClosest(int x, int y) const {
    if (EntityCount == 1)
        return EntityFirst;
    Entity* closest = NULL;
    uint64 best = UINT64_MAX;
    for (Entity* entity = EntityFirst; entity; entity = entity->NextEntityInList) {
        uint64 distance = ObjectRegistry::SquaredDistance(entity, x, y);
        // Strictly less, so of equally distant entities the earliest in the chain wins.
        if (distance < best) {
            best = distance;
            closest = entity;
        }
    }
    return closest;
}

void ObjectList_CallLoads(uint32 key, ObjectList* list) {
    if (!list)
        return;
    // A class without entities still loads when its key is among the static lists.
    if (list->EntityCount == 0 && !(Scene::StaticObjectLists && Scene::StaticObjectLists->Exists(key)))
        return;
    ScriptManager::CallFunction(list->LoadFunctionName);
}

void ObjectList_CallGlobalUpdates(uint32 key, ObjectList* list) {
    if (!list)
        return;
    // Activity 1 runs regardless of pause, 2 only unpaused, 3 only paused; other values never run.
    bool runs = list->Activity == 1 || (list->Activity == 2 && !Scene::Paused) || (list->Activity == 3 && Scene::Paused);
    if (runs)
        ScriptManager::CallFunction(list->GlobalUpdateFunctionName);
}
