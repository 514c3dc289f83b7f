// Reads outside bytes as a game's configuration and scene list, as start-up
// does: the bytes before the first zero byte are "GameConfig.xml", the rest
// "SceneConfig.xml", both served from a resource pack made in memory.
// Whatever they hold, the chosen start scene and texts stay within their
// fields and the scene-list position is a valid one or 0.

#include "FuzzPack.h"

#include <Engine/Application.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneInfo.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = size ? (const uint8_t*)memchr(data, 0, size) : NULL;
    size_t configSize = split ? (size_t)(split - data) : size;
    std::vector<std::pair<std::string, std::string>> entries;
    entries.push_back({"GameConfig.xml", std::string((const char*)data, configSize)});
    if (split)
        entries.push_back({"SceneConfig.xml", std::string((const char*)split + 1, size - configSize - 1)});

    UsePack(entries);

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

    for (int category = 0; category < SceneInfo::NumCategories(); category++) {
        FUZZ_CHECK(SceneInfo::GetCategoryProperty(category, "name"));
        for (size_t entry = 0; entry < SceneInfo::Categories[category].Entries.size(); entry++)
            FUZZ_CHECK(SceneInfo::GetEntryProperty(category, (int)entry, "name"));
    }

    SceneInfo::Clear();
    ResourceManager::Dispose();
    return 0;
}
