// Walking class lists and registries for the `with` statement.

#include <Engine/Bytecode/WithLoop.h>

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Scene.h>
#include <Engine/Scene/ObjectList.h>
#include <Engine/Scene/ObjectRegistry.h>

// An entity takes part when it is there, active, interactable and still
// bound to an instance.
static ObjInstance* Participant(Entity* entity) {
    if (!entity || !entity->Active || !entity->Interactable)
        return NULL;
    return ((ScriptEntity*)entity)->Instance;
}

// From `entity` on along the class chain, the first that takes part.
static Entity* FirstInList(Entity* entity) {
    while (entity && !Participant(entity))
        entity = entity->NextEntityInList;
    return entity;
}

// From position `index` on, the first that takes part; Count() when none.
// Every position is tested the same way, the first and the later ones: an
// entity that went inactive or left the registry's scene meanwhile is
// passed over, not handed to the body.
static int FirstInRegistry(ObjectRegistry* registry, int index) {
    while (index < registry->Count() && !Participant(registry->GetNth(index)))
        index++;
    return index;
}

// Makes a class-list entity the current one of the walk.
static void TakeFromList(WithIter* iter, Entity* entity, VMValue* receiver) {
    iter->Current = entity;
    iter->Next = entity->NextEntityInList;
    *receiver = OBJECT_VAL(Participant(entity));
}

bool WithLoop::Start(VMValue target, WithIter* iter, VMValue* receiver) {
    iter->Current = NULL;
    iter->Next = NULL;
    iter->Index = 0;
    iter->Registry = NULL;
    if (IS_INSTANCE(target)) {
        *receiver = target;
        return true;
    }
    if (!IS_STRING(target))
        return false;
    uint32 key = Scene::NameKey(AS_CSTRING(target));
    ObjectRegistry* registry = Scene::ObjectRegistries ? Scene::ObjectRegistries->Get(key) : NULL;
    if (registry) {
        int index = FirstInRegistry(registry, 0);
        if (index >= registry->Count())
            return false;
        iter->Index = index;
        iter->Registry = registry;
        *receiver = OBJECT_VAL(Participant(registry->GetNth(index)));
        return true;
    }
    ObjectList* list = Scene::ObjectLists ? Scene::ObjectLists->Get(key) : NULL;
    if (!list || list->Count() == 0)
        return false;
    Entity* entity = FirstInList(list->EntityFirst);
    if (!entity)
        return false;
    TakeFromList(iter, entity, receiver);
    return true;
}

bool WithLoop::Step(WithIter* iter, VMValue* receiver) {
    if (iter->Current) {
        Entity* entity = FirstInList(iter->Next);
        if (!entity)
            return false;
        TakeFromList(iter, entity, receiver);
        return true;
    }
    if (iter->Registry) {
        int index = FirstInRegistry(iter->Registry, iter->Index + 1);
        if (index >= iter->Registry->Count())
            return false;
        iter->Index = index;
        *receiver = OBJECT_VAL(Participant(iter->Registry->GetNth(index)));
        return true;
    }
    return false;
}
