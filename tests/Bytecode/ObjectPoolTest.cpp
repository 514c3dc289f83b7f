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

} // namespace
