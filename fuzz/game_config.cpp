// Reads outside bytes as a game's configuration and scene list, as start-up
// does: the bytes before the first zero byte are "GameConfig.xml", the rest
// "SceneConfig.xml". Whatever they hold, the chosen start scene and texts
// stay within their fields and the scene-list position is a valid one or 0.

#include <Engine/Application.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneInfo.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#define FUZZ_CHECK(cond)                                                      \
    do {                                                                      \
        if (!(cond)) {                                                        \
            fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            abort();                                                          \
        }                                                                     \
    } while (0)

static void WriteFile(const char* path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path, "wb");
    FUZZ_CHECK(file);
    if (size)
        fwrite(data, 1, size, file);
    fclose(file);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    char folder[] = "/tmp/zavel-game-config-XXXXXX";
    FUZZ_CHECK(mkdtemp(folder));
    FUZZ_CHECK(chdir(folder) == 0);
    mkdir("Resources", 0777);
    ResourceManager::Init(NULL, NULL);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = (const uint8_t*)memchr(data, 0, size);
    size_t configSize = split ? (size_t)(split - data) : size;
    WriteFile("Resources/GameConfig.xml", data, configSize);
    if (split)
        WriteFile("Resources/SceneConfig.xml", split + 1, size - configSize - 1);
    else
        unlink("Resources/SceneConfig.xml");

    Application::LoadGameConfig();
    Application::LoadGameInfo();
    Application::LoadSceneInfo();
    Application::LoadKeyBinds();
    Application::DisposeGameConfig();

    FUZZ_CHECK(strlen(Application::StartingScene) < sizeof Application::StartingScene);
    FUZZ_CHECK(strlen(Application::GameTitle) < sizeof Application::GameTitle);
    FUZZ_CHECK(strlen(Application::GameVersion) < sizeof Application::GameVersion);
    FUZZ_CHECK(Application::TargetFPS >= 1 && Application::TargetFPS <= 240);
    FUZZ_CHECK(Application::WindowWidth > 0 && Application::WindowHeight > 0);
    FUZZ_CHECK(SceneInfo::IsCategoryValid(Scene::ActiveCategory));
    FUZZ_CHECK(Scene::CurrentSceneInList == 0 ||
        SceneInfo::IsEntryValid(Scene::ActiveCategory, Scene::CurrentSceneInList));
    for (int bind = 0; bind < NUM_KEYBINDS; bind++)
        FUZZ_CHECK(Application::GetKeyBind(bind) >= -1 && Application::GetKeyBind(bind) < 103);

    SceneInfo::Dispose();
    return 0;
}
