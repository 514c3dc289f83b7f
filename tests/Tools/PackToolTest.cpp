// tools/pack.py: a game folder packed into "Data.zavel" (its scripts compiled
// by the engine's own compile step first) reads back byte for byte through
// the resource manager, in every way the tool stores entries; list and
// extract read what make wrote; bad input is refused with a reason.
#include "Tools/ToolTestUtils.h"

#include "LogCapture.h"
#include "TestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <utime.h>

namespace {

class PackTool : public ::testing::Test {
protected:
    void SetUp() override {
        Game = Dir.File("Game");
        for (const auto& file : Files())
            Write(file.first, file.second);
        Write("Resources/.hidden", "left out");
        Write("Resources/.git/config", "left out");
        Write("Scripts/init.zsl", "print \"started\";\n");
        Write("Scripts/Objects/Coin.zsl", "class Coin { Create() { this.Value = 1; } }\n");
    }
    void TearDown() override { ResourceManager::Dispose(); }

    static std::vector<std::pair<std::string, std::string>> Files() {
        return {
            {"Resources/GameConfig.xml", "<gameconfig><startscene>Scenes/Level.tmx</startscene></gameconfig>"},
            {"Resources/Scenes/Level.tmx", std::string(3000, 'x') + "<map/>"},
            {"Resources/Sounds/Noise.wav", NoiseBytes(4096, 12345)},
            {"Resources/Empty.txt", ""},
            {"Resources/Deep/er/still/Name With Spaces.txt", "spaces"},
        };
    }
    void Write(const std::string& name, const std::string& text) {
        std::string path = Game + "/" + name;
        for (size_t slash = path.find('/', Dir.Path.size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0777);
        WriteTextFile(path, text);
    }
    ToolRun Pack(std::vector<std::string> args) {
        args.insert(args.begin(), "make");
        args.insert(args.begin() + 1, Game);
        args.push_back("--engine");
        args.push_back(ZAVEL_COMPILE_BINARY);
        return RunTool(Dir.Path, "pack.py", args);
    }
    // The resource as the engine loads it from the pack alone, or "<none>".
    static std::string Load(const std::string& name) {
        uint8* data = NULL;
        size_t size = 0;
        if (!ResourceManager::LoadResource(name.c_str(), &data, &size))
            return "<none>";
        std::string text((char*)data, size);
        Memory::Free(data);
        return text;
    }
    void OpenPack(const std::string& path) {
        LogCapture quiet;
        ResourceManager::Init(path.c_str(), NULL);
        ASSERT_FALSE(ResourceManager::UsingDataFolder) << quiet.Text();
    }

    TempDir Dir; // the tool runs here, away from the game's folder
    std::string Game;
};

TEST_F(PackTool, EveryResourceAndTheCompiledScriptsReadBackThroughTheEngine) {
    struct Case {
        std::vector<std::string> Options;
    } cases[] = {{{}}, {{"--store"}}, {{"--encipher"}}, {{"--encipher", "--store", "--no-names"}}};
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Options;
        args.insert(args.begin(), {"-o", Dir.File("Data.zavel")});
        ToolRun run = Pack(args);
        ASSERT_EQ(run.Status, 0) << run.Output;
        // Away from the game's folder: only the pack serves.
        OpenPack(Dir.File("Data.zavel"));
        for (const auto& file : Files())
            EXPECT_EQ(Load(file.first.substr(strlen("Resources/"))), file.second) << file.first << " " << run.Output;
        EXPECT_EQ(Load(".hidden"), "<none>");
        EXPECT_EQ(Load(".git/config"), "<none>");
        // What the engine made of the scripts, as it reads them at start.
        std::string classMap = Load("Objects/Objects.zcm");
        EXPECT_EQ(classMap.substr(0, 4), "ZMAP");
        EXPECT_EQ(classMap, ReadTextFile(Game + "/Resources/Objects/Objects.zcm"));
        ResourceManager::Dispose();
    }
}

TEST_F(PackTool, CompilesOnlyWhenTheCompiledScriptsAreMissingOrOlderThanASource) {
    ToolRun first = Pack({});
    ASSERT_EQ(first.Status, 0) << first.Output;
    EXPECT_NE(first.Output.find("compiling 2 scripts"), std::string::npos) << first.Output;
    EXPECT_TRUE(FileExists(Game + "/Data.zavel"));

    ToolRun again = Pack({});
    ASSERT_EQ(again.Status, 0) << again.Output;
    EXPECT_EQ(again.Output.find("compiling"), std::string::npos) << again.Output;

    // A source edited after the last build.
    std::string source = Game + "/Scripts/Objects/Coin.zsl";
    WriteTextFile(source, "class Coin { Create() { this.Value = 5; } }\n");
    struct utimbuf later = {time(NULL) + 100, time(NULL) + 100};
    utime(source.c_str(), &later);
    ToolRun edited = Pack({});
    ASSERT_EQ(edited.Status, 0) << edited.Output;
    EXPECT_NE(edited.Output.find("compiling 2 scripts"), std::string::npos) << edited.Output;
}

TEST_F(PackTool, ListAndExtractReadWhatMakeWrote) {
    ASSERT_EQ(Pack({"--encipher"}).Status, 0);
    std::string pack = Game + "/Data.zavel";
    ToolRun list = RunTool(Dir.Path, "pack.py", {"list", pack});
    ASSERT_EQ(list.Status, 0) << list.Output;
    for (const auto& file : Files())
        EXPECT_NE(list.Output.find(file.first.substr(strlen("Resources/"))), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("Objects/Objects.zcm"), std::string::npos) << list.Output;
    EXPECT_NE(list.Output.find("zlib+cipher"), std::string::npos) << list.Output;

    // Without the list of names, the folder names the entries.
    ASSERT_EQ(Pack({"--no-names"}).Status, 0);
    ToolRun unnamed = RunTool(Dir.Path, "pack.py", {"list", pack, "--names", Game + "/Resources"});
    EXPECT_NE(unnamed.Output.find("Sounds/Noise.wav"), std::string::npos) << unnamed.Output;

    ToolRun extract = RunTool(Dir.Path, "pack.py", {"extract", pack, "Sounds/Noise.wav", "-o", Dir.File("out.wav")});
    ASSERT_EQ(extract.Status, 0) << extract.Output;
    EXPECT_EQ(ReadTextFile(Dir.File("out.wav")), NoiseBytes(4096, 12345));
}

TEST_F(PackTool, RefusedInputSaysWhy) {
    Write("Scripts/Broken.zsl", "class Broken { Create() { this.x = ; } }\n");
    WriteTextFile(Dir.File("NotAPack.bin"), "ABCDEFGHIJ");
    struct Case {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"make", Dir.File("Nowhere")}, "has no \"Resources\" folder"},
        {{"make", Game, "--engine", ZAVEL_COMPILE_BINARY}, "the scripts did not compile"},
        {{"make", Game, "--engine", Dir.File("no-such-program")}, "no engine compile program"},
        {{"list", Dir.File("NotAPack.bin")}, "is not a resource pack"},
        {{"extract", Dir.File("NotAPack.bin"), "GameConfig.xml"}, "is not a resource pack"},
        {{"list", Dir.File("Missing.zavel")}, "No such file"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(Dir.Path, "pack.py", c.Args);
        EXPECT_EQ(run.Status, 1) << c.Says << "\n" << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
    }
    // The compiler's own report reaches the game maker.
    ToolRun broken = RunTool(Dir.Path, "pack.py", {"make", Game, "--engine", ZAVEL_COMPILE_BINARY});
    EXPECT_NE(broken.Output.find("Broken.zsl"), std::string::npos) << broken.Output;
    EXPECT_FALSE(FileExists(Game + "/Data.zavel"));

