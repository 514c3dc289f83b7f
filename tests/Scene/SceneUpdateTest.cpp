/*
 * Runs whole scene steps on probe entities and reads what happened from the letters each one logs
 * in Calls: e, u and l for the early, normal and late update, r for removal. A test makes a class
 * list, adds static or dynamic probes, sets their fields or an OnUpdate callback, steps the scene
 * and compares the logs with the scene's lists and counters. The scene's state is static, so
 * values set for one case last into the next one of the same test unless they are set again.
 */
#include "Scene/EntityTestUtils.h"

#include "LogCapture.h"

// The update pass: phase order, the activity, range and pause rules,
// removal of deactivated entities, draw-group filing and the scene timer.

namespace {

class SceneUpdateTest : public SceneTest {};

struct Rect {
    float x, y, w, h;
};

struct RangeCase {
    const char* name;
    int activity;
    float x, y;
    // The region is centred on the entity: W 64 at x -40 ends at -8 and misses a view that starts
    // at 0, while at x -20 it ends at 12 and meets it. Touching is not enough: W 20 at 330 starts
    // at 320, the view's far side, and is out. An axis with no size and no edges is not tested.
    float w, h;             // UpdateRegionW, H
    // Distances from the entity's position, not coordinates: right 30 at x -20 reaches 10, inside
    // the view. Left and right of 1 replace even a width of 1000, leaving -21 to -19, which is
    // outside.
    float l, r, t, b;       // explicit region edges
    std::vector<Rect> views; // views 0.. are the active ones
    bool updates;
};

TEST_F(SceneUpdateTest, ActivityAndRange) {
    const std::vector<Rect> one = {{0, 0, 320, 240}};
    // An entity at 50, 550 meets only the first view in x and only the second in y. Each axis is
    // tested over the views on its own, so it is in range though no single view holds it.
    const std::vector<Rect> two = {{0, 0, 100, 100}, {500, 500, 100, 100}};
    // In the radius cases W is compared with the squared distance from the view's corner: 6, 8
    // gives 36 + 64 = 100, which is in at W 100, and 11, 0 gives 121, which is out. With H 0 the
    // distance does not matter, but a view is still needed.
    const RangeCase cases[] = {
        {"never", ACTIVE_NEVER, 10, 10, 0, 0, 0, 0, 0, 0, one, false},
        {"always, far away", ACTIVE_ALWAYS, 1e6f, 1e6f, 8, 8, 0, 0, 0, 0, one, true},
        {"normal, far away", ACTIVE_NORMAL, 1e6f, 1e6f, 8, 8, 0, 0, 0, 0, one, true},
        {"paused-only, unpaused", ACTIVE_PAUSED, 10, 10, 0, 0, 0, 0, 0, 0, one, false},
        {"bounds without a region", ACTIVE_BOUNDS, 1e6f, 1e6f, 0, 0, 0, 0, 0, 0, one, true},
        {"bounds: right edge -8 short of the view", ACTIVE_BOUNDS, -40, 10, 64, 0, 0, 0, 0, 0, one, false},
        {"bounds: right edge 12 inside", ACTIVE_BOUNDS, -20, 10, 64, 0, 0, 0, 0, 0, one, true},
        {"bounds: left edge exactly at the view's far side", ACTIVE_BOUNDS, 330, 10, 20, 0, 0, 0, 0, 0, one, false},
        {"bounds: explicit left 16, right 0", ACTIVE_BOUNDS, -20, 10, 0, 0, 16, 0, 0, 0, one, false},
        {"bounds: explicit right 30", ACTIVE_BOUNDS, -20, 10, 0, 0, 0, 30, 0, 0, one, true},
        {"bounds: explicit edges win over the width", ACTIVE_BOUNDS, -20, 10, 1000, 0, 1, 1, 0, 0, one, false},
        {"bounds: below the view", ACTIVE_BOUNDS, 10, 300, 0, 20, 0, 0, 0, 0, one, false},
        {"bounds: axes met by different views", ACTIVE_BOUNDS, 50, 550, 10, 10, 0, 0, 0, 0, two, true},
        {"bounds: only the first of those views", ACTIVE_BOUNDS, 50, 550, 10, 10, 0, 0, 0, 0, {two[0]}, false},
        {"bounds: no views", ACTIVE_BOUNDS, 10, 10, 10, 10, 0, 0, 0, 0, {}, false},
        {"x bounds ignore y", ACTIVE_XBOUNDS, 50, 5000, 10, 10, 0, 0, 0, 0, one, true},
        {"y bounds ignore x", ACTIVE_YBOUNDS, 5000, 50, 10, 10, 0, 0, 0, 0, one, true},
        {"y bounds, out in y", ACTIVE_YBOUNDS, 50, 5000, 10, 10, 0, 0, 0, 0, one, false},
        {"radius: 10 from the corner, W 100", ACTIVE_RBOUNDS, 6, 8, 100, 100, 0, 0, 0, 0, one, true},
        {"radius: 11 from the corner", ACTIVE_RBOUNDS, 11, 0, 100, 100, 0, 0, 0, 0, one, false},
        {"radius: no vertical test", ACTIVE_RBOUNDS, 1e4f, 0, 100, 0, 0, 0, 0, 0, one, true},
        {"radius: no views", ACTIVE_RBOUNDS, 0, 0, 0, 0, 0, 0, 0, 0, {}, false},
    };
    ObjectList* list = NewList("Probe");
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene::ViewsActive = (int)c.views.size();
        for (size_t i = 0; i < c.views.size(); i++) {
            Scene::Views[i].X = c.views[i].x, Scene::Views[i].Y = c.views[i].y;
            Scene::Views[i].Width = c.views[i].w, Scene::Views[i].Height = c.views[i].h;
        }
        ProbeEntity* entity = AddDynamic(list, c.x, c.y);
        entity->Activity = c.activity;
        entity->UpdateRegionW = c.w, entity->UpdateRegionH = c.h;
        entity->UpdateRegionLeft = c.l, entity->UpdateRegionRight = c.r;
        entity->UpdateRegionTop = c.t, entity->UpdateRegionBottom = c.b;
        Scene::Update();
        // Only the u is looked for: the early update runs before this step's range test, on the
        // last known result, so a new probe out of range still logs an e.
        EXPECT_EQ(entity->Calls.find('u') != std::string::npos, c.updates) << entity->Calls;
        EXPECT_EQ(entity->InRange, c.updates ? 1 : 0);
        EXPECT_EQ(entity->OnScreen, c.updates ? 1 : 0);
        EXPECT_EQ(entity->WasOffScreen, c.updates ? 0 : 1);
        // Takes the probe out again so that the next case steps a scene holding only its own.
        Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, entity);
    }
}

