#ifndef TESTS_APP_APPTESTUTILS_H
#define TESTS_APP_APPTESTUTILS_H

#include "TestUtils.h"
#include "Rendering/RecordingBackend.h"

#include <Engine/Application.h>
#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneInfo.h>
#include <Engine/TextFormats/INI/INI.h>
#include <Engine/Utilities/StringUtils.h>

#include <sys/stat.h>
#include <unistd.h>

// Puts the shell's static state back to its start values.
static inline void ResetApplicationState() {
    if (Application::Settings) {
        Application::Settings->Dispose();
        Application::Settings = NULL;
    }
    Application::DisposeGameConfig();
    Application::SettingsFile[0] = '\0';
    Application::MasterVolume = Application::MusicVolume = Application::SoundVolume = 100;
    AudioManager::MasterVolume = AudioManager::MusicVolume = AudioManager::SoundVolume = 1.0f;
    Application::WindowWidth = 848;
    Application::WindowHeight = 480;
    Application::DefaultMonitor = 0;
    Application::StartingScene[0] = '\0';
    Application::AllowCmdLineSceneLoad = false;
    Application::SetTargetFrameRate(60);
    Application::FirstFrame = true;
    Application::CurrentFPS = 60.0f;
    Application::PacingClock = {Clock::GetTicks, Clock::Delay};
    Graphics::VsyncEnabled = true;
    Graphics::MultisamplingEnabled = 0;
    Graphics::UseSoftwareRenderer = false;
    Graphics::UsePalettes = false;
    // The frame calls of the shell reach a back end; no window is drawn.
    RecordingBackend::Install();
    ScriptManager::LoadAllClasses = false;
    Scene::ActiveCategory = 0;
    Scene::CurrentSceneInList = 0;
    Scene::NextScene[0] = '\0';
    Scene::DoRestart = false;
    SceneInfo::Dispose();
    for (int bind = 0; bind < NUM_KEYBINDS; bind++)
        Application::SetKeyBind(bind, -1);
    Memory::IsTracking = false;
}

// A test in a fresh working directory (a game folder with an empty
// "Resources" folder) with the shell's state reset around it. Files are
// written relative to the game folder.
class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedLogLevel = Log::LogLevel;
        ASSERT_NE(getcwd(SavedDir, sizeof SavedDir), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        mkdir("Resources", 0777);
        ResetApplicationState();
    }
    void TearDown() override {
        ResetApplicationState();
        ResourceManager::Dispose();
        Log::LogLevel = SavedLogLevel;
        ASSERT_EQ(chdir(SavedDir), 0);
    }
    static void WriteResource(const std::string& name, const std::string& text) {
        WriteTextFileInFolders("Resources/" + name, text);
    }

    TempDir Dir;
    char SavedDir[4096];
    int SavedLogLevel;
};

#endif /* TESTS_APP_APPTESTUTILS_H */
