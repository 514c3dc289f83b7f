/*
 * Tests how the file-backed streams open, position, read and write, using real files in a
 * temporary folder. A refused open must give null and leave the disk as it was, so the tests look
 * at the files as well as the streams. Written contents are compared after Close, once buffered
 * bytes have reached the file. The test of save paths changes the working folder of the whole
 * process and goes back at its end, since relative paths depend on it.
 */
#include "LogCapture.h"
#include "StreamTestUtils.h"

#include <Engine/IO/FileStream.h>
#include <Engine/IO/NetworkStream.h>
#include <Engine/IO/SDLStream.h>

#include <functional>
#include <sys/stat.h>

namespace {

class FileStreams : public ::testing::Test {
protected:
    // Rewrites the same six bytes on each call, so a case does not see what the one before it left
    // in the file.
    std::string Existing() {
        std::string path = Dir.File("existing.bin");
        WriteTextFile(path, "abcdef");
        return path;
    }
    TempDir Dir;
};

TEST_F(FileStreams, ModesChooseTheAccess) {
    struct Case {
        const char* Name;
        uint32 Mode;
        bool Opens;
        // The length as the stream reports it on opening: 6 when appending to the existing bytes,
        // 0 when writing has emptied the file.
        uint64 Length;
        std::string After; // file contents after writing "XY", or "-" for no file
    };
    const Case cases[] = {
        {"read", FileStream::READ_ACCESS, true, 6, "abcdef"},
        {"write truncates", FileStream::WRITE_ACCESS, true, 0, "XY"},
        {"append", FileStream::APPEND_ACCESS, true, 6, "abcdefXY"},
        {"save folder read opens the path itself here", FileStream::SAVEGAME_ACCESS, true, 6, "abcdef"},
        {"save folder write", FileStream::SAVEGAME_ACCESS | FileStream::WRITE_ACCESS, true, 0, "XY"},
        {"unknown access", 3, false, 0, "abcdef"},
        {"unknown access with the save flag", 15 | FileStream::SAVEGAME_ACCESS, false, 0, "abcdef"},
    };
    for (const Case& c : cases) {
        std::string path = Existing();
        FileStream* stream = FileStream::New(path.c_str(), c.Mode);
        EXPECT_EQ(stream != nullptr, c.Opens) << c.Name;
        if (stream) {
            EXPECT_EQ(stream->Length(), c.Length) << c.Name;
            // Done in the read mode too, where it must leave the file at "abcdef".
            stream->WriteBytes((void*)"XY", 2);
            // Writes do not change the length measured at opening.
            EXPECT_EQ(stream->Length(), c.Length) << c.Name;
            stream->Close();
        }
        EXPECT_EQ(ReadTextFile(path), c.After) << c.Name;
    }
}

// Scripts name save files "save://name"; a name that would climb out of
// the save folder, or start anywhere else, is refused before anything is
// opened (without a save folder, as here, the name opens as it stands).
TEST_F(FileStreams, ScriptSavePathsStayInsideTheSaveFolder) {
    // A part is refused when it is exactly "..", so "a..b" and "..." pass. Backslashes separate
    // parts just as slashes do. "a/.." is refused although it leads no further than the folder
    // itself.
    struct Case {
        const char* Name;
        bool Safe;
    } cases[] = {
        {"progress.txt", true}, {"slot1/progress.txt", true}, {"a..b", true}, {"...", true}, {"..x/y", true},
        {"", false}, {"..", false}, {"../x", false}, {"a/../../x", false}, {"a/..", false}, {"/etc/passwd", false},
        {"\\\\server\\x", false}, {"a\\..\\..\\x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileStream::IsSafeSaveName(c.Name), c.Safe) << c.Name;
    // Gives the name after the prefix, or null when the prefix is incomplete or there is no path.
    EXPECT_STREQ(FileStream::GetSaveName("save://a/b"), "a/b");
    EXPECT_EQ(FileStream::GetSaveName("save:/a"), nullptr);
    EXPECT_EQ(FileStream::GetSaveName(NULL), nullptr);

    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
    mkdir("inner", 0777);
    WriteTextFile("outside.txt", "secret");
    // From inside "inner", "../outside.txt" names a file that does exist, so a null stream below
    // comes from the refusal and not from a missing file.
    ASSERT_EQ(chdir("inner"), 0);
    {
        LogCapture log;
        EXPECT_EQ(FileStream::NewFromScriptPath("save://../outside.txt", FileStream::READ_ACCESS), nullptr);
        // The flag alone makes a plain path a save name, so the same check applies without the
        // prefix.
        EXPECT_EQ(FileStream::NewFromScriptPath("../outside.txt", FileStream::SAVEGAME_ACCESS), nullptr);
        EXPECT_TRUE(log.Contains("ERROR: Save file name \"../outside.txt\" leaves the save folder!"));
    }
    FileStream* stream = FileStream::NewFromScriptPath("save://new.txt", FileStream::WRITE_ACCESS);
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->WriteAll("XY", 2));
    stream->Close();
    EXPECT_EQ(ReadTextFile("new.txt"), "XY");
    // Other paths are the script's to choose, as they stand.
    stream = FileStream::NewFromScriptPath("../outside.txt", FileStream::READ_ACCESS);
    ASSERT_NE(stream, nullptr);
    // The same path opens once neither prefix nor flag is given; 6 is the length of "secret".
    EXPECT_EQ(stream->Length(), 6u);
    stream->Close();
    ASSERT_EQ(chdir(saved), 0);
}

TEST_F(FileStreams, FailedOpensTouchNothing) {
    std::string missing = Dir.File("missing.bin");
    EXPECT_EQ(FileStream::New(missing.c_str(), FileStream::READ_ACCESS), nullptr);
    EXPECT_EQ(FileStream::New(missing.c_str(), 3), nullptr);
    // Neither the failed read nor the unknown mode may create the file as a side effect.
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
    EXPECT_EQ(FileStream::New(NULL, 0), nullptr);
    EXPECT_EQ(SDLStream::New(missing.c_str(), 0), nullptr);
    EXPECT_EQ(SDLStream::New(missing.c_str(), 5), nullptr);
    EXPECT_EQ(SDLStream::New(missing.c_str(), 16), nullptr);
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

// A folder opens for reading with the C library and then claims a length
// of 2^63 - 1 bytes; it is no stream.
TEST_F(FileStreams, FoldersDoNotOpen) {
    EXPECT_EQ(FileStream::New(Dir.Path.c_str(), FileStream::READ_ACCESS), nullptr);
    EXPECT_EQ(FileStream::New(Dir.Path.c_str(), FileStream::APPEND_ACCESS), nullptr);
    EXPECT_EQ(SDLStream::New(Dir.Path.c_str(), 0), nullptr);
    EXPECT_EQ(NetworkStream::New(Dir.Path.c_str(), 0), nullptr);
}

// Both file streams position and read alike.
TEST_F(FileStreams, PositioningAndReads) {
    std::string path = Existing();
    // The casts give both lambdas the common base type, so the same steps run on either class.
    std::function<Stream*()> opens[] = {
        [&] { return (Stream*)FileStream::New(path.c_str(), 0); },
        [&] { return (Stream*)SDLStream::New(path.c_str(), 0); },
    };
    for (auto& open : opens) {
        Stream* stream = open();
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->Length(), 6u);
        EXPECT_EQ(stream->ReadByte(), 'a');
        // Skipping is relative: 1 after the first read, plus 2, is 3, where 'd' stands.
        stream->Skip(2);
        EXPECT_EQ(stream->Position(), 3u);
        EXPECT_EQ(stream->ReadByte(), 'd');
        // Counts from the end: 6 - 1 = 5 is the 'f'. The read after it is past the end and gives
        // 0, just as a zero byte in the file would.
        stream->SeekEnd(-1);
        EXPECT_EQ(stream->ReadByte(), 'f');
        EXPECT_EQ(stream->ReadByte(), 0);
        stream->Seek(1);
        // The file holds no NUL, so the text ends with the file. The caller owns the returned copy
        // and must free it.
        char* text = stream->ReadString();
        EXPECT_STREQ(text, "bcdef");
        Memory::Free(text);
        EXPECT_EQ(stream->Position(), 6u);
        stream->Close();
    }
}

TEST_F(FileStreams, SDLStreamModes) {
    std::string path = Existing();
    SDLStream* append = SDLStream::New(path.c_str(), 2);
    ASSERT_NE(append, nullptr);
    // Written high byte first, 0x58 0x59 is "XY", added after the six existing bytes.
    append->WriteUInt16BE(0x5859);
    append->Close();
    EXPECT_EQ(ReadTextFile(path), "abcdefXY");

    SDLStream* write = SDLStream::New(path.c_str(), 1);
    ASSERT_NE(write, nullptr);
    // The NUL is written along with the text, so one letter makes 2 bytes. Length follows the
    // write here, unlike in FileStream, which keeps the length from opening.
    write->WriteString("z");
    EXPECT_EQ(write->Length(), 2u);
    write->Close();
    EXPECT_EQ(ReadTextFile(path), std::string("z\0", 2));
}

TEST_F(FileStreams, NetworkStreamWritesALocalFile) {
    std::string path = Existing();
    NetworkStream* stream = NetworkStream::New(path.c_str(), 0);
    ASSERT_NE(stream, nullptr);
    // Mode 0 opens for reading in the other two classes, but here it empties the existing file.
    EXPECT_EQ(stream->Length(), 0u);
    // Written low byte first, the value becomes 61 62 63 64, which is "abcd".
    stream->WriteUInt32(0x64636261);
    stream->Close();
    EXPECT_EQ(ReadTextFile(path), "abcd");
}

} // namespace
