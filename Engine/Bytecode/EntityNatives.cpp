// The native methods of entity classes, in registration order.

#include <Engine/Bytecode/EntityNatives.h>

#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Bytecode/StandardLibrary.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Scene/ObjectRegistry.h>

namespace {

// Turns script calls on an entity into calls on the engine's entity, scene and audio code. A
// native checks its argument count first, reads its arguments by index, and tests the entity,
// names and ranges before it changes anything, so a call that fails a check has no partial effect.
// Checks that several natives need sit in small helpers, which report the error themselves and
// leave the return to the caller. Nothing here keeps state of its own: what lasts lies in the
// entity, in the lists and registries of Scene, and in AudioManager. The table at the end binds
// script names to the functions, which are otherwise invisible outside this source.
#define CHECK_ARGCOUNT(expected)                                         \
    do {                                                                 \
        if (!StandardLibrary::CheckArgCount(argCount, expected, threadID)) \
            return NULL_VAL;                                             \
    } while (0)
// Both argument macros return from the enclosing function and use its argCount and threadID by
// name, so they fit only in functions with those parameters and a VMValue result. This one sets
// just a lower bound; the native must compare argCount again before it reads an optional argument.
// The do/while wrapper makes each use a single statement.
#define CHECK_AT_LEAST_ARGCOUNT(expected)                                         \
    do {                                                                          \
        if (!StandardLibrary::CheckAtLeastArgCount(argCount, expected, threadID)) \
            return NULL_VAL;                                                      \
    } while (0)

// Reports and carries on: unlike the argument macros it does not return, so the code after it must
// leave the function itself. A thread number outside the Threads array produces no message, but
// the caller still takes its failure path.
#define THROW(threadID, ...)                                                          \
    do {                                                                              \
        if ((threadID) < THREAD_COUNT_MAX)                                            \
            ScriptManager::Threads[(threadID)].ThrowRuntimeError(false, __VA_ARGS__); \
    } while (0)

// Null when the entity's sprite number yields no resource. A resource may also hold a null Object,
// so callers test the returned pointer and not the number.
ISprite* SpriteOf(Entity* entity) {
    ResourceType* resource = Scene::GetSpriteResource(entity->Sprite);
    return resource ? (ISprite*)resource->Object : NULL;
}

// The animation and frame bounds checks shared by the animation and
// hitbox natives; false after the error.
bool CheckAnimationFrame(ISprite* sprite, int animation, int frame, uint32 threadID) {
    // The animation must pass before the frame is looked at, because the frame test indexes
    // Animations with it. With 2 animations, 0 and 1 pass, while 2 and -1 are errors. An animation
    // without frames rejects every frame number, 0 included.
    if (animation < 0 || (size_t)animation >= sprite->Animations.size()) {
        THROW(threadID, "Animation %d is not in bounds of sprite.", animation);
        return false;
    }
    if (frame < 0 || (size_t)frame >= sprite->Animations[animation].Frames.size()) {
        THROW(threadID, "Frame %d is not in bounds of animation %d.", frame, animation);
        return false;
    }
    return true;
}

// The frame's hitbox `index`, or null outside its hitboxes.
const CollisionBox* FrameHitbox(const AnimFrame& frame, int index) {
    // A bad index is an ordinary answer here, not a runtime error; each caller decides what having
    // no hitbox means.
    if (!frame.Boxes || index < 0 || index >= frame.BoxCount)
        return NULL;
    return &frame.Boxes[index];
}

// Must pass before PriorityLists is indexed: besides the range it covers the time when the lists
// do not exist, which is reported with the same range message.
bool CheckDrawGroup(int group, uint32 threadID) {
    if (group < 0 || group >= Scene::PriorityPerLayer || !Scene::PriorityLists) {
        THROW(threadID, "Draw group %d out of range. (0 - %d)", group, Scene::PriorityPerLayer - 1);
        return false;
    }
    return true;
}

// Accepts a null name and a missing registry map, so callers can look up first and validate
// afterwards. The key has to come from Scene::NameKey, as it does where AddToRegistry stores one.
ObjectRegistry* FindRegistry(const char* name) {
    if (!name || !Scene::ObjectRegistries)
        return NULL;
    return Scene::ObjectRegistries->Get(Scene::NameKey(name));
}

// The script object that stands for an entity, as a value a native can return. The cast is
// unchecked, so the entity passed in must really be a ScriptEntity; one without an instance gives
// null.
VMValue InstanceOf(Entity* entity) {
    ObjInstance* instance = entity ? ((ScriptEntity*)entity)->Instance : NULL;
    return instance ? OBJECT_VAL(instance) : NULL_VAL;
}

// Bit (view & 31) of a view mask: a negative view number never shifts by a
// negative count.
void SetViewBit(int32& mask, int view, bool on) {
    // View 3 gives 1 << 3 = 8. Numbers wrap instead of failing: 33 & 31 = 1, so view 33 shares the
    // bit of view 1, and -1 lands on bit 31. The work is done unsigned because bit 31 is the sign
    // bit of the mask.
    uint32 bit = 1u << ((uint32)view & 31u);
    mask = on ? (int32)((uint32)mask | bit) : (int32)((uint32)mask & ~bit);
}

VMValue InView(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(6);
    int view = StandardLibrary::GetInteger(args, 1, threadID);
    float x = StandardLibrary::GetDecimal(args, 2, threadID);
    float y = StandardLibrary::GetDecimal(args, 3, threadID);
    float w = StandardLibrary::GetDecimal(args, 4, threadID);
    float h = StandardLibrary::GetDecimal(args, 5, threadID);
    // Checked before Views is indexed; the receiver in argument 0 plays no part in this test.
    if (view < 0 || view >= Scene::MAX_SCENE_VIEWS) {
        THROW(threadID, "View index %d out of range. (%d - %d)", view, 0, Scene::MAX_SCENE_VIEWS - 1);
        return NULL_VAL;
    }
    const View& v = Scene::Views[view];
    // The left and top edges count as touching, the right and bottom ones do not. For a view at X
    // 0 with Width 320, a box at x = -16 with w = 16 passes (0 <= -16 + 16), while one at x = 320
    // fails (320 < 320 is false).
    return INTEGER_VAL(v.X <= x + w && v.Y <= y + h && x < v.X + v.Width && y < v.Y + v.Height);
}

VMValue Animate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    if (ScriptEntity* entity = GetScriptEntity(args, 0, threadID))
        entity->Animate();
    return NULL_VAL;
}

