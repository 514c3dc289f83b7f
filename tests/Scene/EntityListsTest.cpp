/*
 * Checks the containers that hold a scene's entities by changing small sets of them and asking
 * what is left. A class list chains entities through links kept in the entities themselves, so an
 * entity leaves one list before it joins another. Registries and draw groups keep their own
 * storage, and an entity can be in a registry and a class list at once. Within a test the steps
 * build on each other, so moving or dropping one changes what later expectations mean.
 */
#include "Scene/EntityTestUtils.h"

#include <Engine/Hashing/CombinedHash.h>

#include <algorithm>

// Class lists, registries and draw groups.

namespace {

class EntityListsTest : public SceneTest {};

TEST_F(EntityListsTest, ClassListsChainTheirEntities) {
    ObjectList* list = NewList("Ring");
    EXPECT_STREQ(list->LoadFunctionName, "Ring_Load");
    EXPECT_STREQ(list->GlobalUpdateFunctionName, "Ring_GlobalUpdate");
    ProbeEntity* a = NewEntity(list);
    ProbeEntity* b = NewEntity(list);
    ProbeEntity* c = NewEntity(list);
    for (Entity* e : {a, b, c})
        list->Add(e);
    // A negative index gives the first entity, while one past the end gives null. Registries
    // differ: there a negative index gives null.
    EXPECT_EQ(list->GetNth(-3), a);
    EXPECT_EQ(list->GetNth(2), c);
    EXPECT_EQ(list->GetNth(3), (Entity*)NULL);

    // Taking out the middle entity must join its neighbours in both directions and clear its List.
    list->Remove(b);
    EXPECT_EQ(b->List, (ObjectList*)NULL);
    EXPECT_EQ(a->NextEntityInList, c);
    EXPECT_EQ(c->PrevEntityInList, a);
    EXPECT_FALSE(list->Contains(b));
    EXPECT_EQ(list->Count(), 2);
    // Removing the tail must move EntityLast back, or the next Add would hang its entity on one
    // that has left.
    list->Remove(c);
    EXPECT_EQ(list->EntityLast, a);
    list->Remove(NULL);
    EXPECT_EQ(list->Count(), 1);

    std::string visited;
    // The chain is now a, b. The callback removes each entity while it is being visited, yet both
    // must be seen and the list must end up empty.
    list->Add(b);
    list->Iterate([&](Entity* e) {
        visited += e == a ? 'a' : 'b';
        list->Remove(e); // the walk read the next one first
    });
    EXPECT_EQ(visited, "ab");
    EXPECT_EQ(list->Count(), 0);
}

// GetNth remembers where it stopped, so that a walk by index is one step a
// call: whatever was asked before and whatever changed since, it gives the
// entity n steps along the chain as it is now.
TEST_F(EntityListsTest, NthEntityFollowsTheChainWhateverWasAskedBefore) {
    ObjectList* list = NewList("Ring");
    // A second list is needed so that an entity can carry its links into another chain. A
    // remembered place still resting on it would then walk the wrong list.
    ObjectList* other = NewList("Other");
    std::vector<Entity*> made;
    for (int i = 0; i < 6; i++) {
        made.push_back(NewEntity(list));
        list->Add(made.back());
    }
    Entity* moved = made[3];
    Entity* stranger = NewEntity(other);
    other->Add(stranger);
    // Each question after the change before it; the answer is the model
    // chain's entity n (the first for n <= 0, null past the end).
    struct Step {
        // Picks the branch below that is run before the question; an empty text only asks.
        const char* change;
        int n;
    } steps[] = {
        {"", 0}, {"", 1}, {"", 2}, {"", 5}, {"", 6}, {"", 3}, {"", 4}, {"", 1}, {"", -2}, {"", 2},
        {"remove the third", 2}, {"", 3}, {"append a stranger", 5}, {"move the fourth to the other list", 3},
        {"", 4}, {"clear the other list", 4}, {"", 9},
    };
    // The chain starts as entities 0 to 5. Removing the third leaves 0, 1, 3, 4, 5, and the
    // stranger becomes n 5. Once the fourth moves away the chain is 0, 1, 4, 5, stranger, so n 3
    // is entity 5 and n 4 the stranger.
    std::vector<Entity*> chain = made;
    for (const Step& step : steps) {
        std::string change = step.change;
        if (change == "remove the third") {
            list->Remove(made[2]);
            chain.erase(chain.begin() + 2);
        }
        else if (change == "append a stranger") {
            // The stranger must leave its own list first, as its links can serve only one chain.
            other->Remove(stranger);
            list->Add(stranger);
            chain.push_back(stranger);
        }
        else if (change == "move the fourth to the other list") {
            list->Remove(moved);
            other->Add(moved);
            chain.erase(std::find(chain.begin(), chain.end(), moved));
        }
        else if (change == "clear the other list")
            other->Clear();
        // Negative questions expect the first entity, as GetNth gives.
        size_t at = step.n < 0 ? 0 : (size_t)step.n;
        Entity* expected = at < chain.size() ? chain[at] : NULL;
        EXPECT_EQ(list->GetNth(step.n), expected) << step.change << " n " << step.n;
    }
}

// Names asked for in any order, those that share a remembered place
// included, get the key the maps give the name themselves.
TEST_F(EntityListsTest, NameKeysAreTheMapsOwnKeys) {
    HashMap<ObjectList*> lists(CombinedHash::EncryptData, 4);
    const char* names[] = {"Player", "Enemy", "", "Ring", "Gnir", "Rang", "Player", "Enemy",
        "A name of exactly thirty-one ch", "A name of exactly thirty-two cha", "A name far longer than any remembered one",
        "Ring", "", "Gnir", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "Player"};
    // The second round asks again after all the other names have been through, so a place taken
    // over by another name must not return that name's key.
    for (int round = 0; round < 2; round++) {
        for (const char* name : names)
            EXPECT_EQ(Scene::NameKey(name), lists.HashText(name)) << '"' << name << '"';
    }
    // A null name must get the same key as empty text.
    EXPECT_EQ(Scene::NameKey(NULL), lists.HashText(""));
}

TEST_F(EntityListsTest, RemovingNonPersistentEntitiesTakesOnlyThisListsOnes) {
    ObjectList* mine = NewList("Mine");
    ObjectList* other = NewList("Other");
    ProbeEntity* keep = AddDynamic(mine);
    keep->Persistence = Persistence_SCENE;
    ProbeEntity* drop = AddDynamic(mine);
    ProbeEntity* foreign = AddDynamic(other);
    // With 0 the entity of persistence SCENE stays. The foreign one stays too, since it belongs to
    // another class list.
    mine->RemoveNonPersistentFromLinkedList(Scene::DynamicObjectFirst, 0);
    EXPECT_TRUE(mine->Contains(keep));
    EXPECT_FALSE(mine->Contains(drop));
    EXPECT_TRUE(other->Contains(foreign));

    ObjectRegistry registry;
    for (Entity* e : {(Entity*)keep, (Entity*)drop, (Entity*)foreign})
        registry.Add(e);
    // The registry holds entities of both classes, and with 1 even the SCENE entity goes, so
    // nothing is left.
    registry.RemoveNonPersistentFromLinkedList(Scene::DynamicObjectFirst, 1);
    EXPECT_EQ(registry.Count(), 0);
}

// Distances are whole pixels, truncated; ties keep the first entity.
TEST_F(EntityListsTest, ClosestEntity) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> positions;
        int x, y;
        // Index into positions of the entity that must be found.
        int expected;
    } cases[] = {
        {"both truncate to 100", {{10.9f, 0}, {-10.2f, 0}}, 0, 0, 0},
        {"nearer second", {{30, 0}, {0, 20}}, 0, 0, 1},
        // Squares past 2^31: 32-bit sums would wrap and pick the far one.
        {"far away", {{60000, 0}, {50000, 0}}, 0, 0, 1},
        {"extremes", {{3e9f, -3e9f}, {-3e9f, 3e9f}, {1e9f, 0}}, 0, 0, 2},
        {"one entity needs no distance", {{1e30f, 1e30f}}, 0, 0, 0},
    };
    // In the first case 10.9 and -10.2 truncate to 10 and -10. Both squares are 100, so the first
    // entity wins, although the second is nearer before truncation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectList* list = NewList("Near");
        ObjectRegistry registry;
        std::vector<Entity*> made;
        // The same entities go into the list and the registry in the same order, so both searches
        // must settle ties alike.
        for (auto p : c.positions) {
            ProbeEntity* e = NewEntity(list);
            e->X = p.first;
            e->Y = p.second;
            list->Add(e);
            registry.Add(e);
            made.push_back(e);
        }
        EXPECT_EQ(list->GetClosest(c.x, c.y), made[c.expected]);
        EXPECT_EQ(registry.GetClosest(c.x, c.y), made[c.expected]);
    }
    ObjectRegistry empty;
    EXPECT_EQ(empty.GetClosest(0, 0), (Entity*)NULL);
    EXPECT_EQ(NewList("Empty")->GetClosest(0, 0), (Entity*)NULL);
}

