/*
 * Checks how the XML game configuration and scene list become the static state that start-up
 * leaves in Application, Scene and SceneInfo. A test writes XML into the game folder, runs the
 * three load calls in start-up order and compares the resulting fields with literal values. The
 * derived fixtures add a standard scene list or SDL's video subsystem to the base set-up. Because
 * the state is global and a load leaves fields without an entry alone, the table-driven tests call
 * ResetApplicationState before each row. Where the reset is left out, the state carried over is
 * part of what is tested.
 */
#include "AppTestUtils.h"
#include "LogCapture.h"

#include <Engine/Input/KeyTable.h>

#include <string>

namespace {

// The game configuration and scene list read from the game folder's
// "Resources", as start-up reads them.
class GameConfiguration : public GameFolderTest {
protected:
    // The capture lasts until SetUp returns, so it takes in just the messages of Init. Tests that
    // look at the log create a LogCapture of their own.
    void SetUp() override {
        GameFolderTest::SetUp();
        LogCapture quiet; // "Cannot find Data.zavel"
        ResourceManager::Init(NULL, NULL);
    }
    // Start-up's reading of the configuration; the document stays loaded
    // for the key binds until the fixture ends.
    static void Load() {
        // The order matters: the document has to be loaded before the titles and the choice of
        // start scene can be taken from it.
        Application::LoadGameConfig();
        Application::LoadGameInfo();
        Application::LoadSceneInfo();
    }
    // Overwrites the configuration file, so a test can load several in a row. A SceneConfig.xml
    // written earlier stays in place and is read again.
    static void LoadConfig(const std::string& config) {
        WriteResource("GameConfig.xml", config);
        Load();
    }
};

TEST_F(GameConfiguration, WithoutAConfigurationTheDefaultsStay) {
    // 30 is neither the usual 60 nor a clamping limit, so finding it again below shows that a
    // missing file leaves the rate alone instead of resetting it.
    Application::SetTargetFrameRate(30);
    Load();
    EXPECT_EQ(Application::GameConfig, nullptr);
    EXPECT_STREQ(Application::GameTitle, "Zavel Game Engine");
    EXPECT_STREQ(Application::GameTitleShort, "Zavel Game Engine");
    EXPECT_STREQ(Application::GameVersion, "1.0");
    EXPECT_NE(Application::GameDescription[0], '\0');
    EXPECT_EQ(Application::TargetFPS, 30);
    EXPECT_EQ(Application::WindowWidth, 848);
    EXPECT_EQ(Application::WindowHeight, 480);
    EXPECT_EQ(Application::StartingScene[0], '\0');
    EXPECT_FALSE(Application::AllowCmdLineSceneLoad);
}

// The root element is named "anything" here and "game" elsewhere, so the loader must not depend on
// the root's name.
TEST_F(GameConfiguration, EveryEntryReachesItsTarget) {
    LoadConfig(R"(<?xml version="1.0"?>
<anything>
  <engine>
    <framerate>30</framerate>
    <allowCmdLineSceneLoad>true</allowCmdLineSceneLoad>
    <loadAllClasses>true</loadAllClasses>
    <useSoftwareRenderer>true</useSoftwareRenderer>
    <enablePaletteUsage>true</enablePaletteUsage>
  </engine>
  <display><width>1280</width><height>720</height></display>
  <audio volume="150"><music volume="40"/><sound volume="loud"/></audio>
  <startscene>Scenes/Start.tmx</startscene>
  <gameTitle>The Long Title</gameTitle>
  <shortTitle>Short</shortTitle>
  <version>2.1</version>
  <description>A test game.</description>
</anything>
)");
    ASSERT_NE(Application::GameConfig, nullptr);
    EXPECT_EQ(Application::TargetFPS, 30);
    EXPECT_TRUE(Application::AllowCmdLineSceneLoad);
    EXPECT_TRUE(ScriptManager::LoadAllClasses);
    EXPECT_TRUE(Graphics::UseSoftwareRenderer);
    EXPECT_TRUE(Graphics::UsePalettes);
    EXPECT_EQ(Application::WindowWidth, 1280);
    EXPECT_EQ(Application::WindowHeight, 720);
    EXPECT_EQ(Application::MasterVolume, 100) << "150 is clamped";
    EXPECT_EQ(Application::MusicVolume, 40);
    // Master and sound volume both end at 100 for different reasons: 150 was clamped down to it,
    // while "loud" wrote nothing and left the earlier value.
    EXPECT_EQ(Application::SoundVolume, 100) << "a volume that does not convert is skipped";
    EXPECT_STREQ(Application::StartingScene, "Scenes/Start.tmx");
    EXPECT_STREQ(Application::GameTitle, "The Long Title");
    EXPECT_STREQ(Application::GameTitleShort, "Short");
    EXPECT_STREQ(Application::GameVersion, "2.1");
    EXPECT_STREQ(Application::GameDescription, "A test game.");

    // Disposing must also clear the pointer, since null is how the other tests recognise that no
    // document is loaded.
    Application::DisposeGameConfig();
    EXPECT_EQ(Application::GameConfig, nullptr);
}

// An engine element that is present writes the rate even without a framerate entry: the 30 set
// first becomes 60. Compare the missing file, which keeps 30. The second load shows that a
// configured rate goes through the same clamp as SetTargetFrameRate, 1000 giving 240.
TEST_F(GameConfiguration, EngineWithoutFramerateMeans60) {
    Application::SetTargetFrameRate(30);
    LoadConfig("<game><engine><allowCmdLineSceneLoad>false</allowCmdLineSceneLoad></engine></game>");
    EXPECT_EQ(Application::TargetFPS, 60);
    LoadConfig("<game><engine><framerate>1000</framerate></engine></game>");
    EXPECT_EQ(Application::TargetFPS, 240);
}

// The name element fills in for gameTitle, and the short title follows the long one when
// shortTitle is missing too.
TEST_F(GameConfiguration, NameIsTheTitleWhenGameTitleIsMissing) {
    LoadConfig("<game><name>Named</name></game>");
    EXPECT_STREQ(Application::GameTitle, "Named");
    EXPECT_STREQ(Application::GameTitleShort, "Named");
}

TEST_F(GameConfiguration, LongTextsAreCutTo255Characters) {
    std::string title(300, 't');
    LoadConfig("<game><gameTitle>" + title + "</gameTitle></game>");
    // The std::string is built up to the terminator, so this also proves that the cut text is
    // still terminated.
    EXPECT_EQ(std::string(Application::GameTitle), title.substr(0, 255));
}

// The parts are joined from the left and stop at the first one missing. Major 2 with patch 5 but
// no minor gives "2", and a prerelease without a patch is dropped, giving "2.1". Without a major
// nothing is built and the default stays.
TEST_F(GameConfiguration, VersionFromTextOrFromItsParts) {
    struct Case {
        const char* element;
        const char* version;
    } cases[] = {
        {"<version>2.1</version>", "2.1"},
        {"<version><major>2</major><minor>1</minor><patch>0</patch><prerelease>beta</prerelease></version>",
            "2.1.0-beta"},
        {"<version><minor>1</minor><patch>0</patch></version>", "1.0"}, // empty: the default stays
        {"<version><major>3</major></version>", "3"},
        {"<version><major>2</major><patch>5</patch></version>", "2"},
        {"<version><major>2</major><minor>1</minor><prerelease>rc</prerelease></version>", "2.1"},
        {"<version/>", "1.0"},
    };
    for (const Case& c : cases) {
        // Without the reset, the row with the empty version element would find the "2.1" of the
        // row before it instead of the default.
        ResetApplicationState();
        LoadConfig(std::string("<game>") + c.element + "</game>");
        EXPECT_STREQ(Application::GameVersion, c.version) << c.element;
    }
}

TEST_F(GameConfiguration, BooleansAreTrueWhenTheTextStartsWithTrue) {
    struct Case {
        const char* text;
        bool value;
    } cases[] = {
        {"true", true}, {"truey", true}, {"TRUE", false}, {"1", false}, {"yes", false}, {"tru", false},
    };
    for (const Case& c : cases) {
        ResetApplicationState();
        // Starting from the opposite value makes an ignored entry fail. "1", "yes" and "TRUE" must
        // therefore write false, not merely leave the setting as it was.
        Application::AllowCmdLineSceneLoad = !c.value;
        LoadConfig(std::string("<game><engine><allowCmdLineSceneLoad>") + c.text +
            "</allowCmdLineSceneLoad></engine></game>");
        EXPECT_EQ(Application::AllowCmdLineSceneLoad, c.value) << c.text;
    }
    // An element without text counts as missing.
    Application::AllowCmdLineSceneLoad = true;
    // The flag is true beforehand because false is what unrecognised text would give; staying true
    // shows that nothing was written.
    LoadConfig("<game><engine><allowCmdLineSceneLoad/></engine></game>");
    EXPECT_TRUE(Application::AllowCmdLineSceneLoad);
}

// White space around the number is accepted, but trailing letters or a value beyond the int range
// leave the default of 848. In the last row the 31 characters kept are all zeros, so the number
// reads as 0 and is refused like the "0" row, although the full text means 640.
TEST_F(GameConfiguration, IntegersConvertWholeOrChangeNothing) {
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"1280", 1280},
        {"\n      1024\n    ", 1024}, // pretty-printed
        {"12abc", 848},
        {"abc", 848},
        {"99999999999", 848},
        {"0", 848},  // a window needs a pixel
        {"-640", 848},
        {"000000000000000000000000000000000000640", 848}, // cut to 31 characters: 0
    };
    for (const Case& c : cases) {
        ResetApplicationState();
        LoadConfig(std::string("<game><display><width>") + c.text + "</width></display></game>");
        EXPECT_EQ(Application::WindowWidth, c.width) << "'" << c.text << "'";
        // No row configures a height, so a width entry, good or bad, must not touch it.
        EXPECT_EQ(Application::WindowHeight, 480);
    }
}

