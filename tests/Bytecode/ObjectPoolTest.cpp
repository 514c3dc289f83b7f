#include <Engine/Bytecode/ObjectPool.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

// Blocks are aligned, sized by class, never shared while in use, reused
// from their own class only, and the chunks go back only when all are in.
TEST(ObjectPoolTest, BlocksAreSizedByClassAndReusedWithinIt) {
    size_t inUse = ObjectPool::BlocksInUse;
    struct {
        size_t Size;
        uint8 Class;
    } cases[] = {{1, 1}, {16, 1}, {17, 2}, {376, 24}, {512, 32}};
    for (auto& c : cases) {
        uint8 poolClass = 0;
        void* block = ObjectPool::Allocate(c.Size, &poolClass);
        ASSERT_NE(block, nullptr) << c.Size;
        EXPECT_EQ(poolClass, c.Class) << c.Size;
        EXPECT_EQ((uintptr_t)block % ObjectPool::Granule, 0u);
        memset(block, 0xAB, (size_t)poolClass * ObjectPool::Granule); // the whole class size is usable
        ObjectPool::Free(block, poolClass);
        uint8 again = 0;
        EXPECT_EQ(ObjectPool::Allocate(c.Size, &again), block) << "the freed block comes back first";
        ObjectPool::Free(block, again);
    }
    for (size_t size : {(size_t)0, (size_t)513, (size_t)100000}) {
        uint8 poolClass = 9;
        EXPECT_EQ(ObjectPool::Allocate(size, &poolClass), nullptr) << size;
        EXPECT_EQ(poolClass, 0);
    }
    EXPECT_EQ(ObjectPool::BlocksInUse, inUse);

    // Enough blocks to need several chunks: all distinct, none overlapping.
    std::vector<void*> blocks;
    std::set<uintptr_t> starts;
    size_t count = 3 * ObjectPool::ChunkSize / 384;
    for (size_t i = 0; i < count; i++) {
        uint8 poolClass;
        void* block = ObjectPool::Allocate(384, &poolClass);
        ASSERT_NE(block, nullptr);
        blocks.push_back(block);
        starts.insert((uintptr_t)block);
    }
    EXPECT_EQ(starts.size(), count);
    uintptr_t previous = 0;
    for (uintptr_t start : starts) {
        EXPECT_TRUE(previous == 0 || start >= previous + 384);
        previous = start;
    }
    EXPECT_GE(ObjectPool::ChunkCount, 3u);
    if (inUse == 0) {
        EXPECT_FALSE(ObjectPool::Release()); // blocks still out
        EXPECT_GE(ObjectPool::ChunkCount, 3u);
    }
    for (void* block : blocks)
        ObjectPool::Free(block, 24);
    EXPECT_EQ(ObjectPool::BlocksInUse, inUse);
    if (inUse == 0) {
        EXPECT_TRUE(ObjectPool::Release());
        EXPECT_EQ(ObjectPool::ChunkCount, 0u);
    }
}

// After a burst is freed, the chunks it filled go back, except the newest
// and any that still hold a live block; what stays allocates as before.
TEST(ObjectPoolTest, TrimGivesBackChunksWhoseBlocksAreAllFree) {
    ObjectPool::Trim();
    size_t chunksBefore = ObjectPool::ChunkCount;
    std::vector<void*> burst;
    size_t count = 8 * ObjectPool::ChunkSize / 384;
    for (size_t i = 0; i < count; i++) {
        uint8 poolClass;
        burst.push_back(ObjectPool::Allocate(384, &poolClass));
        ASSERT_NE(burst.back(), nullptr);
    }
    size_t chunksFull = ObjectPool::ChunkCount;
    EXPECT_GE(chunksFull, chunksBefore + 7);
    void* survivor = burst[count / 3];
    memset(survivor, 0x5A, 384);
    for (void* block : burst) {
        if (block != survivor)
            ObjectPool::Free(block, 24);
    }
    size_t released = ObjectPool::Trim();
    EXPECT_GE(released, 5u);
    EXPECT_EQ(ObjectPool::ChunkCount, chunksFull - released);
    // The survivor is untouched, and new blocks never overlap it.
    for (size_t i = 0; i < 384; i++)
        ASSERT_EQ(((uint8*)survivor)[i], 0x5A);
    std::vector<void*> again;
    for (size_t i = 0; i < count; i++) {
        uint8 poolClass;
        void* block = ObjectPool::Allocate(384, &poolClass);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE((uint8*)block + 384 <= (uint8*)survivor || (uint8*)block >= (uint8*)survivor + 384);
        again.push_back(block);
    }
    for (void* block : again)
        ObjectPool::Free(block, 24);
    ObjectPool::Free(survivor, 24);
    ObjectPool::Trim();
    EXPECT_LE(ObjectPool::ChunkCount, chunksBefore + 1);
    // Too little freed since the last walk: nothing to do.
    uint8 poolClass;
    void* one = ObjectPool::Allocate(48, &poolClass);
    ObjectPool::Free(one, poolClass);
    EXPECT_EQ(ObjectPool::Trim(), 0u);
}

} // namespace