VMValue ApplyPhysics(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    if (IsValidEntity(entity))
        entity->ApplyPhysics();
    return NULL_VAL;
}

// SetAnimation and ResetAnimation differ in the error for a missing
// sprite and in whether the current animation restarts.
template <bool Reset>
VMValue SetOrResetAnimation(int argCount, VMValue* args, uint32 threadID) {
    // The template argument is fixed per table row, so scripts see two natives with the same three
    // arguments: receiver, animation, frame.
    CHECK_ARGCOUNT(3);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    int animation = StandardLibrary::GetInteger(args, 1, threadID);
    int frame = StandardLibrary::GetInteger(args, 2, threadID);
    if (!IsValidEntity(entity))
        return NULL_VAL;
    ISprite* sprite = SpriteOf(entity);
    if (!sprite) {
        if (Reset)
            THROW(threadID, "Sprite %d does not exist!", entity->Sprite);
        else
            THROW(threadID, "Sprite is not set!");
        return NULL_VAL;
    }
    // Both numbers are checked against the entity's own sprite before the entity is touched, so a
    // bad frame leaves the running animation alone.
    if (!CheckAnimationFrame(sprite, animation, frame, threadID))
        return NULL_VAL;
    if (Reset)
        entity->ResetAnimation(animation, frame);
    else
        entity->SetAnimation(animation, frame);
    return NULL_VAL;
}

// The frame a hitbox native names, after its checks; null when the entity
// is not valid, the sprite is missing or a check failed.
const AnimFrame* HitboxNativeFrame(VMValue* args, ScriptEntity** entityOut, int* hitboxOut, uint32 threadID) {
    // The sprite comes from argument 1 and need not be the one the entity displays. Both outputs
    // are written before any check, but callers may use the entity only when the returned frame is
    // not null. The hitbox number is passed on unchecked, for FrameHitbox to judge. The result
    // points into the sprite's own frame storage, so it is for immediate use and not to be kept or
    // freed.
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    ISprite* sprite = StandardLibrary::GetSprite(args, 1, threadID);
    int animation = StandardLibrary::GetInteger(args, 2, threadID);
    int frame = StandardLibrary::GetInteger(args, 3, threadID);
    *hitboxOut = StandardLibrary::GetInteger(args, 4, threadID);
    *entityOut = entity;
    if (!IsValidEntity(entity) || !sprite || !CheckAnimationFrame(sprite, animation, frame, threadID))
        return NULL;
    return &sprite->Animations[animation].Frames[frame];
}

