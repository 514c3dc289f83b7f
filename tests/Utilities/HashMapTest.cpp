/*
 * Tests the engine's two hash maps: HashMap, which probes a window of slots and links its entries
 * in insertion order, and ChainedHashMap, which hangs colliding keys on the head of their bucket.
 * A typical HashMap test puts and removes a few keys, compares the keys that the walks give, and
 * has Whole check the public fields for a sound structure. Some tests need keys that collide,
 * which KeysWithHome searches for and Unmix calculates. The random tests repeat each operation on
 * standard containers, with fixed seeds so that a failure comes back on the next run. Tests that
 * turn on memory tracking put the global switch back at their end.
 */
#include "TestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/Murmur.h>
#include <Engine/Utilities/ChainedHashMap.h>
#include <Engine/Utilities/HashMap.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <random>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

typedef std::vector<uint32> Keys;

// Checks every structural promise of the map: the count, each key within the
// probe window of its home slot and stored once, the load below half, and
// the insertion-order links forming one list over exactly the used entries.
template <typename T>
::testing::AssertionResult Whole(const HashMap<T>& map) {
    int used = 0;
    std::set<uint32> seen;
    // In a map with fewer slots than ChainLength the window is the whole array: 16 slots with a
    // ChainLength of 64 give 16.
    uint32 window = (uint32)std::min(map.ChainLength, map.Capacity);
    for (int32 i = 0; i < map.Capacity; i++) {
        const HashMapElement<T>& slot = map.Data[i];
        if (!slot.Used)
            continue;
        used++;
        if (!seen.insert(slot.Key).second)
            return ::testing::AssertionFailure() << "key " << slot.Key << " stored twice";
        uint32 home = map.TranslateIndex(slot.Key);
        // The mask makes the distance wrap past the end of the array. With 16 slots, home 14 and
        // slot 1 give (1 - 14) & 15 = 3.
        uint32 distance = ((uint32)i - home) & (uint32)map.CapacityMask;
        if (distance >= window)
            return ::testing::AssertionFailure() << "key " << slot.Key << " outside its window";
        // A key may sit in its window and still be lost if a lookup stops at a hole before it, so
        // the lookup itself must lead to this very slot.
        if (map.FindKey(slot.Key) != (uint32)i)
            return ::testing::AssertionFailure() << "key " << slot.Key << " not found at its slot";
    }
    if (used != map.Count)
        return ::testing::AssertionFailure() << "Count " << map.Count << " but " << used << " used slots";
    // Entries must stay strictly below half: 16 slots hold at most 7.
    if (map.Count >= map.Capacity / 2)
        return ::testing::AssertionFailure() << "half full";
    // A power of two shares no bit with the number below it, as in 16 & 15 = 0. The masks used for
    // home slots and distances work for such capacities only.
    if (map.Capacity & map.CapacityMask || map.CapacityMask != map.Capacity - 1)
        return ::testing::AssertionFailure() << "capacity not a power of two";

    // An empty map has no first or last entry. Its FirstKey must not be followed, since the 0
    // found there could also be an ordinary key.
    if (map.Count == 0)
        return ::testing::AssertionSuccess();
    std::set<uint32> linked;
    uint32 key = map.FirstKey;
    uint32 prev = 0;
    // The walk stops at LastKey and not at some special NextKey, as every uint32, 0 included, can
    // be a key. Counting the steps keeps damaged links from looping forever.
    for (int n = 0;; n++) {
        if (n >= map.Count)
            return ::testing::AssertionFailure() << "order list longer than Count";
        // The links hold keys and not slot numbers, so each step has to look its key up.
        uint32 slot = map.FindKey(key);
        if (slot == HashMap<T>::NotFound)
            return ::testing::AssertionFailure() << "order list names absent key " << key;
        if (!linked.insert(key).second)
            return ::testing::AssertionFailure() << "order list loops at " << key;
        // The first entry has nothing before it, so its PrevKey is not judged.
        if (n > 0 && map.Data[slot].PrevKey != prev)
            return ::testing::AssertionFailure() << "PrevKey of " << key << " wrong";
        if (key == map.LastKey)
            break;
        prev = key;
        key = map.Data[slot].NextKey;
    }
    // Links that jump over entries would still reach LastKey; the number of keys met shows the
    // gap.
    if ((int)linked.size() != map.Count)
        return ::testing::AssertionFailure() << "order list misses entries";
    return ::testing::AssertionSuccess();
}

// Insertion order as the callback walk reports it. Comparing it with SteppedKeys checks the two
// ways of walking against each other.
template <typename T>
Keys OrderedKeys(HashMap<T>& map) {
    Keys keys;
    map.WithAllOrdered([&](uint32 key, T) { keys.push_back(key); });
    return keys;
}

template <typename T>
Keys SteppedKeys(const HashMap<T>& map) {
    Keys keys;
    uint32 key;
    // The returned bool ends the loop, not the key, so key 0 does not cut the list short. The same
    // variable hands in the current key and receives the next.
    for (bool more = map.GetFirstKey(&key); more; more = map.GetNextKey(key, &key))
        keys.push_back(key);
    return keys;
}

// Keys by their position in the slot array, which is unrelated to insertion order. Tests sort them
// or compare them with another slot walk.
template <typename T>
Keys SlotKeys(HashMap<T>& map) {
    Keys keys;
    map.WithAll([&](uint32 key, T) { keys.push_back(key); });
    return keys;
}

// `count` keys from `start` on whose home slot in a map of `capacity` slots
// is `home`.
Keys KeysWithHome(uint32 home, uint32 capacity, size_t count, uint32 start = 1) {
    // Tries one key after another and keeps those whose index ends in the wanted bits. `capacity`
    // must be a power of two and `home` below it; otherwise no key ever matches and the loop does
    // not end.
    Keys keys;
    for (uint32 key = start; keys.size() < count; key++) {
        if ((TranslateHashMapIndex(key) & (capacity - 1)) == home)
            keys.push_back(key);
    }
    return keys;
}