    ToolRun usage = RunTool(Dir.Path, "pack.py", {"frobnicate"});
    EXPECT_EQ(usage.Status, 2) << usage.Output;
    ToolRun help = RunTool(Dir.Path, "pack.py", {"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("Data.zavel"), std::string::npos);
}

// A pack's table and list of names come from the file: an entry whose table
// size is smaller than what it inflates to is refused before it is inflated
// whole, and a list of names that is not UTF-8 is refused, not a traceback.
TEST_F(PackTool, HostilePacksAreRefusedWithAReason) {
    ASSERT_EQ(Pack({"--store"}).Status, 0);
    std::string plain = ReadTextFile(Game + "/Data.zavel");
    size_t name = plain.find("Name With Spaces");
    ASSERT_NE(name, std::string::npos);
    std::string badNames = plain;
    badNames[name] = '\xFF';
    WriteTextFile(Dir.File("BadNames.zavel"), badNames);

    ASSERT_EQ(Pack({}).Status, 0);
    std::string packed = ReadTextFile(Game + "/Data.zavel");
    // The table entry (key, offset, size, flag, stored) of the 3,006-byte map,
    // its size cut to 100 bytes.
    const size_t header = 10, entry = 32;
    uint16_t count;
    memcpy(&count, &packed[8], sizeof count);
    bool found = false;
    for (size_t i = 0; i < count && !found; i++) {
        uint64_t size;
        memcpy(&size, &packed[header + i * entry + 12], sizeof size);
        if (size == 3006) {
            size = 100;
            memcpy(&packed[header + i * entry + 12], &size, sizeof size);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    WriteTextFile(Dir.File("Bomb.zavel"), packed);

    struct Case {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"list", Dir.File("BadNames.zavel")}, "is not UTF-8 text"},
        {{"extract", Dir.File("Bomb.zavel"), "Scenes/Level.tmx", "-o", Dir.File("out.tmx")},
         "inflates to more than its 100 bytes"},
    };
    for (const Case& c : cases) {
        ToolRun run = RunTool(Dir.Path, "pack.py", c.Args);
        EXPECT_EQ(run.Status, 1) << c.Says << "\n" << run.Output;
        EXPECT_NE(run.Output.find(c.Says), std::string::npos) << run.Output;
        EXPECT_EQ(run.Output.find("Traceback"), std::string::npos) << run.Output;
    }
    EXPECT_FALSE(FileExists(Dir.File("out.tmx")));
}

} // namespace
