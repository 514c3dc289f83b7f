#include "Scene/EntityTestUtils.h"

#include <Engine/Scene/EntitySequence.h>

#include <algorithm>
#include <random>

// Draw groups and registries find their entities by a table and leave gaps
// where entities were removed: whatever the mix of changes, they must show
// the entities a plain list would hold, in the same order.

namespace {

// What a sequence shows: its entities in order, the gaps left out.
std::vector<Entity*> InOrder(const EntitySequence& sequence) {
    std::vector<Entity*> entities;
    for (Entity* entity : sequence.Slots()) {
        if (entity)
            entities.push_back(entity);
    }
    return entities;
}

int PositionIn(const std::vector<Entity*>& list, Entity* entity) {
    auto found = std::find(list.begin(), list.end(), entity);
    return found == list.end() ? -1 : (int)(found - list.begin());
}

void EraseFirst(std::vector<Entity*>& list, Entity* entity) {
    auto found = std::find(list.begin(), list.end(), entity);
    if (found != list.end())
        list.erase(found);
}

// Long runs of random changes, each checked against a plain vector that
// does what a draw group must: appends, removes the first
// occurrence keeping the order, sorts stably by depth. Small pools repeat
// entities often; large ones leave long runs of gaps to squeeze.
struct Churn {
    const char* name;
    int pool;
    int steps;
    uint32 seed;
};
const Churn Churns[] = {
    {"a few entities, many repeats", 4, 2000, 1},
    {"a group's worth", 60, 4000, 2},
    {"a scene's worth", 700, 6000, 3},
};

const EntitySequence& Shown(const DrawGroupList& group) {
    return *group.Entities;
}
const EntitySequence& Shown(const ObjectRegistry& registry) {
    return registry.Entities;
}
void Finish(DrawGroupList& group) {
    group.Dispose();
}
void Finish(ObjectRegistry&) {}

class EntitySequenceTest : public SceneTest {
protected:
    std::vector<Entity*> Pool(int count) {
        std::vector<Entity*> pool;
        for (int i = 0; i < count; i++)
            pool.push_back(NewEntity());
        return pool;
    }