TEST_F(SceneUpdateTest, AnUnknownActivityKeepsTheLastRangeResult) {
    ObjectList* list = NewList("Probe");
    for (int previous : {0, 1}) {
        ProbeEntity* entity = AddDynamic(list, 1e6f, 1e6f);
        // No rule matches 9, so InRange stays as set below. With 0 the first step logs an e, then
        // OnScreen drops to 0 and the second step logs nothing; with 1 both steps run in full.
        entity->Activity = 9;
        entity->InRange = previous;
        Scene::Update();
        Scene::Update();
        EXPECT_EQ(entity->Calls, previous ? "euleul" : "e") << previous;
    }
}

// While paused, an entity runs if it is active and is either not pauseable or set to
// ACTIVE_ALWAYS. The last case shows that being inactive outweighs both exceptions.
struct PauseCase {
    const char* name;
    int activity;
    int pauseable;
    int active;
    bool updates;
};

TEST_F(SceneUpdateTest, ThePauseRule) {
    const PauseCase cases[] = {
        {"pauseable", ACTIVE_NORMAL, 1, 1, false},
        {"not pauseable", ACTIVE_NORMAL, 0, 1, true},
        {"always", ACTIVE_ALWAYS, 1, 1, true},
        {"inactive and not pauseable", ACTIVE_ALWAYS, 0, 0, false},
    };
    Scene::Paused = true;
    // The timer is switched on so that a counter still at 0 is due to the pause.
    Scene::TimeEnabled = 1;
    ObjectList* list = NewList("Probe");
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeEntity* entity = AddStatic(list);
        entity->Activity = c.activity;
        entity->Pauseable = c.pauseable;
        entity->Active = c.active;
        Scene::Update();
        // Earlier probes stay in the scene and are stepped again, so each log is read right after
        // its own first step.
        EXPECT_EQ(entity->Calls, c.updates ? "eul" : "");
    }
    EXPECT_EQ(Scene::Frame, 0) << "frames stand still while paused";
    EXPECT_EQ(Scene::TimeCounter, 0);
}

