/*
 * Checks the allocation records that Memory keeps: a list of blocks, their sizes and labels, and
 * the running total in MemoryUsage. The fixture resets this shared state and turns tracking on,
 * then the tests allocate, resize and free blocks and compare the lists and total after each
 * stage. Blocks are freed before a test ends, because the lists are global and outlive it. The
 * last two tests run without the fixture, for untracked calls and for Memset4.
 */
#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

#include <thread>

namespace {

// Turns tracking on with empty lists, and restores the previous state.
class TrackedMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Saved = Memory::IsTracking;
        Memory::IsTracking = true;
        // The checks below use fixed indexes and exact totals, so an entry left by an earlier test
        // would shift them. The total goes to zero together with the lists it sums up.
        Memory::TrackedMemory.clear();
        Memory::TrackedSizes.clear();
        Memory::TrackedMemoryNames.clear();
        Memory::MemoryUsage = 0;
    }
    // Only the flag is put back. The lists stay as the test left them, and
    // UntrackedCallsRecordNothing expects them empty.
    void TearDown() override { Memory::IsTracking = Saved; }
    bool Saved;
};

TEST_F(TrackedMemoryTest, AllocationsAreRecordedAndFreedInOrder) {
    void* a = Memory::Malloc(10);
    void* b = Memory::TrackedMalloc("Test::B", 20);
    void* c = Memory::TrackedCalloc("Test::C", 3, 10);
    void* d = Memory::Calloc(2, 5);
    // 10 + 20 + 3 * 10 + 2 * 5 = 70: the calloc forms count elements times size.
    EXPECT_EQ(Memory::MemoryUsage, 70u);
    EXPECT_EQ(Memory::GetName(a), nullptr);
    EXPECT_STREQ(Memory::GetName(b), "Test::B");
    EXPECT_STREQ(Memory::GetName(c), "Test::C");

    Memory::Free(b);
    // Taking out the second of four entries closes the gap without reordering: a, c, d remain, and
    // 70 - 20 = 50 bytes.
    ASSERT_EQ(Memory::TrackedMemory.size(), 3u);
    EXPECT_EQ(Memory::TrackedMemory[0], a);
    EXPECT_EQ(Memory::TrackedMemory[1], c);
    EXPECT_EQ(Memory::TrackedMemory[2], d);
    EXPECT_EQ(Memory::MemoryUsage, 50u);

    // Track on a block that already has an entry gives it a label.
    Memory::Track(a, "Test::A");
    EXPECT_STREQ(Memory::GetName(a), "Test::A");
    Memory::Free(a);
    Memory::Free(c);
    Memory::Free(d);
    EXPECT_EQ(Memory::MemoryUsage, 0u);
    EXPECT_TRUE(Memory::TrackedMemory.empty());
}

TEST_F(TrackedMemoryTest, ReallocMovesTheEntryAndKeepsItsLabel) {
    void* block = Memory::TrackedMalloc("Test::Grow", 100);
    // The block may move, so the old pointer is replaced. The total becomes 300, not 400: the new
    // size takes the place of the old one.
    block = Memory::Realloc(block, 300);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Memory::MemoryUsage, 300u);
    EXPECT_STREQ(Memory::GetName(block), "Test::Grow");
    EXPECT_EQ(Memory::TrackedSizes[0], 300u);
    Memory::Free(block);
}

// A resize to nothing releases the block (the C library frees it and
// returns null): its entry must go with it, and no failure is reported.
TEST_F(TrackedMemoryTest, ReallocToNothingReleasesTheEntry) {
    LogCapture log;
    void* block = Memory::TrackedMalloc("Test::Shrink", 64);
    // A second block shows that only the resized one loses its entry: 64 + 8 bytes go down to 8.
    void* kept = Memory::TrackedMalloc("Test::Kept", 8);
    EXPECT_EQ(Memory::Realloc(block, 0), nullptr);
    ASSERT_EQ(Memory::TrackedMemory.size(), 1u);
    EXPECT_EQ(Memory::TrackedMemory[0], kept);
    EXPECT_EQ(Memory::MemoryUsage, 8u);
    EXPECT_EQ(log.Text().find("Could not allocate"), std::string::npos) << log.Text();
    Memory::Free(kept);
}

