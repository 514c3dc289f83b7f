/*
 * Builds small game folders, runs script starts on them, and checks which sources compile, what
 * the two map files then hold and how their readers treat damaged bytes. Most tests write sources,
 * call Start and Stop, then compare Compiled, Log and the files on disk. FilesOf decodes the class
 * map with code of its own, so a mistake shared by the engine's reader and writer still shows. The
 * last three tests skip the start: they install a static map and hand byte vectors straight to the
 * reader that fills it. That static state outlives a test, so the fixture disposes of it after
 * each one.
 */
#include "Bytecode/ScriptGameTestUtils.h"

#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Hashing/FNV1A.h>
#include <Engine/Hashing/Murmur.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

uint32 FileHash(const char* sourceName) {
    return ScriptManager::MakeFilenameHash(sourceName);
}

// The hash is padded to eight digits, so a small one still gives a full-length name. The result
// takes 31 bytes with its terminator, well inside the buffer.
std::string CompiledPath(const char* sourceName) {
    char path[64];
    snprintf(path, sizeof path, "Resources/Objects/%08X.ibc", FileHash(sourceName));
    return path;
}

std::vector<uint8> Bytes(const std::string& text) {
    return std::vector<uint8>(text.begin(), text.end());
}

// Appends the lowest byte first whatever the host's byte order: 0x40000000 becomes 00 00 00 40.
void PutU32(std::vector<uint8>& out, uint32 v) {
    for (int i = 0; i < 4; i++)
        out.push_back((uint8)(v >> (8 * i)));
}

class SourceFileMapTest : public ScriptGameTest {
protected:
    // Also covers the reader tests, which allocate ClassMap or Checksums themselves and never
    // delete them.
    void TearDown() override {
        SourceFileMap::Dispose();
        ScriptGameTest::TearDown();
    }

    // The class map file decoded by hand: class name hash -> file hashes.
    std::map<uint32, std::vector<uint32>> ClassMapFile() {
        std::string bytes = ReadTextFile("Resources/Objects/Objects.zcm");
        std::map<uint32, std::vector<uint32>> classes;
        auto u32 = [&](size_t at) {
            // Each char goes through uint8 first; where char is signed, a byte of 0x80 or more
            // would otherwise sign-extend and set all the higher bits.
            return (uint32)(uint8)bytes[at] | ((uint32)(uint8)bytes[at + 1] << 8) |
                   ((uint32)(uint8)bytes[at + 2] << 16) | ((uint32)(uint8)bytes[at + 3] << 24);
        };
        // The size test must come first, as the compares and u32(8) need the 12 header bytes. The
        // explicit length 4 keeps the leading zero byte, which would otherwise end the string at
        // once.
        if (bytes.size() < 12 || bytes.compare(0, 4, "ZMAP") != 0 || bytes.compare(4, 4, std::string("\0\1\2\3", 4)) != 0)
            return {{0, {}}}; // no map: a key no class has
        size_t at = 12;
        for (uint32 i = 0, count = u32(8); i < count; i++) {
            uint32 hash = u32(at), n = u32(at + 4);
            at += 8;
            // A class gets its key only when a file is pushed, so one listed with no files looks
            // the same to FilesOf as one that is absent.
            for (uint32 f = 0; f < n; f++, at += 4)
                classes[hash].push_back(u32(at));
        }
        // Bytes left over after the last record would mean that the counts and the file disagree.
        EXPECT_EQ(at, bytes.size());
        return classes;
    }
    std::vector<uint32> FilesOf(const char* className) {
        auto classes = ClassMapFile();
        auto found = classes.find(Murmur::EncryptString(className));
        return found == classes.end() ? std::vector<uint32>() : found->second;
    }

