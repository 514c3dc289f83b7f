// Reads outside bytes as a game's configuration and scene list, as start-up
// does: the bytes before the first zero byte are "GameConfig.xml", the rest
// "SceneConfig.xml", both served from a resource pack made in memory.
// Whatever they hold, the chosen start scene and texts stay within their
// fields and the scene-list position is a valid one or 0.

#include "FuzzCheck.h"

#include <Engine/Application.h>
#include <Engine/Hashing/CRC32.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneInfo.h>

#include <string>
#include <vector>

// A pack of plain entries: "ZAVEL", three bytes, the count, the table,
// then the data.
static MemoryStream* MakePack(const std::vector<std::pair<std::string, std::string>>& entries) {
    MemoryStream* pack = MemoryStream::New((size_t)0);
    FUZZ_CHECK(pack);
    pack->WriteBytes((void*)"ZAVEL\0\0\0", 8);
    pack->WriteUInt16((uint16)entries.size());
    uint64 offset = 10 + 32 * entries.size();
    for (const auto& entry : entries) {
        pack->WriteUInt32(CRC32::EncryptData(entry.first.data(), entry.first.size()));
        pack->WriteUInt64(offset);
        pack->WriteUInt64(entry.second.size());
        pack->WriteUInt32(0);
        pack->WriteUInt64(entry.second.size());
        offset += entry.second.size();
    }
    for (const auto& entry : entries) {
        if (!entry.second.empty())
            pack->WriteBytes((void*)entry.second.data(), entry.second.size());
    }
    pack->Seek(0);
    return pack;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = size ? (const uint8_t*)memchr(data, 0, size) : NULL;
    size_t configSize = split ? (size_t)(split - data) : size;
    std::vector<std::pair<std::string, std::string>> entries;
    entries.push_back({"GameConfig.xml", std::string((const char*)data, configSize)});
    if (split)
        entries.push_back({"SceneConfig.xml", std::string((const char*)split + 1, size - configSize - 1)});

    // Names the pack lacks would go to a "Resources" folder, which the
    // fuzzer's working directory does not have.
    ResourceManager::Init(NULL, NULL);
    ResourceManager::UsingDataFolder = false;
    FUZZ_CHECK(ResourceManager::Load(MakePack(entries), "fuzz pack"));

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
    ResourceManager::Dispose();
    return 0;
}