TEST_F(EntityListsTest, RegistriesKeepOrderWithoutDuplicates) {
    ObjectRegistry registry;
    ProbeEntity* a = NewEntity();
    ProbeEntity* b = NewEntity();
    ProbeEntity* c = NewEntity();
    // The second a is ignored and keeps its first place, so four calls leave three entities.
    for (Entity* e : {(Entity*)a, (Entity*)b, (Entity*)a, (Entity*)c})
        registry.Add(e);
    EXPECT_EQ(registry.Count(), 3);
    // The entities after a removed one move up: c goes from index 2 to 1.
    registry.Remove(b);
    EXPECT_EQ(registry.GetNth(0), a);
    EXPECT_EQ(registry.GetNth(1), c);
    EXPECT_EQ(registry.GetNth(-3), (Entity*)NULL);
    EXPECT_EQ(registry.GetNth(2), (Entity*)NULL);
    registry.Remove(NULL);
    EXPECT_TRUE(registry.Contains(c));
    registry.Dispose();
    EXPECT_EQ(registry.Count(), 0);
}

TEST_F(EntityListsTest, TimingStatisticsAverageTheFirst3600Samples) {
    ObjectListPerformanceStats stats;
    std::vector<double> averages;
    for (double sample : {1.0, 2.0, 3.0}) {
        stats.DoAverage(sample);
        averages.push_back(stats.AverageTime);
    }
    // Running means: 1, then 3 / 2, then 6 / 3.
    EXPECT_EQ(averages, (std::vector<double>{1.0, 1.5, 2.0}));
    // The average is already 2.0, so filling up with 2.0 keeps it there for the comparison below.
    while (stats.SampleCount < 3600)
        stats.DoAverage(2.0);
    // Were this sample counted, the average would rise by 998 / 3601, to about 2.28.
    stats.DoAverage(1000.0);
    EXPECT_EQ(stats.AverageTime, 2.0);
    EXPECT_EQ(stats.SampleCount, 3600.0);
}

