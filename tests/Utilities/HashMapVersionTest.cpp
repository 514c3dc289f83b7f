#include <gtest/gtest.h>

#include <Engine/Utilities/HashMap.h>

#include <set>
#include <thread>
#include <vector>

namespace {

// Lookup caches keep a slot index while the version stays; every change that
// can move, add or drop an entry must therefore give a new stamp, and a
// plain value replacement must not.
TEST(HashMapVersion, ChangesOnStructureOnly) {
    HashMap<int> map(NULL, 4);
    uint64 v = map.Version;

    map.Put(1u, 10);
    EXPECT_NE(map.Version, v);
    v = map.Version;

    map.Put(1u, 11); // same key: value replaced in place
    EXPECT_EQ(map.Version, v);

    map.Get(1u);
    map.Exists(2u);
    EXPECT_EQ(map.Version, v);

    EXPECT_FALSE(map.Remove(2u)); // absent: nothing changes
    EXPECT_EQ(map.Version, v);
    EXPECT_TRUE(map.Remove(1u));
    EXPECT_NE(map.Version, v);
    v = map.Version;

    map.Clear();
    EXPECT_NE(map.Version, v);
    v = map.Version;

    map.Resize();
    EXPECT_NE(map.Version, v);
}

TEST(HashMapVersion, StampsDifferBetweenMaps) {
    HashMap<int> a(NULL, 4);
    HashMap<int> b(NULL, 4);
    EXPECT_NE(a.Version, b.Version);
    a.Put(5u, 1);
    b.Put(5u, 1);
    EXPECT_NE(a.Version, b.Version);
}

// Threads take stamps in blocks; stamps from several threads at once, more
// than a block each, never repeat and are never 0.
TEST(HashMapVersion, StampsFromManyThreadsNeverRepeat) {
    const int perThread = 10000;
    std::vector<std::vector<uint64>> stamps(4);
    std::vector<std::thread> threads;
    for (auto& list : stamps) {
        threads.emplace_back([&list]() {
            for (int i = 0; i < perThread; i++)
                list.push_back(NextHashMapVersion());
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::set<uint64> seen;
    for (auto& list : stamps)
        seen.insert(list.begin(), list.end());
    EXPECT_EQ(seen.size(), stamps.size() * perThread);
    EXPECT_EQ(seen.count(0), 0u);
}

TEST(HashMapVersion, SlotStaysWhileVersionHolds) {
    HashMap<int> map(NULL, 16);
    for (uint32 k = 0; k < 6; k++)
        map.Put(k * 7919u, (int)k);
    uint64 v = map.Version;
    uint32 slot = map.FindKey(3 * 7919u);
    ASSERT_NE(slot, HashMap<int>::NotFound);
    map.Put(3 * 7919u, 42);
    ASSERT_EQ(map.Version, v);
    EXPECT_EQ(map.Data[slot].Data, 42);
}

} // namespace