// The title comes before the faulty display tag and is well formed, yet it must not be applied: a
// document that fails to parse is dropped as a whole. The single error also means that the two
// load steps after the parse add none of their own for the missing document.
TEST_F(GameConfiguration, MarkupErrorLogsOnceAndKeepsTheDefaults) {
    LogCapture log;
    LoadConfig("<game><gameTitle>Broken</gameTitle><display width></game>");
    EXPECT_EQ(log.Errors(), 1) << log.Text();
    EXPECT_EQ(Application::GameConfig, nullptr);
    EXPECT_STREQ(Application::GameTitle, "Zavel Game Engine");
    EXPECT_EQ(Application::WindowWidth, 848);
}

// The loose scene goes into a global category at index 0, which puts Menus at 1 and Levels at 2.
// Paths are built as Scenes/folder/name.extension, but a "bin" entry becomes Stages/folder/Scene
// plus its id, where a missing id is the position counted from 1: Act2 gives
// Stages/Zone1/Scene2.bin. An entry with a path uses it unchanged.
static const char* const SceneList = R"(<scenes>
  <scene name="Loose"/>
  <category name="Menus">
    <scene name="Title" folder="Menus" fileExtension="tmx"/>
    <scene name="Options" folder="Menus" fileExtension="tmx"/>
  </category>
  <category name="Levels">
    <scene name="Act1" folder="Zone1" fileExtension="bin"/>
    <scene name="Act2" folder="Zone1" fileExtension="bin"/>
    <scene name="Act3" path="Custom/Act3.zscn"/>
  </category>