// Undoes the invertible mixing steps of TranslateHashMapIndex, so a test can
// make keys whose spread indices are exactly equal: (Mix(k) >> 3) drops three
// bits, so the eight keys Unmix(x << 3 | 0..7) share one index.
uint32 InverseOfOdd(uint32 a) {
    // Newton's iteration for the inverse modulo 2^32. For odd a, a * a ends in the bits 001, so x
    // = a is right in its lowest 3 bits, and each round doubles that: 6, 12, 24, 48. An even
    // number has no such inverse.
    uint32 x = a;
    for (int i = 0; i < 5; i++)
        x *= 2 - a * x;
    return x;
}
// Solves y = x ^ (x >> shift) from the top down. The highest `shift` bits of y are already those
// of x, and each round settles as many again: with shift 12, 24 bits after one round and all 32
// after two. `shift` must not be 0.
uint32 UndoXorShift(uint32 y, int shift) {
    uint32 x = y;
    for (int i = 0; i < 32 / shift + 1; i++)
        x = y ^ (x >> shift);
    return x;
}
// Takes the steps back in reverse order. Multiplying by 1 + 2^n is the same as adding k << n to k,
// and since that factor is odd, InverseOfOdd can undo it.
uint32 Unmix(uint32 k) {
    k = UndoXorShift(k, 12);
    k *= InverseOfOdd(1 + (1u << 7));
    k = UndoXorShift(k, 2);
    k *= InverseOfOdd(1 + (1u << 10));
    k = UndoXorShift(k, 9);
    k *= InverseOfOdd(1 + (1u << 4));
    k = UndoXorShift(k, 22);
    k *= InverseOfOdd(1 + (1u << 12));
    return k;
}

TEST(HashMapTest, TranslateHashMapIndexValues) {
    // Fixed numbers pin the mixing down exactly. The slot order follows from it, and with that the
    // order in which GetBytes writes the entries.
    struct Case {
        uint32 key, index;
    } cases[] = {
        {0, 0x00000000},          {1, 0xF2C3B696},          {2, 0x5720E6DD},
        {3, 0x84F21FAA},          {12345, 0xA4E9C684},      {0x80000000, 0x65E89056},
        {0xDEADBEEF, 0x6E151297}, {0xFFFFFFFF, 0xE91F5E2B},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateHashMapIndex(c.key), c.index) << c.key;

    // With 16 slots the low four bits of the index are the home: 0xF2C3B696 ends in 6 and
    // 0x6E151297 in 7.
    HashMap<uint32> map(NULL, 16);
    EXPECT_EQ(map.TranslateIndex(1), 6u);
    EXPECT_EQ(map.TranslateIndex(0xDEADBEEF), 7u);
}

TEST(HashMapTest, TestUnmixInvertsTheIndexMixing) {
    // The three lowest mixed bits are dropped, so all eight values of `low` must give one index.
    // What remains is multiplied by a constant: 0 stays 0, and 40 gives 40 times that constant.
    for (uint32 low = 0; low < 8; low++)
        EXPECT_EQ(TranslateHashMapIndex(Unmix(low)), 0u) << low;
    for (uint32 low = 0; low < 8; low++)
        EXPECT_EQ(TranslateHashMapIndex(Unmix(40 << 3 | low)), 40u * 0x9E3779B1u) << low;
}