    void WriteGame() {
        Write("Scripts/init.zsl", "print \"init\";\n");
        Write("Scripts/Enemy.zsl", "class Enemy { Hit() { return 1; } }\n");
        Write("Scripts/Boss.zsl", "class Boss < Enemy { }\n");
    }
    // One start and stop with every map file aged first, so a rewrite shows.
    void StartAndStop() {
        // Some steps delete a map file before the start, so only those present can be aged.
        if (Exists("SourceFileMap.bin"))
            Age("SourceFileMap.bin");
        if (Exists("Resources/Objects/Objects.zcm"))
            Age("Resources/Objects/Objects.zcm");
        Start();
        Stop();
    }
    // Not the opposite of MapsKept: if just one of the two files is rewritten, both methods return
    // false.
    bool MapsRewritten() { return !Aged("SourceFileMap.bin") && !Aged("Resources/Objects/Objects.zcm"); }
    bool MapsKept() { return Aged("SourceFileMap.bin") && Aged("Resources/Objects/Objects.zcm"); }
};

// One game folder through a run of starts, each after one change.
TEST_F(SourceFileMapTest, RecompilesOnlyWhatChanged) {
    struct Step {
        const char* Name;
        std::function<void()> Change;
        const char* Compiled; // in path order
        bool Rewritten;
        // NULL skips the log check for that step.
        const char* Logged;
    };
    const std::string all = "Boss.zsl Enemy.zsl init.zsl";
    // Order matters, since each step begins with the folder the one before it left: Extra.zsl has
    // to be added before it can be deleted. In the format step the magic is logged as a
    // little-endian number, so the bytes "ZMAP" (5A 4D 41 50) show as 50414D5A and "ZLVM" as
    // 4D564C5A.
    std::vector<Step> steps = {
        {"first start: no maps, every source compiles", [&] { WriteGame(); }, "Boss.zsl Enemy.zsl init.zsl", true,
            "Could not find ClassMap!"},
        {"no change: nothing compiles, nothing is written", [] {}, "", false, NULL},
        {"one source edited: only it compiles",
            [&] { Write("Scripts/Enemy.zsl", "class Enemy { Hit() { return 2; } }\n"); }, "Enemy.zsl", true,
            "Recompiling Enemy.zsl..."},
        {"a compiled file deleted: its source compiles, the maps stay",
            [&] { remove(CompiledPath("Boss.zsl").c_str()); }, "Boss.zsl", false, "Compiling Boss.zsl..."},
        {"a source added: everything compiles", [&] { Write("Scripts/Extra.zsl", "class Extra { }\n"); },
            "Boss.zsl Enemy.zsl Extra.zsl init.zsl", true, "Detected new/deleted file"},
        {"a source deleted: everything compiles", [&] { remove("Scripts/Extra.zsl"); }, "Boss.zsl Enemy.zsl init.zsl",
            true, "Detected new/deleted file"},
        {"a class map of another format: everything compiles",
            [&] { Write("Resources/Objects/Objects.zcm", "ZLVM and more"); }, "Boss.zsl Enemy.zsl init.zsl", true,
            "Invalid ClassMap! (Expected 50414D5A, was 4D564C5A)"},
        {"a class map cut short: everything compiles",
            [&] {
                // Every class lists one file at this point, so dropping two bytes leaves half of
                // the last file hash while its count still says 1.
                std::string map = ReadTextFile("Resources/Objects/Objects.zcm");
                Write("Resources/Objects/Objects.zcm", map.substr(0, map.size() - 2));
            },
            "Boss.zsl Enemy.zsl init.zsl", true,
            "Could not read \"Objects/Objects.zcm\": a class's file list runs past the end"},
        {"no class map: everything compiles", [&] { remove("Resources/Objects/Objects.zcm"); },
            "Boss.zsl Enemy.zsl init.zsl", true, "Could not find ClassMap!"},
        {"no source file map: everything compiles", [&] { remove("SourceFileMap.bin"); },
            "Boss.zsl Enemy.zsl init.zsl", true, NULL},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        StartAndStop();
        EXPECT_EQ(Compiled(), step.Compiled) << Log;
        if (step.Rewritten)
            EXPECT_TRUE(MapsRewritten());
        else
            EXPECT_TRUE(MapsKept());
        if (step.Logged)
            EXPECT_NE(Log.find(step.Logged), std::string::npos) << Log;
        // Whatever happened, the class map names every class.
        EXPECT_EQ(FilesOf("Enemy"), std::vector<uint32>{FileHash("Enemy.zsl")});
        EXPECT_EQ(FilesOf("Boss"), std::vector<uint32>{FileHash("Boss.zsl")});
        // Expected even in steps that do not compile init.zsl, so its earlier compiled file must
        // still run.
        EXPECT_EQ(Printed, "\"init\"\n");
    }
    EXPECT_TRUE(FilesOf("Extra").empty()) << "the deleted source's class went with it";
}