// Copies a sprite hitbox onto the entity; the script itself receives null whatever happens.
VMValue GetHitboxFromSprite(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    ScriptEntity* entity;
    int hitbox;
    const AnimFrame* frame = HitboxNativeFrame(args, &entity, &hitbox, threadID);
    if (!frame)
        return NULL_VAL;
    // Two kinds of failure differ here: a bad animation or frame has already returned with the
    // entity's hitbox unchanged, while a valid frame without this hitbox clears it.
    if (const CollisionBox* box = FrameHitbox(*frame, hitbox))
        entity->Hitbox.Set(*box);
    else
        entity->Hitbox.Clear();
    return NULL_VAL;
}

// The read-only counterpart of GetHitboxFromSprite: the entity must be valid but is not changed,
// and a hitbox the frame lacks gives null instead of clearing anything.
VMValue ReturnHitboxFromSprite(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    ScriptEntity* entity;
    int hitbox;
    const AnimFrame* frame = HitboxNativeFrame(args, &entity, &hitbox, threadID);
    const CollisionBox* box = frame ? FrameHitbox(*frame, hitbox) : NULL;
    if (!box)
        return NULL_VAL;
    // The order is part of what scripts rely on: left, top, right, bottom, as edges and not as a
    // size. A box with edges -8, -16, 8, 16 becomes [-8.0, -16.0, 8.0, 16.0].
    ObjArray* array = NewArray();
    for (int32 edge : {box->Left, box->Top, box->Right, box->Bottom})
        array->Values->push_back(DECIMAL_VAL((float)edge));
    return OBJECT_VAL(array);
}

VMValue AddToRegistry(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    char* name = StandardLibrary::GetString(args, 1, threadID);
    if (!IsValidEntity(entity) || !name)
        return NULL_VAL;
    // Has to run before the lookup: without the registry map FindRegistry returns null, and the
    // Put below would then go through a null pointer.
    Scene::InitObjectListsAndRegistries();
    ObjectRegistry* registry = FindRegistry(name);
    // The first entity added under a name creates its registry. The map holds the pointer from
    // then on, and nothing in these natives deletes it.
    if (!registry) {
        registry = new ObjectRegistry();
        Scene::ObjectRegistries->Put(Scene::NameKey(name), registry);
    }
    registry->Add(entity);
    return NULL_VAL;
}

VMValue IsInRegistry(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    char* name = StandardLibrary::GetString(args, 1, threadID);
    ObjectRegistry* registry = FindRegistry(name);
    // Gives null, not 0, for a name that has no registry yet; 0 means that the registry exists
    // without this entity.
    if (!IsValidEntity(entity) || !registry)
        return NULL_VAL;
    return INTEGER_VAL(registry->Contains(entity));
}

VMValue RemoveFromRegistry(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    char* name = StandardLibrary::GetString(args, 1, threadID);
    ObjectRegistry* registry = FindRegistry(name);
    // A name that was never registered is no error: the call does nothing and creates no registry.
    if (IsValidEntity(entity) && registry)
        registry->Remove(entity);
    return NULL_VAL;
}

// The receiver never collides with itself: naming its own class finds the
// others of its class, not the receiver.
VMValue CollidedWithObject(int argCount, VMValue* args, uint32 threadID) {
    // Argument 1 is either an instance, tested alone, or a class name, whose whole object list is
    // searched. The result is the instance that was hit, or null.
    CHECK_ARGCOUNT(2);
    ScriptEntity* self = GetScriptEntity(args, 0, threadID);
    if (!IsValidEntity(self))
        return NULL_VAL;
    if (IS_INSTANCE(args[1])) {
        ScriptEntity* other = GetScriptEntity(AS_OBJECT(args[1]));
        if (other && other != self && TestEntityCollision(other, self))
            return InstanceOf(other);
        return NULL_VAL;
    }
    // An argument of any other type ends here as a plain miss, without a runtime error.
    if (!IS_STRING(args[1]) || !Scene::ObjectLists || !Scene::ObjectRegistries)
        return NULL_VAL;
    ObjectList* list = Scene::ObjectLists->Get(Scene::NameKey(AS_CSTRING(args[1])));
    // A receiver with no width or no height skips the search altogether. This shortcut belongs to
    // the search by name; the single-instance path above goes straight to the collision test.
    if (!list || self->Hitbox.Width == 0.0f || self->Hitbox.Height == 0.0f)
        return NULL_VAL;
    // The successor is read before the test, so the walk does not depend on the current entity's
    // link afterwards. The first hit in list order wins, which need not be the nearest entity.
    for (Entity* entity = list->EntityFirst, *next; entity; entity = next) {
        next = entity->NextEntityInList;
        if (entity != self && TestEntityCollision(entity, self))
            return InstanceOf(entity);
    }
    return NULL_VAL;
}

