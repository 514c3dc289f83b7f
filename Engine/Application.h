#ifndef ENGINE_APPLICATION_H
#define ENGINE_APPLICATION_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

#include <string>
#include <vector>

class INI;
struct XMLNode;

// The engine's twelve key binds, in index order: BIND(constant, name,
// default key). The index is the script constant KeyBind_<constant>; the
// name is the key of the [keys] section and of the game configuration's
// keys element; the default is the engine key code Key_<default>.
#define ZAVEL_KEYBIND_LIST(BIND)                             \
    BIND(Fullscreen, "fullscreen", F4)                       \
    BIND(DevRestartApp, "devRestartApp", F1)                 \
    BIND(DevRestartScene, "devRestartScene", F6)             \
    BIND(DevRecompile, "devRecompile", F5)                   \
    BIND(DevPerfSnapshot, "devPerfSnapshot", F3)             \
    BIND(DevLayerInfo, "devLogLayerInfo", F2)                \
    BIND(DevFastForward, "devFastForward", BACKSPACE)        \
    BIND(DevFrameStepper, "devToggleFrameStepper", F9)       \
    BIND(DevStepFrame, "devStepFrame", F10)                  \
    BIND(DevTileCol, "devShowTileCol", F7)                   \
    BIND(DevObjectRegions, "devShowObjectRegions", F8)       \
    BIND(DevQuit, "devQuit", ESCAPE)

enum {
#define ZAVEL_KEYBIND_ENUM(constant, name, key) KeyBind_##constant,
    ZAVEL_KEYBIND_LIST(ZAVEL_KEYBIND_ENUM)
#undef ZAVEL_KEYBIND_ENUM
    NUM_KEYBINDS
};

// The clock the frame loop paces itself and times its stages by. Tests put
// a made-up one in place to make pacing and timings deterministic.
struct FrameClock {
    double (*GetTicks)();               // milliseconds
    void (*Delay)(double milliseconds); // sleep
};

// The application shell: start-up, the frame loop and shutdown, the one
// window, the user settings and the game configuration. Static members
// only; never instantiated.
class Application {
public:
    enum {
        PLATFORM_WINDOWS,
        PLATFORM_MACOS,
        PLATFORM_LINUX,
        PLATFORM_SWITCH,
        PLATFORM_PLAYSTATION,
        PLATFORM_XBOX,
        PLATFORM_ANDROID,
        PLATFORM_IOS,
    };

    // The engine's version: EngineVersion is "major.minor.patch-prerelease".
    static constexpr int EngineVersionMajor = 1;
    static constexpr int EngineVersionMinor = 3;
    static constexpr int EngineVersionPatch = 0;
    static constexpr const char* EngineVersionPrerelease = "indev";

    // The platform this build is made for (a PLATFORM_ value); fixed per
    // build, never changed at run time.
    static int Platform;
    static bool Running;
    static bool GameStart;
    static SDL_Window* Window;
    static int WindowWidth; // configured client size
    static int WindowHeight;
    static int DefaultMonitor;
    static char WindowTitle[256];
    static char EngineVersion[256];
    static std::vector<char*> CmdLineArgs; // owned copies of the arguments after the program name
    static char StartingScene[256];
    static bool AllowCmdLineSceneLoad;
    // Models loaded from other formats are re-saved in the engine's own
    // (a developer's switch; nothing sets it).
    static bool DevConvertModels;

    // Frame loop.
    static int TargetFPS;
    static float CurrentFPS;
    static bool FirstFrame;
    static FrameClock PacingClock;

    // User settings.
    static INI* Settings;
    static char SettingsFile[4096];
    static int MasterVolume; // percent, 0 to 100
    static int MusicVolume;
    static int SoundVolume;

    // Game configuration.
    static XMLNode* GameConfig; // the parsed "GameConfig.xml" during start-up, else null
    static char GameTitle[256];
    static char GameTitleShort[256];
    static char GameVersion[256];
    static char GameDescription[256];