TEST_F(EntityListsTest, DrawGroupsSortStablyByDepth) {
    DrawGroupList group;
    std::vector<ProbeEntity*> made;
    for (float depth : {2.0f, 1.0f, 2.0f, 0.0f}) {
        made.push_back(NewEntity());
        made.back()->Depth = depth;
        group.Add(made.back());
    }
    EXPECT_FALSE(group.NeedsSorting) << "sorting is off";
    group.Sort();
    // Depths were 2, 1, 2, 0 in order of adding. made[0] and made[2] share depth 2 and must keep
    // that order.
    EXPECT_EQ(group.Entities->Slots(), (std::vector<Entity*>{made[3], made[1], made[0], made[2]}));
    EXPECT_FALSE(group.NeedsSorting);

    // From here on an Add marks the group as needing a sort; the earlier ones did not. The new
    // entity is the fifth, so its index is 4.
    group.EntityDepthSortingEnabled = true;
    EXPECT_EQ(group.Add(NewEntity()), 4);
    EXPECT_TRUE(group.NeedsSorting);
    group.Remove(made[1]);
    // The order was made[3], made[1], made[0], made[2], so without made[1] the index of made[0]
    // drops from 2 to 1.
    EXPECT_EQ(group.GetEntityIndex(made[0]), 1);
    group.Clear();
    EXPECT_EQ(group.Count(), 0);
    EXPECT_FALSE(group.NeedsSorting);

    // A disposed group holds nothing, and nothing it is asked does harm.
    group.Dispose();
    EXPECT_EQ(group.Add(made[0]), -1);
    group.Remove(made[0]);
    EXPECT_FALSE(group.Contains(made[0]));
    group.Sort();
    EXPECT_EQ(group.Count(), 0);
}

TEST_F(EntityListsTest, DrawGroupCountIsClampedAndGroupsPastItHoldNothing) {
    struct Case {
        // Counts are held within 1 to 256.
        int count, expected;
    } cases[] = {{0, 1}, {-5, 1}, {1000, 256}, {12, 12}};
    for (const Case& c : cases) {
        Scene::SetPriorityPerLayer(c.count);
        EXPECT_EQ(Scene::PriorityPerLayer, c.expected) << c.count;
    }
    // Twenty groups make index 15 valid. Shrinking to 10 disposes it while its entity still
    // exists, and the Remove that follows must cope with a disposed group.
    Scene::SetPriorityPerLayer(20);
    ProbeEntity* entity = NewEntity();
    Scene::PriorityLists[15].Add(entity);
    Scene::SetPriorityPerLayer(10);
    EXPECT_EQ(Scene::PriorityLists[15].Count(), 0) << "disposed by the shrink";
    Scene::PriorityLists[15].Remove(entity);
    // 16 is the smallest count that brings index 15 back. The group must come back empty and
    // usable, so the first Add returns position 0.
    Scene::SetPriorityPerLayer(16);
    EXPECT_EQ(Scene::PriorityLists[15].Count(), 0) << "made anew";
    EXPECT_EQ(Scene::PriorityLists[15].Add(entity), 0);
}

} // namespace
