// The input and audio natives as game scripts use them: each file of
// tests/scripts/input_audio/ runs in a game folder, drives the devices
// through a test class `Fake` and prints what the natives answer, which
// must equal its .expected file. Keyboard, mouse and touch come from the
// input manager's source seam, controllers are SDL virtual joysticks, and
// the audio device is paused so that `Fake.Mix` runs the mixer period by
// period. One more test lets the device play on SDL's disk driver and
// listens to the file it writes.
//
// Fake, for the scripts:
//   Controls(text)          the "controls" section's inside: players, actions, binds
//   Key(key, down)          a key by engine code; Mods(bits) the KeyMod_ bits held
//   Mouse(mask)             the mouse buttons down, bit n for button n + 1
//   Fingers(list)           the touches, [[x, y], ...] from 0 to 1 (on a touch platform)
//   Step()                  one update step: SDL takes the pads' values, then the poll
//   Ticks(ms)               moves the clock that ends timed rumble
//   Plug([rumble])          a virtual pad; its number, or null without virtual joysticks
//   Unplug(pad), Button(pad, button, down), Axis(pad, axis, value)
//   Motors(pad)             [rumble calls, large motor, small motor] as SDL last got them
//   Light(pad)              the player light SDL was last asked to show
//   WriteSound(path, frames, amplitude [, hz [, rate [, channels]]])
//                           a 16-bit WAV resource: a sine of hz, or constant for 0
//   Mix(periods)            [left peak, right peak] of that many device periods
//   Sleep(ms)               lets a playing device run
//
// After a deliberate change of what a file prints, write its .expected
// file anew and read the difference before committing:
//   ZAVEL_UPDATE_EXPECTED=1 build/tests/engine_tests --gtest_filter='Files/InputAudioScripts.*/NAME'

#include "Bytecode/ScriptGameTestUtils.h"
#include "Input/InputTestUtils.h"
// After the script headers: its WAV helper Chunk hides the bytecode type.
#include "Audio/AudioTestUtils.h"

#include <Engine/Audio/AudioManager.h>
#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/InputManager.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

class InputAudioScriptTest : public ScriptGameTest {
protected:
    struct Pad {
        SDL_JoystickID ID = -1;
        int RumbleCalls = 0;
        uint16 Low = 0, High = 0;
        int Light = -1;
    };

    void SetUp() override {
        ScriptGameTest::SetUp();
        Current = this;
        SavedPlatform = Application::Platform;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        InputManager::SetSource(&Source);
        InputManager::Init();
        if (!LiveDevice())
            setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        AudioManager::Init();
        ASSERT_NE(AudioManager::Device, 0u);
        if (!LiveDevice())
            SDL_PauseAudioDevice(AudioManager::Device, 1);
    }
    void TearDown() override {
        if (Running)
            Stop();
        AudioManager::Dispose();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        InputManager::Dispose();
        InputManager::SetSource(NULL);
        for (const Pad& pad : Pads) {
            int index = VirtualDeviceIndex(pad.ID);
            if (index >= 0)
                SDL_JoystickDetachVirtual(index);
        }
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        Application::Platform = SavedPlatform;
        Application::SetMasterVolume(100);
        Application::SetMusicVolume(100);
        Application::SetSoundVolume(100);
        Current = NULL;
        ScriptGameTest::TearDown();
    }
    virtual bool LiveDevice() const { return false; }

    // Runs the source as a script of a started game, with Fake there; what
    // it printed.
    std::string RunScript(const std::string& source) {
        Write("Scripts/init.zsl", "");
        Write("Scripts/case.zsl", source);
        mkdir("Resources", 0777);
        Start();
        LinkFake();
        std::string out = Load("case.zsl");
        Stop();
        return out;
    }

    static void LinkFake() {
        LinkTestClass("Fake", {
            {"Controls", Controls}, {"Key", Key}, {"Mods", Mods}, {"Mouse", Mouse}, {"Fingers", Fingers},
            {"Step", Step}, {"Ticks", Ticks}, {"Plug", Plug}, {"Unplug", Unplug}, {"Button", Button},
            {"Axis", Axis}, {"Motors", Motors}, {"Light", Light}, {"WriteSound", WriteSound}, {"Mix", Mix},
            {"Sleep", Sleep}
        });
    }

    // ---------------------------------------------------------------- Fake

    static InputAudioScriptTest* Current;

    static int32 Int(VMValue* args, int index) { return LOCAL::GetInteger(args, index, 0); }
    static VMValue IntegerArray(std::initializer_list<int32> values) {
        ScriptManager::Lock();
        ObjArray* array = NewArray();
        for (int32 v : values)
            array->Values->push_back(INTEGER_VAL(v));
        ScriptManager::Unlock();
        return OBJECT_VAL(array);
    }
    static Pad* PadOf(VMValue* args, int index) {
        int32 n = Int(args, index);
        return n >= 0 && (size_t)n < Current->Pads.size() ? &Current->Pads[n] : NULL;
    }