    // Life of the program: start-up, the first scene, the frame loop and
    // shutdown.
    static void Run(int argc, char* args[]);
    static void Init(int argc, char* args[]);
    static void Cleanup();
    // Starts the game over without leaving the program: controllers stop
    // rumbling, entities made afterwards animate on their own again, and
    // the scene list's first scene (else the start scene) is requested for
    // the end of the frame, as the current list entry.
    static void Restart();
    // Cleanup, then ends the process with the exit code; for errors the
    // program cannot go on from.
    [[noreturn]] static void Terminate(int exitCode);
    // Whether SIGINT or SIGTERM asked the program to end (StopSignals): the
    // frame loop then ends after its pass, start-up goes straight to the
    // shutdown, no box is shown, and script code runs no more
    // (SafePoint::RequestStop). The first time it answers true the log
    // says which signal it was.
    static bool StopRequested();
    static void MakeEngineVersion();
    // Hands the script runtime what it asks of the program (ScriptHost):
    // message boxes, the settings, and the clean-up before it ends the
    // process. Init does it first thing.
    static void InstallScriptHost();
    static int HandleAppEvents(void* data, SDL_Event* event);
    // The scene path inside a command-line argument that names a file in a
    // "Resources" folder (the marker found ignoring case, either slash),
    // with backslashes turned into slashes in place; null when the argument
    // lies outside such a folder.
    static char* FindScenePathInArgument(char* argument);
    static const char* GetPlatformName(int platform);

    static bool IsPC();
    static bool IsMobile();
    static bool IsWindowResizeable();
    static bool GetWindowFullscreen();
    static void SetWindowFullscreen(bool isFullscreen);
    static void SetWindowSize(int width, int height);
    static void SetWindowBorderless(bool isBorderless);
    static void SetWindowTitle(const char* title);
    static void UpdateWindowTitle();

    // Shows a modal message box and returns true with the chosen button's
    // id in *buttonID (which may be null). Returns false at once, showing
    // nothing, when no box can be shown: a headless run (the "dummy" or
    // "offscreen" video driver), no window system, or SDL's failure. A box
    // never shows while the program runs without a display, so nothing
    // waits for a click that cannot come. The box runs in a helper process
    // where the program's main allows it (MessageBoxProcess), so that a
    // stop signal closes it: the result is then false, and no box shows
    // after one.
    static bool ShowMessageBox(uint32 flags, const char* title, const char* message,
        const SDL_MessageBoxButtonData* buttons, int numButtons, int* buttonID);
    // Whether a message box could be shown now.
    static bool CanShowMessageBox();

    // Frame loop.
    static void SetTargetFrameRate(int fps);
    // Update steps for a pass whose clock moved by `elapsed` milliseconds:
    // 1, plus one for each further whole frame time missed, at most 15 more;
    // just 1 while FirstFrame is set.
    static int GetUpdateSteps(double elapsed);
    static void StartFrameLoop();
    // One pass of the loop; returns the update steps it ran.
    static int RunFrameLoopPass();
    static void RunFrame(int updates);
    static void DelayFrame();
    static void PollEvents();
    static void GetPerformanceSnapshot();

    // User settings.
    static void InitSettings(const char* filename);
    static bool LoadSettings(const char* filename);
    static void ReloadSettings(const char* filename);
    static void ReadSettings();
    static void SaveSettings();
    static void SaveSettings(const char* filename);
    static void SetSettingsFilename(const char* filename);
    static void SetMasterVolume(int volume);
    static void SetMusicVolume(int volume);
    static void SetSoundVolume(int volume);
    static void LoadAudioSettings();
    static void LoadDevSettings();
    static void LoadKeyBinds();
    // Binds an engine key code (or -1 for none) to a bind index; an index
    // outside 0 to 11 is ignored and a code that is not a key unbinds.
    static void SetKeyBind(int bind, int key);
    // The key code of a bind, -1 when it is unbound or the index is outside
    // 0 to 11.
    static int GetKeyBind(int bind);
    // The SDL key code that triggers a bind, 0 when unbound.
    static int GetKeyBindSDL(int bind);
    static const char* GetKeyBindName(int bind);

    // Game configuration.
    static void LoadGameConfig();
    static void LoadGameInfo();
    static void LoadSceneInfo();
    // The version text of a version element: its text, or its major, minor,
    // patch and prerelease children joined as 1.2.3-beta; may be empty.
    static std::string ParseGameVersion(XMLNode* versionNode);
    static void DisposeGameConfig();
    static void InitPlayerControls();
};

#endif /* ENGINE_APPLICATION_H */
