#include "Bytecode/EntityGameTestUtils.h"

#include <Engine/Bytecode/InstanceFields.h>

// Script entities: spawning, the fields linked between script and engine,
// the hitbox edge properties, the events the fifteen operations run, and
// how an entity and its instance part.

namespace {

class ScriptEntityTest : public EntityGameTest {
protected:
    // Takes the last dynamic entity out of the scene and deletes it as the
    // collector would; its instance, which the scripts may still hold.
    static ObjInstance* DeleteLastDynamic() {
        ScriptEntity* entity = (ScriptEntity*)Scene::DynamicObjectLast;
        ObjInstance* instance = entity->Instance;
        Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, entity);
        Scene::DeleteRemoved(entity);
        return instance;
    }
    // An entity that updates wherever it is.
    ScriptEntity* CreateAlways(const char* className) {
        ScriptEntity* entity = Create(className);
        if (entity)
            entity->Activity = ACTIVE_ALWAYS;
        return entity;
    }
};

// The script interface of the linked fields: each name reaches this member
// with this tag.
struct LinkCase {
    const char* name;
    uint32 tag;
    void* (*member)(Entity*);
};

#define DEC(name, member) {name, VAL_LINKED_DECIMAL, [](Entity* e) -> void* { return &e->member; }}
#define INT(name, member) {name, VAL_LINKED_INTEGER, [](Entity* e) -> void* { return &e->member; }}

const LinkCase LinkCases[] = {
    DEC("X", X), DEC("Y", Y), DEC("Z", Z), DEC("XSpeed", XSpeed), DEC("YSpeed", YSpeed),
    DEC("GroundSpeed", GroundSpeed), DEC("Gravity", Gravity), INT("AutoPhysics", AutoPhysics), INT("Angle", Angle),
    INT("AngleMode", AngleMode), INT("Ground", Ground), DEC("ScaleX", ScaleX), DEC("ScaleY", ScaleY),
    DEC("Rotation", Rotation), DEC("Alpha", Alpha), INT("Priority", Priority), DEC("Depth", Depth),
    INT("Sprite", Sprite), INT("CurrentAnimation", CurrentAnimation), INT("CurrentFrame", CurrentFrame),
    INT("CurrentFrameCount", CurrentFrameCount), DEC("AnimationSpeed", AnimationSpeed),
    DEC("AnimationTimer", AnimationTimer), INT("AnimationFrameDuration", AnimationFrameDuration),
    INT("AnimationLoopIndex", AnimationLoopIndex), DEC("AnimationSpeedMult", AnimationSpeedMult),
    INT("AnimationSpeedAdd", AnimationSpeedAdd), INT("AutoAnimate", AutoAnimate), INT("OnScreen", OnScreen),
    INT("WasOffScreen", WasOffScreen), DEC("OnScreenHitboxW", UpdateRegionW), DEC("OnScreenHitboxH", UpdateRegionH),
    INT("Visible", Visible), INT("ViewRenderFlag", ViewRenderFlag), INT("ViewOverrideFlag", ViewOverrideFlag),
    DEC("UpdateRegionW", UpdateRegionW), DEC("UpdateRegionH", UpdateRegionH), DEC("UpdateRegionTop", UpdateRegionTop),
    DEC("UpdateRegionLeft", UpdateRegionLeft), DEC("UpdateRegionRight", UpdateRegionRight),
    DEC("UpdateRegionBottom", UpdateRegionBottom), DEC("RenderRegionW", RenderRegionW),
    DEC("RenderRegionH", RenderRegionH), DEC("RenderRegionTop", RenderRegionTop),
    DEC("RenderRegionLeft", RenderRegionLeft), DEC("RenderRegionRight", RenderRegionRight),
    DEC("RenderRegionBottom", RenderRegionBottom), DEC("HitboxW", Hitbox.Width), DEC("HitboxH", Hitbox.Height),
    DEC("HitboxOffX", Hitbox.OffsetX), DEC("HitboxOffY", Hitbox.OffsetY), INT("FlipFlag", FlipFlag),
    DEC("VelocityX", VelocityX), DEC("VelocityY", VelocityY), DEC("GroundVel", GroundVel),
    INT("Direction", Direction), INT("OnGround", OnGround), INT("SlotID", SlotID), DEC("ZDepth", ZDepth),
    INT("CollisionLayers", CollisionLayers), INT("CollisionPlane", CollisionPlane),
    INT("CollisionMode", CollisionMode), INT("TileCollisions", TileCollisions), INT("Activity", Activity),
    INT("InRange", InRange), DEC("SensorX", SensorX), DEC("SensorY", SensorY),
    INT("SensorCollided", SensorCollided), INT("SensorAngle", SensorAngle), INT("Active", Active),
    INT("Pauseable", Pauseable), INT("Persistent", Persistence), INT("Interactable", Interactable),
    INT("Persistence", Persistence),
};