</scenes>
)";

class SceneListChoice : public GameConfiguration {
protected:
    // The list is written after the base set-up and before the test body, so a test that needs
    // another list simply overwrites the file.
    void SetUp() override {
        GameConfiguration::SetUp();
        WriteResource("SceneConfig.xml", SceneList);
    }
    void Choose(const std::string& entries) { LoadConfig("<game>" + entries + "</game>"); }
};

// A numeric activeCategory counts the named categories from 0, so 1 means Levels at index 2. That
// shift is why 2, -1 and the largest int, which cannot take one more without overflowing, are
// tried. startSceneNum counts entries from 0 and falls back to 0 when out of range, as 9 does. A
// startscene found by name in the active category wins over the number: 0 with Act2 gives entry 1.
// Title is not in Levels, so there the number's entry 2 stays.
TEST_F(SceneListChoice, ActiveCategoryAndStartEntry) {
    struct Case {
        const char* entries;
        int category, entry;
        const char* scene;
    } cases[] = {
        {"", 0, 0, "Scenes/Loose"},
        {"<activeCategory>0</activeCategory>", 1, 0, "Scenes/Menus/Title.tmx"},
        {"<activeCategory>1</activeCategory>", 2, 0, "Stages/Zone1/Scene1.bin"},
        {"<activeCategory>Levels</activeCategory><startSceneNum>1</startSceneNum>", 2, 1,
            "Stages/Zone1/Scene2.bin"},
        {"<activeCategory>1</activeCategory><startSceneNum>2</startSceneNum>", 2, 2, "Custom/Act3.zscn"},
        {"<activeCategory>Levels</activeCategory><startSceneNum>9</startSceneNum>", 2, 0,
            "Stages/Zone1/Scene1.bin"},
        {"<activeCategory>Levels</activeCategory><startSceneNum>0</startSceneNum><startscene>Act2</startscene>",
            2, 1, "Stages/Zone1/Scene2.bin"},
        {"<activeCategory>Levels</activeCategory><startSceneNum>2</startSceneNum><startscene>Title</startscene>",
            2, 2, "Custom/Act3.zscn"},
        {"<activeCategory>Menus</activeCategory><startscene>Options</startscene>", 1, 1,
            "Scenes/Menus/Options.tmx"},
        // Names and numbers that name no category keep category 0.
        {"<activeCategory>Bonus</activeCategory>", 0, 0, "Scenes/Loose"},
        {"<activeCategory>2</activeCategory>", 0, 0, "Scenes/Loose"},
        {"<activeCategory>-1</activeCategory>", 0, 0, "Scenes/Loose"},
        {"<activeCategory>2147483647</activeCategory>", 0, 0, "Scenes/Loose"},
    };
    for (const Case& c : cases) {
        ResetApplicationState();
        Choose(c.entries);
        EXPECT_EQ(Scene::ActiveCategory, c.category) << c.entries;
        EXPECT_EQ(Scene::CurrentSceneInList, c.entry) << c.entries;
        EXPECT_STREQ(Application::StartingScene, c.scene) << c.entries;
    }
}