TEST_F(SourceFileMapTest, FirstStartLogsTheChecksumAndWritesBothMaps) {
    WriteGame();
    Start();
    Stop();
    uint32 checksum = 0;
    // Each result seeds the next call, so the paths must come in this sorted order, with their
    // leading slash. Only names go in, which is why editing a source does not count as a new or
    // deleted file.
    for (const char* path : {"/Boss.zsl", "/Enemy.zsl", "/init.zsl"})
        checksum = FNV1A::EncryptData(path, strlen(path), checksum);
    char line[80];
    snprintf(line, sizeof line, "Detected new/deleted file: (00000000 -> %08X)", checksum);
    EXPECT_NE(Log.find(line), std::string::npos) << Log;

    // SourceFileMap.bin: three {file hash, text hash} records, then the
    // path checksum.
    std::string map = ReadTextFile("SourceFileMap.bin");
    // Three records of 8 bytes and a 4-byte checksum make 28. This has to be an ASSERT, because
    // the reads below go up to byte 27.
    ASSERT_EQ(map.size(), 3u * 8 + 4);
    std::map<uint32, uint32> records;
    auto u32 = [&](size_t at) {
        uint32 v;
        memcpy(&v, map.data() + at, 4);
        return v;
    };
    // Collecting the records by file hash keeps the test independent of their order in the file.
    for (size_t at = 0; at < 24; at += 8)
        records[u32(at)] = u32(at + 4);
    EXPECT_EQ(u32(24), checksum);
    // The text hash covers the whole source, final newline included.
    EXPECT_EQ(records[FileHash("init.zsl")], Murmur::EncryptString("print \"init\";\n"));
    EXPECT_EQ(records[FileHash("Enemy.zsl")], Murmur::EncryptString("class Enemy { Hit() { return 1; } }\n"));
    for (const char* source : {"init.zsl", "Enemy.zsl", "Boss.zsl"})
        EXPECT_TRUE(Exists(CompiledPath(source))) << source;
}

// A class's files run in list order: the plain declaration first, then
// the extensions, whichever compiled first.
TEST_F(SourceFileMapTest, ClassListsPutTheDeclarationFirst) {
    // Sorts before Enemy.zsl, so plain path order would put this extension ahead of the
    // declaration.
    Write("Scripts/A_extends.zsl", "class Enemy+ { Two() { return 2; } }\n");
    Write("Scripts/Enemy.zsl", "class Enemy { One() { return 1; } }\n");
    Write("Scripts/Z_extends.zsl", "class Enemy+ { Three() { return 3; } }\n");
    Write("Scripts/init.zsl", "");
    Start();
    Stop();
    EXPECT_EQ(FilesOf("Enemy"),
        (std::vector<uint32>{FileHash("Enemy.zsl"), FileHash("A_extends.zsl"), FileHash("Z_extends.zsl")}));

    // Two plain declarations: the one compiled later goes in front.
    Write("Scripts/Enemy2.zsl", "class Enemy { Four() { return 4; } }\n");
    // The new path makes everything compile again. "Enemy2.zsl" sorts after "Enemy.zsl" because
    // '.' comes before '2', so it is the later of the two declarations.
    Start();
    Stop();
    EXPECT_EQ(FilesOf("Enemy"), (std::vector<uint32>{FileHash("Enemy2.zsl"), FileHash("Enemy.zsl"),
                                    FileHash("A_extends.zsl"), FileHash("Z_extends.zsl")}));
}