// A paused-only entity never runs its normal update; that sets OnScreen
// to 0, so after its first early update its early and late updates stop
// too, paused or not.
TEST_F(SceneUpdateTest, APausedOnlyEntityRunsOneEarlyUpdate) {
    ObjectList* list = NewList("Probe");
    for (bool paused : {false, true}) {
        Scene::Paused = paused;
        // Each state needs a new probe, since the last one's OnScreen is already 0 and it would
        // log nothing.
        ProbeEntity* entity = AddStatic(list);
        entity->Activity = ACTIVE_PAUSED;
        for (int i = 0; i < 3; i++)
            Scene::Update();
        EXPECT_EQ(entity->Calls, "e") << (paused ? "paused" : "running");
    }
}

TEST_F(SceneUpdateTest, EachPhaseWalksTheStaticThenTheDynamicEntities) {
    ObjectList* list = NewList("Probe");
    std::string order;
    // The dynamic entity is added first, so SD cannot come from the order of adding.
    ProbeEntity* dynamic = AddDynamic(list);
    ProbeEntity* fixed = AddStatic(list);
    dynamic->OnUpdate = [&](ProbeEntity*) { order += "D"; };
    fixed->OnUpdate = [&](ProbeEntity*) { order += "S"; };
    Scene::Update();
    EXPECT_EQ(order, "SD");
    EXPECT_EQ(fixed->Calls, "eul");
    EXPECT_EQ(Scene::Frame, 1);
}

TEST_F(SceneUpdateTest, ADeactivatedDynamicEntityLeavesAtTheEndOfItsStep) {
    ObjectList* list = NewList("Probe");
    ProbeEntity* dynamic = AddDynamic(list);
    ProbeEntity* fixed = AddStatic(list);
    // Stands behind the leaving entity in the dynamic list, so it must become the first and still
    // get its own late update.
    ProbeEntity* after = AddDynamic(list);
    auto deactivate = [](ProbeEntity* e) { e->Active = 0; };
    dynamic->OnUpdate = deactivate;
    fixed->OnUpdate = deactivate;
    Scene::Update();
    // Clearing Active during the update stops the late update of the same step, hence no l before
    // the r.
    EXPECT_EQ(dynamic->Calls, "eur") << "removed right after its late update would have run";
    EXPECT_TRUE(dynamic->Removed);
    EXPECT_FALSE(fixed->Removed) << "static entities stay";
    EXPECT_EQ(Scene::DynamicObjectFirst, after);
    EXPECT_EQ(Scene::DynamicObjectCount, 1);
    EXPECT_EQ(Scene::StaticObjectCount, 1);
    EXPECT_EQ(Scene::ObjectCount, 2);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(after->Calls, "eul");
    Scene::Update();
    EXPECT_EQ(fixed->Calls, "eu") << "an inactive static entity is skipped";
}