TEST_F(SceneListChoice, AStartSceneTheListLacksIsLoggedBeforeTheFallback) {
    struct Case {
        const char* entries;
        const char* logged; // null: nothing about the start scene
    } cases[] = {
        {"<activeCategory>Menus</activeCategory><startscene>Options</startscene>", NULL},
        {"<activeCategory>Menus</activeCategory><startscene>Optoins</startscene>",
            "WARNING: Start scene \"Optoins\" is not in category \"Menus\" of \"SceneConfig.xml\"; starting with "
            "\"Title\" instead."},
        {"<activeCategory>Levels</activeCategory><startSceneNum>2</startSceneNum><startscene>Title</startscene>",
            "WARNING: Start scene \"Title\" is not in category \"Levels\" of \"SceneConfig.xml\"; starting with "
            "\"Act3\" instead."},
    };
    for (const Case& c : cases) {
        ResetApplicationState();
        // Created anew for each row, so a warning from an earlier row cannot satisfy or spoil the
        // check of this one.
        LogCapture log;
        Choose(c.entries);
        // A warning is compared in full, including the fallback it names: entry 0 without a
        // number, else the entry startSceneNum chose. The null row rules out just the words "Start
        // scene", so unrelated messages may appear.
        if (c.logged)
            EXPECT_TRUE(log.Contains(c.logged)) << c.entries << "\n" << log.Text();
        else
            EXPECT_FALSE(log.Contains("Start scene")) << c.entries << "\n" << log.Text();
    }
}

TEST_F(SceneListChoice, CurrentSceneInformationComesFromTheEntry) {
    Choose("<activeCategory>Levels</activeCategory><startSceneNum>1</startSceneNum>");
    EXPECT_STREQ(Scene::CurrentCategory, "Levels");
    // Act2 has no id attribute, so its id is its place in the category, counted from 1, while
    // startSceneNum 1 counts from 0.
    EXPECT_STREQ(Scene::CurrentID, "2");
    EXPECT_STREQ(Scene::CurrentFolder, "Zone1");
    EXPECT_STREQ(Scene::CurrentResourceFolder, "Zone1");
    EXPECT_EQ(SceneInfo::NumCategories(), 3);
    // One loose scene, two in Menus and three in Levels; the global category is included in the
    // count of three above.
    EXPECT_EQ(SceneInfo::NumTotalScenes, 6);
}

// Texts of the list are cut to their 256-byte buffers; a start scene path
// that does not fit is refused, since cut it would name another file.
TEST_F(GameConfiguration, SceneListTextsTooLongForTheirBuffers) {
    // Without a list the configured text is the path.
    std::string path = "Scenes/" + std::string(243, 'p') + ".zcsn";
    // 7 + 243 + 5 characters: the longest path that fits a 256-byte buffer together with its
    // terminator.
    ASSERT_EQ(path.size(), 255u);
    LoadConfig("<game><startscene>" + path + "</startscene></game>");
    EXPECT_EQ(Application::StartingScene, path);
    {
        LogCapture log;
        LoadConfig("<game><startscene>" + path + "x</startscene></game>");
        EXPECT_TRUE(log.Contains("ERROR: Start scene path \"Scenes/ppp")) << log.Text();
    }
    // There was no reset after the successful load, so the empty string shows that a refused path
    // clears the earlier one instead of leaving it in force.
    EXPECT_STREQ(Application::StartingScene, "");

    // The id and folder are merely cut, but the path built from them is refused: even with the
    // folder cut to 255 characters, "Scenes/" and "/Far.zcsn" bring it to 7 + 255 + 9 = 271.
    std::string id(300, 'i'), folder(300, 'f');
    WriteResource("SceneConfig.xml", "<scenes><category name=\"Main\"><scene name=\"Far\" id=\"" + id +
                                         "\" folder=\"" + folder + "\" fileExtension=\"zcsn\"/></category></scenes>");
    LogCapture log;
    LoadConfig("<game><activeCategory>Main</activeCategory></game>");
    EXPECT_EQ(Scene::CurrentID, id.substr(0, 255));
    EXPECT_EQ(Scene::CurrentFolder, folder.substr(0, 255));
    EXPECT_STREQ(Application::StartingScene, "");
    EXPECT_TRUE(log.Contains("ERROR: Start scene path \"Scenes/fff")) << log.Text();
}