    static VMValue Controls(int argCount, VMValue* args, uint32 threadID) {
        InputManager::ClearPlayers();
        InputManager::ClearInputs();
        std::string text = LOCAL::GetString(args, 0, threadID);
        XMLNode* document = ParseXMLText("<gameconfig><controls>" + text + "</controls></gameconfig>");
        if (document) {
            InputManager::InitPlayerControls(document);
            XMLParser::Free(document);
        }
        return NULL_VAL;
    }
    static VMValue Key(int argCount, VMValue* args, uint32 threadID) {
        int32 key = Int(args, 0);
        if (InputManager::IsKeyCode(key))
            Current->Source.SetKey(key, Int(args, 1) != 0);
        return NULL_VAL;
    }
    static VMValue Mods(int argCount, VMValue* args, uint32 threadID) {
        int32 bits = Int(args, 0);
        Current->Source.Mods = 0;
#define FAKE_KEYMOD(suffix, word, bit, sdl) \
    if (bits & (bit))                      \
        Current->Source.Mods |= (uint16)((sdl) & -(sdl));
        ZAVEL_KEYMOD_LIST(FAKE_KEYMOD)
#undef FAKE_KEYMOD
        return NULL_VAL;
    }
    static VMValue Mouse(int argCount, VMValue* args, uint32 threadID) {
        Current->Source.MouseButtons = (uint32)Int(args, 0);
        return NULL_VAL;
    }
    static VMValue Fingers(int argCount, VMValue* args, uint32 threadID) {
        Application::Platform = Application::PLATFORM_ANDROID;
        FakeInputSource::TouchDevice device{1, {}};
        ObjArray* list = LOCAL::GetArray(args, 0, threadID);
        for (VMValue finger : list ? *list->Values : ArrayValues()) {
            ObjArray* xy = AS_ARRAY(finger);
            device.Fingers.push_back({AS_ANY_DECIMAL((*xy->Values)[0]), AS_ANY_DECIMAL((*xy->Values)[1])});
        }
        Current->Source.TouchDevices = {device};
        return NULL_VAL;
    }
    static VMValue Step(int argCount, VMValue* args, uint32 threadID) {
        SDL_GameControllerUpdate();
        InputManager::Poll();
        return NULL_VAL;
    }
    static VMValue Ticks(int argCount, VMValue* args, uint32 threadID) {
        Current->Source.Ticks += (uint32)Int(args, 0);
        return NULL_VAL;
    }

    static int SDLCALL OnRumble(void* userdata, Uint16 low, Uint16 high) {
        Pad* pad = &Current->Pads[(size_t)userdata];
        pad->RumbleCalls++;
        pad->Low = low;
        pad->High = high;
        return 0;
    }
    static void SDLCALL OnLight(void* userdata, int index) { Current->Pads[(size_t)userdata].Light = index; }
    // SDL announces the pad through the shell's event loop, as a real
    // plug-in.
    static VMValue Plug(int argCount, VMValue* args, uint32 threadID) {
        bool rumble = argCount < 1 || Int(args, 0) != 0;
        int index = AttachVirtualPad("Script Pad", (void*)Current->Pads.size(), rumble ? OnRumble : NULL, OnLight);
        if (index < 0) {
            Current->NoVirtualJoysticks = true;
            return NULL_VAL;
        }
        Current->Pads.emplace_back();
        Current->Pads.back().ID = SDL_JoystickGetDeviceInstanceID(index);
        Application::PollEvents();
        return INTEGER_VAL((int32)Current->Pads.size() - 1);
    }
    static VMValue Unplug(int argCount, VMValue* args, uint32 threadID) {
        Pad* pad = PadOf(args, 0);
        if (pad && VirtualDeviceIndex(pad->ID) >= 0) {
            SDL_JoystickDetachVirtual(VirtualDeviceIndex(pad->ID));
            Application::PollEvents();
        }
        return NULL_VAL;
    }
    static VMValue Button(int argCount, VMValue* args, uint32 threadID) {
        static const int SDLButtons[NUM_CONTROLLER_BUTTONS] = {
#define FAKE_BUTTON(name, sdl) sdl,
            ZAVEL_BUTTON_LIST(FAKE_BUTTON)
#undef FAKE_BUTTON
        };
        Pad* pad = PadOf(args, 0);
        int32 button = Int(args, 1);
        if (pad && button >= 0 && button < NUM_CONTROLLER_BUTTONS)
            SDL_JoystickSetVirtualButton(SDL_JoystickFromInstanceID(pad->ID), SDLButtons[button], Int(args, 2) ? 1 : 0);
        return NULL_VAL;
    }
    // The engine's axis codes are SDL's.
    static VMValue Axis(int argCount, VMValue* args, uint32 threadID) {
        Pad* pad = PadOf(args, 0);
        if (pad)
            SDL_JoystickSetVirtualAxis(SDL_JoystickFromInstanceID(pad->ID), Int(args, 1), (int16)Int(args, 2));
        return NULL_VAL;
    }
    static VMValue Motors(int argCount, VMValue* args, uint32 threadID) {
        Pad* pad = PadOf(args, 0);
        return pad ? IntegerArray({pad->RumbleCalls, pad->Low, pad->High}) : NULL_VAL;
    }
    static VMValue Light(int argCount, VMValue* args, uint32 threadID) {
        Pad* pad = PadOf(args, 0);
        return pad ? INTEGER_VAL(pad->Light) : NULL_VAL;
    }