#undef DEC
#undef INT

TEST_F(ScriptEntityTest, SeventyFourNamesReachTheEntitysMembers) {
    StartWith("class Thing { }\n");
    ScriptEntity* entity = Create("Thing");
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(sizeof LinkCases / sizeof LinkCases[0], 74u);
    for (const LinkCase& c : LinkCases) {
        VMValue value;
        ASSERT_TRUE(InstanceFields::Get(entity->Instance, c.name, &value)) << c.name;
        EXPECT_EQ(value.Type, c.tag) << c.name;
        EXPECT_EQ((void*)value.as.LinkedInteger, c.member(entity)) << c.name;
    }
    Stop();
}

// No copying either way: what the script writes is the entity's at once,
// and what the engine changes is what the script reads next.
TEST_F(ScriptEntityTest, ScriptAndEngineShareTheLinkedFields) {
    StartWith(
        "class Thing {\n"
        "    Update() {\n"
        "        print this.Y;\n"
        "        this.X += 1.5;\n"
        "        this.Priority = 3.9;\n"
        "        this.Z = 2;\n"
        "        this.SlotID = 6;\n"
        "        this.UpdateRegionW = 7;\n"
        "        print this.OnScreenHitboxW;\n"
        "        this.Persistent = 2;\n"
        "        this.Visible = \"no\";\n"
        "    }\n"
        "}\n");
    ScriptEntity* entity = Create("Thing", 10, 20);
    entity->Activity = ACTIVE_ALWAYS;
    entity->Y = 5;
    std::string out = Steps();
    EXPECT_EQ(out,
        "5.000000\n"
        "7.000000\n"
        "!error: Expected value to be of type Integer; value was of type String.\n");
    EXPECT_EQ(entity->X, 11.5f);
    EXPECT_EQ(entity->Priority, 3) << "a decimal written to an integer field is converted";
    EXPECT_EQ(entity->Persistence, 2);
    EXPECT_EQ(entity->Z, 2.0f) << "an integer written to a decimal field";
    EXPECT_EQ(entity->SlotID, 6);
    EXPECT_EQ(entity->Visible, 1) << "a value that does not convert leaves the field";
    Steps();
    EXPECT_EQ(entity->X, 13.0f);
    Stop();
}

// The interpreter reaches a linked field in the entity only while the
// instance's table still holds it: one read path serves entities and plain
// instances alike, an entity that gains fields keeps its links, and one
// whose linked entry left the table answers from the table from then on.
TEST_F(ScriptEntityTest, LinkedFieldsAreReachedThroughTheTableTheyAreIn) {
    StartWith(
        "event Move(o) { o.X += 1; }\n"
        "class Plain { }\n"
        "var plain = new Plain();\n"
        "plain.X = 100;\n"
        "class Thing {\n"
        "    Update() {\n"
        "        Move(this);\n"
        "        Move(plain);\n"
        "        this.Count = this.X;\n"
        "        print this.X + \" \" + plain.X;\n"
        "    }\n"
        "}\n");
    ScriptEntity* kept = CreateAlways("Thing");
    ScriptEntity* cut = CreateAlways("Thing");
    EXPECT_EQ(Steps(), "\"1.000000 101\"\n\"1.000000 102\"\n");
    EXPECT_EQ(Steps(), "\"2.000000 103\"\n\"2.000000 104\"\n") << "a field added after linking keeps the links";
    InstanceFields::Remove(cut->Instance, "X");
    InstanceFields::Put(cut->Instance, "X", INTEGER_VAL(10));
    EXPECT_EQ(Steps(), "\"3.000000 105\"\n\"11 106\"\n");
    EXPECT_EQ(kept->X, 3.0f);
    EXPECT_EQ(cut->X, 2.0f) << "the entity's member no longer has a name in the table";
    Stop();
}

