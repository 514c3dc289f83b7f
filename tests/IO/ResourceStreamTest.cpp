/*
 * Opens files through the resource layer and checks their contents, the names it accepts and who
 * owns the loaded block. The fixture changes the process's working directory because the resource
 * folder is found relative to it, then changes back. Loaded data carries a zero after its last
 * byte that no reported size counts. Names are checked through both ResourceExists and
 * ResourceStream::New, which must agree.
 */
#include "StreamTestUtils.h"

#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <sys/stat.h>

namespace {

// Runs in a fresh working directory holding a "Resources" folder, with a
// file "secret.txt" beside it that no resource name may reach.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        // The old directory is recorded before leaving it, as TearDown needs it to return.
        ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        mkdir("Resources", 0777);
        mkdir("Resources/Objects", 0777);
        WriteTextFile("secret.txt", "secret");
        WriteTextFile("Resources/GameConfig.xml", "<config/>");
        WriteTextFile("Resources/abc.bin", "abc");
        WriteTextFile("Resources/ten.bin", "0123456789");
        WriteTextFile("Resources/empty.bin", "");
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // directory by the time Dir goes.
    void TearDown() override { ASSERT_EQ(chdir(Saved), 0); }
    TempDir Dir;
    char Saved[4096];
};

TEST_F(Resources, AResourceStreamEndsWithAZeroAfterItsData) {
    ResourceStream* stream = ResourceStream::New("abc.bin");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Length(), 3u);
    // Reads one byte more than Length reports, to reach the terminator.
    EXPECT_EQ(std::string((char*)stream->PointerStart, 4), std::string("abc\0", 4));
    EXPECT_EQ(Rest(stream), BytesOf("abc"));
    uint8 byte = 'x';
    EXPECT_EQ(stream->WriteBytes(&byte, 1), 0u);
    stream->Seek(-1);
    EXPECT_EQ(stream->ReadByte(), 0);
    // The end is counted from the three data bytes, so -1 lands on 'c' and not on the zero.
    stream->SeekEnd(-1);
    EXPECT_EQ(stream->ReadByte(), 'c');
    stream->Close();
}

TEST_F(Resources, MemoryStreamCopiesAResourceStreamWhole) {
    ResourceStream* resource = ResourceStream::New("ten.bin");
    ASSERT_NE(resource, nullptr);
    MemoryStream* copy = MemoryStream::New(resource);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Length(), 10u);
    EXPECT_EQ(copy->Position(), 0u);
    EXPECT_EQ(Rest(copy), BytesOf("0123456789"));
    // Copying reads the resource through to its end and leaves it there.
    EXPECT_EQ(resource->Position(), 10u);
    copy->Close();
    resource->Close();
}

TEST_F(Resources, NamesAreNormalisedAndCaseSensitive) {
    struct Case {
        const char* Name;
        bool Found;
    };
    const Case cases[] = {
        {"GameConfig.xml", true},
        {"./GameConfig.xml", true},
        {"Objects/../GameConfig.xml", true},
        {"Objects//..//GameConfig.xml", true},
        {"gameconfig.xml", false},
        {"missing.xml", false},
        // Names that climb out of the folder, however they are written.
        {"../secret.txt", false},
        {"Objects/../../secret.txt", false},
        {"Objects\\..\\..\\secret.txt", false},
        {"..\\secret.txt", false},
        {"/etc/hostname", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourceManager::ResourceExists(c.Name), c.Found) << c.Name;
        ResourceStream* stream = ResourceStream::New(c.Name);
        EXPECT_EQ(stream != nullptr, c.Found) << c.Name;
        if (stream) {
            // Every name that is found leads to GameConfig.xml, so its text proves where the
            // normalised path went.
            EXPECT_EQ(Rest(stream), BytesOf("<config/>")) << c.Name;
            stream->Close();
        }
    }
    EXPECT_EQ(ResourceStream::New(NULL), nullptr);
    EXPECT_FALSE(ResourceManager::ResourceExists(NULL));
}

TEST_F(Resources, LoadResourceHandsOutATerminatedBlock) {
    // Marker values: a failed load must leave both outputs as they were.
    uint8* data = (uint8*)"untouched";
    size_t size = 77;
    EXPECT_FALSE(ResourceManager::LoadResource("missing.bin", &data, &size));
    EXPECT_STREQ((char*)data, "untouched");
    EXPECT_EQ(size, 77u);

    ASSERT_TRUE(ResourceManager::LoadResource("empty.bin", &data, &size));
    EXPECT_EQ(size, 0u);
    // Even an empty file yields a readable block holding the terminator, which the caller frees.
    EXPECT_EQ(data[0], 0);
    Memory::Free(data);
}

TEST_F(Resources, AFolderIsNotAResource) {
    uint8* data = NULL;
    size_t size = 0;
    EXPECT_FALSE(ResourceManager::LoadResource("Objects", &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(ResourceManager::ResourceExists("Objects"));
    EXPECT_EQ(ResourceStream::New("Objects/"), nullptr);
}

TEST(ResourcePaths, Prefixes) {
    char buffer[16];
    ResourceManager::PrefixResourcePath(buffer, sizeof buffer, "a.xml");
    EXPECT_STREQ(buffer, "Resources/a.xml");
    ResourceManager::PrefixParentPath(buffer, sizeof buffer, "a.xml");
    EXPECT_STREQ(buffer, "a.xml");
    // "Resources/" takes 10 of the 16 bytes and the zero one, so five characters of the name
    // remain. "a.xml" above fills that space exactly.
    ResourceManager::PrefixResourcePath(buffer, sizeof buffer, "longer-name.xml");
    EXPECT_STREQ(buffer, "Resources/longe");
}

} // namespace