    static VMValue WriteSound(int argCount, VMValue* args, uint32 threadID) {
        std::string path = LOCAL::GetString(args, 0, threadID);
        int32 frames = Int(args, 1), amplitude = Int(args, 2);
        int32 hz = argCount > 3 ? Int(args, 3) : 0;
        int32 rate = argCount > 4 ? Int(args, 4) : 44100;
        int32 channels = argCount > 5 ? Int(args, 5) : 2;
        std::vector<int16> values;
        for (int32 i = 0; i < frames; i++) {
            double level = hz ? sin(2 * M_PI * hz * i / rate) : 1.0;
            for (int32 c = 0; c < channels; c++)
                values.push_back((int16)(amplitude * level));
        }
        Current->WriteResource(path, Wav16(channels, rate, values));
        return NULL_VAL;
    }
    void WriteResource(const std::string& name, const std::string& bytes) { Write("Resources/" + name, bytes); }

    // The device is paused, so these are the only periods mixed.
    static VMValue Mix(int argCount, VMValue* args, uint32 threadID) {
        int32 periods = Int(args, 0);
        int left = 0, right = 0;
        std::vector<int16> out((size_t)AudioManager::DeviceFormat.samples * 2);
        for (int32 p = 0; p < periods; p++) {
            AudioManager::AudioCallback(NULL, (Uint8*)out.data(), (int)(out.size() * sizeof(int16)));
            for (size_t i = 0; i + 1 < out.size(); i += 2) {
                left = std::max(left, abs(out[i]));
                right = std::max(right, abs(out[i + 1]));
            }
        }
        return IntegerArray({left, right});
    }
    static VMValue Sleep(int argCount, VMValue* args, uint32 threadID) {
        SDL_Delay((uint32)Int(args, 0));
        return NULL_VAL;
    }

    FakeInputSource Source;
    std::deque<Pad> Pads;
    bool NoVirtualJoysticks = false;
    int SavedPlatform = 0;
};

InputAudioScriptTest* InputAudioScriptTest::Current = NULL;

// ---------------------------------------------------------------- the script files

std::string CaseFolder() {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/scripts/input_audio/";
}

std::vector<std::string> CaseNames() {
    return FileNamesEndingIn(CaseFolder(), ".zsl");
}

class InputAudioScripts : public InputAudioScriptTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(InputAudioScripts, PrintWhatTheirExpectedFilesHold) {
    ScriptCase file{CaseFolder(), GetParam()};
    ASSERT_NO_FATAL_FAILURE(file.ExpectFiles());
    std::string out = RunScript(file.Source());
    if (NoVirtualJoysticks)
        GTEST_SKIP() << "this SDL has no virtual joysticks: " << SDL_GetError();
    file.Check(out);
}

INSTANTIATE_TEST_SUITE_P(Files, InputAudioScripts, ::testing::ValuesIn(CaseNames()),
    [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------- heard on the device

class HeardOnTheDevice : public InputAudioScriptTest {
protected:
    void SetUp() override {
        Capture = Dir.File("capture.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Capture.c_str(), 1);
        InputAudioScriptTest::SetUp();
    }
    void TearDown() override {
        InputAudioScriptTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
    bool LiveDevice() const override { return true; }

    std::string Capture;
};

// A sound panned hard left and music panned hard right, started by the
// natives, reach the device's two sides and nothing else does.
TEST_F(HeardOnTheDevice, SoundAndMusicThatScriptsPlay) {
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
    std::string out = RunScript(R"(
        Fake.WriteSound("Sounds/Beep.wav", 13230, 12000, 440);
        Fake.WriteSound("Music/Hum.wav", 13230, 12000, 660, 22050, 1);
        var beep = Resources.LoadSound("Sounds/Beep.wav", 0);
        var hum = Resources.LoadMusic("Music/Hum.wav", 0);
        print Sound.Play(beep, -1.0);
        Music.Play(hum, 1.0);
        var waits = 0;
        while ((Sound.IsPlaying(beep) || Music.IsPlaying(hum)) && waits < 400) {
            Fake.Sleep(25);
            waits++;
        }
        print Sound.IsPlaying(beep);
        print Music.IsPlaying(hum);
    )");
    EXPECT_EQ(out, "0\n0\n0\n");
    AudioManager::Dispose(); // closes the file
    std::vector<double> left, right;
    SplitStereo16(ReadTextFile(Capture), left, right);
    ASSERT_GT(left.size(), 13230u) << "the driver wrote less than the sound";
    EXPECT_GT(TonePower(left, 440, 44100), 100 * TonePower(left, 660, 44100));
    EXPECT_GT(TonePower(right, 660, 44100), 100 * TonePower(right, 440, 44100));
}

} // namespace
