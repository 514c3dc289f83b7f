// The application shell: start-up and shutdown, the frame loop and its pacing, window
// and event handling, the user settings and the game configuration, and the key binds.

#include <Engine/Application.h>

#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Bytecode/SafePoint.h>
#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Bytecode/ScriptHost.h>
#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Diagnostics/MemoryPools.h>
#include <Engine/Graphics.h>
#include <Engine/InputManager.h>
#include <Engine/Math/Math.h>
#include <Engine/Platforms/MessageBoxProcess.h>
#include <Engine/Platforms/StopSignals.h>
#include <Engine/ResourceTypes/ResourceManager.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneInfo.h>
#include <Engine/TextFormats/INI/INI.h>
#include <Engine/TextFormats/XML/XMLParser.h>
#include <Engine/Utilities/StringUtils.h>

#include <algorithm>
#include <cmath>
#include <strings.h>

#if defined(_WIN32)
// Exactly one of these definitions is compiled, chosen by the target's predefined macros. Apple
// targets need TargetConditionals.h before iOS can be told from macOS, and any target that matches
// no branch is treated as Linux.
int Application::Platform = Application::PLATFORM_WINDOWS;
#elif defined(__APPLE__)
#include <TargetConditionals.h>
#if TARGET_OS_IPHONE
int Application::Platform = Application::PLATFORM_IOS;
#else
int Application::Platform = Application::PLATFORM_MACOS;
#endif
#elif defined(__ANDROID__)
int Application::Platform = Application::PLATFORM_ANDROID;
#elif defined(__SWITCH__)
int Application::Platform = Application::PLATFORM_SWITCH;
#else
int Application::Platform = Application::PLATFORM_LINUX;
#endif

// Raised as the last step of Init and lowered by PollEvents on a quit event or a stop signal. The
// pass that lowers it still runs to its end, because Run tests it only between passes.
bool Application::Running = false;
bool Application::GameStart = false;
SDL_Window* Application::Window = NULL;
// Init creates the window with these defaults, since the game configuration can only be read once
// the resources are up. LoadGameConfig may then replace them, and Run applies the result through
// SetWindowSize.
int Application::WindowWidth = 848;
int Application::WindowHeight = 480;
int Application::DefaultMonitor = 0;
char Application::WindowTitle[256];
char Application::EngineVersion[256];
// Holds copies made by Init of the arguments after the program name. The list owns them, and
// Cleanup frees them.
std::vector<char*> Application::CmdLineArgs;
// Empty means that there is no start scene. The array holds at most 255 characters and a
// terminator, and SetStartingScene refuses longer paths instead of cutting them.
char Application::StartingScene[256];
bool Application::AllowCmdLineSceneLoad = false;
bool Application::DevConvertModels = false;

int Application::TargetFPS = 60;
float Application::CurrentFPS = 60.0f;
// True until the first RunFrame has polled its events. While it is set, GetUpdateSteps ignores the
// elapsed time, so a slow start does not cause catch-up steps.
bool Application::FirstFrame = true;
// Frame pacing reads time and sleeps through this pair of functions alone, so replacing both
// members puts the whole loop on another clock.
FrameClock Application::PacingClock = {Clock::GetTicks, Clock::Delay};

INI* Application::Settings = NULL;
char Application::SettingsFile[4096];
// Volumes are whole percentages from 0 to 100. The setters keep them in that range and pass
// AudioManager the same value as a fraction.
int Application::MasterVolume = 100;
int Application::MusicVolume = 100;
int Application::SoundVolume = 100;

// Lives only while start-up reads it: LoadGameConfig parses it, and Init disposes of it after the
// game info, the scene list and the key binds have taken what they need.
XMLNode* Application::GameConfig = NULL;
char Application::GameTitle[256] = "Zavel Game Engine";
char Application::GameTitleShort[256] = "Zavel Game Engine";
char Application::GameVersion[256] = "1.0";
char Application::GameDescription[256] = "A game running on the Zavel Game Engine.";

// Kept apart from the arrays above because those are overwritten by a configuration. LoadGameInfo
// copies these back first, so a value from an earlier configuration does not linger.
static const char* const DefaultGameTitle = "Zavel Game Engine";
static const char* const DefaultGameVersion = "1.0";
static const char* const DefaultGameDescription = "A game running on the Zavel Game Engine.";

// ---------------------------------------------------------------------------
// Frame loop state. All times are milliseconds of PacingClock, kept in
// double precision: a single-precision reading loses whole milliseconds
// after a few hours of play, which would miscount catch-up steps.

static double FrameTimeDesired = 1000.0 / 60.0;
// Start of the current frame's work, set by RunFrame and read by DelayFrame to find how much of
// the frame time is left.
static double FrameTimeStart = 0.0;
// Time at which the previous pass began. The difference between two passes includes the wait in
// DelayFrame, so it measures the real frame period and not just the work done.
static double PreviousFrameTicks = 0.0;
// Frames counted in the current FPS group. Zero makes the next pass record a new start time for
// the group.
static int BenchmarkFrameCount = 0;
static double BenchmarkTickStart = 0.0;

// Durations of the last frame's phases, with -1 standing for a phase that has not been measured
// yet. The poll and update times are overwritten by each catch-up step, so they describe the last
// step that ran.
static double MetricEventTime = -1.0;
static double MetricAfterSceneTime = -1.0;
static double MetricPollTime = -1.0;
static double MetricUpdateTime = -1.0;
static double MetricClearTime = -1.0;
static double MetricRenderTime = -1.0;
static double MetricPresentTime = -1.0;
static double MetricFrameTime = 0.0;

// A request flag that RunFrameLoopPass clears before it takes the snapshot, so one request gives
// one report.
static bool TakeSnapshot = false;
static bool AutomaticPerformanceSnapshots = false;
static double AutomaticPerformanceSnapshotFrameTimeThreshold = 20.0;
static double AutomaticPerformanceSnapshotMinInterval = 5.0;
static double AutomaticPerformanceSnapshotLastTime = 0.0;
// Scratch list for GetPerformanceSnapshot. At file scope it can be filled by a lambda that
// captures nothing. It does not own the lists, and it is emptied before each use.
static std::vector<ObjectList*> ListList;

// Key binds: engine key code (-1 unbound) and the SDL key code that
// triggers it (0 unbound).
static int KeyBinds[NUM_KEYBINDS];
// Kept beside KeyBinds so that PollEvents can compare a key event directly, without translating
// the key each time. SetKeyBind writes both arrays together.
static int KeyBindsSDL[NUM_KEYBINDS];

// Names under which the binds appear in the settings and in the game configuration. This table and
// the defaults below expand the same list, so one index refers to the same bind in both.
static const char* const KeyBindNames[NUM_KEYBINDS] = {
#define ZAVEL_KEYBIND_NAME(constant, name, key) name,
    ZAVEL_KEYBIND_LIST(ZAVEL_KEYBIND_NAME)
#undef ZAVEL_KEYBIND_NAME
};

static const int KeyBindDefaults[NUM_KEYBINDS] = {
#define ZAVEL_KEYBIND_DEFAULT(constant, name, key) Key_##key,
    ZAVEL_KEYBIND_LIST(ZAVEL_KEYBIND_DEFAULT)
#undef ZAVEL_KEYBIND_DEFAULT
};