TEST_F(ScriptEntityTest, HitboxEdgesAreComputedProperties) {
    StartWith(
        "class Box {\n"
        "    Update() {\n"
        "        print this.HitboxRight;\n"
        "        this.HitboxLeft = 0;\n"
        "        print this.HitboxW;\n"
        "        print this.HitboxOffX;\n"
        "        this.HitboxTop = \"high\";\n"
        "        print this.HitboxH;\n"
        "        print this has HitboxBottom;\n"
        "    }\n"
        "}\n");
    ScriptEntity* entity = Create("Box");
    entity->Activity = ACTIVE_ALWAYS;
    entity->Hitbox = EntityHitbox{16, 10, 4, 0};
    EXPECT_EQ(Steps(),
        "12.000000\n"
        "12.000000\n"
        "6.000000\n"
        "!error: Expected value to be of type Decimal; value was of type String.\n"
        "10.000000\n"
        "1\n");
    EXPECT_FALSE(InstanceFields::Has(entity->Instance, "HitboxTop")) << "nothing is stored under a hook's name";
    Stop();
}

TEST_F(ScriptEntityTest, CreateGetsTheValueOnlyWhenItTakesOne) {
    StartWith(
        "class WithParameter { Create(value) { print \"got \" + value; } }\n"
        "class WithoutParameter { Create() { print \"none\"; } }\n"
        "class Parent { Create() { print \"parent\"; } }\n"
        "class Child < Parent { }\n");
    std::string out;
    {
        LogCapture log;
        CreateWith({Str("WithParameter"), INTEGER_VAL(0), INTEGER_VAL(0), Str("hello")});
        Create("WithParameter");
        CreateWith({Str("WithParameter"), INTEGER_VAL(0), INTEGER_VAL(0), Str("fourth"), Str("fifth")});
        CreateWith({Str("WithoutParameter"), INTEGER_VAL(0), INTEGER_VAL(0), Str("ignored")});
        ScriptEntity* child = Create("Child");
        EXPECT_TRUE(child->Created) << "created, though the inherited Create did not run";
        out = Lines(log.Text());
    }
    EXPECT_EQ(out, "\"got hello\"\n\"got 0\"\n\"got 0\"\n\"none\"\n");
    Stop();
}

TEST_F(ScriptEntityTest, InstanceCreateFailures) {
    StartWith("class Thing { }\n");
    LogCapture log;
    EXPECT_EQ(Create("Nobody"), nullptr);
    EXPECT_EQ(CreateWith({Str("Thing"), INTEGER_VAL(1)}), nullptr);
    EXPECT_EQ(CreateWith({INTEGER_VAL(1), INTEGER_VAL(1), INTEGER_VAL(1)}), nullptr);
    EXPECT_EQ(Lines(log.Text()),
        "!error: Object class \"Nobody\" does not exist.\n"
        "!error: Expected at least 3 arguments but got 2.\n"
        "!error: Expected argument 1 to be of type String instead of Integer.\n");
    Stop();
}