// The walk reads the next entity before it calls the current one: an
// entity may leave during its own event, and one added during a walk is
// reached by it unless it was added while the walk was on the last entity.
TEST_F(SceneUpdateTest, WalksSurviveEntitiesLeavingAndJoining) {
    ObjectList* list = NewList("Probe");
    ProbeEntity* first = AddDynamic(list);
    ProbeEntity* last = AddDynamic(list);
    ProbeEntity* addedMidway = NULL;
    first->OnUpdate = [&](ProbeEntity* e) {
        // The new probe joins behind last, which the walk has already read as its next stop; going
        // on from last, the walk then reaches it.
        addedMidway = AddDynamic(list);
        Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, e);
    };
    Scene::Update();
    EXPECT_EQ(first->Calls, "eur");
    EXPECT_EQ(last->Calls, "eul");
    EXPECT_EQ(addedMidway->Calls, "ul") << "joined during the update walk, after the early one";

    ProbeEntity* addedAtEnd = NULL;
    // addedMidway is the tail by now, so the walk has read a null next before this callback adds
    // one. The late walk starts again from the head and finds the new entity.
    addedMidway->OnUpdate = [&](ProbeEntity*) {
        if (!addedAtEnd)
            addedAtEnd = AddDynamic(list);
    };
    Scene::Update();
    EXPECT_EQ(addedAtEnd->Calls, "l") << "joined while the update walk was on the last entity";
}

// Every phase call is one sample of its class's statistics, whether the
// class's entities come one after another or alternate with another
// class's; calls the rules skip are no samples, an entity without a class
// list feeds none, and statistics that hold their 3600 samples take no
// more.
TEST_F(SceneUpdateTest, EachPhaseCallIsOneSampleOfItsClassStatistics) {
    ObjectList* a = NewList("A");
    ObjectList* b = NewList("B");
    ObjectList* full = NewList("Full");
    AddStatic(a);
    // The order gives both runs of one class and switches between classes. With the static one, a
    // has four entities; b has two here and full has two.
    for (ObjectList* list : {a, a, b, a, b, full, full})
        AddDynamic(list);
    ProbeEntity* listless = NewEntity();
    Scene::AddToScene(listless);
    // Linked by hand because AddDynamic ends the program when it gets no class list.
    LinkEntityAtEnd<&Entity::PrevEntity, &Entity::NextEntity>(
        Scene::DynamicObjectFirst, Scene::DynamicObjectLast, listless);
    ProbeEntity* offScreen = AddDynamic(b);
    // Cleared before the first step because the early update goes by the last known result;
    // otherwise b would get a third early sample.
    offScreen->OnScreen = 0;
    offScreen->Activity = ACTIVE_NEVER;
    // Two samples short of full with four calls to come, so the limit is reached in the middle of
    // a walk: the count must stop at 3600, not 3602.
    a->Performance.LateUpdate.SampleCount = 3598;
    full->Performance.Update.SampleCount = 3600;
    full->Performance.Update.AverageTime = 5.0;

    Scene::Update();
    EXPECT_EQ(listless->Calls, "eul");
    EXPECT_EQ(offScreen->Calls, "") << "out of range, so its early and late updates stop too";
    struct Case {
        ObjectList* list;
        // A pointer to member lets a row name the phase to check; it is applied to the list's
        // Performance below.
        ObjectListPerformanceStats ObjectListPerformance::*stats;
        double samples;
    } cases[] = {
        {a, &ObjectListPerformance::EarlyUpdate, 4},
        {a, &ObjectListPerformance::Update, 4},
        {a, &ObjectListPerformance::LateUpdate, 3600},
        {b, &ObjectListPerformance::EarlyUpdate, 2},
        {b, &ObjectListPerformance::Update, 2},
        {b, &ObjectListPerformance::LateUpdate, 2},
        {full, &ObjectListPerformance::EarlyUpdate, 2},
        {full, &ObjectListPerformance::Update, 3600},
    };
    for (const Case& c : cases) {
        const ObjectListPerformanceStats& stats = c.list->Performance.*c.stats;
        EXPECT_EQ(stats.SampleCount, c.samples) << c.list->ObjectName;
        EXPECT_GE(stats.AverageTime, 0.0) << c.list->ObjectName;
    }
    EXPECT_EQ(full->Performance.Update.AverageTime, 5.0) << "full statistics keep their mean";
    // A step draws nothing, so the render statistics stay empty.
    EXPECT_EQ(b->Performance.Render.SampleCount, 0.0);
}