VMValue CollideWithObject(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* self = GetScriptEntity(args, 0, threadID);
    ScriptEntity* other = GetScriptEntity(args, 1, threadID);
    // Null tells a script that one of the two was not a valid entity, as opposed to an integer
    // result from the test itself.
    if (!IsValidEntity(self) || !IsValidEntity(other))
        return NULL_VAL;
    return INTEGER_VAL(self->CollideWithObject(other));
}

// SolidCollideWithObject and TopSolidCollideWithObject: the other entity
// and the flag that lets the test change its motion.
template <typename Result, Result (Entity::*Test)(Entity*, int)>
VMValue SolidTest(int argCount, VMValue* args, uint32 threadID) {
    // Test is a compile-time member pointer, and Result must match that method's declared return
    // type exactly, or the table row does not compile.
    CHECK_ARGCOUNT(3);
    ScriptEntity* self = GetScriptEntity(args, 0, threadID);
    ScriptEntity* other = GetScriptEntity(args, 1, threadID);
    int flag = StandardLibrary::GetInteger(args, 2, threadID);
    if (!IsValidEntity(self) || !IsValidEntity(other))
        return NULL_VAL;
    // The cast lets one body serve both result types: a bool becomes 0 or 1, and an int passes
    // through unchanged.
    return INTEGER_VAL((int)(self->*Test)(other, flag));
}

VMValue PropertyGet(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    char* name = StandardLibrary::GetString(args, 1, threadID);
    VMValue value;
    // The value is returned only when the lookup has filled it. A missing property and one that
    // holds null look alike to the script; PropertyExists tells them apart.
    if (entity && name && entity->Properties && entity->Properties->GetIfExists(name, &value))
        return value;
    return NULL_VAL;
}

VMValue PropertyExists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    char* name = StandardLibrary::GetString(args, 1, threadID);
    // Once the argument count is right the answer is 0 or 1 and never null: a missing entity, name
    // or property table counts as absent.
    return INTEGER_VAL(entity && name && entity->Properties && entity->Properties->Exists(name));
}

template <int32 Entity::*Mask>
VMValue SetViewFlag(int argCount, VMValue* args, uint32 threadID) {
    // Mask picks which of the entity's view masks to edit, so the table gets two natives from one
    // body. The view number has no range check and wraps as SetViewBit describes; any nonzero
    // third argument sets the bit.
    CHECK_ARGCOUNT(3);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    int view = StandardLibrary::GetInteger(args, 1, threadID);
    int on = StandardLibrary::GetInteger(args, 2, threadID);
    if (IsValidEntity(entity))
        SetViewBit(entity->*Mask, view, on != 0);
    return NULL_VAL;
}

VMValue AddToDrawGroup(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    int group = StandardLibrary::GetInteger(args, 1, threadID);
    if (!IsValidEntity(entity) || !CheckDrawGroup(group, threadID))
        return NULL_VAL;
    DrawGroupList& list = Scene::PriorityLists[group];
    // Keeps membership unique: adding an entity twice leaves one entry, so a single
    // RemoveFromDrawGroup undoes it.
    if (!list.Contains(entity))
        list.Add(entity);
    return NULL_VAL;
}

VMValue IsInDrawGroup(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    int group = StandardLibrary::GetInteger(args, 1, threadID);
    // The entity is tested first, so an invalid one answers 0 even with a bad group number and
    // raises no error. Only a valid entity with a bad group gets the error and null.
    if (!IsValidEntity(entity))
        return INTEGER_VAL(0);
    if (!CheckDrawGroup(group, threadID))
        return NULL_VAL;
    return INTEGER_VAL(Scene::PriorityLists[group].Contains(entity));
}

VMValue RemoveFromDrawGroup(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    int group = StandardLibrary::GetInteger(args, 1, threadID);
    // The group is checked only for a valid entity; for an invalid one the call ends quietly
    // whatever the group number.
    if (IsValidEntity(entity) && CheckDrawGroup(group, threadID))
        Scene::PriorityLists[group].Remove(entity);
    return NULL_VAL;
}

VMValue GetIDWithinClass(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    // An entity that belongs to no class list has no position, hence null and not 0.
    if (!entity || !entity->List)
        return NULL_VAL;
    int position = 0;
    // Counts the entities ahead of this one: in a list A, B, C the answer for C is 2. The number
    // is no lasting identity, since it drops when an earlier entity leaves the list, and each call
    // walks the list again.
    for (Entity* e = entity->List->EntityFirst; e && e != entity; e = e->NextEntityInList)
        position++;
    return INTEGER_VAL(position);
}