// A made entity is dynamic, at its position, in its class list and the
// scene-wide list, initialised and created; the sprite starts animation 0
// when Create chose none.
TEST_F(ScriptEntityTest, SpawnedEntitiesJoinTheScene) {
    UseSprite();
    StartWith(
        "class Walker {\n"
        "    Walker() { print \"initializer\"; this.Sprite = 0; }\n"
        "    Create() { print \"create\"; }\n"
        "    PostCreate() { print \"post\"; }\n"
        "}\n"
        "class Chooser { Create() { this.Sprite = 0; this.CurrentAnimation = 1; } }\n");
    std::string out;
    ScriptEntity* walker;
    {
        LogCapture log;
        walker = Create("Walker", 3, 4);
        out = Lines(log.Text());
    }
    EXPECT_EQ(out, "\"initializer\"\n\"create\"\n\"post\"\n");
    EXPECT_EQ(walker->InitialX, 3.0f);
    EXPECT_EQ(walker->Y, 4.0f);
    EXPECT_TRUE(walker->Created && walker->PostCreated);
    EXPECT_EQ(walker->CurrentAnimation, 0);
    EXPECT_EQ(walker->AnimationFrameDuration, 2);
    EXPECT_EQ(Scene::DynamicObjectLast, walker);
    EXPECT_EQ(Scene::ObjectLast, walker);
    EXPECT_EQ(walker->List, Scene::GetObjectList("Walker"));
    ScriptEntity* chooser = Create("Chooser");
    EXPECT_EQ(chooser->CurrentAnimation, 1) << "the animation Create chose stays";
    Stop();
}

TEST_F(ScriptEntityTest, InitializeResetsTheEngineFieldsAndHonoursDisableAutoAnimate) {
    StartWith("class Thing { Thing() { } }\n");
    ScriptEntity::DisableAutoAnimate = true;
    ScriptEntity* entity = Create("Thing", 5, 6);
    EXPECT_EQ(entity->AutoAnimate, 0);
    entity->Activity = 1, entity->Priority = 9, entity->Hitbox = EntityHitbox{1, 1, 1, 1};
    entity->ScaleX = 2, entity->SlotID = 4;
    ScriptEntity::DisableAutoAnimate = false;
    entity->Initialize();
    EXPECT_EQ(entity->Activity, ACTIVE_BOUNDS);
    EXPECT_EQ(entity->Priority, 0);
    EXPECT_EQ(entity->Hitbox.Width, 0.0f);
    EXPECT_EQ(entity->AutoAnimate, 1);
    EXPECT_EQ(entity->ScaleX, 2.0f) << "scale, position and slot keep their values";
    EXPECT_EQ(entity->X, 5.0f);
    EXPECT_EQ(entity->SlotID, 4);
    Stop();
}

TEST_F(ScriptEntityTest, EventsFollowTheActiveFlag) {
    StartWith(
        "class Thing {\n"
        "    UpdateEarly() { print \"early\"; }\n"
        "    Update() { print \"update\"; }\n"
        "    UpdateLate() { print \"late\"; }\n"
        "    OnAnimationFinish() { print \"finish\"; }\n"
        "    GameStart() { print \"game start\"; }\n"
        "    OnSceneLoad() { print \"load\"; }\n"
        "    Render() { print \"render\"; }\n"
        "    Dispose() { print \"dispose\"; }\n"
        "}\n");
    ScriptEntity* entity = Create("Thing");
    entity->Activity = ACTIVE_ALWAYS;
    EXPECT_EQ(Steps(), "\"early\"\n\"update\"\n\"late\"\n");
    entity->Active = 0;
    std::string out;
    {
        LogCapture log;
        entity->Update();
        entity->OnSceneLoad();
        entity->Render(0, 0);
        entity->OnAnimationFinish();
        entity->GameStart();
        out = Lines(log.Text());
    }
    EXPECT_EQ(out, "\"finish\"\n\"game start\"\n");
    entity->Active = 1;
    {
        LogCapture log;
        entity->Remove();
        entity->Remove();
        out = Lines(log.Text());
    }
    EXPECT_EQ(out, "\"dispose\"\n") << "Remove runs Dispose once";
    EXPECT_TRUE(entity->Removed);
    EXPECT_EQ(entity->Active, 0);
    Stop();
}

// Two global events that a test puts in place of event methods.
const std::string LoudAndQuiet =
    "event Loud() { print \"loud\"; }\n"
    "event Quiet() { print \"hush\"; }\n";