TEST_F(SceneUpdateTest, TheTimerCountsSixtyOrSixtyOneStepsASecond) {
    struct Case {
        // The values follow from a counter that gains 100 a step and loses 6025 on reaching 6000,
        // with Milliseconds as the counter / 60. Step 59 has 5900, shown as 98; step 60 goes from
        // 6000 to -25, shown as 0. The next second therefore takes 61 steps: step 120 has 5975,
        // shown as 99, and step 121 goes from 6075 to 50. Milliseconds thus stays below 100.
        int steps, seconds, milliseconds;
    } cases[] = {{1, 0, 1}, {59, 0, 98}, {60, 1, 0}, {61, 1, 1}, {120, 1, 99}, {121, 2, 0}};
    for (const Case& c : cases) {
        Scene::TimeCounter = Scene::Seconds = Scene::Minutes = Scene::Milliseconds = 0;
        Scene::TimeEnabled = 1;
        for (int i = 0; i < c.steps; i++)
            Scene::Update();
        EXPECT_EQ(Scene::Seconds, c.seconds) << c.steps;
        EXPECT_EQ(Scene::Milliseconds, c.milliseconds) << c.steps;
    }
    // One step before the hour: 5900 + 100 rolls seconds and minutes over together and leaves -25.
    // The call with the timer off must then keep that -25.
    Scene::TimeCounter = 5900;
    Scene::Seconds = 59;
    Scene::Minutes = 59;
    Scene::ProcessSceneTimer();
    EXPECT_EQ(Scene::Seconds, 0);
    EXPECT_EQ(Scene::Minutes, 0);
    Scene::TimeEnabled = 0;
    Scene::ProcessSceneTimer();
    EXPECT_EQ(Scene::TimeCounter, -25);
}

TEST_F(SceneUpdateTest, UpdatesFileEntitiesInTheirDrawGroups) {
    // Zero makes InitPriorityLists fall back to the base count; the limits of 0 and 31 checked
    // below show it is 32.
    Scene::PriorityPerLayer = 0;
    Scene::InitPriorityLists();
    ASSERT_EQ(Scene::PriorityPerLayer, Scene::BasePriorityPerLayer);
    ObjectList* list = NewList("Probe");
    ProbeEntity* high = AddDynamic(list);
    ProbeEntity* low = AddDynamic(list, 1e6f, 1e6f); // out of range: filed all the same
    // The region is what puts the probe out of range; without a size it would be updated even at
    // 1e6.
    low->UpdateRegionW = 8;
    // Priorities outside the groups are pulled to the nearest end and written back to the entity:
    // 40 becomes 31 and -3 becomes 0.
    high->Priority = 40;
    low->Priority = -3;
    Scene::Update();
    EXPECT_EQ(high->Priority, 31);
    EXPECT_TRUE(Scene::PriorityLists[31].Contains(high));
    EXPECT_EQ(low->Priority, 0);
    EXPECT_TRUE(Scene::PriorityLists[0].Contains(low));
    EXPECT_EQ(low->Calls.find('u'), std::string::npos);

    // A new Priority takes effect at the next step, which moves the entity from its old group to
    // the new one; PriorityOld then names the group it is filed in.
    high->Priority = 5;
    Scene::Update();
    EXPECT_FALSE(Scene::PriorityLists[31].Contains(high));
    EXPECT_EQ(Scene::PriorityLists[5].GetEntityIndex(high), high->PriorityListIndex);
    EXPECT_EQ(high->PriorityOld, 5);

    // A changed depth asks for a sort, with depth sorting off.
    Scene::PriorityLists[5].NeedsSorting = false;
    Scene::Update();
    EXPECT_FALSE(Scene::PriorityLists[5].NeedsSorting);
    high->Depth = 2;
    Scene::Update();
    EXPECT_TRUE(Scene::PriorityLists[5].NeedsSorting);
    // A request to sort must not file the entity a second time.
    EXPECT_EQ(Scene::PriorityLists[5].Count(), 1);

    // Leaving the scene takes it out of its group.
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, high);
    EXPECT_FALSE(Scene::PriorityLists[5].Contains(high));
}

