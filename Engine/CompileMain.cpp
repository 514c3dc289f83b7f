// The entry of zavel-compile: the game in the working folder has its changed
// scripts compiled exactly as the engine compiles them at start (the same
// "config.ini" compiler settings, source file map, class map and compiled
// files), and nothing else runs: no window, no sound, no scene, no script.
// Tools that ship a game (tools/pack.py) run it so that the compiled scripts
// they pack are current.
//
// Exit status: 0 when the class map is there afterwards (every script
// compiled, or none needed to), 1 when the folder has no scripts and no
// class map, 255 after a syntax error, which is logged with its file and
// line as at start.
#include <Engine/Application.h>
#include <Engine/Bytecode/Compiler.h>
#include <Engine/Bytecode/ScriptHost.h>
#include <Engine/Bytecode/SourceFileMap.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/TextFormats/INI/INI.h>

static bool ReadCompilerSetting(const char* section, const char* key, bool* value) {
    return Application::Settings && Application::Settings->GetBool(section, key, value);
}

int main(int argc, char* argv[]) {
    // Messages go to standard output only: the game's own log of its last
    // run stays as it was.
    Log::Initialized = true;
    // No box and no clean-up on a syntax error: the report is in the output,
    // and the process ends with -1 as the engine does.
    ScriptHost::MessageBox = NULL;
    ScriptHost::Cleanup = NULL;
    ScriptHost::Setting = ReadCompilerSetting;

    Application::InitSettings("config.ini");
    char modPack[1024] = "";
    if (Application::Settings)
        Application::Settings->GetString("game", "modpacks", modPack, sizeof modPack);
    // The class map is read as a resource, so a pack in the folder is seen
    // as the engine would see it.
    ResourceManager::Init(NULL, modPack[0] ? modPack : NULL);

    Compiler::Init();
    SourceFileMap::CheckForUpdate();
    bool mapped = ResourceManager::ResourceExists("Objects/Objects.zcm");
    if (!mapped)
        Log::Print(Log::LOG_ERROR, "No compiled scripts: the folder has no \"Scripts\" folder of *.zsl files.");

    SourceFileMap::Dispose();
    Compiler::Dispose();
    ResourceManager::Dispose();
    return mapped ? 0 : 1;
}