// An instance field that holds a function answers for the class's method
// of the same name, for that one entity; one that holds something else
// reaches the interpreter's call, which refuses it.
TEST_F(ScriptEntityTest, InstanceFieldsOverrideEventMethods) {
    StartWith(LoudAndQuiet +
        "class Thing {\n"
        "    Update() { print \"quiet\"; }\n"
        "}\n");
    ScriptEntity* a = CreateAlways("Thing");
    ScriptEntity* b = CreateAlways("Thing");
    ScriptEntity* c = CreateAlways("Thing");
    InstanceFields::Put(a->Instance, "Update", ScriptManager::Globals->Get("Loud"));
    InstanceFields::Put(c->Instance, "Update", Str("not a function"));
    EXPECT_EQ(Steps(), "\"loud\"\n\"quiet\"\n!error: While calling value: Cannot call value of type String.\n");
    // Fields that come, change and go between steps are seen at the next.
    InstanceFields::Put(b->Instance, "Update", ScriptManager::Globals->Get("Loud"));
    InstanceFields::Remove(c->Instance, "Update");
    InstanceFields::Put(a->Instance, "Update", ScriptManager::Globals->Get("Quiet"));
    EXPECT_EQ(Steps(), "\"hush\"\n\"loud\"\n\"quiet\"\n");
    Stop();
}

// The events a class inherits, through chains short and long, and what
// becomes of them when a class on the chain gains, swaps or loses a method
// between steps.
TEST_F(ScriptEntityTest, EventMethodsFollowTheirClassChain) {
    StartWith(LoudAndQuiet +
        "class Base { UpdateLate() { print \"base late\"; } }\n"
        "class Thing < Base { Update() { print \"thing\"; } }\n"
        "class D5 { UpdateEarly() { print \"deep\"; } }\n"
        "class D4 < D5 { } class D3 < D4 { } class D2 < D3 { } class D1 < D2 { } class D0 < D1 { }\n");
    ScriptEntity* thing = CreateAlways("Thing");
    CreateAlways("D0");
    EXPECT_EQ(Steps(2), "\"deep\"\n\"thing\"\n\"base late\"\n\"deep\"\n\"thing\"\n\"base late\"\n");

    ObjClass* base = AS_CLASS(ScriptManager::Globals->Get("Base"));
    ObjClass* d5 = AS_CLASS(ScriptManager::Globals->Get("D5"));
    base->Methods->Put("UpdateEarly", ScriptManager::Globals->Get("Loud"));
    d5->Methods->Put("UpdateEarly", ScriptManager::Globals->Get("Quiet"));
    EXPECT_EQ(Steps(), "\"loud\"\n\"hush\"\n\"thing\"\n\"base late\"\n");
    base->Methods->Put("UpdateEarly", ScriptManager::Globals->Get("Quiet")) /* in place */;
    base->Methods->Remove("UpdateLate");
    EXPECT_EQ(Steps(), "\"hush\"\n\"hush\"\n\"thing\"\n");
    EXPECT_TRUE(thing->ChangeClass("D0"));
    EXPECT_EQ(Steps(), "\"hush\"\n\"hush\"\n");
    Stop();
}

// Entities of forty classes in turn, as a scene places them: each runs its
// own class's events, and a class that gains an event between steps runs
// it from the next step on while the others stay as they were.
TEST_F(ScriptEntityTest, EntitiesOfManyClassesInTurnRunTheirOwnEvents) {
    std::string classes = LoudAndQuiet;
    for (int k = 0; k < 40; k++)
        classes += "class C" + std::to_string(k) + " { Update() { print \"c" + std::to_string(k) + "\"; } }\n";
    StartWith(classes);
    std::string expected;
    for (int round = 0; round < 2; round++) {
        for (int k = 0; k < 40; k++) {
            CreateAlways(("C" + std::to_string(k)).c_str());
            expected += "\"c" + std::to_string(k) + "\"\n";
        }
    }
    EXPECT_EQ(Steps(), expected);
    AS_CLASS(ScriptManager::Globals->Get("C7"))->Methods->Put("UpdateLate", ScriptManager::Globals->Get("Loud"));
    EXPECT_EQ(Steps(), expected + "\"loud\"\n\"loud\"\n") << "the late updates of the two C7s";
    Stop();
}