// PlaySound and LoopSound: the optional arguments follow the sound, the
// loop point first for a looping sound.
template <bool Loop>
VMValue StartSound(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    ISound* sound = StandardLibrary::GetSound(args, 1, threadID);
    int at = 2;
    int loopPoint = 0;
    // `at` is the index of the first argument after the loop point. For LoopSound with a sound,
    // 100 and 0.5, argCount is 4: the loop point is args[2] = 100, `at` becomes 3, pan is args[3]
    // = 0.5, and speed and volume stay at 1.0. PlaySound leaves `at` at 2, so its pan is args[2].
    if (Loop && argCount > at)
        loopPoint = StandardLibrary::GetInteger(args, at++, threadID);
    else if (Loop)
        at++;
    float pan = argCount > at ? StandardLibrary::GetDecimal(args, at, threadID) : 0.0f;
    float speed = argCount > at + 1 ? StandardLibrary::GetDecimal(args, at + 1, threadID) : 1.0f;
    float volume = argCount > at + 2 ? StandardLibrary::GetDecimal(args, at + 2, threadID) : 1.0f;
    // -1 means nothing was started; otherwise the script gets the number that
    // AudioManager::PlaySound returns.
    if (!IsValidEntity(entity) || !sound)
        return INTEGER_VAL(-1);
    // One instance of a sound per entity: a replay restarts it.
    AudioManager::StopOriginSound(entity, sound);
    return INTEGER_VAL(AudioManager::PlaySound(sound, Loop, loopPoint, pan, speed, volume, entity));
}

VMValue StopSound(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    ISound* sound = StandardLibrary::GetSound(args, 1, threadID);
    // Finds the sound by the same entity and sound pair that StartSound hands to AudioManager, so
    // it works for both played and looped sounds.
    if (IsValidEntity(entity) && sound)
        AudioManager::StopOriginSound(entity, sound);
    return NULL_VAL;
}

VMValue StopAllSounds(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    if (IsValidEntity(entity))
        AudioManager::StopAllOriginSounds(entity);
    return NULL_VAL;
}

} // namespace

// The strings are the method names scripts call, so renaming one breaks the scripts that use it,
// while the C++ names are free to change. Where one template serves two rows, its arguments alone
// make the difference.
const EntityNative EntityNatives::Table[] = {
    {"InView", InView},
    {"Animate", Animate},
    {"ApplyPhysics", ApplyPhysics},
    {"SetAnimation", SetOrResetAnimation<false>},
    {"ResetAnimation", SetOrResetAnimation<true>},
    {"GetHitboxFromSprite", GetHitboxFromSprite},
    {"ReturnHitboxFromSprite", ReturnHitboxFromSprite},
    {"AddToRegistry", AddToRegistry},
    {"IsInRegistry", IsInRegistry},
    {"RemoveFromRegistry", RemoveFromRegistry},
    {"CollidedWithObject", CollidedWithObject},
    {"CollideWithObject", CollideWithObject},
    {"SolidCollideWithObject", SolidTest<int, &Entity::SolidCollideWithObject>},
    {"TopSolidCollideWithObject", SolidTest<bool, &Entity::TopSolidCollideWithObject>},
    {"PropertyGet", PropertyGet},
    {"PropertyExists", PropertyExists},
    {"SetViewVisibility", SetViewFlag<&Entity::ViewRenderFlag>},
    {"SetViewOverride", SetViewFlag<&Entity::ViewOverrideFlag>},
    {"AddToDrawGroup", AddToDrawGroup},
    {"IsInDrawGroup", IsInDrawGroup},
    {"RemoveFromDrawGroup", RemoveFromDrawGroup},
    {"GetIDWithinClass", GetIDWithinClass},
    {"PlaySound", StartSound<false>},
    {"LoopSound", StartSound<true>},
    {"StopSound", StopSound},
    {"StopAllSounds", StopAllSounds},
};

// Computed here because the header declares Table without a size; sizeof works only after the
// definition above has completed the type.
const int EntityNatives::Count = (int)(sizeof Table / sizeof Table[0]);
// Adding or removing a row stops the build until this number is changed too, a reminder that the
// header's comment states the same count.
static_assert(sizeof EntityNatives::Table / sizeof EntityNatives::Table[0] == 26, "26 entity natives");
