/*
 * Checks whole-file reads and writes through File, using temporary files and two special system
 * paths that make a read or a write come up short. A read returns the byte count and hands out a
 * block that the caller frees with Memory::Free; on failure the count is 0 and the pointer null.
 * An empty file also gives 0, so the pointer is what tells the two apart.
 */
#include "TestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Filesystem/File.h>

#include <sys/stat.h>

namespace {

TEST(File, Exists) {
    TempDir dir;
    WriteTextFile(dir.File("a.txt"), "a");
    EXPECT_TRUE(File::Exists(dir.File("a.txt").c_str()));
    // A folder counts as existing here, unlike a plain file in Directory::Exists.
    EXPECT_TRUE(File::Exists(dir.Path.c_str()));
    EXPECT_FALSE(File::Exists(dir.File("b.txt").c_str()));
    EXPECT_FALSE(File::Exists(NULL));
}

TEST(File, ReadAllBytesAddsAZero) {
    TempDir dir;
    struct Case {
        const char* Name;
        std::string Contents;
    };
    const Case cases[] = {
        {"text", "hello"},
        {"binary with zeros", std::string("a\0b\0", 4)},
        {"empty", ""},
        {"larger than a stdio buffer", std::string(100000, 'q')},
    };
    for (const Case& c : cases) {
        std::string path = dir.File("f.bin");
        WriteTextFile(path, c.Contents);
        char* data = NULL;
        size_t n = File::ReadAllBytes(path.c_str(), &data);
        EXPECT_EQ(n, c.Contents.size()) << c.Name;
        ASSERT_NE(data, nullptr) << c.Name;
        // Reads one byte past the count: "hello" returns 5, and the sixth byte is the added zero.
        EXPECT_EQ(std::string(data, n + 1), c.Contents + std::string("\0", 1)) << c.Name;
        Memory::Free(data);
    }
}

TEST(File, ReadAllBytesFailsWithoutABlock) {
    TempDir dir;
    // A pointer that is not null beforehand shows that failure itself clears it.
    char* data = (char*)"stale";
    EXPECT_EQ(File::ReadAllBytes(dir.File("missing").c_str(), &data), 0u);
    EXPECT_EQ(data, nullptr);
    data = (char*)"stale";
    EXPECT_EQ(File::ReadAllBytes(dir.Path.c_str(), &data), 0u);
    EXPECT_EQ(data, nullptr);
}

// Kernel attribute files report a length of a page but hold a few bytes: a
// read that comes up short of the length must fail rather than hand out a
// block whose tail was never read.
TEST(File, ReadAllBytesReportsAShortRead) {
    const char* path = "/sys/devices/system/cpu/online";
    FILE* probe = fopen(path, "rb");
    if (!probe)
        GTEST_SKIP() << path << " absent";
    fseek(probe, 0, SEEK_END);
    long length = ftell(probe);
    fclose(probe);
    // The case needs a reported length well above the few bytes held; otherwise the read would not
    // be short.
    if (length <= 64)
        GTEST_SKIP() << path << " reports no padded length here";
    char* data = (char*)"stale";
    EXPECT_EQ(File::ReadAllBytes(path, &data), 0u);
    EXPECT_EQ(data, nullptr);
}

TEST(File, WriteAllBytes) {
    TempDir dir;
    std::string path = dir.File("out.bin");
    EXPECT_TRUE(File::WriteAllBytes(path.c_str(), "abc\0d", 5));
    EXPECT_EQ(ReadTextFile(path), std::string("abc\0d", 5));
    // Zero bytes is a valid write: it succeeds and empties the file written above.
    EXPECT_TRUE(File::WriteAllBytes(path.c_str(), "x", 0));
    EXPECT_EQ(ReadTextFile(path), "");

    EXPECT_FALSE(File::WriteAllBytes("", "abc", 3));
    EXPECT_FALSE(File::WriteAllBytes(NULL, "abc", 3));
    EXPECT_FALSE(File::WriteAllBytes(path.c_str(), NULL, 3));
    EXPECT_FALSE(File::WriteAllBytes(dir.File("no/such/folder.bin").c_str(), "abc", 3));
}

// /dev/full takes the open and fails every write with "no space".
TEST(File, WriteAllBytesReportsAShortWrite) {
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "/dev/full absent";
    EXPECT_FALSE(File::WriteAllBytes("/dev/full", "abc", 3));
}

} // namespace