TEST_F(TrackedMemoryTest, UnrecordedBlocksChangeNothing) {
    void* plain = malloc(8);
    // This block came from plain malloc, so it has no entry, and Track does not make one.
    Memory::Track(plain, "Never");
    EXPECT_EQ(Memory::GetName(plain), nullptr);
    plain = Memory::Realloc(plain, 16);
    EXPECT_TRUE(Memory::TrackedMemory.empty());
    Memory::Free(plain);
    Memory::Free(NULL);
    EXPECT_EQ(Memory::MemoryUsage, 0u);
}

TEST_F(TrackedMemoryTest, PrintLeakListsBlocksAtVerboseLevel) {
    TempDir dir;
    std::string path = dir.File("Leak.log");
    const char* savedName = Log::LogFilename;
    int savedLevel = Log::LogLevel;
    Log::Close();
    Log::Initialized = false;
    // LogFilename points into path's own buffer, so path must live, unchanged, until the saved
    // name is restored.
    Log::LogFilename = path.c_str();
    Log::Init();
    Log::LogLevel = -1;

    void* block = Memory::TrackedMalloc("Test::Leak", 2048);
    testing::internal::CaptureStdout();
    Memory::PrintLeak();
    std::string out = testing::internal::GetCapturedStdout();
    Memory::Free(block);

    char line[128];
    snprintf(line, sizeof line, "  VERBOSE:  : %p [2048 bytes] (Test::Leak)\n", block);
    EXPECT_EQ(out, std::string("  VERBOSE: Printing unfreed memory... (1 count)\n") + line +
                       "  VERBOSE: Total: 2048 bytes (0.002 MB)\n");

    Log::Close();
    Log::LogFilename = savedName;
    Log::LogLevel = savedLevel;
}

TEST_F(TrackedMemoryTest, ThreadsAllocatingTogetherKeepTheListsConsistent) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([] {
            for (int i = 0; i < 500; i++) {
                // All four threads change the same lists, 500 rounds each. A lost update would
                // leave an entry behind or a total other than zero.
                void* block = Memory::Malloc(16);
                block = Memory::Realloc(block, 32);
                Memory::Free(block);
            }
        });
    }
    // The lists are read directly below, so all threads must have ended first.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(Memory::MemoryUsage, 0u);
    EXPECT_TRUE(Memory::TrackedMemory.empty());
}

TEST(MemoryTest, UntrackedCallsRecordNothing) {
    ASSERT_FALSE(Memory::IsTracking);
    void* block = Memory::TrackedMalloc("Test::Untracked", 4);
    EXPECT_EQ(Memory::GetName(block), nullptr);
    EXPECT_TRUE(Memory::TrackedMemory.empty());
    Memory::Free(block);
}

TEST(MemoryTest, Memset4WritesExactlyCountWords) {
    // Three words from offset 1 cover bytes 1 to 12, so bytes 0 and 13 are the guards on either
    // side.
    uint8 bytes[20];
    memset(bytes, 0xAA, sizeof bytes);
    // An odd start shows the destination need not be aligned.
    Memory::Memset4(bytes + 1, 0x11223344u, 3);
    EXPECT_EQ(bytes[0], 0xAA);
    uint32 word;
    for (int i = 0; i < 3; i++) {
        // Copied out because bytes + 1 need not be aligned for a uint32 read.
        memcpy(&word, bytes + 1 + i * 4, 4);
        EXPECT_EQ(word, 0x11223344u);
    }
    EXPECT_EQ(bytes[13], 0xAA);
    Memory::Memset4(bytes, 0, 0);
    EXPECT_EQ(bytes[0], 0xAA);
}

} // namespace