static double Now() {
    return Application::PacingClock.GetTicks();
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void Application::MakeEngineVersion() {
    // snprintf cuts the text to the buffer and terminates it. Init calls this before its first log
    // line, which prints the result.
    snprintf(EngineVersion, sizeof EngineVersion, "%d.%d.%d-%s", EngineVersionMajor, EngineVersionMinor,
        EngineVersionPatch, EngineVersionPrerelease);
}

const char* Application::GetPlatformName(int platform) {
    // Indexed by the PLATFORM_ constants, so the order here has to follow their values. The range
    // check below takes its limit from the array and needs no change when a name is added.
    static const char* const names[] = {
        "Windows", "MacOS", "Linux", "Nintendo Switch", "PlayStation", "Xbox", "Android", "iOS",
    };
    if (platform < 0 || platform >= (int)(sizeof names / sizeof names[0]))
        return "Unknown";
    return names[platform];
}

bool Application::IsPC() {
    // A Switch is neither a PC nor a mobile platform here, so a false result does not imply that
    // IsMobile is true.
    return Platform == PLATFORM_WINDOWS || Platform == PLATFORM_MACOS || Platform == PLATFORM_LINUX;
}

bool Application::IsMobile() {
    return Platform == PLATFORM_ANDROID || Platform == PLATFORM_IOS;
}

bool Application::IsWindowResizeable() {
    // Decides whether SetWindowSize does anything: on Android and iOS the window keeps the size it
    // was given.
    return !IsMobile();
}

// SDL_Init of every subsystem at once undoes all of them when one fails
// (a machine without a sound device fails the audio part), so on failure
// each is started on its own and the ones that work are kept. Returns
// false when video, without which nothing can be shown, did not start.
static bool InitSDL() {
    const Uint32 flags = SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    if (SDL_Init(flags) == 0)
        return true;
    // Logged as information, not as an error, because the separate attempts below may still bring
    // up enough to run.
    Log::Print(Log::LOG_INFO, "SDL_Init failed with error: %s", SDL_GetError());

    static const struct {
        Uint32 Flag;
        const char* Name;
    } subsystems[] = {
        {SDL_INIT_VIDEO, "video"},
        {SDL_INIT_JOYSTICK, "joystick"},
        {SDL_INIT_GAMECONTROLLER, "game controller"},
        {SDL_INIT_AUDIO, "audio"},
    };
    for (const auto& subsystem : subsystems) {
        if (SDL_InitSubSystem(subsystem.Flag) != 0)
            Log::Print(Log::LOG_WARN, "Could not start SDL %s: %s", subsystem.Name, SDL_GetError());
    }
    // Asks SDL what is actually running instead of adding up the results, so failed audio or
    // controller support leaves the game able to start.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

static bool ReadSettingBool(const char* section, const char* key, bool* value) {
    // Returns false while no settings document exists, so a script may ask for a setting at any
    // time during start-up.
    return Application::Settings && Application::Settings->GetBool(section, key, value);
}

void Application::InstallScriptHost() {
    // Gives the script side its access to the application through function pointers: message
    // boxes, boolean settings and the shutdown. Init installs them before it starts anything else
    // that could run a script.
    ScriptHost::MessageBox = ShowMessageBox;
    ScriptHost::Setting = ReadSettingBool;
    ScriptHost::Cleanup = Cleanup;
}

void Application::Init(int argc, char* args[]) {
    // Before SDL starts: its own handlers would only queue a quit event,
    // which a script that never returns, or a box, never lets it read.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Installed early so that a signal during the rest of start-up is remembered. Run checks for
    // it after Init and then goes straight to the shutdown.
    StopSignals::Install(SafePoint::RequestStop);
    InstallScriptHost();
    MakeEngineVersion();

    Log::Init();
    Log::Print(Log::LOG_INFO, "Zavel Game Engine %s", EngineVersion);

    MemoryPools::Init();

    SDL_SetHint("SDL_WINDOWS_DISABLE_THREAD_NAMING", "1");
    SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");

    if (!InitSDL()) {
        Log::Print(Log::LOG_ERROR, "Cannot run without video!");
        Terminate(-1);
    }

    Log::Print(Log::LOG_VERBOSE, "CPU Core Count: %d", SDL_GetCPUCount());
    Log::Print(Log::LOG_INFO, "System Memory: %d MB", SDL_GetSystemRAM());

    // SDL calls the filter as events are added to its queue, so the app life-cycle events reach
    // the scene without waiting for the next PollEvents.
    SDL_SetEventFilter(HandleAppEvents, NULL);

    // Has to precede the window's creation, which uses the default monitor read here. The key
    // binds and volumes wait for ReadSettings, because the game configuration supplies their
    // fallbacks.
    InitSettings("config.ini");

    // Must come before GetWindowFlags, since the flags the window is created with belong to the
    // chosen backend.
    Graphics::ChooseBackend();

    if (Settings)
        Settings->GetBool("dev", "writeToFile", &Log::WriteToFile);

    bool allowRetina = false;
    if (Settings)
        Settings->GetBool("display", "retina", &allowRetina);

    Uint32 windowFlags = SDL_WINDOW_SHOWN | Graphics::GetWindowFlags();
    if (allowRetina)
        windowFlags |= SDL_WINDOW_ALLOW_HIGHDPI;

    Window = SDL_CreateWindow(NULL, SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor),
        SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor), WindowWidth, WindowHeight, windowFlags);
    if (!Window) {
        Log::Print(Log::LOG_ERROR, "Could not create window: %s", SDL_GetError());
        Terminate(-1);
    }

    // These platforms always get a fullscreen window and ignore the user's fullscreen setting.
    if (Platform == PLATFORM_IOS || Platform == PLATFORM_SWITCH) {
        SDL_SetWindowFullscreen(Window, SDL_WINDOW_FULLSCREEN);
    }
    else {
        bool fullscreen = false;
        if (Settings)
            Settings->GetBool("display", "fullscreen", &fullscreen);
        // Switches only on a difference, which avoids a needless mode change and renderer resize
        // during start-up.
        if (fullscreen != GetWindowFullscreen())
            SetWindowFullscreen(fullscreen);
    }

    // Starts at 1 to skip the program name. An argument that could not be copied is left out, so
    // positions in CmdLineArgs may differ from those in args.
    for (int i = 1; i < argc; i++) {
        char* copy = StringUtils::Duplicate(args[i]);
        if (copy)
            CmdLineArgs.push_back(copy);
    }

    Math::Init();
    Graphics::Init();
    char modPack[1024] = "";
    if (Settings)
        Settings->GetString("game", "modpacks", modPack, sizeof modPack);
    // An empty setting is passed as a null pointer, so no mod pack is told apart from a pack with
    // a name.
    ResourceManager::Init(NULL, modPack[0] ? modPack : NULL);
    AudioManager::Init();
    InputManager::Init();
    Clock::Init();

    // Sets the default rate before the configuration is read. A configuration without an engine
    // element leaves it at 60.
    SetTargetFrameRate(60);

    // The order matters from here on. The configuration is loaded first, the scene list then
    // refines its start scene, and ReadSettings comes last so that the user's volumes and keys
    // override those of the game.
    LoadGameConfig();
    LoadGameInfo();
    LoadSceneInfo();

    ReadSettings();

    InitPlayerControls();

    // Comes after ReadSettings because LoadKeyBinds still looks up the game's own keys in this
    // document.
    DisposeGameConfig();

    Log::Print(Log::LOG_INFO, "Current Platform: %s", GetPlatformName(Platform));

    SetWindowTitle(GameTitleShort);

    Running = true;
}