TEST(HashMapTest, CapacityIsRoundedToAPowerOfTwo) {
    // Requests round up to the next power of two, with 2 as the least, which zero and negative
    // requests get as well.
    struct Case {
        int requested, capacity;
    } cases[] = {{-5, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {16, 16}, {100, 128}, {1024, 1024}};
    for (const Case& c : cases) {
        HashMap<uint32> map(NULL, c.requested);
        EXPECT_EQ(map.Capacity, c.capacity) << c.requested;
        EXPECT_EQ(map.CapacityMask, c.capacity - 1);
        EXPECT_EQ(map.ChainLength, 64);
        // A null hash function stands for Murmur::EncryptData.
        EXPECT_EQ(map.Hash, (HashFunction)Murmur::EncryptData);
        map.Put(7u, 70u); // even the smallest map takes entries
        EXPECT_EQ(map.Get(7u), 70u);
    }
}

TEST(HashMapTest, GrowsWhenANewKeyWouldReachHalfFull) {
    for (int capacity : {4, 8, 16, 64, 1024}) {
        HashMap<uint32> map(NULL, capacity);
        uint32 key = 1;
        for (; key < (uint32)capacity / 2; key++)
            map.Put(key, key * 10);
        EXPECT_EQ(map.Capacity, capacity) << "holds C/2 - 1 entries";
        EXPECT_EQ(map.Count, capacity / 2 - 1);
        // Re-putting an existing key never grows the map.
        map.Put(1u, 11u);
        EXPECT_EQ(map.Capacity, capacity);
        // After the loop `key` is capacity / 2. With 16 slots the keys 1 to 7 are in, and key 8
        // would be the eighth entry, exactly half, so the map doubles to 32.
        map.Put(key, key * 10);
        EXPECT_EQ(map.Capacity, capacity * 2) << capacity;
        EXPECT_EQ(map.Count, capacity / 2);
        for (uint32 k = 1; k <= key; k++)
            EXPECT_EQ(map.Get(k), k == 1 ? 11u : k * 10);
        EXPECT_TRUE(Whole(map));
    }
}

TEST(HashMapTest, RePutReplacesInPlace) {
    HashMap<uint32> map(NULL, 16);
    map.Put(5u, 1u);
    map.Put(6u, 2u);
    map.Put(7u, 3u);
    // Putting a key that is already there changes its value but not its place: 5 stays first in
    // the order.
    map.Put(5u, 4u);
    EXPECT_EQ(map.Count, 3);
    EXPECT_EQ(map.Get(5u), 4u);
    EXPECT_EQ(OrderedKeys(map), (Keys{5, 6, 7}));
    EXPECT_TRUE(Whole(map));
}

TEST(HashMapTest, RemovalKeepsTheOrderOfTheRest) {
    // Puts and removals run from left to right, and `order` is what must remain. The cases take
    // out the first, middle and last entry, neighbours, everything, and a key that was never
    // there.
    struct Case {
        Keys put, remove, order;
    } cases[] = {
        {{10, 20, 30}, {20}, {10, 30}},
        {{10, 20, 30}, {10}, {20, 30}},
        {{10, 20, 30}, {30}, {10, 20}},
        {{10, 20, 30}, {20, 10, 30}, {}},
        {{10, 20, 30, 40}, {30, 20}, {10, 40}},
        {{10}, {10}, {}},
        {{10, 20}, {99}, {10, 20}},
    };
    for (const Case& c : cases) {
        HashMap<uint32> map(NULL, 16);
        for (uint32 key : c.put)
            map.Put(key, key);
        for (uint32 key : c.remove)
            map.Remove(key);
        EXPECT_EQ(OrderedKeys(map), c.order);
        EXPECT_EQ(SteppedKeys(map), c.order);
        EXPECT_TRUE(Whole(map));
    }

    // Emptied by removal, then refilled: the order starts afresh.
    HashMap<uint32> map(NULL, 16);
    map.Put(1u, 1u);
    map.Put(2u, 2u);
    map.Put(3u, 3u);
    EXPECT_TRUE(map.Remove(2u));
    EXPECT_FALSE(map.Remove(2u));
    map.Remove(1u);
    map.Remove(3u);
    // The last removal must reset both ends, or the next Put would link its entry to a key that is
    // gone.
    EXPECT_EQ(map.FirstKey, 0u);
    EXPECT_EQ(map.LastKey, 0u);
    map.Put(4u, 4u);
    EXPECT_EQ(OrderedKeys(map), (Keys{4}));
}

TEST(HashMapTest, KeysSharingAHomeSlotStayFindable) {
    // Three keys that all want slot 3 of 16, so two of them have to settle further along the
    // window.
    Keys keys = KeysWithHome(3, 16, 3);
    HashMap<uint32> map(NULL, 16);
    for (uint32 key : keys)
        map.Put(key, key);
    // This leaves a gap at the front of the window. Lookups for the other two keys must go past it
    // instead of taking it for the end.
    EXPECT_TRUE(map.Remove(keys[0]));
    EXPECT_TRUE(map.Exists(keys[1]));
    EXPECT_TRUE(map.Exists(keys[2]));
    uint32 slot = map.FindKey(keys[1]);
    // Put has to search the window for the key before it takes the freed slot; otherwise the key
    // would be stored twice.
    map.Put(keys[1], 99u);
    EXPECT_EQ(map.FindKey(keys[1]), slot) << "replaced where it was, not in the freed slot";
    EXPECT_EQ(map.Get(keys[1]), 99u);
    EXPECT_EQ(map.Count, 2);
    // The freed slot is reused by the next new key of that window.
    map.Put(keys[0], 1u);
    EXPECT_EQ(map.Count, 3);
    // The order follows the time of insertion, not the slot: the first key was removed and put
    // back, so it now comes last.
    EXPECT_EQ(OrderedKeys(map), (Keys{keys[1], keys[2], keys[0]}));
    EXPECT_TRUE(Whole(map));
}

TEST(HashMapTest, MissesAndAbsentKeys) {
    struct Value {
        uint32 A;
        float B;
        void* C;
    };
    HashMap<Value> map(NULL, 8);
    Value stored = {1, 2.0f, &map};
    map.Put(1u, stored);

    // Get on an absent key gives a value whose bytes are all zero, for a struct with a float and a
    // pointer as much as for a number.
    Value absent = map.Get(2u);
    const uint8* bytes = (const uint8*)&absent;
    for (size_t i = 0; i < sizeof absent; i++)
        EXPECT_EQ(bytes[i], 0) << i;

    Value out = {7, 7.0f, NULL};
    // A miss returns false and leaves the caller's value as it was; the 7 set above is still
    // there.
    EXPECT_FALSE(map.GetIfExists(2u, &out));
    EXPECT_EQ(out.A, 7u);
    EXPECT_TRUE(map.GetIfExists(1u, &out));
    EXPECT_EQ(out.C, (void*)&map);
    EXPECT_FALSE(map.Exists(2u));
    EXPECT_FALSE(map.Remove(2u));
    EXPECT_EQ(map.FindKey(2u), HashMap<Value>::NotFound);
    // This form returns 0 for an absent key, which could also be a real key. The form with an out
    // parameter tells the two apart through its result and leaves `next` alone on a miss.
    EXPECT_EQ(map.GetNextKey(2u), 0u);
    uint32 next = 5;
    EXPECT_FALSE(map.GetNextKey(2u, &next));
    EXPECT_EQ(next, 5u);
}

TEST(HashMapTest, TextKeysUseTheMapsHash) {
    HashMap<int> map(NULL, 8);
    map.Put("player", 1);
    // Only the hash of a text is stored as the key, so the entry can also be reached by that
    // number.
    EXPECT_EQ(map.Get(Murmur::EncryptString("player")), 1);
    EXPECT_TRUE(map.Exists("player"));
    EXPECT_FALSE(map.Exists("Player"));
    int out = 0;
    EXPECT_TRUE(map.GetIfExists("player", &out));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(map.HashText(NULL), map.HashText(""));
    EXPECT_TRUE(map.Remove("player"));
    EXPECT_EQ(map.Count, 0);

    // Two texts with one hash are one key; the map never compares texts.
    HashMap<int> same([](const void*, size_t) -> uint32 { return 42; }, 8);
    same.Put("first", 1);
    same.Put("second", 2);
    EXPECT_EQ(same.Count, 1);
    EXPECT_EQ(same.Get("first"), 2);
    EXPECT_EQ(same.Get(42u), 2);
}

TEST(HashMapTest, ClearEmptiesAndKeepsCapacity) {
    HashMap<uint32> map(NULL, 8);
    for (uint32 key = 1; key <= 20; key++)
        map.Put(key, key);
    // Twenty keys take the map from 8 slots to 64, as 32 slots hold at most 15. Clear must keep
    // the 64.
    int capacity = map.Capacity;
    map.Clear();
    EXPECT_EQ(map.Count, 0);
    EXPECT_EQ(map.Capacity, capacity);
    EXPECT_TRUE(OrderedKeys(map).empty());
    EXPECT_TRUE(SlotKeys(map).empty());
    EXPECT_FALSE(map.Exists(5u));

    // Keys put in after Clear must form a new order with nothing of the old twenty in it.
    for (uint32 key = 100; key < 105; key++)
        map.Put(key, key + 1);
    EXPECT_EQ(OrderedKeys(map), (Keys{100, 101, 102, 103, 104}));
    EXPECT_TRUE(Whole(map));
}

TEST(HashMapTest, OrderSurvivesGrowth) {
    HashMap<uint32> map(NULL, 4);
    Keys keys;
    std::mt19937 random(7);
    for (int i = 0; i < 500; i++) {
        uint32 key = random();
        // Putting a repeated key would keep its old place, while `keys` would list it twice, so
        // repeats are skipped.
        if (map.Exists(key))
            continue;
        keys.push_back(key);
        map.Put(key, (uint32)i);
    }
    EXPECT_GE(map.Capacity, 1024);
    EXPECT_EQ(OrderedKeys(map), keys);
    EXPECT_EQ(SteppedKeys(map), keys);
    EXPECT_TRUE(Whole(map));
}

// Key 0 is an ordinary key: it is found, walked in its place, and never cuts
// the order of the other entries short.
TEST(HashMapTest, KeyZeroTakesPartInTheOrder) {
    // Key 0 is put first, in the middle and last, then removed itself or loses a neighbour. The
    // final case puts it twice, and it keeps its first place.
    struct Case {
        Keys put, remove, order;
    } cases[] = {
        {{0}, {}, {0}},
        {{0, 1, 2}, {}, {0, 1, 2}},
        {{1, 0, 2}, {}, {1, 0, 2}},
        {{1, 2, 0}, {}, {1, 2, 0}},
        {{1, 0, 2}, {0}, {1, 2}},
        {{0, 1, 2}, {0}, {1, 2}},
        {{1, 2, 0}, {0}, {1, 2}},
        {{1, 0, 2}, {1}, {0, 2}},
        {{1, 0, 2}, {2}, {1, 0}},
        {{1, 0, 2}, {1, 2}, {0}},
        {{0, 1}, {0, 1}, {}},
        {{1, 0, 2, 0, 3}, {}, {1, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        HashMap<uint32> map(NULL, 16);
        // The added 100 keeps the value of key 0 apart from the 0 that Get returns for an absent
        // key.
        for (uint32 key : c.put)
            map.Put(key, key + 100);
        for (uint32 key : c.remove)
            map.Remove(key);
        EXPECT_EQ(OrderedKeys(map), c.order);
        EXPECT_EQ(SteppedKeys(map), c.order);
        EXPECT_TRUE(Whole(map));
        for (uint32 key : c.order)
            EXPECT_EQ(map.Get(key), key + 100);
    }

    // Across growth, and with a key appended after key 0 was removed.
    HashMap<uint32> map(NULL, 4);
    map.Put(0u, 1u);
    for (uint32 key = 1; key < 40; key++)
        map.Put(key, key);
    Keys expected;
    for (uint32 key = 0; key < 40; key++)
        expected.push_back(key);
    EXPECT_EQ(OrderedKeys(map), expected);
    // Removed and put back, key 0 belongs at the end, so `expected` moves it from the front to the
    // back.
    map.Remove(0u);
    map.Put(0u, 5u);
    expected.erase(expected.begin());
    expected.push_back(0);
    EXPECT_EQ(OrderedKeys(map), expected);
    EXPECT_TRUE(Whole(map));
}

TEST(HashMapTest, SlotWalkMayRemoveWhatItVisits) {
    HashMap<uint32> map(NULL, 16);
    for (uint32 key = 1; key <= 7; key++)
        map.Put(key, key);
    // Seven entries are the most that 16 slots hold without growing. The walk that removes each
    // key as it comes must see the same keys, in the same sequence, as this undisturbed one.
    Keys before = SlotKeys(map);
    Keys visited;
    map.WithAll([&](uint32 key, uint32) {
        visited.push_back(key);
        map.Remove(key);
    });
    EXPECT_EQ(visited, before);
    EXPECT_EQ(map.Count, 0);

    // Removing only some (the scene drops empty object lists this way).
    for (uint32 key = 1; key <= 7; key++)
        map.Put(key, key % 2);
    // The callback does nothing; the checks below need ForAll to leave the map as it is. The walk
    // after it drops the keys with value 0, which are the even ones.
    map.ForAll([](uint32, uint32) {});
    map.WithAll([&](uint32 key, uint32 value) {
        if (value == 0)
            map.Remove(key);
    });
    EXPECT_EQ(OrderedKeys(map), (Keys{1, 3, 5, 7}));
    EXPECT_TRUE(Whole(map));
}

// The ordered walk visits, in order, every entry still present when reached,
// whatever the callback removes.
TEST(HashMapTest, OrderedWalkMayRemoveAnything) {
    // `removals` pairs a key with the keys to take out, in that order, while it is being visited.
    // `visited` is what the walk must report and `left` what the map must still hold.
    struct Case {
        const char* name;
        Keys put;
        // At the visit of a key, remove these keys.
        std::vector<std::pair<uint32, Keys>> removals;
        Keys visited, left;
    } cases[] = {
        {"the visited one", {1, 2, 3, 4}, {{1, {1}}, {2, {2}}, {3, {3}}, {4, {4}}}, {1, 2, 3, 4}, {}},
        {"the next one", {1, 2, 3, 4}, {{1, {2}}}, {1, 3, 4}, {1, 3, 4}},
        {"the visited and the next", {1, 2, 3, 4}, {{1, {1, 2}}}, {1, 3, 4}, {3, 4}},
        {"the next and the visited", {1, 2, 3, 4}, {{2, {3, 2}}}, {1, 2, 4}, {1, 4}},
        {"the last from the first", {1, 2, 3}, {{1, {3}}}, {1, 2}, {1, 2}},
        {"all the rest", {1, 2, 3, 4}, {{2, {3, 4}}}, {1, 2}, {1, 2}},
        {"everything", {1, 2, 3, 4}, {{1, {4, 3, 2, 1}}}, {1}, {}},
        {"already visited ones", {1, 2, 3, 4}, {{3, {1, 2}}}, {1, 2, 3, 4}, {3, 4}},
        {"key zero ahead", {5, 0, 6}, {{5, {0}}}, {5, 6}, {5, 6}},
        {"key zero visited", {5, 0, 6}, {{0, {0}}}, {5, 0, 6}, {5, 6}},
    };
    for (const Case& c : cases) {
        HashMap<uint32> map(NULL, 16);
        for (uint32 key : c.put)
            map.Put(key, key);
        Keys visited;
        map.WithAllOrdered([&](uint32 key, uint32 value) {
            EXPECT_EQ(value, key);
            visited.push_back(key);
            // If key 2 is removed during the visit of key 1, the walk must go on to 3. It
            // therefore cannot rely on a successor it noted before the callback ran.
            for (auto& removal : c.removals) {
                if (removal.first == key) {
                    for (uint32 gone : removal.second)
                        map.Remove(gone);
                }
            }
        });
        EXPECT_EQ(visited, c.visited) << c.name;
        EXPECT_EQ(OrderedKeys(map), c.left) << c.name;
        EXPECT_TRUE(Whole(map)) << c.name;
    }
}

TEST(HashMapTest, OrderedWalksNestAndSurviveClear) {
    HashMap<uint32> map(NULL, 16);
    for (uint32 key = 1; key <= 4; key++)
        map.Put(key, key);
    std::vector<std::pair<uint32, uint32>> pairs;
    // Both walks stand on key 1 when the inner one removes key 2, so the removal has to move both
    // on. Three keys are left for each walk, which makes nine pairs.
    map.WithAllOrdered([&](uint32 outer, uint32) {
        map.WithAllOrdered([&](uint32 inner, uint32) {
            pairs.push_back({outer, inner});
            if (outer == 1 && inner == 1)
                map.Remove(2); // both walks skip it
        });
    });
    std::vector<std::pair<uint32, uint32>> expected = {{1, 1}, {1, 3}, {1, 4}, {3, 1}, {3, 3},
                                                       {3, 4}, {4, 1}, {4, 3}, {4, 4}};
    EXPECT_EQ(pairs, expected);

    Keys visited;
    map.WithAllOrdered([&](uint32 key, uint32) {
        visited.push_back(key);
        // Clear takes away all that was still ahead, so the walk ends after its first visit.
        map.Clear();
    });
    EXPECT_EQ(visited, (Keys{1}));
    EXPECT_EQ(map.Count, 0);

    // A callback that throws leaves no walk registered behind.
    map.Put(9u, 9u);
    map.Put(10u, 10u);
    EXPECT_THROW(map.WithAllOrdered([](uint32, uint32) { throw "native error"; }), const char*);
    // The walk that threw was standing on key 9. Removing that key would reach the abandoned walk
    // if it were still registered.
    map.Remove(9u);
    EXPECT_EQ(OrderedKeys(map), (Keys{10}));
}

// Adding keys from a walk is against the rules, but even a growth of the map
// under a walk must not touch freed memory or lose entries.
TEST(HashMapTest, AddingDuringAWalkStaysSafe) {
    HashMap<uint32> map(NULL, 4);
    map.Put(1u, 1u);
    Keys visited;
    map.WithAllOrdered([&](uint32 key, uint32) {
        visited.push_back(key);
        // Forty new keys on 4 slots force several growths during a single callback. The test does
        // not say which of them the walk then visits, only that key 1 came first and that 41
        // entries are there.
        if (key == 1)
            for (uint32 added = 100; added < 140; added++)
                map.Put(added, added);
    });
    ASSERT_FALSE(visited.empty());
    EXPECT_EQ(visited[0], 1u);
    EXPECT_EQ(map.Count, 41);

    int calls = 0;
    map.WithAll([&](uint32, uint32) {
        // The counter lets only the first call add keys. The slot array is replaced under the
        // walk, and all 41 + 100 entries must be there afterwards.
        if (calls++ == 0)
            for (uint32 added = 200; added < 300; added++)
                map.Put(added, added);
    });
    EXPECT_EQ(map.Count, 141);
    EXPECT_TRUE(Whole(map));
}

TEST(HashMapTest, FullProbeWindowGrowsTheMap) {
    // 65 keys with one home slot in 256: the window of the 65th holds 64
    // other keys although the map is only a quarter full.
    Keys keys = KeysWithHome(0, 256, 65);
    HashMap<uint32> map(NULL, 256);
    for (uint32 key : keys)
        map.Put(key, key ^ 0xABCD);
    // The 65th key finds no room and the map doubles. One more bit of the index then counts, which
    // parts the keys between the homes 0 and 256, so ChainLength can stay 64.
    EXPECT_EQ(map.Capacity, 512);
    EXPECT_EQ(map.ChainLength, 64);
    EXPECT_EQ(OrderedKeys(map), keys);
    for (uint32 key : keys)
        EXPECT_EQ(map.Get(key), key ^ 0xABCD);
    EXPECT_TRUE(Whole(map));
}

TEST(HashMapTest, KeysThatCollideAtEverySizeLengthenTheWindow) {
    // Eight keys with exactly one spread index share a home at every
    // capacity, so growth cannot part them; a short window shows what a
    // pathological cluster of 65 would do to the usual one of 64.
    Keys keys;
    for (uint32 low = 0; low < 8; low++)
        keys.push_back(Unmix(low));
    HashMap<uint32> map(NULL, 16);
    // Has to be set before the first Put. Eight keys with one home cannot fit into a window of 4,
    // so the map must lengthen it to at least 8.
    map.ChainLength = 4;
    for (uint32 key : keys)
        map.Put(key, key + 1);
    // Twenty ordinary keys follow, to show that the map still works normally with the longer
    // window.
    for (uint32 key = 1000; key < 1020; key++)
        map.Put(key, key + 1);
    EXPECT_GE(map.ChainLength, 8);
    // 28 is the number of entries, 8 + 20. A map that kept doubling to part the eight keys would
    // go past this limit.
    EXPECT_LE(map.Capacity, 64 * 28 * 2) << "growth stays bounded";
    for (uint32 key : keys)
        EXPECT_EQ(map.Get(key), key + 1);
    for (uint32 key = 1000; key < 1020; key++)
        EXPECT_EQ(map.Get(key), key + 1);
    EXPECT_TRUE(Whole(map));

    // Growth keeps them too, though the move lengthens the window as needed.
    map.Resize();
    for (uint32 key : keys)
        EXPECT_EQ(map.Get(key), key + 1);
    EXPECT_TRUE(Whole(map));
}

// Under steady add/remove churn the removed slots, which misses must probe
// past, are tidied away before they fill the map; the capacity stays.
TEST(HashMapTest, ChurnNeitherGrowsTheMapNorFillsItWithRemovedSlots) {
    HashMap<uint32> map(NULL, 64);
    std::mt19937 random(3);
    // The live keys as a queue: each step removes the oldest and adds a new one, so the number of
    // entries stays at about twenty while removed slots pile up.
    std::list<uint32> live;
    for (int i = 0; i < 20; i++) {
        uint32 key = random();
        map.Put(key, key);
        live.push_back(key);
    }
    for (int step = 0; step < 20000; step++) {
        map.Remove(live.front());
        live.pop_front();
        uint32 key = random();
        map.Put(key, key);
        live.push_back(key);

        // Counts the slots that hold an entry or the mark of a removed one. They must stay below
        // three quarters, here 48 of 64, so that a miss still finds an empty slot to stop at.
        int taken = 0;
        for (int32 i = 0; i < map.Capacity; i++)
            taken += map.Data[i].Used || map.Data[i].Removed;
        ASSERT_LT(taken, map.Capacity - map.Capacity / 4) << step;
    }
    EXPECT_EQ(map.Capacity, 64);
    EXPECT_EQ(OrderedKeys(map), Keys(live.begin(), live.end()));
    EXPECT_TRUE(Whole(map));
}

TEST(HashMapTest, BytesRoundTrip) {
    // These nine keys are cleared again before the real ones go in, and none of them may turn up
    // in the bytes.
    HashMap<uint32> map(NULL, 16);
    for (uint32 key = 1; key <= 9; key++)
        map.Put(key * 7919, key * 31);
    map.Clear();
    for (uint32 key = 0; key < 12; key++)
        map.Put(key * 104729, key + 5);

    // With true each record is a key and its value, with false further down the value alone. The
    // caller owns the block and releases it with Memory::Free.
    uint8* bytes = map.GetBytes(true);
    ASSERT_NE(bytes, nullptr);
    // Exactly 8 little-endian bytes per entry, in slot order.
    Keys slotOrder = SlotKeys(map);
    ASSERT_EQ((int)slotOrder.size(), 12);
    for (int i = 0; i < 12; i++) {
        const uint8* record = bytes + i * 8;
        // The highest byte is cast first, since a byte of 0x80 or more shifted left by 24 does not
        // fit the int it is promoted to.
        uint32 key = record[0] | record[1] << 8 | record[2] << 16 | (uint32)record[3] << 24;
        uint32 value = record[4] | record[5] << 8 | record[6] << 16 | (uint32)record[7] << 24;
        EXPECT_EQ(key, slotOrder[i]);
        EXPECT_EQ(value, map.Get(key));
    }

    HashMap<uint32> copy(NULL, 16);
    // Twelve entries are too many for 16 slots, so reading also grows the copy. The records hold
    // no links, so keys and values are compared but not the insertion order.
    EXPECT_TRUE(copy.FromBytes(bytes, (size_t)map.Count * 8, map.Count));
    EXPECT_EQ(copy.Count, map.Count);
    for (uint32 key : slotOrder)
        EXPECT_EQ(copy.Get(key), map.Get(key));
    EXPECT_TRUE(Whole(copy));
    Memory::Free(bytes);

    uint8* values = map.GetBytes(false);
    ASSERT_NE(values, nullptr);
    for (int i = 0; i < 12; i++) {
        uint32 value;
        // Copying the bytes out avoids reading a uint32 through a byte pointer that may not be
        // aligned for it.
        memcpy(&value, values + i * 4, 4);
        EXPECT_EQ(value, map.Get(slotOrder[i]));
    }
    Memory::Free(values);

    HashMap<uint32> empty(NULL, 4);
    // An empty map still gives a block that is not null and that must be freed like the others.
    uint8* none = empty.GetBytes(true);
    EXPECT_NE(none, nullptr);
    Memory::Free(none);
}

TEST(HashMapTest, FromBytesRejectsCountsBeyondTheBytes) {
    uint8 bytes[24] = {1, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 20, 0, 0, 0, 3, 0, 0, 0, 30, 0, 0, 0};
    // Three records need 3 * 8 = 24 bytes, so 23 bytes or a count of 4 is refused and the map
    // stays empty. 0x7FFFFFFF * 8 cut to a signed 32-bit number would be -8, which must not pass
    // as small enough. Null data is accepted only together with a count of 0.
    struct Case {
        const void* data;
        size_t size;
        int count;
        bool ok;
        int entries;
    } cases[] = {
        {bytes, 24, 3, true, 3},
        {bytes, 24, 2, true, 2},
        {bytes, 23, 3, false, 0},
        {bytes, 24, 4, false, 0},
        {bytes, 24, -1, false, 0},
        {bytes, 24, 0x7FFFFFFF, false, 0},
        {NULL, 24, 3, false, 0},
        {NULL, 0, 0, true, 0},
        {bytes, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        HashMap<uint32> map(NULL, 16);
        EXPECT_EQ(map.FromBytes(c.data, c.size, c.count), c.ok) << c.size << " " << c.count;
        EXPECT_EQ(map.Count, c.entries);
    }
    HashMap<uint32> map(NULL, 16);
    map.FromBytes(bytes, sizeof bytes, 3);
    // The entries are put in as the records are read, so the insertion order is that of the bytes.
    EXPECT_EQ(OrderedKeys(map), (Keys{1, 2, 3}));
    EXPECT_EQ(map.Get(2u), 20u);
}

// Counts the tracked blocks of one label, so that what other threads of the
// test program allocate meanwhile does not count.
static size_t TrackedWithLabel(const char* label) {
    size_t count = 0;
    // A name can be null, which strcmp does not accept, so that is tested first. The comparison
    // adds 1 for a match and 0 otherwise.
    for (const char* name : Memory::TrackedMemoryNames)
        count += name && strcmp(name, label) == 0;
    return count;
}

TEST(HashMapTest, SlotArrayKeepsItsMemoryLabelAndIsFreed) {
    // The switch belongs to the whole program, so its old value is put back at the end for the
    // tests that follow.
    bool saved = Memory::IsTracking;
    Memory::IsTracking = true;
    {
        HashMap<uint32> map(NULL, 4);
        EXPECT_STREQ(Memory::GetName(map.Data), "HashMap::Data");
        // Tracking a block that is already tracked gives it the new label. The 99 puts that follow
        // replace the slot array several times, and the label has to move along each time.
        Memory::Track(map.Data, "Test::Globals");
        for (uint32 key = 1; key < 100; key++)
            map.Put(key, key);
        EXPECT_STREQ(Memory::GetName(map.Data), "Test::Globals");
        EXPECT_EQ(TrackedWithLabel("Test::Globals"), 1u) << "the grown slots keep the label, the old ones are gone";
    }
    // The map went out of scope with the block above, so its destructor must have released the
    // last slot array.
    EXPECT_EQ(TrackedWithLabel("Test::Globals"), 0u);
    Memory::IsTracking = saved;
}

// A map on the caller's slots allocates nothing until it grows, then moves
// to slots of its own with every entry and the order kept, and never frees
// the caller's (the sanitizer build would report a bad free).
// Reserving room for n entries grows the map once, to the capacity at which
// n entries go in without growing again; the entries it holds keep their
// values and order.
TEST(HashMapTest, ReserveGrowsOnceForTheEntriesToCome) {
    for (int reserved : {0, 1, 7, 8, 74, 100}) {
        HashMap<uint32> map(NULL, 4);
        map.Put(3u, 30u);
        map.Put(1u, 10u);
        map.Reserve(reserved);
        int32 capacity = map.Capacity;
        // Half the capacity must be above n and a quarter must not, which leaves one power of two:
        // 7 entries need 16 slots, 8 need 32. The map already holds two entries, so smaller
        // requests count as 2.
        EXPECT_GT(capacity / 2, std::max(reserved, 2)) << reserved;
        EXPECT_LE(capacity / 4, std::max(reserved, 2)) << reserved << ": no larger than needed";
        // Keys start at 10 to stay clear of 1 and 3, and filling stops at the reserved number,
        // which must not have caused a growth.
        for (uint32 key = 10; map.Count < reserved; key++)
            map.Put(key, key);
        EXPECT_EQ(map.Capacity, capacity) << reserved;
        EXPECT_EQ(map.Get(3u), 30u);
        EXPECT_EQ(OrderedKeys(map)[0], 3u);
        EXPECT_TRUE(Whole(map));
    }
}

// A copy holds the same entries in the same order, takes later changes of
// its own, and leaves the source and the source's slots alone.
TEST(HashMapTest, CopyFromMakesAnIndependentEqualMap) {
    HashMapElement<uint32> slots[16] = {};
    HashMap<uint32> source(NULL, 16, slots);
    for (uint32 key : {9u, 0u, 4u, 77u})
        source.Put(key, key + 1);
    // Leaves a removed slot in the source, which must not turn into an entry of the copy.
    source.Remove(4u);
    // The copy starts with as many slots as the source, more, or fewer, and each time ends with
    // the source's 16.
    for (int capacity : {16, 64, 2}) {
        HashMap<uint32> copy(NULL, capacity);
        copy.Put(5u, 5u); // replaced by the copy
        copy.CopyFrom(source);
        EXPECT_EQ(copy.Capacity, 16);
        EXPECT_EQ(OrderedKeys(copy), (Keys{9, 0, 77})) << capacity;
        EXPECT_FALSE(copy.Exists(5u));
        EXPECT_TRUE(Whole(copy));
        EXPECT_NE(copy.Data, slots);
        // Changes to the copy must not show in the source, so the two may not share slots.
        copy.Put(1u, 2u);
        copy.Remove(9u);
        EXPECT_EQ(OrderedKeys(source), (Keys{9, 0, 77}));
        EXPECT_EQ(OrderedKeys(copy), (Keys{0, 77, 1}));
        EXPECT_TRUE(Whole(copy));
    }
}

TEST(HashMapTest, CallersSlotsServeUntilTheFirstGrowth) {
    bool saved = Memory::IsTracking;
    Memory::IsTracking = true;
    size_t before = Memory::TrackedMemory.size();
    // The slots start out zeroed, so none is marked as used or removed. They are declared outside
    // the block and so outlive the map that works on them.
    HashMapElement<uint32> slots[8] = {};
    {
        HashMap<uint32> map(NULL, 8, slots);
        EXPECT_EQ(map.Data, slots);
        EXPECT_EQ(map.Capacity, 8);
        for (uint32 key : {7u, 0u, 3u})
            map.Put(key, key + 100);
        EXPECT_EQ(map.Data, slots);
        // Tracking is on, so a block allocated by the map would show up in this count.
        EXPECT_EQ(Memory::TrackedMemory.size(), before);
        EXPECT_TRUE(Whole(map));
        map.Put(9u, 109u); // the fourth key reaches half
        EXPECT_NE(map.Data, slots);
        EXPECT_EQ(map.Capacity, 16);
        EXPECT_EQ(Memory::TrackedMemory.size(), before + 1);
        EXPECT_EQ(OrderedKeys(map), (Keys{7, 0, 3, 9}));
        for (uint32 key : {7u, 0u, 3u, 9u})
            EXPECT_EQ(map.Get(key), key + 100);
        EXPECT_TRUE(Whole(map));
    }
    // The map's own 16 slots are gone with it, and the count is back where it started.
    EXPECT_EQ(Memory::TrackedMemory.size(), before);

    // Storage that is no power of two is not used.
    HashMapElement<uint32> odd[6] = {};
    HashMap<uint32> fallback(NULL, 6, odd);
    // Six slots would have to round up to 8, which the caller's array does not have, so the map
    // makes slots of its own.
    EXPECT_NE(fallback.Data, odd);
    EXPECT_EQ(fallback.Capacity, 8);
    Memory::IsTracking = saved;
}

// Random operations against std::unordered_map plus an insertion-order list,
// over a small key space (so keys recur, collide and include 0) mixed with
// wide random keys.
TEST(HashMapTest, AgreesWithAReferenceOverRandomOperations) {
    for (int capacity : {2, 4, 16, 128}) {
        std::mt19937 random(1234 + capacity);
        HashMap<uint32> map(NULL, capacity);
        std::unordered_map<uint32, uint32> values;
        std::list<uint32> order;
        // Three keys in four are below 300, so puts, removals and lookups often meet the same key;
        // the rest spread over all 32 bits.
        auto randomKey = [&]() -> uint32 { return random() % 4 ? random() % 300 : (uint32)random(); };
        auto forget = [&](uint32 key) {
            values.erase(key);
            order.remove(key);
        };

        for (int step = 0; step < 40000; step++) {
            // Out of 100 steps, about 45 put, 30 remove, 20 look up, 4 walk and remove, and 1
            // clears the map.
            int op = random() % 100;
            uint32 key = randomKey();
            if (op < 45) {
                uint32 value = random();
                map.Put(key, value);
                // Has to come before the value is stored, since afterwards the key would look
                // known and never enter the order.
                if (!values.count(key))
                    order.push_back(key);
                values[key] = value;
            }
            else if (op < 75) {
                // Remove reports whether the key was there. It is compared with the reference
                // before `forget` erases the key there too.
                ASSERT_EQ(map.Remove(key), values.count(key) == 1) << step;
                forget(key);
            }
            else if (op < 95) {
                auto found = values.find(key);
                uint32 out = 0xFEEDu;
                ASSERT_EQ(map.Exists(key), found != values.end()) << step;
                ASSERT_EQ(map.GetIfExists(key, &out), found != values.end()) << step;
                ASSERT_EQ(map.Get(key), found != values.end() ? found->second : 0u) << step;
                ASSERT_EQ(out, found != values.end() ? found->second : 0xFEEDu) << step;
            }
            else if (op < 99) {
                // An ordered walk that removes some entries as it goes.
                Keys expected, visited;
                // Plays the walk through on a copy of the order to learn what it must visit. For
                // 3, 4, 5, 8 it visits 3 and removes it, visits 4 and removes 5, then visits 8, so
                // `expected` is 3, 4, 8.
                std::list<uint32> remaining = order;
                for (auto it = remaining.begin(); it != remaining.end();) {
                    uint32 current = *it;
                    expected.push_back(current);
                    if (current % 3 == 0) // remove the visited one
                        it = remaining.erase(it);
                    else if (current % 3 == 1 && std::next(it) != remaining.end()) { // remove the next one
                        remaining.erase(std::next(it));
                        ++it;
                    }
                    else
                        ++it;
                }
                map.WithAllOrdered([&](uint32 current, uint32 value) {
                    visited.push_back(current);
                    // Has to come before `forget`: looking up an erased key with [] would add it
                    // to the reference again.
                    EXPECT_EQ(value, values[current]);
                    if (current % 3 == 0) {
                        map.Remove(current);
                        forget(current);
                    }
                    else if (current % 3 == 1) {
                        uint32 next;
                        // False at the last entry, where there is no successor to remove, just as
                        // the rehearsal above checks for the end of its list.
                        if (map.GetNextKey(current, &next)) {
                            map.Remove(next);
                            forget(next);
                        }
                    }
                });
                ASSERT_EQ(visited, expected) << step;
            }
            else {
                map.Clear();
                values.clear();
                order.clear();
            }

            // The full comparison is slow, so it runs on every 97th step and after each walk or
            // clear, the operations that change the most at once.
            if (step % 97 == 0 || op >= 95) {
                ASSERT_EQ(map.Count, (int)values.size()) << step;
                ASSERT_EQ(OrderedKeys(map), Keys(order.begin(), order.end())) << step;
                ASSERT_EQ(SteppedKeys(map), Keys(order.begin(), order.end())) << step;
                ASSERT_TRUE(Whole(map)) << step;
                Keys slots = SlotKeys(map);
                // Slot order has no counterpart in the reference, so both lists are sorted and
                // only their contents are compared.
                std::sort(slots.begin(), slots.end());
                Keys expected(order.begin(), order.end());
                std::sort(expected.begin(), expected.end());
                ASSERT_EQ(slots, expected) << step;
            }
        }
    }
}

TEST(ChainedHashMapTest, KeysSharingABucketAreKeptAcrossGrowth) {
    Keys keys = KeysWithHome(5, 16, 3);
    ChainedHashMap<int> map(NULL, 16);
    for (size_t i = 0; i < keys.size(); i++)
        map.Put(keys[i], (int)i + 1);
    // Count is the number of used heads and not of entries: three keys in one bucket count as one.
    EXPECT_EQ(map.Count, 1) << "one used head";
    // Points into the map's own slots, so it is used only up to the loop below that makes the map
    // grow.
    ChainedHashMapElement<int>* head = map.GetElement(keys[0]);
    EXPECT_EQ(head->Key, keys[0]);
    EXPECT_EQ(head->OverflowCount, 2);
    EXPECT_EQ(head->Overflow[0].Key, keys[1]);
    EXPECT_EQ(head->Overflow[1].Key, keys[2]);

    map.Put(keys[2], 30);
    EXPECT_EQ(head->OverflowCount, 2) << "replaced, not added";

    // Adds keys until the capacity changes. They start far above the three colliding ones, so none
    // of those is overwritten.
    for (uint32 key = 100000; map.Capacity == 16; key++)
        map.Put(key, 7);
    EXPECT_EQ(map.Capacity, 32);
    int out = 0;
    EXPECT_TRUE(map.GetIfExists(keys[0], &out));
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(map.GetIfExists(keys[1], &out));
    EXPECT_EQ(out, 2);
    EXPECT_TRUE(map.GetIfExists(keys[2], &out));
    EXPECT_EQ(out, 30);
    out = -1;
    EXPECT_FALSE(map.GetIfExists(99u, &out));
    EXPECT_EQ(out, -1);
    EXPECT_EQ(map.FindKey(99u), nullptr);
}

TEST(ChainedHashMapTest, AgreesWithAReference) {
    std::mt19937 random(99);
    ChainedHashMap<uint32> map(NULL, 4);
    std::unordered_map<uint32, uint32> values;
    for (int step = 0; step < 20000; step++) {
        uint32 key = random() % 2 ? random() % 500 : (uint32)random();
        if (random() % 2) {
            uint32 value = random();
            map.Put(key, value);
            values[key] = value;
        }
        else {
            uint32 out = 0;
            auto found = values.find(key);
            ASSERT_EQ(map.GetIfExists(key, &out), found != values.end());
            if (found != values.end()) {
                ASSERT_EQ(out, found->second);
            }
        }
    }
    // Count gives no number of entries here, so they are added up by hand: one for each used head
    // plus its overflow. The half-full rule applies to the heads alone.
    int heads = 0;
    size_t entries = 0;
    for (int32 i = 0; i < map.Capacity; i++) {
        if (map.Data[i].Used) {
            heads++;
            entries += 1 + map.Data[i].OverflowCount;
        }
    }
    EXPECT_EQ(heads, map.Count);
    EXPECT_LT(map.Count, map.Capacity / 2);
    EXPECT_EQ(entries, values.size());
}

} // namespace