    // Each churn on a fresh List: of every hundred steps, 40 add (`add`
    // changes the list and the model), 35 remove, 24 do what `other` does
    // (look the entity up, sort ...) and one clears; after each step the
    // list must show the model.
    template <typename List, typename Add, typename Other>
    void RunChurns(Add add, Other other) {
        for (const Churn& c : Churns) {
            SCOPED_TRACE(c.name);
            std::vector<Entity*> pool = Pool(c.pool);
            std::mt19937 random(c.seed);
            List list;
            std::vector<Entity*> model;
            for (int step = 0; step < c.steps; step++) {
                Entity* entity = pool[random() % pool.size()];
                unsigned op = random() % 100;
                if (op < 40)
                    add(list, model, entity);
                else if (op < 75) {
                    list.Remove(entity);
                    EraseFirst(model, entity);
                }
                else if (op < 99)
                    other(list, model, entity, op, pool, random, step);
                else {
                    list.Clear();
                    model.clear();
                }
                ASSERT_EQ(InOrder(Shown(list)), model) << "step " << step;
                ASSERT_EQ(list.Count(), (int)model.size());
            }
            Finish(list);
        }
    }
};

TEST_F(EntitySequenceTest, DrawGroupsHoldWhatAPlainListWould) {
    RunChurns<DrawGroupList>(
        [](DrawGroupList& group, std::vector<Entity*>& model, Entity* entity) {
            // Not asked first: a group takes an entity twice.
            EXPECT_EQ(group.Add(entity), (int)model.size());
            model.push_back(entity);
        },
        [](DrawGroupList& group, std::vector<Entity*>& model, Entity* entity, unsigned op,
            const std::vector<Entity*>& pool, std::mt19937& random, int step) {
            if (op < 90) {
                EXPECT_EQ(group.GetEntityIndex(entity), PositionIn(model, entity)) << "step " << step;
                EXPECT_EQ(group.Contains(entity), PositionIn(model, entity) >= 0);
                return;
            }
            // Few depths, so that many are equal and keep their order.
            for (Entity* e : pool)
                e->Depth = (float)(random() % 4);
            group.Sort();
            std::stable_sort(model.begin(), model.end(), [](Entity* a, Entity* b) { return a->Depth < b->Depth; });
        });
}

TEST_F(EntitySequenceTest, RegistriesHoldWhatAPlainListWould) {
    RunChurns<ObjectRegistry>(
        [](ObjectRegistry& registry, std::vector<Entity*>& model, Entity* entity) {
            registry.Add(entity);
            if (PositionIn(model, entity) < 0)
                model.push_back(entity);
        },
        [](ObjectRegistry& registry, std::vector<Entity*>& model, Entity* entity, unsigned,
            const std::vector<Entity*>&, std::mt19937& random, int step) {
            int n = (int)(random() % (model.size() + 2)) - 1;
            Entity* nth = n >= 0 && n < (int)model.size() ? model[n] : NULL;
            EXPECT_EQ(registry.GetNth(n), nth) << "step " << step << ", n " << n;
            EXPECT_EQ(registry.Contains(entity), PositionIn(model, entity) >= 0);
        });
}

// Removals during a walk leave gaps that stay until the walk is over: the
// walk's index stays on its entity. The first removal after it squeezes.
TEST_F(EntitySequenceTest, AWalkKeepsEveryEntityInItsSlot) {
    std::vector<Entity*> pool = Pool(100);
    EntitySequence sequence;
    for (Entity* entity : pool)
        sequence.Add(entity);
    uint32 layout = sequence.Layout();
    {
        EntitySequence::Walk walk;
        for (int i = 0; i < 99; i++) {
            if (i % 3 != 1)
                sequence.Remove(pool[i]);
        }
        sequence.Add(pool[0]);
        for (int i = 1; i < 99; i += 3)
            EXPECT_EQ(sequence.SlotOf(pool[i]), i);
        EXPECT_EQ(sequence.Layout(), layout);
        EXPECT_EQ(sequence.PositionOf(pool[97]), 32) << "counted, not squeezed";
        EXPECT_EQ(sequence.Layout(), layout);
    }
    sequence.Remove(pool[1]);
    EXPECT_NE(sequence.Layout(), layout);
    EXPECT_EQ(sequence.Slots().size(), (size_t)sequence.Count()) << "no gaps left";
    EXPECT_EQ(sequence.SlotOf(pool[4]), 0);
    EXPECT_EQ(sequence.SlotOf(pool[0]), sequence.Count() - 1);
}

TEST_F(EntitySequenceTest, NullsAndStrangersChangeNothing) {
    std::vector<Entity*> pool = Pool(3);
    EntitySequence sequence;
    EXPECT_EQ(sequence.Add(NULL), -1);
    EXPECT_FALSE(sequence.Remove(pool[0]));
    EXPECT_EQ(sequence.Nth(0), (Entity*)NULL);
    sequence.Add(pool[0]);
    sequence.Add(pool[1]);
    EXPECT_FALSE(sequence.Remove(NULL));
    EXPECT_FALSE(sequence.Remove(pool[2]));
    EXPECT_FALSE(sequence.Contains(NULL));
    EXPECT_EQ(sequence.PositionOf(pool[2]), -1);
    EXPECT_EQ(sequence.Nth(-1), (Entity*)NULL);
    EXPECT_EQ(sequence.Nth(2), (Entity*)NULL);
    EXPECT_EQ(InOrder(sequence), (std::vector<Entity*>{pool[0], pool[1]}));
    sequence.Release();
    EXPECT_EQ(sequence.Count(), 0);
    EXPECT_EQ(sequence.Add(pool[2]), 0) << "usable after its storage went";
}

} // namespace