TEST_F(ScriptEntityTest, AutoAnimateAndAutoPhysicsRunAfterTheLateUpdate) {
    UseSprite();
    StartWith("class Thing { UpdateLate() { print this.X + \" \" + this.AnimationTimer; } }\n");
    ScriptEntity* entity = Create("Thing");
    entity->Activity = ACTIVE_ALWAYS;
    entity->Sprite = 0;
    entity->ResetAnimation(0, 0);
    entity->AutoPhysics = 1;
    entity->XSpeed = 2;
    EXPECT_EQ(Steps(), "\"0.000000 0.000000\"\n");
    EXPECT_EQ(entity->X, 2.0f);
    EXPECT_EQ(entity->AnimationTimer, 1.0f);
    entity->AutoAnimate = 0;
    entity->AutoPhysics = 0;
    Steps();
    EXPECT_EQ(entity->X, 2.0f);
    EXPECT_EQ(entity->AnimationTimer, 1.0f);
    Stop();
}

// A removed entity whose instance nobody holds is deleted by the
// collection that frees the instance; one whose instance a script still
// holds stays until that reference goes.
TEST_F(ScriptEntityTest, RemovedEntitiesGoWithTheirInstances) {
    StartWith(
        "var kept = null;\n"
        "class Thing { Update() { this.Active = 0; } }\n"
        "event Keep() { kept = Instance.Create(\"Thing\", 0, 0); }\n"
        "event Drop() { kept = null; }\n"
        "event Read() { print kept.X; }\n");
    Create("Thing")->Activity = ACTIVE_ALWAYS;
    Call("Keep");
    Scene::DynamicObjectLast->Activity = ACTIVE_ALWAYS;
    ObjInstance* held = ((ScriptEntity*)Scene::DynamicObjectLast)->Instance;
    Steps();
    EXPECT_EQ(Scene::DynamicObjectCount, 0);
    ScriptManager::ForceGarbageCollection();
    ASSERT_EQ(held->BoundEntity != NULL, true) << "held by a global: the entity stays allocated";
    EXPECT_EQ(Call("Read"), "0.000000\n");
    Call("Drop");
    ScriptManager::ForceGarbageCollection();
    int instances = 0;
    for (Obj* object = GarbageCollector::RootObject; object; object = object->Next)
        instances += object->Type == OBJ_INSTANCE;
    EXPECT_EQ(instances, 0);
    Stop();
}

// Disposing of an entity unbinds its instance completely, so a script
// reference that outlives the entity, and later collections, never reach
// the freed entity.
TEST_F(ScriptEntityTest, AnInstanceOutlivesItsDisposedEntitySafely) {
    StartWith(
        "var kept = null;\n"
        "class Thing { }\n"
        "event Keep() { kept = Instance.Create(\"Thing\", 4, 0); }\n"
        "event Read() { print kept.X; kept.X = 2; print kept.X; print kept.HitboxLeft; }\n");
    Call("Keep");
    ObjInstance* instance = DeleteLastDynamic();
    EXPECT_EQ(instance->BoundEntity, nullptr);
    EXPECT_EQ(instance->PropertyGet, nullptr);
    EXPECT_EQ(Call("Read"),
        "!error: Undefined property \"X\".\n"
        "!error: Could not find \"X\" in instance!\n"
        "null\n"
        "2\n"
        "!error: Undefined property \"HitboxLeft\".\n"
        "!error: Could not find \"HitboxLeft\" in instance!\n"
        "null\n");
    ScriptManager::ForceGarbageCollection();
    Stop();
}