// Groups rebuilt with more room than the array had, and entities filed in
// a group the rebuilt array no longer has: neither writes outside the
// array.
TEST_F(SceneUpdateTest, RebuiltDrawGroupsFitTheirCount) {
    Scene::PriorityPerLayer = 4;
    Scene::InitPriorityLists();
    // Rebuilt without freeing the four groups first, so the array itself has to grow. Priority 63
    // below uses its very last group.
    Scene::PriorityPerLayer = 64;
    Scene::InitPriorityLists();
    ObjectList* list = NewList("Probe");
    ProbeEntity* entity = AddDynamic(list);
    entity->Priority = 63;
    Scene::Update();
    EXPECT_TRUE(Scene::PriorityLists[63].Contains(entity));

    // The entity still remembers group 63 from the freed array, while the new one has 8. The next
    // step must not look for it there, only limit it to 7 and file it.
    Scene::FreePriorityLists();
    Scene::PriorityPerLayer = 8;
    Scene::InitPriorityLists();
    Scene::ClearPriorityLists();
    Scene::Update();
    EXPECT_EQ(entity->Priority, 7);
    EXPECT_TRUE(Scene::PriorityLists[7].Contains(entity));
}

TEST_F(SceneUpdateTest, EntitiesJoinAndLeaveEveryList) {
    ObjectList* list = NewList("Probe");
    ProbeEntity* a = AddStatic(list);
    ProbeEntity* b = AddDynamic(list);
    ProbeEntity* c = AddDynamic(list);
    EXPECT_EQ(Scene::ObjectFirst, a);
    EXPECT_EQ(a->NextSceneEntity, b);
    EXPECT_EQ(Scene::ObjectLast, c);
    EXPECT_EQ(Scene::ObjectCount, 3);
    // Creates the registry map, which has to exist before the Put below.
    Scene::InitObjectListsAndRegistries();
    ObjectRegistry* registry = new ObjectRegistry();
    Scene::ObjectRegistries->Put("Group", registry);
    registry->Add(b);

    // One call has to undo every membership: the dynamic list, the scene-wide chain, the class
    // list and the registry.
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, b);
    EXPECT_EQ(b->Calls, "r");
    EXPECT_EQ(registry->Count(), 0);
    EXPECT_EQ(b->List, (ObjectList*)NULL);
    EXPECT_EQ(a->NextSceneEntity, c);
    EXPECT_EQ(b->NextEntity, c) << "its own links stay for a walk that is on it";
    EXPECT_EQ(Scene::DynamicObjectFirst, c);
    EXPECT_EQ(Scene::ObjectCount, 2);
    // Because b keeps its own links, unlinking it twice could change its neighbours again. The
    // second call must do nothing, or the count checked below would fall from 1 to 0.
    Scene::Remove(&Scene::DynamicObjectFirst, &Scene::DynamicObjectLast, &Scene::DynamicObjectCount, b);
    EXPECT_EQ(b->Calls, "r") << "a removed entity is not removed again";
    EXPECT_EQ(Scene::DynamicObjectCount, 1);

    std::string visited;
    // Follows the scene-wide chain, which holds static and dynamic entities alike; any entity
    // other than a and c would show as a question mark.
    Scene::IterateAll(Scene::ObjectFirst, [&](Entity* e) { visited += e == a ? 'a' : e == c ? 'c' : '?'; });
    EXPECT_EQ(visited, "ac");
    delete Scene::ObjectLists;
    delete Scene::StaticObjectLists;
    // Set to NULL so that nothing later uses the deleted maps.
    Scene::ObjectLists = Scene::StaticObjectLists = NULL;
}

