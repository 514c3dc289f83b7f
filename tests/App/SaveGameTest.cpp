// A save game across restarts of the whole program: the first run writes
// values of every kind the serializer holds to "save://", the next run of
// the engine reads them back equal, and a damaged save reads as null
// without harm. In the sanitizer build the program runs with leak checking.

#include "ProgramRunner.h"
#include "TestUtils.h"

#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const InitScript = R"(// Start-up script of the save-game test: the first run stores a save of
// every kind of value, the next reads it back.
class Hero { }
event MakeSave() {
    var shared = [1, 2];
    var save = {
        "none": null,
        "int": 42, "negative": -7, "lowest": -2147483647 - 1, "highest": 2147483647,
        "decimal": 0.1, "tiny": 0.0000001, "big": -123456.75,
        "text": "hero", "empty": "", "utf8": "héros ✓",
        "list": [1, 2.5, "three", null, [], {}],
        "nested": {"inner": {"deeper": ["x"]}},
        "first": shared, "second": shared,
        "hero": new Hero()
    };
    save["self"] = save;
    return save;
}
event Show(save) {
    var keys = ["none", "int", "negative", "lowest", "highest", "text", "empty", "utf8", "list", "nested", "first"];
    foreach (key in keys)
        print key + " " + JSON.ToString(save[key], 0);
    print save["decimal"] == 0.1;
    print save["tiny"] == 0.0000001;
    print save["big"] == -123456.75;
    // One array under two keys stays one array; a map holding itself still does.
    save["first"][0] = 9;
    print save["second"];
    print save["self"]["self"]["int"];
}
if (File.Exists("save://slot1.sav")) {
    var stream = Stream.FromFile("save://slot1.sav", FileStream_READ_ACCESS);
    var save = Serializer.ReadFromStream(stream);
    Stream.Close(stream);
    if (save == null)
        print "damaged";
    else {
        print "loaded";
        Show(save);
        print save["hero"];
    }
}
else {
    var stream = Stream.FromFile("save://slot1.sav", FileStream_WRITE_ACCESS);
    Serializer.WriteToStream(stream, MakeSave());
    Stream.Close(stream);
    print "saved";
    Show(MakeSave());
}
print "done";
Application.Quit();
)";

class SaveGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access(ZAVEL_BINARY, X_OK), 0) << ZAVEL_BINARY;
        for (const char* folder : {"Scripts", "Resources"})
            mkdir(Game.File(folder).c_str(), 0777);
        WriteTextFile(Game.File("Scripts/init.zsl"), InitScript);
        WriteTextFile(Game.File("Resources/GameConfig.xml"),
            "<?xml version=\"1.0\"?>\n<game><gameTitle>Save</gameTitle></game>\n");
        WriteTextFile(Game.File("config.ini"), "[dev]\nrenderer = sdl2\n");
    }

    // One run of the program until the script quits; the printed values
    // from the first of "saved", "loaded" or "damaged" to "done".
    std::vector<std::string> Run() {
        ProgramRunner run(Game.Path, {ZAVEL_BINARY}, LeakCheckedHeadlessEnvironment());
        EXPECT_TRUE(run.Started());
        EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
        std::string output = run.Output();
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("ERROR: In "), std::string::npos) << output; // no script error
        std::vector<std::string> printed;
        std::istringstream lines(output);
        bool started = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("     INFO: ", 0) != 0)
                continue;
            std::string value = line.substr(11);
            started |= value == "\"saved\"" || value == "\"loaded\"" || value == "\"damaged\"";
            if (started)
                printed.push_back(value);
            if (value == "\"done\"")
                break;
        }
        return printed;
    }

    TempDir Game;
};

TEST_F(SaveGame, ValuesWrittenToTheSaveFolderReadBackEqualAfterARestart) {
    std::vector<std::string> saved = Run();
    ASSERT_GE(saved.size(), 3u);
    EXPECT_EQ(saved.front(), "\"saved\"");
    // No save folder on this platform: "save://" files live in the working folder.
    ASSERT_EQ(access(Game.File("slot1.sav").c_str(), R_OK), 0);

    std::vector<std::string> loaded = Run();
    ASSERT_EQ(loaded.size(), saved.size() + 1) << "the loaded values, and the instance that became null";
    EXPECT_EQ(loaded.front(), "\"loaded\"");
    for (size_t i = 1; i + 1 < saved.size(); i++)
        EXPECT_EQ(loaded[i], saved[i]) << i;
    EXPECT_EQ(loaded[saved.size() - 1], "null") << "an instance is not kept";
    const std::vector<std::string> expected = {"\"loaded\"", "\"none null\"", "\"int 42\"", "\"negative -7\"",
        "\"lowest -2147483648\"", "\"highest 2147483647\"", "\"text hero\"", "\"empty \"", "\"utf8 héros ✓\"",
        "\"list [1,2.500000,\"three\",null,[],{}]\"", "\"nested {\"inner\": {\"deeper\": [\"x\"]}}\"",
        "\"first [1,2]\"", "1", "1", "1", "[9,2]", "42", "null", "\"done\""};
    EXPECT_EQ(loaded, expected);

    // A save cut short reads as null, with the reason logged.
    std::string data = ReadTextFile(Game.File("slot1.sav"));
    WriteTextFile(Game.File("slot1.sav"), data.substr(0, data.size() / 2));
    std::vector<std::string> damaged;
    {
        ProgramRunner run(Game.Path, {ZAVEL_BINARY},
            {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"});
        EXPECT_EQ(run.WaitForExit(), 0) << run.Output();
        EXPECT_NE(run.Output().find("INFO: \"damaged\""), std::string::npos) << run.Output();
    }
}

} // namespace