char* Application::FindScenePathInArgument(char* argument) {
    if (!argument)
        return NULL;
    // The search ignores case, and the backslash form is tried only when the forward-slash form is
    // not found. For example, "C:\Game\resources\Scenes\One.bin" gives "Scenes/One.bin".
    char* marker = StringUtils::StrCaseStr(argument, "/Resources/");
    if (!marker)
        marker = StringUtils::StrCaseStr(argument, "\\Resources\\");
    if (!marker)
        return NULL;
    // Both markers have the same length, 11 characters, so one offset serves either form.
    char* path = marker + strlen("/Resources/");
    // Converts the separators in place. The caller's argument is changed, and the returned pointer
    // refers into it, so it must not be freed and lives only as long as the argument.
    for (char* c = path; *c; c++) {
        if (*c == '\\')
            *c = '/';
    }
    return path;
}

// The scene the command line names, when the game allows it, else the
// start scene.
static void LoadFirstScene(int argc, char* args[]) {
    // An argument outside the Resources folder logs a warning and loads nothing; it does not fall
    // back to the start scene. When the game does not allow command-line loading, arguments are
    // ignored and the start scene is used.
    if (argc > 1 && Application::AllowCmdLineSceneLoad) {
        char* path = Application::FindScenePathInArgument(args[1]);
        if (path)
            Scene::LoadScene(path);
        else
            Log::Print(Log::LOG_WARN, "Map file \"%s\" not inside Resources folder!", args[1]);
    }
    else if (Application::StartingScene[0]) {
        Scene::LoadScene(Application::StartingScene);
    }
}

void Application::Run(int argc, char* args[]) {
    Init(argc, args);
    if (!Running)
        return;

    Scene::Init();

    // A stop signal during start-up skips what is left of it; the shutdown
    // still runs.
    if (!StopRequested())
        LoadFirstScene(argc, args);

    if (!StopRequested()) {
        // The first restart and an empty frame come before StartFrameLoop, so the time they take
        // is not counted as elapsed frame time.
        Scene::Restart();
        UpdateWindowTitle();
        // Applies the size that the game configuration may have changed after Init created the
        // window, and centres the window again.
        SetWindowSize(WindowWidth, WindowHeight);
        Graphics::Clear();
        Graphics::Present();

        StartFrameLoop();
        while (Running)
            RunFrameLoopPass();
    }

    // The scene goes first, while the resource, audio and graphics managers that Cleanup disposes
    // of still exist.
    Scene::Dispose();
    Cleanup();
}

bool Application::StopRequested() {
    // Remembers that the message was logged. This function is asked on every pass and by message
    // boxes, and the signal stays received, so without the flag the line would be repeated.
    static bool noted = false;
    int signal = StopSignals::Received();
    if (!signal)
        return false;
    if (!noted) {
        noted = true;
        Log::Print(Log::LOG_INFO, "%s received: shutting down.", StopSignals::Name(signal));
    }
    return true;
}

void Application::Restart() {
    InputManager::ControllerStopRumble();
    ScriptEntity::DisableAutoAnimate = false;
    Scene::ActiveCategory = 0;
    Scene::CurrentSceneInList = 0;
    // Picks the first scene of the first category, or the configured start scene when the list has
    // no such entry. It only names the next scene; nothing is loaded here. With neither available,
    // NextScene keeps its old value.
    if (SceneInfo::IsEntryValid(0, 0))
        StringUtils::Copy(Scene::NextScene, SceneInfo::GetFilename(0, 0).c_str(), sizeof Scene::NextScene);
    else if (StartingScene[0])
        StringUtils::Copy(Scene::NextScene, StartingScene, sizeof Scene::NextScene);
}

void Application::Cleanup() {
    ResourceManager::Dispose();
    AudioManager::Dispose();
    InputManager::Dispose();
    // Graphics is disposed of while the window still exists, because what it drew with is tied to
    // that window. The window is destroyed further down.
    Graphics::Dispose();

    // These copies are Memory blocks, so they are freed before PrintLeak reports what is left.
    for (char* arg : CmdLineArgs)
        Memory::Free(arg);
    CmdLineArgs.clear();

    Memory::PrintLeak();
    // Nothing after this point may log. Only the window and SDL itself remain to be closed.
    Log::Close();

    if (Window) {
        SDL_DestroyWindow(Window);
        // Cleared so that the window functions, which test this pointer, do nothing after the
        // shutdown.
        Window = NULL;
    }
    SDL_Quit();
}

void Application::Terminate(int exitCode) {
    Cleanup();
    exit(exitCode);
}

int Application::HandleAppEvents(void* data, SDL_Event* event) {
    const char* name = NULL;
    switch (event->type) {
    case SDL_APP_TERMINATING:
        name = "SDL_APP_TERMINATING";
        break;
    case SDL_APP_LOWMEMORY:
        name = "SDL_APP_LOWMEMORY";
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        name = "SDL_APP_WILLENTERBACKGROUND";
        break;
    case SDL_APP_DIDENTERBACKGROUND:
        name = "SDL_APP_DIDENTERBACKGROUND";
        break;
    case SDL_APP_WILLENTERFOREGROUND:
        name = "SDL_APP_WILLENTERFOREGROUND";
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        name = "SDL_APP_DIDENTERFOREGROUND";
        break;
    default:
        // Returning 1 lets SDL queue the event as usual. The cases above return 0 after telling
        // the scene, which drops the event, so PollEvents does not see it.
        return 1;
    }
    Log::Print(Log::LOG_VERBOSE, "%s", name);
    Scene::OnEvent(event->type);
    return 0;
}

// ---------------------------------------------------------------------------
// The window