TEST_F(SourceFileMapTest, OnlyTopLevelClassesAreMapped) {
    Write("Scripts/init.zsl",
        "{ class InBlock { } }\n"
        "event Make() { class InEvent { } }\n"
        "class Outer { Method() { class InMethod { } } }\n");
    Start();
    Stop();
    // A bare block still counts as top level; the body of an event or a method does not.
    EXPECT_FALSE(FilesOf("InBlock").empty());
    EXPECT_FALSE(FilesOf("Outer").empty());
    EXPECT_TRUE(FilesOf("InEvent").empty());
    EXPECT_TRUE(FilesOf("InMethod").empty());
}

// A recompiled file's class entries are made again from what it declares
// now: a class it no longer declares stops naming it.
TEST_F(SourceFileMapTest, AClassMovedOutOfAFileLeavesTheMap) {
    Write("Scripts/init.zsl", "");
    Write("Scripts/Enemy.zsl", "class Enemy { }\nclass Shared { }\n");
    Write("Scripts/Other.zsl", "class Shared+ { }\n");
    Start();
    Stop();
    EXPECT_EQ(FilesOf("Shared"), (std::vector<uint32>{FileHash("Enemy.zsl"), FileHash("Other.zsl")}));
    // Drops both Enemy and Shared from this file. Other.zsl is not recompiled, so its entry under
    // Shared has to be carried over from the old map.
    Write("Scripts/Enemy.zsl", "class Grunt { }\n");
    Start();
    Stop();
    EXPECT_EQ(Compiled(), "Enemy.zsl");
    EXPECT_TRUE(FilesOf("Enemy").empty());
    EXPECT_EQ(FilesOf("Grunt"), std::vector<uint32>{FileHash("Enemy.zsl")});
    EXPECT_EQ(FilesOf("Shared"), std::vector<uint32>{FileHash("Other.zsl")});
}

TEST_F(SourceFileMapTest, NestedFoldersAndDotsInNames) {
    Write("Scripts/init.zsl", "");
    Write("Scripts/a.b/c.zsl", "class Deep { }\n");
    Start();
    Stop();
    // The hash covers the folder and the name without its extension. Cutting at the first dot
    // instead of the last would leave just "a".
    uint32 hash = CombinedHash::EncryptString("a.b/c");
    char path[64];
    snprintf(path, sizeof path, "Resources/Objects/%08X.ibc", hash);
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(FilesOf("Deep"), std::vector<uint32>{hash});
}

// A source that cannot be read is reported and left alone; the rest
// compile, and it compiles once it can be read.
TEST_F(SourceFileMapTest, AnUnreadableSourceIsSkipped) {
    Write("Scripts/init.zsl", "print \"init\";\n");
    mkdir("Scripts", 0777);
    // The target is resolved from inside Scripts, so it means nowhere.zsl in the game folder,
    // which does not exist yet. A dangling link is listed but cannot be opened, even by root, whom
    // permission bits would not stop.
    ASSERT_EQ(symlink("../nowhere.zsl", "Scripts/Gone.zsl"), 0);
    Start();
    Stop();
    EXPECT_NE(Log.find("Could not read script \"Scripts/Gone.zsl\"!"), std::string::npos) << Log;
    EXPECT_EQ(Compiled(), "init.zsl");
    EXPECT_EQ(Printed, "\"init\"\n");

    WriteTextFile("nowhere.zsl", "class Gone { }\n");
    Start();
    Stop();
    // Only this one compiles, not everything, so its path must already have counted in the
    // checksum of the first start.
    EXPECT_EQ(Compiled(), "Gone.zsl");
    EXPECT_EQ(FilesOf("Gone"), std::vector<uint32>{FileHash("Gone.zsl")});
}