// Unbinding takes out only the linked fields: the script's own fields stay,
// in their order, findable and writable, in a table of the instance's own
// (the next entity's table may be the one the unbound entity had).
TEST_F(ScriptEntityTest, UnbindingKeepsTheScriptsOwnFields) {
    StartWith(
        "var kept = null;\n"
        "var next = null;\n"
        "class Thing { Create() { this.first = 1; this.second = 2; this.third = 3; } }\n"
        "event Keep() { kept = Instance.Create(\"Thing\", 4, 0); }\n"
        "event Next() { next = Instance.Create(\"Thing\", 8, 0); next.first = 10; next.X = 9; }\n"
        "event Read() { kept.fourth = kept.first + kept.second + kept.third; print kept.fourth; }\n");
    Call("Keep");
    ObjInstance* instance = DeleteLastDynamic();
    Call("Next");
    std::vector<std::string> names;
    InstanceFields::ForEach(instance, [&names](uint32 key, VMValue value) {
        EXPECT_FALSE(IS_LINKED(value));
        names.push_back(std::to_string(AS_INTEGER(value)));
    });
    EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Call("Read"), "6\n");
    ScriptManager::ForceGarbageCollection();
    Stop();
}

TEST_F(ScriptEntityTest, DeletingThroughTheBaseRunsTheScriptEntitysDestructor) {
    StartWith("var kept = null;\nclass Thing { }\nevent Keep() { kept = new Thing(); }\n");
    Call("Keep");
    ObjInstance* instance = AS_INSTANCE(ScriptManager::Globals->Get("kept"));
    ScriptEntity* entity = new ScriptEntity();
    entity->Link(instance);
    Entity* base = entity;
    delete base; // its Properties go too (the leak check would see them)
    EXPECT_EQ(instance->BoundEntity, nullptr);
    EXPECT_FALSE(InstanceFields::Has(instance, "X"));
    Stop();
}

TEST_F(ScriptEntityTest, ChangeClassMovesTheEntityAndKeepsItsFields) {
    StartWith(
        "class Egg { Update() { print \"egg\"; } }\n"
        "class Bird { Update() { print \"bird \" + this.name; } }\n");
    ScriptEntity* entity = Create("Egg");
    entity->Activity = ACTIVE_ALWAYS;
    InstanceFields::Put(entity->Instance, "name", Str("tweety"));
    entity->X = 9;
    EXPECT_FALSE(entity->ChangeClass("Nobody"));
    EXPECT_EQ(Steps(), "\"egg\"\n");
    EXPECT_TRUE(entity->ChangeClass("Bird"));
    EXPECT_EQ(Steps(), "\"bird tweety\"\n");
    EXPECT_EQ(Scene::GetObjectList("Egg")->Count(), 0);
    EXPECT_EQ(Scene::GetObjectList("Bird")->EntityFirst, entity);
    EXPECT_EQ(entity->X, 9.0f);
    Stop();
}

// Linked values are not copied as values: the destination's fields stay
// bound to its own members, which the engine copy has set.
TEST_F(ScriptEntityTest, CopyBindsTheDestinationsOwnMembers) {
    StartWith("class Egg { }\nclass Bird { }\n");
    ScriptEntity* source = Create("Bird", 7, 8);
    ScriptEntity* destination = Create("Egg");
    InstanceFields::Put(source->Instance, "song", INTEGER_VAL(5));
    source->Properties->Put("Color", INTEGER_VAL(2));
    InstanceFields::Put(destination->Instance, "shell", INTEGER_VAL(1));
    destination->Properties->Put("Size", INTEGER_VAL(3));
    source->Copy(destination, false);
    VMValue x;
    ASSERT_TRUE(InstanceFields::Get(destination->Instance, "X", &x));
    EXPECT_EQ(x.as.LinkedDecimal, &destination->X);
    EXPECT_EQ(destination->X, 7.0f);
    EXPECT_EQ(InstanceFields::Value(destination->Instance, "song").as.Integer, 5);
    EXPECT_FALSE(InstanceFields::Has(destination->Instance, "shell"));
    EXPECT_TRUE(destination->Properties->Exists("Color"));
    EXPECT_FALSE(destination->Properties->Exists("Size"));
    EXPECT_EQ(destination->List, Scene::GetObjectList("Egg"));
    source->Copy(destination, true);
    EXPECT_EQ(destination->List, Scene::GetObjectList("Bird"));
    Stop();
}