// Most of a crowd goes inactive in one step: each one leaves its class
// list, its draw group and every registry, and what stays keeps its order
// in all of them.
TEST_F(SceneUpdateTest, ACrowdLeavingInOneStepLeavesTheRestInOrder) {
    Scene::PriorityPerLayer = 4;
    Scene::InitPriorityLists();
    Scene::InitObjectListsAndRegistries();
    ObjectRegistry* all = new ObjectRegistry();
    ObjectRegistry* odd = new ObjectRegistry();
    Scene::ObjectRegistries->Put("All", all);
    Scene::ObjectRegistries->Put("Odd", odd);
    ObjectList* list = NewList("Probe");
    std::vector<ProbeEntity*> crowd;
    for (int i = 0; i < 300; i++) {
        ProbeEntity* entity = AddDynamic(list);
        // Steps of 3, 2 and 5 share no factor, so leavers and stayers are mixed in every list. Of
        // the 300, the 60 multiples of 5 stay: 20 in each of the three groups and 30 in the odd
        // registry.
        entity->Priority = i % 3;
        all->Add(entity);
        if (i % 2)
            odd->Add(entity);
        crowd.push_back(entity);
    }
    // This step files the crowd in its draw groups, so that the mass removal in the next one has
    // groups to clear.
    Scene::Update();
    // Every fifth stays; the rest go at the end of the step.
    for (int i = 0; i < 300; i++)
        crowd[i]->OnUpdate = [i](ProbeEntity* self) { self->Active = i % 5 == 0; };
    Scene::Update();

    std::vector<Entity*> kept, keptOdd, inList, inAll, inOdd;
    std::vector<Entity*> keptInGroup[3], inGroup[3];
    // The expected orders are built from the order of adding, not read back from the scene, so a
    // list that swaps entries while removing fails.
    for (int i = 0; i < 300; i += 5) {
        kept.push_back(crowd[i]);
        keptInGroup[i % 3].push_back(crowd[i]);
        if (i % 2)
            keptOdd.push_back(crowd[i]);
    }
    list->Iterate([&](Entity* e) { inList.push_back(e); });
    for (int n = 0; n < all->Count(); n++)
        inAll.push_back(all->GetNth(n));
    odd->Iterate([&](Entity* e) { inOdd.push_back(e); });
    for (int g = 0; g < 3; g++) {
        // The slots are read directly and may be empty where an entity has left; Count must leave
        // those out.
        for (Entity* e : Scene::PriorityLists[g].Entities->Slots()) {
            if (e)
                inGroup[g].push_back(e);
        }
        EXPECT_EQ(inGroup[g], keptInGroup[g]) << "group " << g;
        EXPECT_EQ(Scene::PriorityLists[g].Count(), (int)keptInGroup[g].size());
    }
    EXPECT_EQ(inList, kept);
    EXPECT_EQ(inAll, kept);
    EXPECT_EQ(inOdd, keptOdd);
    EXPECT_EQ(Scene::DynamicObjectCount, 60);
    EXPECT_EQ(Scene::ObjectCount, 60);
    // Entity 1 is no multiple of 5, so its removal has to be the last thing it logged.
    EXPECT_EQ(crowd[1]->Calls.back(), 'r');
    delete Scene::ObjectLists;
    delete Scene::StaticObjectLists;
    Scene::ObjectLists = Scene::StaticObjectLists = NULL;
}

TEST_F(SceneUpdateTest, AnEntityWithoutAClassListEndsTheProgram) {
    ProbeEntity* entity = NewEntity();
    // The call runs in a child process, so its exit with code 255 is checked without ending the
    // test run.
    EXPECT_EXIT(Scene::AddDynamic(NULL, entity), testing::ExitedWithCode(255), "");
}

} // namespace