TEST_F(SourceFileMapTest, NoScriptsFolderCompilesNothingAndWritesNothing) {
    Start();
    Stop();
    EXPECT_EQ(Compiled(), "");
    EXPECT_FALSE(Exists("SourceFileMap.bin"));
    EXPECT_FALSE(Exists("Resources/Objects"));
}

// The readers take the files' bytes as outside data.
TEST_F(SourceFileMapTest, ClassMapReaderChecksEveryCount) {
    // No game is started here, so the test supplies the map that ReadClassMap fills.
    SourceFileMap::ClassMap = new HashMap<std::vector<uint32>*>(Murmur::EncryptData, 16);
    auto header = [](uint32 count) {
        std::vector<uint8> out = Bytes("ZMAP");
        for (uint8 b = 0; b < 4; b++)
            out.push_back(b);
        PutU32(out, count);
        return out;
    };
    // A 12-byte header, a 16-byte record with two files and an 8-byte record with none: 36 bytes.
    std::vector<uint8> good = header(2);
    PutU32(good, 0x11111111);
    PutU32(good, 2);
    PutU32(good, 0xA);
    PutU32(good, 0xB);
    PutU32(good, 0x22222222);
    PutU32(good, 0);
    // Claims 4294967295 classes but holds a single 8-byte record.
    std::vector<uint8> hugeCount = header(0xFFFFFFFF);
    PutU32(hugeCount, 0x11111111);
    PutU32(hugeCount, 0);
    std::vector<uint8> hugeList = header(1);
    PutU32(hugeList, 0x11111111);
    // At four bytes a file this is exactly 2^32 bytes, which wraps to 0 in 32 bits, so a length
    // check done in uint32 would let it through.
    PutU32(hugeList, 0x40000000);
    PutU32(hugeList, 0xA);
    std::vector<uint8> shortRecord = header(2);
    PutU32(shortRecord, 0x11111111);
    PutU32(shortRecord, 0);
    PutU32(shortRecord, 0x22222222);
    PutU32(shortRecord, 0);
    // Leaves the second record's count one byte short. The first record is whole, yet the case
    // expects no classes: a failed read keeps nothing.
    shortRecord.pop_back();
    std::vector<uint8> wrongMagic = good;
    wrongMagic[0] = 'X';

    struct Case {
        const char* Name;
        std::vector<uint8> Data;
        bool Read;
        int Classes;
    };
    std::vector<Case> cases = {
        {"whole map", good, true, 2},
        {"no classes", header(0), true, 0},
        {"empty", {}, false, 0},
        {"magic only", Bytes("ZMAP"), false, 0},
        {"no class count", Bytes("ZMAP\0\1\2"), false, 0},
        {"wrong magic", wrongMagic, false, 0},
        {"more classes than bytes", hugeCount, false, 0},
        {"more files than bytes", hugeList, false, 0},
        {"last record cut", shortRecord, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture log;
        EXPECT_EQ(SourceFileMap::ReadClassMap(c.Data.data(), c.Data.size()), c.Read);
        // The map is shared by all cases, so the 0 expected right after the two-class case shows
        // that a read replaces the old content instead of adding to it.
        EXPECT_EQ(SourceFileMap::ClassMap->Count, c.Classes);
        EXPECT_EQ(log.Errors(), c.Read ? 0 : 1);
    }
    // The last case failed and left the map empty, so the good bytes are read again before Get is
    // dereferenced.
    ASSERT_TRUE(SourceFileMap::ReadClassMap(good.data(), good.size()));
    EXPECT_EQ(*SourceFileMap::ClassMap->Get(0x11111111), (std::vector<uint32>{0xA, 0xB}));

    // What is read writes back byte for byte.
    size_t size = 0;
    // The caller owns the returned buffer and releases it with Memory::Free, hence the copy taken
    // first.
    uint8* written = SourceFileMap::WriteClassMap(&size);
    ASSERT_NE(written, nullptr);
    std::vector<uint8> again(written, written + size);
    Memory::Free(written);
    EXPECT_TRUE(SourceFileMap::ReadClassMap(again.data(), again.size()));
    EXPECT_EQ(SourceFileMap::ClassMap->Count, 2);
    EXPECT_EQ(again.size(), good.size());
}

// Repeats are dropped in one pass over the list: checking each file
// against those before it would take hours on this four-megabyte map.
TEST_F(SourceFileMapTest, ALongFileListKeepsEachFileOnceInOrder) {
    SourceFileMap::ClassMap = new HashMap<std::vector<uint32>*>(Murmur::EncryptData, 16);
    const uint32 distinct = 1u << 20;
    std::vector<uint8> data = Bytes("ZMAP");
    for (uint8 b = 0; b < 4; b++)
        data.push_back(b);
    PutU32(data, 2);
    PutU32(data, 0x11111111);
    // The two extra entries are the repeats: 0 after the fourth file, and the eighth file again
    // after the loop.
    PutU32(data, distinct + 2);
    for (uint32 f = 0; f < distinct; f++) {
        // The multiplier is odd, so products modulo 2^32 differ for different f, while the values
        // come out unsorted. A reader that sorted the list to find repeats would fail the order
        // check.
        PutU32(data, f * 2654435761u);
        if (f == 3)
            PutU32(data, 0); // the first file again
    }
    PutU32(data, 7 * 2654435761u);
    // A second class after the long list shows that reading resumes at the right offset when
    // repeats were dropped: A, A, B becomes A, B.
    PutU32(data, 0x22222222);
    PutU32(data, 3);
    PutU32(data, 0xA);
    PutU32(data, 0xA);
    PutU32(data, 0xB);

    ASSERT_TRUE(SourceFileMap::ReadClassMap(data.data(), data.size()));
    const std::vector<uint32>& list = *SourceFileMap::ClassMap->Get(0x11111111);
    ASSERT_EQ(list.size(), (size_t)distinct);
    // Samples 256 positions. Those past the dropped repeat match only if later entries moved up by
    // one.
    for (uint32 f = 0; f < distinct; f += 4099)
        ASSERT_EQ(list[f], f * 2654435761u) << f;
    EXPECT_EQ(*SourceFileMap::ClassMap->Get(0x22222222), (std::vector<uint32>{0xA, 0xB}));
}

TEST_F(SourceFileMapTest, SourceFileMapReaderTakesWholeRecords) {
    SourceFileMap::Checksums = new HashMap<uint32>(CombinedHash::EncryptData, 16);
    std::vector<uint8> data;
    PutU32(data, 0x1234);
    PutU32(data, 0xBEEF);
    PutU32(data, 0x99); // a partial record is ignored
    PutU32(data, 0xCAFE0001);
    // Of the 16 bytes the last four are the checksum. The 12 before it hold one whole record and
    // four spare bytes, so 0x99 is neither a record nor the checksum.
    EXPECT_TRUE(SourceFileMap::ReadChecksums(data.data(), data.size()));
    EXPECT_EQ(SourceFileMap::Checksums->Count, 1);
    EXPECT_EQ(SourceFileMap::Checksums->Get(0x1234), 0xBEEFu);
    EXPECT_EQ(SourceFileMap::DirectoryChecksum, 0xCAFE0001u);
    // Three bytes cannot hold even the checksum. The failed read also clears what the previous one
    // loaded.
    EXPECT_FALSE(SourceFileMap::ReadChecksums(data.data(), 3));
    EXPECT_EQ(SourceFileMap::Checksums->Count, 0);
    EXPECT_EQ(SourceFileMap::DirectoryChecksum, 0u);
}

} // namespace