bool Application::GetWindowFullscreen() {
    // SDL's desktop fullscreen flag contains the plain fullscreen bit, so this test holds for both
    // kinds of fullscreen, including the one Init sets on iOS and Switch.
    return Window && (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Application::SetWindowFullscreen(bool isFullscreen) {
    if (!Window)
        return;
    SDL_SetWindowFullscreen(Window, isFullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    int width, height;
    // The new size is read back because SDL decides it: desktop fullscreen takes the size of the
    // desktop, not of the window. The renderer has to follow at once.
    SDL_GetWindowSize(Window, &width, &height);
    Graphics::Resize(width, height);
}

void Application::SetWindowSize(int width, int height) {
    if (!IsWindowResizeable() || !Window)
        return;
    SDL_SetWindowSize(Window, width, height);
    SDL_SetWindowPosition(Window, SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor),
        SDL_WINDOWPOS_CENTERED_DISPLAY(DefaultMonitor));
    int realWidth, realHeight;
    // The platform may not grant the requested size, so the renderer is resized to what the window
    // really has. SDL reports its RESIZED event for changes from outside, which is why this path
    // calls Resize itself.
    SDL_GetWindowSize(Window, &realWidth, &realHeight);
    Graphics::Resize(realWidth, realHeight);
}

void Application::SetWindowBorderless(bool isBorderless) {
    if (Window)
        SDL_SetWindowBordered(Window, isBorderless ? SDL_FALSE : SDL_TRUE);
}

void Application::SetWindowTitle(const char* title) {
    memset(WindowTitle, 0, sizeof WindowTitle);
    StringUtils::Copy(WindowTitle, title ? title : "", sizeof WindowTitle);
    UpdateWindowTitle();
}

void Application::UpdateWindowTitle() {
    // Works on a copy, so WindowTitle keeps the plain title and repeated calls do not pile up
    // suffixes. It has to be called again after ShowTileCollisionFlag changes.
    std::string title = WindowTitle;
    if (Scene::ShowTileCollisionFlag == 1)
        title += " (Viewing Path A)";
    else if (Scene::ShowTileCollisionFlag == 2)
        title += " (Viewing Path B)";
    if (Window)
        SDL_SetWindowTitle(Window, title.c_str());
}

// ---------------------------------------------------------------------------
// Message boxes

bool Application::CanShowMessageBox() {
    // The driver in use, or, before video starts, the one that will be.
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : SDL_getenv("SDL_VIDEODRIVER");
    if (driver) {
        // Video drivers with no screen on which a box could be answered. Waiting for a button
        // there would hang the program.
        static const char* const headless[] = {"dummy", "offscreen", "evdev"};
        for (const char* name : headless) {
            size_t length = strlen(name);
            // SDL_VIDEODRIVER may hold a comma-separated list, and only its first entry is
            // compared. "dummy,x11" counts as headless, while "dummy2" does not, because the
            // character after the name must end the entry.
            if (strncasecmp(driver, name, length) == 0 && (driver[length] == '\0' || driver[length] == ','))
                return false;
        }
    }
#if defined(__linux__) && !defined(__ANDROID__)
    // Without a display server SDL's fallback box would fail anyway, but
    // only after trying to reach one.
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    // An empty variable counts the same as an unset one. Either display server is enough.
    if ((!x11 || !x11[0]) && (!wayland || !wayland[0]))
        return false;
#endif
    return true;
}

bool Application::ShowMessageBox(uint32 flags, const char* title, const char* message,
    const SDL_MessageBoxButtonData* buttons, int numButtons, int* buttonID) {
    // Returns false without showing anything when no box can be answered or the program is already
    // stopping. In that case buttonID is left untouched, so callers need a default answer of their
    // own.
    if (!CanShowMessageBox() || StopRequested())
        return false;

    SDL_MessageBoxData data;
    SDL_zero(data);
    data.flags = flags;
    data.window = NULL;
    data.title = title ? title : "";
    data.message = message ? message : "";
    data.numbuttons = numButtons;
    data.buttons = buttons;
    data.colorScheme = NULL;

    // Stays -1 when no button is reported, so a caller can tell that from a button whose ID is 0.
    int chosen = -1;
    MessageBoxProcess::Outcome outcome = MessageBoxProcess::Show(data, &chosen);
    if (outcome == MessageBoxProcess::STOPPED) {
        // Called for its log line: the signal arrived while the box was open, and this notes it at
        // once instead of at the next pass.
        StopRequested();
        return false;
    }
    // Only a missing helper leads to SDL's own box in this process. Any other failure is reported
    // below without a second attempt.
    if (outcome == MessageBoxProcess::NO_HELPER && SDL_ShowMessageBox(&data, &chosen) == 0)
        outcome = MessageBoxProcess::SHOWN;
    if (outcome != MessageBoxProcess::SHOWN) {
        Log::Print(Log::LOG_WARN, "Could not show message box: %s", SDL_GetError());
        return false;
    }
    if (buttonID)
        *buttonID = chosen;
    return true;
}

// ---------------------------------------------------------------------------
// Frame loop

void Application::SetTargetFrameRate(int fps) {
    // The lower limit keeps the division below away from zero. The range gives frame times from
    // 1000 ms at 1 fps down to about 4.17 ms at 240 fps.
    if (fps < 1)
        fps = 1;
    else if (fps > 240)
        fps = 240;
    TargetFPS = fps;
    FrameTimeDesired = 1000.0 / fps;
}

int Application::GetUpdateSteps(double elapsed) {
    if (FirstFrame)
        return 1;
    // Whole frame times in the elapsed time, halves rounded up; the first
    // is this pass's own step, the rest are catch-up steps, at most 15.
    double frames = std::round(elapsed / FrameTimeDesired);
    // Written as a negated comparison so that a clock running backwards, or a result that is not a
    // number, gives one step too. At 60 fps, 20 ms is 1.2 frames and gives 1 step, 40 ms is 2.4
    // and gives 2, and 300 ms is 18 and is cut to 16.
    if (!(frames > 1.0))
        return 1;
    if (frames > 16.0)
        frames = 16.0;
    return SaturateCast<int>(frames);
}

void Application::StartFrameLoop() {
    // Must run right before the first pass. Otherwise the time spent on loading would count as
    // elapsed time.
    PreviousFrameTicks = Now();
    BenchmarkFrameCount = 0;
}

int Application::RunFrameLoopPass() {
    double ticks = Now();
    double elapsed = ticks - PreviousFrameTicks;
    // Updated before the frame runs, so a long frame shows up in the next pass's elapsed time and
    // is caught up there.
    PreviousFrameTicks = ticks;

    // Has to be worked out before RunFrame, which clears FirstFrame.
    int steps = GetUpdateSteps(elapsed);

    if (BenchmarkFrameCount == 0)
        BenchmarkTickStart = ticks;

    RunFrame(steps);
    DelayFrame();

    // The group ends once it holds at least TargetFPS frames: a script that
    // lowers the target mid-group must not leave the count running past it.
    BenchmarkFrameCount++;
    if (BenchmarkFrameCount >= TargetFPS) {
        // The group's time includes the waits of DelayFrame. It is cut to whole milliseconds and
        // held at 1 or more, so the division below cannot meet a zero.
        int64 wholeMilliseconds = SaturateCast<int64>(std::floor(Now() - BenchmarkTickStart));
        if (wholeMilliseconds < 1)
            wholeMilliseconds = 1;
        // For example, 60 frames in 1200 ms give 1000 / 1200 * 60 = 50 frames per second.
        CurrentFPS = (float)(1000.0 / (double)wholeMilliseconds * BenchmarkFrameCount);
        BenchmarkFrameCount = 0;
    }

    // MetricFrameTime covers the work of the frame without the wait that follows. A frame that
    // merely sleeps until its deadline does not trigger a snapshot.
    if (AutomaticPerformanceSnapshots && MetricFrameTime > AutomaticPerformanceSnapshotFrameTimeThreshold) {
        double now = Now();
        if (now - AutomaticPerformanceSnapshotLastTime > AutomaticPerformanceSnapshotMinInterval) {
            AutomaticPerformanceSnapshotLastTime = now;
            TakeSnapshot = true;
        }
    }

    if (TakeSnapshot) {
        TakeSnapshot = false;
        GetPerformanceSnapshot();
    }
    return steps;
}

void Application::RunFrame(int updates) {
    FrameTimeStart = Now();

    double start = Now();
    // Events come first, so that input state and window size are current before the scene updates.
    // A quit seen here still lets this frame finish.
    PollEvents();
    MetricEventTime = Now() - start;

    FirstFrame = false;

    start = Now();
    // Runs once per frame, outside the catch-up loop, however many update steps follow.
    Scene::AfterScene();
    MetricAfterSceneTime = Now() - start;

    // Catch-up repeats input polling and the scene update but not rendering, so a slow frame
    // advances the game several steps and draws once.
    for (int step = 0; step < updates; step++) {
        Scene::ResetPerf();

        start = Now();
        InputManager::Poll();
        MetricPollTime = Now() - start;

        start = Now();
        Scene::Update();
        MetricUpdateTime = Now() - start;

        // A scene change or restart ends the catch-up: the steps left would
        // run the scene that is about to go.
        if (updates > 1 && (Scene::NextScene[0] || Scene::DoRestart))
            break;
    }

    start = Now();
    Graphics::Clear();
    MetricClearTime = Now() - start;

    start = Now();
    Scene::Render();
    MetricRenderTime = Now() - start;

    start = Now();
    Graphics::Present();
    MetricPresentTime = Now() - start;

    // Taken before DelayFrame, so it measures the work of the frame and not its paced length.
    MetricFrameTime = Now() - FrameTimeStart;
}

void Application::DelayFrame() {
    // At 60 fps a frame that took 10 ms has about 6.67 ms left: it sleeps for about 5.67 ms and
    // spends the last millisecond in the loop below. A frame that is already late returns without
    // waiting.
    double remaining = FrameTimeDesired - (Now() - FrameTimeStart);
    if (remaining < 0.0)
        return;
    // Sleep to about a millisecond before the frame time, then wait on the
    // clock: sleeps overshoot by more than a frame can spare.
    if (remaining > 1.0)
        PacingClock.Delay(remaining - 1.0);
    // Spins on the clock with an empty body, which uses the processor fully for that last stretch
    // in exchange for an accurate frame end.
    while (Now() - FrameTimeStart < FrameTimeDesired) {
    }
}

void Application::PollEvents() {
    // Checked on every pass, because SDL's own signal handlers are turned off in Init and no quit
    // event arrives for a signal.
    if (StopRequested())
        Running = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // The input manager sees each queued event first, including those that the switch below
        // handles as well.
        InputManager::HandleEvent(event);
        switch (event.type) {
        case SDL_QUIT:
            Running = false;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_RESIZED)
                Graphics::Resize(event.window.data1, event.window.data2);
            break;
        case SDL_KEYDOWN:
            // An unbound bind holds SDL key code 0, which keys without a key
            // code also report; it must match none of them.
            if (KeyBindsSDL[KeyBind_Fullscreen] != 0 && event.key.keysym.sym == KeyBindsSDL[KeyBind_Fullscreen])
                SetWindowFullscreen(!GetWindowFullscreen());
            break;
        case SDL_CONTROLLERDEVICEADDED:
            Log::Print(Log::LOG_VERBOSE, "Added controller device %d", event.cdevice.which);
            // For an added device SDL passes a device index, while the removal event below passes
            // the instance ID of the opened controller. The two numbers are not interchangeable.
            InputManager::AddController(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            Log::Print(Log::LOG_VERBOSE, "Removed controller device %d", event.cdevice.which);
            InputManager::RemoveController(event.cdevice.which);
            break;
        default:
            break;
        }
    }
}

static bool HasSamples(const ObjectListPerformanceStats& stats) {
    // Both values must be positive, so an object list that has never been timed stays out of the
    // report.
    return stats.AverageTime > 0.0 && stats.SampleCount > 0.0;
}

static double SnapshotWeight(const ObjectList* list) {
    const ObjectListPerformance& perf = list->Performance;
    // Average time multiplied by sample count approximates the total cost. A cheap object with
    // many samples can rank first: 2 over 500 samples weighs 1000, while 50 over 10 weighs 500.
    return perf.Update.AverageTime * perf.Update.SampleCount + perf.Render.AverageTime * perf.Render.SampleCount;
}

static int WholeCount(const ObjectListPerformanceStats& stats) {
    // The sample count is stored as a floating-point number, while the report prints it with %d,
    // so it has to be converted.
    return SaturateCast<int>(stats.SampleCount);
}

void Application::GetPerformanceSnapshot() {
    if (!Scene::ObjectLists)
        return;

    ListList.clear();
    // A list is included when its update or its render was timed. Early and late updates are
    // printed for it but do not qualify a list on their own.
    Scene::ObjectLists->WithAllOrdered([](uint32, ObjectList* list) {
        if (list && (HasSamples(list->Performance.Update) || HasSamples(list->Performance.Render)))
            ListList.push_back(list);
    });
    // Heaviest first. The stable sort keeps lists of equal weight in the order in which they were
    // visited.
    std::stable_sort(ListList.begin(), ListList.end(),
        [](const ObjectList* a, const ObjectList* b) { return SnapshotWeight(a) > SnapshotWeight(b); });

    Log::Print(Log::LOG_IMPORTANT, "General Performance Snapshot:");
    Log::Print(Log::LOG_INFO, "Event Polling:         %8.3f ms", MetricEventTime);
    Log::Print(Log::LOG_INFO, "Garbage Collector:     %8.3f ms", MetricAfterSceneTime);
    Log::Print(Log::LOG_INFO, "Input Polling:         %8.3f ms", MetricPollTime);
    Log::Print(Log::LOG_INFO, "Entity Update:         %8.3f ms", MetricUpdateTime);
    Log::Print(Log::LOG_INFO, "Clear Time:            %8.3f ms", MetricClearTime);
    Log::Print(Log::LOG_INFO, "World Render Commands: %8.3f ms", MetricRenderTime);
    Log::Print(Log::LOG_INFO, "Frame Present Time:    %8.3f ms", MetricPresentTime);
    Log::Print(Log::LOG_INFO, "==================================");
    Log::Print(Log::LOG_INFO, "Frame Total Time:      %8.3f ms", MetricFrameTime);
    Log::Print(Log::LOG_INFO, "FPS:                   %11.3f", (double)CurrentFPS);

    Log::Print(Log::LOG_IMPORTANT, "View Rendering Performance Snapshot:");
    for (int i = 0; i < Scene::MAX_SCENE_VIEWS; i++) {
        if (!Scene::Views[i].Active)
            continue;
        const ViewRenderPerformance& perf = Scene::PERF_ViewRender[i];

        char layerText[2048];
        size_t used = 0;
        double layerTotal = 0.0;
        layerText[0] = '\0';
        // Scenes may have more layers than there are timing slots, so the smaller number bounds
        // the loop.
        size_t layerCount = std::min(Scene::Layers.size(), (size_t)ViewRenderPerformance::MAX_TIMED_LAYERS);
        for (size_t layer = 0; layer < layerCount; layer++) {
            double time = perf.LayerTileRenderTime[layer];
            // Summed outside the buffer check, so the total stays right even when the text has no
            // room for more layers.
            layerTotal += time;
            if (used < sizeof layerText - 1) {
                int written = snprintf(layerText + used, sizeof layerText - used, "     > %24s:   %8.3f ms\n",
                    Scene::Layers[layer].Name, time);
                // snprintf returns the length it wanted to write, which can exceed the space left.
                // Capping it keeps the offset inside the buffer and the remaining size from
                // wrapping round.
                if (written > 0)
                    used = std::min(used + (size_t)written, sizeof layerText - 1);
            }
        }

        Log::Print(Log::LOG_INFO,
            "View %d:\n"
            "           - Render Setup:        %8.3f ms %s\n"
            "           - Projection Setup:    %8.3f ms\n"
            "           - Object RenderEarly:  %8.3f ms\n"
            "           - Object Render:       %8.3f ms\n"
            "           - Object RenderLate:   %8.3f ms\n"
            "           - Layer Tiles Total:   %8.3f ms\n"
            "%s"
            "           - Finish:              %8.3f ms\n"
            "           - Total:               %8.3f ms",
            i, perf.RenderSetupTime, perf.RecreatedDrawTarget ? "(recreated draw target)" : "",
            perf.ProjectionSetupTime, perf.ObjectRenderEarlyTime, perf.ObjectRenderTime, perf.ObjectRenderLateTime,
            layerTotal, layerText, perf.RenderFinishTime, perf.RenderTime);
    }

    Log::Print(Log::LOG_IMPORTANT, "Object Performance Snapshot:");
    double totalEarly = 0.0, totalUpdate = 0.0, totalLate = 0.0, totalRender = 0.0;
    for (ObjectList* list : ListList) {
        const ObjectListPerformance& perf = list->Performance;
        Log::Print(Log::LOG_INFO,
            "Object \"%s\":\n"
            "           - Avg Update Early %6.1f mcs (Total %6.1f mcs, Count %d)\n"
            "           - Avg Update       %6.1f mcs (Total %6.1f mcs, Count %d)\n"
            "           - Avg Update Late  %6.1f mcs (Total %6.1f mcs, Count %d)\n"
            "           - Avg Render       %6.1f mcs (Total %6.1f mcs, Count %d)",
            list->ObjectName ? list->ObjectName : "", perf.EarlyUpdate.GetAverageTime(),
            perf.EarlyUpdate.GetTotalAverageTime(), WholeCount(perf.EarlyUpdate), perf.Update.GetAverageTime(),
            perf.Update.GetTotalAverageTime(), WholeCount(perf.Update), perf.LateUpdate.GetAverageTime(),
            perf.LateUpdate.GetTotalAverageTime(), WholeCount(perf.LateUpdate), perf.Render.GetAverageTime(),
            perf.Render.GetTotalAverageTime(), WholeCount(perf.Render));
        totalEarly += perf.EarlyUpdate.GetTotalAverageTime();
        totalUpdate += perf.Update.GetTotalAverageTime();
        totalLate += perf.LateUpdate.GetTotalAverageTime();
        totalRender += perf.Render.GetTotalAverageTime();
    }
    // The totals are kept in microseconds, so dividing by 1000 gives the milliseconds printed
    // beside them. They cover only the lists that passed the filter above.
    Log::Print(Log::LOG_WARN, "Total Update Early: %8.3f mcs / %1.3f ms", totalEarly, totalEarly / 1000.0);
    Log::Print(Log::LOG_WARN, "Total Update: %8.3f mcs / %1.3f ms", totalUpdate, totalUpdate / 1000.0);
    Log::Print(Log::LOG_WARN, "Total Update Late: %8.3f mcs / %1.3f ms", totalLate, totalLate / 1000.0);
    Log::Print(Log::LOG_WARN, "Total Render: %8.3f mcs / %1.3f ms", totalRender, totalRender / 1000.0);

    Log::Print(Log::LOG_IMPORTANT, "Garbage Size:");
    Log::Print(Log::LOG_INFO, "%u", (unsigned)GarbageCollector::GarbageSize);
}

// ---------------------------------------------------------------------------
// User settings

bool Application::LoadSettings(const char* filename) {
    if (!filename)
        return false;
    // The new document is loaded before the old one is given up. A missing or unreadable file
    // therefore leaves both the current settings and their file name as they were.
    INI* document = INI::Load(filename);
    if (!document)
        return false;
    StringUtils::Copy(SettingsFile, filename, sizeof SettingsFile);
    if (Settings)
        Settings->Dispose();
    Settings = document;
    return true;
}

void Application::InitSettings(const char* filename) {
    LoadSettings(filename);

    if (!Settings) {
        StringUtils::Copy(SettingsFile, filename ? filename : "", sizeof SettingsFile);
        // Not written to disk: a missing "config.ini" means vsync off, a
        // "config.ini" without a vsync key means vsync on.
        Settings = INI::New(SettingsFile);
        if (Settings) {
            Settings->SetBool("display", "fullscreen", false);
            Settings->SetBool("display", "vsync", false);
        }
    }
    if (!Settings)
        return;

    int logLevel = 0;
    // Each of these settings starts from a local default, which is what applies when the key is
    // missing from the document.
    Settings->GetInteger("dev", "logLevel", &logLevel);
    Log::SetLogLevel(logLevel);
    bool trackMemory = false;
    Settings->GetBool("dev", "trackMemory", &trackMemory);
    Memory::IsTracking = trackMemory;
    bool automaticSnapshots = false;
    Settings->GetBool("dev", "autoPerfSnapshots", &automaticSnapshots);
    AutomaticPerformanceSnapshots = automaticSnapshots;
    int minFrameTime = 20;
    Settings->GetInteger("dev", "apsMinFrameTime", &minFrameTime);
    AutomaticPerformanceSnapshotFrameTimeThreshold = minFrameTime;
    int minInterval = 5;
    Settings->GetInteger("dev", "apsMinInterval", &minInterval);
    AutomaticPerformanceSnapshotMinInterval = minInterval;

    Settings->GetBool("display", "vsync", &Graphics::VsyncEnabled);
    int samples = Graphics::MultisamplingEnabled;
    // A negative sample count is stored as 0. Without the key, the value set elsewhere is kept.
    if (Settings->GetInteger("display", "multisample", &samples))
        Graphics::MultisamplingEnabled = samples > 0 ? samples : 0;
    Settings->GetInteger("display", "defaultMonitor", &DefaultMonitor);
}

void Application::ReloadSettings(const char* filename) {
    // Applies volumes and key binds only after a successful load. The display and developer values
    // that InitSettings reads are not read again here.
    if (LoadSettings(filename))
        ReadSettings();
}

void Application::ReadSettings() {
    LoadAudioSettings();
    LoadDevSettings();
    LoadKeyBinds();
}

void Application::SaveSettings() {
    if (Settings)
        Settings->Save();
}

void Application::SaveSettings(const char* filename) {
    if (Settings)
        Settings->Save(filename);
}

void Application::SetSettingsFilename(const char* filename) {
    // The name is copied first and the document receives that copy, so both agree even when the
    // given name was null or too long for the array.
    StringUtils::Copy(SettingsFile, filename ? filename : "", sizeof SettingsFile);
    if (Settings)
        Settings->SetFilename(SettingsFile);
}

static int ClampVolume(int volume) {
    return volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

void Application::SetMasterVolume(int volume) {
    MasterVolume = ClampVolume(volume);
    // Dividing by a float avoids integer division, which would turn every volume below 100 into 0.
    // A volume of 50 becomes 0.5.
    AudioManager::MasterVolume = MasterVolume / 100.0f;
}

void Application::SetMusicVolume(int volume) {
    MusicVolume = ClampVolume(volume);
    AudioManager::MusicVolume = MusicVolume / 100.0f;
}

void Application::SetSoundVolume(int volume) {
    SoundVolume = ClampVolume(volume);
    AudioManager::SoundVolume = SoundVolume / 100.0f;
}

// The volume under the key, starting from the current one; a missing key is
// written into the document with that value.
static int ReadVolumeSetting(const char* key, int current) {
    INI* settings = Application::Settings;
    if (!settings)
        return current;
    if (settings->PropertyExists("audio", key))
        settings->GetInteger("audio", key, &current);
    else
        settings->SetInteger("audio", key, current);
    return current;
}

void Application::LoadAudioSettings() {
    // The current volumes may already come from the game configuration and serve as the defaults
    // here. With 80 in the configuration, a user's 50 wins, and without a user's value 80 is used
    // and added to the document.
    int master = ReadVolumeSetting("masterVolume", MasterVolume);
    int music = ReadVolumeSetting("musicVolume", MusicVolume);
    int sound = ReadVolumeSetting("soundVolume", SoundVolume);
    SetMasterVolume(master);
    SetMusicVolume(music);
    SetSoundVolume(sound);
}

void Application::LoadDevSettings() {}

void Application::SetKeyBind(int bind, int key) {
    if (bind < 0 || bind >= NUM_KEYBINDS)
        return;
    // This check also guards the table lookup below, because only valid key codes may index
    // KeyToSDLScancode. Anything else unbinds the key in both arrays.
    if (!InputManager::IsKeyCode(key)) {
        KeyBinds[bind] = -1;
        KeyBindsSDL[bind] = 0;
        return;
    }
    KeyBinds[bind] = key;
    // The key code depends on the keyboard layout in use at the time of the call, so the stored
    // value reflects the layout when the bind was set.
    KeyBindsSDL[bind] = SDL_GetKeyFromScancode((SDL_Scancode)InputManager::KeyToSDLScancode[key]);
}

int Application::GetKeyBind(int bind) {
    if (bind < 0 || bind >= NUM_KEYBINDS)
        return -1;
    return KeyBinds[bind];
}

int Application::GetKeyBindSDL(int bind) {
    if (bind < 0 || bind >= NUM_KEYBINDS)
        return 0;
    return KeyBindsSDL[bind];
}

const char* Application::GetKeyBindName(int bind) {
    if (bind < 0 || bind >= NUM_KEYBINDS)
        return NULL;
    return KeyBindNames[bind];
}

// ---------------------------------------------------------------------------
// Game configuration

// The document's first element, whatever its name.
static XMLNode* GetDocumentRoot(XMLNode* document) {
    if (!document)
        return NULL;
    for (XMLNode* child : document->Children) {
        // Skips children that are not elements, so whatever stands ahead of the root is ignored.
        if (child && child->Name.Type == XML_TOKEN_ELEMENT)
            return child;
    }
    return NULL;
}

// The text of an element: its first child, when that is text. An element
// without text counts as missing.
static bool GetElementText(XMLNode* node, Token* text) {
    if (!node || node->Children.empty())
        return false;
    XMLNode* first = node->Children[0];
    if (!first || first->Name.Type != XML_TOKEN_TEXT || first->Name.Length <= 0)
        return false;
    *text = first->Name;
    return true;
}

// A token as a base-10 32-bit integer: at most 31 characters, trailing
// blanks ignored (a pretty-printed element ends its text with a newline),
// the rest converted whole.
static bool TokenToInteger(Token token, int* out) {
    // Room for 31 characters and the terminator. With the trimming below, a text of "60" followed
    // by a newline is read as 60.
    char buffer[32];
    XMLParser::CopyTokenToString(token, buffer, sizeof buffer);
    size_t length = strlen(buffer);
    while (length > 0 && (unsigned char)buffer[length - 1] <= ' ')
        buffer[--length] = '\0';
    return StringUtils::ToNumber(out, buffer);
}

static bool ParseGameConfigInt(XMLNode* parent, const char* name, int* out) {
    Token text;
    // A missing parent, element or text returns false before the output is touched, so callers can
    // preset a default and ignore the result.
    if (!parent || !GetElementText(XMLParser::SearchNode(parent, name), &text))
        return false;
    return TokenToInteger(text, out);
}

static bool ParseGameConfigBool(XMLNode* parent, const char* name, bool* out) {
    Token text;
    if (!parent || !GetElementText(XMLParser::SearchNode(parent, name), &text))
        return false;
    *out = text.Length >= 4 && memcmp(text.Start, "true", 4) == 0;
    return true;
}

// The element's text as a new Memory block, or null.
static char* ParseGameConfigText(XMLNode* parent, const char* name) {
    Token text;
    if (!parent || !GetElementText(XMLParser::SearchNode(parent, name), &text))
        return NULL;
    return XMLParser::TokenToString(text);
}

static bool ParseVolumeAttribute(XMLNode* node, int* out) {
    if (!node || !node->Attributes.Exists("volume"))
        return false;
    // Volumes stand in attributes, not in element text, which is why they do not go through
    // GetElementText.
    return TokenToInteger(node->Attributes.Get("volume"), out);
}

static void CopyConfigText(char* destination, size_t size, char* text) {
    if (!text)
        return;
    StringUtils::Copy(destination, text, size);
    // Takes ownership of the text and frees it after copying, so a parse call can be passed in
    // directly. A null text leaves the destination with its default.
    Memory::Free(text);
}

// A start scene path that does not fit StartingScene is refused: cut to
// fit, it would name another file.
static void SetStartingScene(const char* path) {
    // Cleared before any check, so a missing or refused path leaves no start scene instead of the
    // previous one.
    Application::StartingScene[0] = '\0';
    if (!path)
        return;
    if (strlen(path) >= sizeof Application::StartingScene) {
        Log::Print(Log::LOG_ERROR, "Start scene path \"%.64s...\" is too long (%zu characters, at most %zu)!", path,
            strlen(path), sizeof Application::StartingScene - 1);
        return;
    }
    StringUtils::Copy(Application::StartingScene, path, sizeof Application::StartingScene);
}

void Application::LoadGameConfig() {
    StartingScene[0] = '\0';
    // A document left from an earlier reading would be lost.
    DisposeGameConfig();

    if (!ResourceManager::ResourceExists("GameConfig.xml"))
        return;
    GameConfig = XMLParser::ParseFromResource("GameConfig.xml");
    XMLNode* root = GetDocumentRoot(GameConfig);
    if (!root)
        return;

    XMLNode* engine = XMLParser::SearchNode(root, "engine");
    if (engine) {
        // Inside an engine element a missing framerate means 60. The value goes through
        // SetTargetFrameRate and is limited there.
        int framerate = 60;
        ParseGameConfigInt(engine, "framerate", &framerate);
        SetTargetFrameRate(framerate);
        ParseGameConfigBool(engine, "allowCmdLineSceneLoad", &AllowCmdLineSceneLoad);
        ParseGameConfigBool(engine, "loadAllClasses", &ScriptManager::LoadAllClasses);
        ParseGameConfigBool(engine, "useSoftwareRenderer", &Graphics::UseSoftwareRenderer);
        ParseGameConfigBool(engine, "enablePaletteUsage", &Graphics::UsePalettes);
    }

    XMLNode* display = XMLParser::SearchNode(root, "display");
    if (display) {
        // A window needs at least one pixel each way.
        int size;
        // A zero, negative, missing or unreadable size leaves the previous value. Width and height
        // are judged separately, so one may change without the other.
        if (ParseGameConfigInt(display, "width", &size) && size > 0)
            WindowWidth = size;
        if (ParseGameConfigInt(display, "height", &size) && size > 0)
            WindowHeight = size;
    }

    XMLNode* audio = XMLParser::SearchNode(root, "audio");
    if (audio) {
        int volume;
        if (ParseVolumeAttribute(audio, &volume))
            SetMasterVolume(volume);
        if (ParseVolumeAttribute(XMLParser::SearchNode(audio, "music"), &volume))
            SetMusicVolume(volume);
        if (ParseVolumeAttribute(XMLParser::SearchNode(audio, "sound"), &volume))
            SetSoundVolume(volume);
    }

    char* startScene = ParseGameConfigText(root, "startscene");
    // The path is copied, so the parsed text can be freed right after. LoadSceneInfo may later
    // replace it with a file name from the scene list.
    SetStartingScene(startScene);
    Memory::Free(startScene);
}

void Application::LoadGameInfo() {
    StringUtils::Copy(GameTitle, DefaultGameTitle, sizeof GameTitle);
    StringUtils::Copy(GameTitleShort, DefaultGameTitle, sizeof GameTitleShort);
    StringUtils::Copy(GameVersion, DefaultGameVersion, sizeof GameVersion);
    StringUtils::Copy(GameDescription, DefaultGameDescription, sizeof GameDescription);

    // Without a configuration this is null, and the defaults copied above stand.
    XMLNode* root = GetDocumentRoot(GameConfig);
    if (!root)
        return;

    char* title = ParseGameConfigText(root, "gameTitle");
    // "name" is only consulted when "gameTitle" has no text.
    if (!title)
        title = ParseGameConfigText(root, "name");
    if (title) {
        StringUtils::Copy(GameTitle, title, sizeof GameTitle);
        // The title also becomes the short title, which the shortTitle element may then replace. A
        // game that gives only a title therefore still has a matching window title.
        StringUtils::Copy(GameTitleShort, title, sizeof GameTitleShort);
        Memory::Free(title);
    }

    CopyConfigText(GameTitleShort, sizeof GameTitleShort, ParseGameConfigText(root, "shortTitle"));

    XMLNode* version = XMLParser::SearchNode(root, "version");
    if (version) {
        std::string text = ParseGameVersion(version);
        if (!text.empty())
            StringUtils::Copy(GameVersion, text.c_str(), sizeof GameVersion);
    }

    CopyConfigText(GameDescription, sizeof GameDescription, ParseGameConfigText(root, "description"));
}

std::string Application::ParseGameVersion(XMLNode* versionNode) {
    if (!versionNode)
        return "";
    // A single text child is the whole version, taken as written. Otherwise the version is put
    // together from child elements below.
    if (versionNode->Children.size() == 1 && versionNode->Children[0]->Name.Type == XML_TOKEN_TEXT)
        return XMLParser::TokenToStdString(versionNode->Children[0]->Name);

    // Parts are added in order, and the first missing one ends the text. Major 1, minor 2, patch 0
    // and prerelease beta give "1.2.0-beta", while major 1 and patch 5 without a minor give just
    // "1".
    std::string version;
    Token text;
    if (!GetElementText(XMLParser::SearchNode(versionNode, "major"), &text))
        return version;
    version += XMLParser::TokenToStdString(text);
    if (!GetElementText(XMLParser::SearchNode(versionNode, "minor"), &text))
        return version;
    version += "." + XMLParser::TokenToStdString(text);
    if (!GetElementText(XMLParser::SearchNode(versionNode, "patch"), &text))
        return version;
    version += "." + XMLParser::TokenToStdString(text);
    if (!GetElementText(XMLParser::SearchNode(versionNode, "prerelease"), &text))
        return version;
    version += "-" + XMLParser::TokenToStdString(text);
    return version;
}

// The category that the game configuration's activeCategory names: a
// number n is the n-th category the scene list declares (counted after
// "global"), a text the category of that name. Anything that names no
// category keeps `category`.
static int ChooseActiveCategory(XMLNode* root, int category) {
    Token text;
    if (!GetElementText(XMLParser::SearchNode(root, "activeCategory"), &text))
        return category;
    int number;
    if (TokenToInteger(text, &number)) {
        // The count includes the leading global category, hence the minus one here and the plus
        // one below. With 3 categories, 0 selects category 1, 1 selects category 2, and 2 is out
        // of range and keeps the given category.
        if (number >= 0 && number < SceneInfo::NumCategories() - 1)
            return number + 1;
        return category;
    }
    char* name = XMLParser::TokenToString(text);
    // Reached only when the text is not a number, so a category whose name is a number cannot be
    // chosen by that name.
    int id = SceneInfo::GetCategoryID(name);
    Memory::Free(name);
    return id >= 0 ? id : category;
}

void Application::LoadSceneInfo() {
    SceneInfo::Init();
    // Reset before anything can return early, so a missing or unreadable scene list leaves the
    // first category and scene selected.
    Scene::ActiveCategory = 0;
    Scene::CurrentSceneInList = 0;

    const char* listName = NULL;
    // The list in the Game folder takes precedence; the other one is looked for only when that is
    // absent.
    if (ResourceManager::ResourceExists("Game/SceneConfig.xml"))
        listName = "Game/SceneConfig.xml";
    else if (ResourceManager::ResourceExists("SceneConfig.xml"))
        listName = "SceneConfig.xml";
    if (!listName)
        return;

    XMLNode* sceneList = XMLParser::ParseFromResource(listName);
    if (!sceneList)
        return;

    if (SceneInfo::Load(GetDocumentRoot(sceneList))) {
        int category = 0;
        int entry = 0;
        XMLNode* root = GetDocumentRoot(GameConfig);
        if (root) {
            category = ChooseActiveCategory(root, category);
            // The number is the first choice of scene. A start scene name found in the category
            // replaces it below, and a name that is not found leaves the number in effect.
            ParseGameConfigInt(root, "startSceneNum", &entry);
            char* startName = ParseGameConfigText(root, "startscene");
            if (startName) {
                int id = SceneInfo::GetEntryID(category, startName);
                if (id >= 0)
                    entry = id;
                else if (SceneInfo::CategoryHasEntries(category)) {
                    // Mirrors the choice made further down, so the warning names the scene that
                    // will really start: the numbered one if it is valid, else entry 0.
                    int fallback = SceneInfo::IsEntryValid(category, entry) ? entry : 0;
                    Log::Print(Log::LOG_WARN,
                        "Start scene \"%s\" is not in category \"%s\" of \"%s\"; starting with \"%s\" instead.",
                        startName, SceneInfo::Categories[category].Name, listName,
                        SceneInfo::GetName(category, fallback).c_str());
                }
                Memory::Free(startName);
            }
        }

        Scene::ActiveCategory = category;
        // An invalid entry leaves the index at the 0 set at the top of the function.
        if (SceneInfo::IsEntryValid(category, entry))
            Scene::CurrentSceneInList = entry;

        if (SceneInfo::CategoryHasEntries(category)) {
            // Called after both the category and the entry are set, since it works from the
            // current selection.
            Scene::SetInfoFromCurrentID();
            // The list's file name replaces the path from the game configuration. When the
            // category has no entries, that path stays and is loaded directly.
            SetStartingScene(SceneInfo::GetFilename(category, Scene::CurrentSceneInList).c_str());
        }

        Log::Print(Log::LOG_VERBOSE, "Loaded scene list (%d categories, %d scenes)", SceneInfo::NumCategories(),
            SceneInfo::NumTotalScenes);
    }

    // Frees the document whether or not the list loaded. The game configuration is a separate
    // document, which Init disposes of.
    XMLParser::Free(sceneList);
}

void Application::DisposeGameConfig() {
    if (GameConfig)
        XMLParser::Free(GameConfig);
    // Cleared so that a second call does nothing and later lookups find no root instead of reading
    // freed nodes.
    GameConfig = NULL;
}

void Application::InitPlayerControls() {
    InputManager::InitPlayerControls();
}

void Application::LoadKeyBinds() {
    XMLNode* root = GetDocumentRoot(GameConfig);
    XMLNode* keys = root ? XMLParser::SearchNode(root, "keys") : NULL;

    for (int bind = 0; bind < NUM_KEYBINDS; bind++) {
        char name[256] = "";
        Token text;
        // The game's key name is read first and the user's setting second, into the same buffer,
        // so the user's choice wins. The built-in default applies when the name is still empty.
        if (keys && GetElementText(XMLParser::SearchNode(keys, KeyBindNames[bind]), &text))
            XMLParser::CopyTokenToString(text, name, sizeof name);
        if (Settings)
            Settings->GetString("keys", KeyBindNames[bind], name, sizeof name);

        int key;
        if (!name[0])
            key = KeyBindDefaults[bind];
        else
            key = InputManager::ParseKeyName(name); // "UNKNOWN" and unknown names bind no key
        // Runs for every bind on each call, so a key that no longer resolves is unbound instead of
        // keeping its earlier value.
        SetKeyBind(bind, key);
    }
}