// Global updates run by the class's activity and the pause; a global
// update that makes entities of classes never used before adds class lists
// while the lists are walked.
TEST_F(ScriptEntityTest, GlobalUpdatesFollowTheClassActivity) {
    StartWith(
        "class Spawner { }\n"
        "class A { } class B { } class C { } class D { } class E { } class F { } class G { } class H { }\n"
        "event Spawner_GlobalUpdate() {\n"
        "    print \"spawner\";\n"
        "    foreach (name in [\"A\", \"B\", \"C\", \"D\", \"E\", \"F\", \"G\", \"H\"])\n"
        "        Instance.Create(name, 0, 0);\n"
        "}\n"
        "event A_GlobalUpdate() { print \"a\"; }\n");
    Create("Spawner");
    EXPECT_EQ(Steps(), "\"spawner\"\n") << "lists made during the walk wait for the next step";
    EXPECT_EQ(Scene::ObjectLists->Get("H")->Count(), 1);
    EXPECT_EQ(Steps(), "\"spawner\"\n\"a\"\n");
    struct Case {
        int activity;
        bool paused;
        bool runs;
    } cases[] = {{1, true, true}, {2, true, false}, {2, false, true}, {3, false, false}, {3, true, true}, {0, false, false}};
    ObjectList* list = Scene::ObjectLists->Get("A");
    Scene::ObjectLists->Get("Spawner")->Activity = 0;
    for (const Case& c : cases) {
        list->Activity = c.activity;
        Scene::Paused = c.paused;
        EXPECT_EQ(Steps(), c.runs ? "\"a\"\n" : "") << c.activity << " " << c.paused;
    }
    Scene::Paused = false;
    Stop();
}

// The class hooks of a restart: "_Load" runs for classes with entities.
TEST_F(ScriptEntityTest, RestartRunsTheLoadFunctionsOfClassesInUse) {
    StartWith(
        "class Used { } class Unused { }\n"
        "event Used_Load() { print \"used\"; Instance.Create(\"Late\", 0, 0); }\n"
        "event Unused_Load() { print \"unused\"; }\n"
        "class Late { }\n"
        "event Late_Load() { print \"late\"; }\n");
    std::string out;
    {
        LogCapture log;
        // A restart drops non-persistent dynamic entities before the load
        // functions run; this one stays.
        Create("Used")->Persistence = Persistence_SCENE;
        Scene::GetObjectList("Unused", false);
        out = Lines(log.Text());
    }
    EXPECT_EQ(out, "\"used\"\n\"late\"\n") << "a list's first use runs its load function";
    {
        LogCapture log;
        Scene::Restart();
        out = Lines(log.Text());
    }
    EXPECT_EQ(out, "\"used\"\n\"late\"\n");
    Stop();
}

// What the scene holds at shutdown goes in order: the entities leave the
// scene (running their Dispose events), the lists and registries go, and
// the script manager's last collection frees the instances and with them
// the entities, the "Static" entity included.
TEST_F(ScriptEntityTest, ShutdownReleasesEveryEntity) {
    StartWith(
        "class Static { GameStart() { print \"game start\"; Instance.Create(\"Thing\", 0, 0); } }\n"
        "class Thing { Create() { this.AddToRegistry(\"Things\"); } Dispose() { print \"dispose\"; } }\n");
    {
        LogCapture log;
        Scene::LoadScene("Scenes/None.tmx");
        EXPECT_NE(log.Text().find("game start"), std::string::npos);
    }
    EXPECT_EQ(AS_INSTANCE(ScriptManager::Globals->Get("global"))->BoundEntity, Scene::StaticObject);
    Create("Thing");
    Scene::InitPriorityLists();
    Steps(2);
    Stop();
    EXPECT_EQ(Lines(StopLog), "\"dispose\"\n\"dispose\"\n");
    EXPECT_EQ(Scene::ObjectLists, nullptr);
    EXPECT_EQ(Scene::ObjectRegistries, nullptr);
    EXPECT_EQ(Scene::ObjectCount, 0);
    EXPECT_EQ(Scene::StaticObject, nullptr);
}

} // namespace
