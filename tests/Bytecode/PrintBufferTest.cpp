#include "Bytecode/ScriptTestUtils.h"

#include <Engine/Bytecode/PrintBuffer.h>

#include <string>

namespace {

TEST(PrintBufferTest, AppendsAndKeepsTheTextTerminated) {
    TestPrintBuffer b(512);
    EXPECT_EQ(buffer_printf(&b.Buffer, "%d-%s", 42, "x"), 0);
    EXPECT_EQ(buffer_printf(&b.Buffer, "%%d"), 0);
    EXPECT_EQ(b.Buffer.WriteIndex, 6);
    EXPECT_STREQ(b.Text, "42-x%d");
    EXPECT_EQ(b.Buffer.BufferSize, 512);
}

TEST(PrintBufferTest, GrowsByDoublingOnlyWhenTheTerminatorWouldNotFit) {
    struct {
        int used, added, size;
    } cases[] = {
        {500, 100, 1024}, // 512 holding 500 plus 100 doubles once
        {500, 11, 512},   // leaves exactly one byte for the NUL
        {500, 12, 1024},  // would leave none: doubles first
        {0, 2048, 4096},  // doubles until it fits
    };
    for (auto& c : cases) {
        TestPrintBuffer b(512);
        buffer_printf(&b.Buffer, "%s", std::string((size_t)c.used, 'a').c_str());
        ASSERT_EQ(buffer_printf(&b.Buffer, "%s", std::string((size_t)c.added, 'b').c_str()), 0);
        EXPECT_EQ(b.Buffer.BufferSize, c.size) << c.used << "+" << c.added;
        EXPECT_EQ(b.Buffer.WriteIndex, c.used + c.added);
        EXPECT_EQ(strlen(b.Text), (size_t)(c.used + c.added));
    }
}

TEST(PrintBufferTest, NoBufferPrintsToStandardOutput) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(buffer_printf(NULL, "out %d", 1), 0);
    PrintBuffer noBlock = {NULL, 0, 0};
    EXPECT_EQ(buffer_printf(&noBlock, " and %s", "more"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "out 1 and more");
}

TEST(PrintBufferTest, FailedGrowthLeavesTheBufferAsItWasAndLaterAppendsAreSafe) {
    // A block that claims 1 GiB with its last byte free: any append must
    // grow it past what an int32 size can hold, which fails before any
    // reallocation, so the real (small) block is never written.
    char* block = (char*)malloc(16);
    strcpy(block, "kept");
    char* before = block;
    PrintBuffer b = {&block, (1 << 30) - 1, 1 << 30};
    EXPECT_EQ(buffer_printf(&b, "%s", "xy"), -1);
    EXPECT_EQ(block, before);
    EXPECT_EQ(b.BufferSize, 1 << 30);
    EXPECT_EQ(b.WriteIndex, (1 << 30) - 1);
    EXPECT_EQ(buffer_write(&b, "xy", 2), -1);
    EXPECT_EQ(b.WriteIndex, (1 << 30) - 1);
    EXPECT_STREQ(block, "kept");
    free(block);
}

TEST(PrintBufferTest, RefusesAWriteIndexOutsideTheBlock) {
    TestPrintBuffer b(8);
    b.Buffer.WriteIndex = 8;
    EXPECT_EQ(buffer_printf(&b.Buffer, "x"), -1);
    b.Buffer.WriteIndex = -1;
    EXPECT_EQ(buffer_printf(&b.Buffer, "x"), -1);
}

TEST(PrintBufferTest, WriteAppendsRawBytes) {
    TestPrintBuffer b(4);
    EXPECT_EQ(buffer_write(&b.Buffer, "ab\0cd", 5), 0);
    EXPECT_EQ(b.Buffer.WriteIndex, 5);
    EXPECT_EQ(b.Buffer.BufferSize, 8);
    EXPECT_EQ(memcmp(b.Text, "ab\0cd", 6), 0);
}

} // namespace