// The second load runs without a reset on purpose. The log holds the messages of both, so the
// first alone satisfies Contains; the category count is what shows that the second load replaced
// the list rather than adding to it.
TEST_F(SceneListChoice, ListIsLoggedAndReadAgainFromScratch) {
    LogCapture log;
    Choose("");
    Choose("");
    EXPECT_TRUE(log.Contains("  VERBOSE: Loaded scene list (3 categories, 6 scenes)\n")) << log.Text();
    EXPECT_EQ(SceneInfo::NumCategories(), 3) << "one \"global\" however often it is read";
}

TEST_F(SceneListChoice, CategoryWithoutEntriesKeepsTheConfiguredStartScene) {
    WriteResource("SceneConfig.xml", "<scenes><category name=\"Empty\"/></scenes>");
    Choose("<activeCategory>0</activeCategory><startscene>Scenes/Direct.tmx</startscene>");
    // Index 0 stays with the global category even when the list has no loose scenes, so configured
    // category 0 is still index 1. With no entry to pick, the startscene text is taken as a path.
    EXPECT_EQ(Scene::ActiveCategory, 1);
    EXPECT_STREQ(Application::StartingScene, "Scenes/Direct.tmx");
}

TEST_F(SceneListChoice, GameFolderSceneListIsPreferred) {
    // The list from SetUp is still there and would give "Scenes/Loose", so the result tells which
    // of the two files was read.
    WriteResource("Game/SceneConfig.xml", "<scenes><scene name=\"FromGameFolder\"/></scenes>");
    Choose("");
    EXPECT_STREQ(Application::StartingScene, "Scenes/FromGameFolder");
}

// With no usable list, startscene is no longer looked up as an entry name but used as the path
// itself, and the active category stays 0.
TEST_F(SceneListChoice, BrokenSceneListLeavesTheStartSceneToTheConfiguration) {
    WriteResource("SceneConfig.xml", "<scenes><scene name=\"A\"></scenes");
    LogCapture log;
    Choose("<startscene>Scenes/Direct.tmx</startscene>");
    EXPECT_EQ(log.Errors(), 1) << log.Text();
    EXPECT_STREQ(Application::StartingScene, "Scenes/Direct.tmx");
    EXPECT_EQ(Scene::ActiveCategory, 0);
}

class ConfiguredKeyBinds : public GameConfiguration {
protected:
    void SetUp() override {
        GameConfiguration::SetUp();
        // If this assertion fails, GoogleTest skips the test body but still calls TearDown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GameConfiguration::TearDown();
    }
};

// A key name in the settings wins over the one in the configuration, and F11 applies only when the
// settings have no such entry. An empty value skips the configuration and gives the built-in F4,
// while an unknown name binds nothing and does not fall back.
TEST_F(ConfiguredKeyBinds, SettingsReplaceTheConfigurationsKeyNames) {
    struct Case {
        const char* settings;
        int fullscreen;
    } cases[] = {
        {"", Key_F11},
        {"[keys]\nfullscreen = F2\n", Key_F2},
        {"[keys]\nfullscreen =\n", Key_F4}, // an empty value gives the built-in key
        {"[keys]\nfullscreen = NOSUCHKEY\n", -1},
    };
    for (const Case& c : cases) {
        ResetApplicationState();
        WriteTextFile("config.ini", c.settings);
        Application::InitSettings("config.ini");
        LoadConfig("<game><keys><fullscreen>F11</fullscreen><devQuit>UNKNOWN</devQuit></keys></game>");
        // Comes last because it combines both sources: the settings file opened by InitSettings
        // and the key names in the document that LoadConfig left loaded.
        Application::ReadSettings();
        EXPECT_EQ(Application::GetKeyBind(KeyBind_Fullscreen), c.fullscreen) << c.settings;
        EXPECT_EQ(Application::GetKeyBind(KeyBind_DevQuit), -1) << "\"UNKNOWN\" binds no key";
        // Neither file mentions this key, so it keeps its built-in bind in all rows.
        EXPECT_EQ(Application::GetKeyBind(KeyBind_DevRecompile), Key_F5);
    }
}

} // namespace
