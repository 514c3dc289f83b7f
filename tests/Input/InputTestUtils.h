#ifndef TESTS_INPUT_INPUTTESTUTILS_H
#define TESTS_INPUT_INPUTTESTUTILS_H

#include <gtest/gtest.h>

#include "TestUtils.h"

#include <Engine/Application.h>
#include <Engine/InputManager.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/TextFormats/XML/XMLParser.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A parsed document of the text, or null.
static inline XMLNode* ParseXMLText(const std::string& text) {
    MemoryStream* stream = MemoryStream::New((size_t)0);
    if (!stream)
        return NULL;
    stream->WriteBytes((void*)text.data(), text.size());
    stream->Seek(0);
    XMLNode* document = XMLParser::ParseFromStream(stream);
    if (!document)
        stream->Close();
    return document;
}

// Device state that a test sets and the input manager's Poll reads.
class FakeInputSource : public InputSource {
public:
    uint8 Keys[SDL_NUM_SCANCODES] = {};
    uint16 Mods = 0; // SDL_Keymod bits
    uint32 MouseButtons = 0;
    int Width = 640, Height = 480;
    struct TouchDevice {
        SDL_TouchID ID;
        std::vector<std::pair<float, float>> Fingers; // normalised positions
    };
    std::vector<TouchDevice> TouchDevices;
    uint32 Ticks = 1000;
    // Called while Poll reads the keyboard.
    std::function<void()> OnKeyboardRead;

    const uint8* GetKeyboardState(int* count) override {
        if (OnKeyboardRead)
            OnKeyboardRead();
        *count = SDL_NUM_SCANCODES;
        return Keys;
    }
    uint16 GetModState() override { return Mods; }
    uint32 GetMouseButtons() override { return MouseButtons; }
    void GetWindowSize(int* width, int* height) override {
        *width = Width;
        *height = Height;
    }
    int GetNumTouchDevices() override { return (int)TouchDevices.size(); }
    SDL_TouchID GetTouchDevice(int index) override { return TouchDevices[index].ID; }
    int GetNumTouchFingers(SDL_TouchID device) override {
        TouchDevice* found = Find(device);
        return found ? (int)found->Fingers.size() : 0;
    }
    bool GetTouchFinger(SDL_TouchID device, int index, float* x, float* y) override {
        TouchDevice* found = Find(device);
        if (!found || index < 0 || index >= (int)found->Fingers.size())
            return false;
        *x = found->Fingers[index].first;
        *y = found->Fingers[index].second;
        return true;
    }
    uint32 GetTicks() override { return Ticks; }

    void SetKey(int key, bool down) { Keys[InputManager::KeyToSDLScancode[key]] = down ? 1 : 0; }

private:
    TouchDevice* Find(SDL_TouchID id) {
        for (TouchDevice& device : TouchDevices) {
            if (device.ID == id)
                return &device;
        }
        return NULL;
    }
};

// An input manager reading a fake source, set up and disposed around each
// test.
class InputTest : public testing::Test {
protected:
    FakeInputSource Fake;

    void SetUp() override {
        InputManager::SetSource(&Fake);
        InputManager::Init();
    }
    void TearDown() override {
        InputManager::Dispose();
        InputManager::SetSource(NULL);
    }

    void Press(int key) { Fake.SetKey(key, true); }
    void Lift(int key) { Fake.SetKey(key, false); }
    static void Step() { InputManager::Poll(); }

    // Builds the players, actions and binds of a configuration text; the
    // document is released afterwards, as start-up does.
    static void LoadControls(const std::string& config) {
        XMLNode* document = ParseXMLText(config);
        ASSERT_NE(document, nullptr) << config;
        InputManager::InitPlayerControls(document);
        XMLParser::Free(document);
    }
};

// The SDL device index of a joystick instance, or -1.
static inline int VirtualDeviceIndex(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); i++) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            return i;
    }
    return -1;
}

// Attaches an SDL virtual game controller with every SDL button and axis,
// so that SDL's own mapping gives controller button n to joystick button
// n. The device index, or -1 when this SDL has no virtual joysticks.
static inline int AttachVirtualPad(const char* name, void* userdata, int(SDLCALL* rumble)(void*, Uint16, Uint16),
    void(SDLCALL* setPlayerIndex)(void*, int), uint16 vendor = 0, uint16 product = 0) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    desc.userdata = userdata;
    desc.Rumble = rumble;
    desc.SetPlayerIndex = setPlayerIndex;
    return SDL_JoystickAttachVirtualEx(&desc);
}

// SDL virtual game controllers plugged into the input manager through the
// shell's hot-plug events. Each pad has every SDL button and axis, so that
// SDL's own mapping gives controller button n to joystick button n.
class VirtualControllerTest : public InputTest {
protected:
    struct Pad {
        SDL_JoystickID ID = -1;
        int RumbleCalls = 0;
        uint16 Low = 0, High = 0; // the motor values SDL passed last
        bool Refuse = false;      // the device refuses rumble
        int PlayerIndex = -1;
    };
    std::deque<Pad> Pads; // stable addresses: SDL keeps them as userdata

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        InputTest::SetUp();
    }
    void TearDown() override {
        InputTest::TearDown();
        for (const Pad& pad : Pads) {
            int index = DeviceIndex(pad.ID);
            if (index >= 0)
                SDL_JoystickDetachVirtual(index);
        }
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    static int SDLCALL OnRumble(void* userdata, Uint16 low, Uint16 high) {
        Pad* pad = (Pad*)userdata;
        if (pad->Refuse)
            return -1;
        pad->RumbleCalls++;
        pad->Low = low;
        pad->High = high;
        return 0;
    }
    static void SDLCALL OnSetPlayerIndex(void* userdata, int index) { ((Pad*)userdata)->PlayerIndex = index; }

    // Attaches a pad and lets the shell's event loop announce it. Null when
    // this SDL has no virtual joysticks (the test then skips).
    Pad* Plug(bool rumble = true, uint16 vendor = 0, uint16 product = 0) {
        Pads.emplace_back();
        Pad* pad = &Pads.back();
        int index = AttachVirtualPad("Test Pad", pad, rumble ? OnRumble : NULL, OnSetPlayerIndex, vendor, product);
        if (index < 0) {
            Pads.pop_back();
            return NULL;
        }
        pad->ID = SDL_JoystickGetDeviceInstanceID(index);
        Application::PollEvents();
        return pad;
    }
    void Unplug(Pad* pad) {
        int index = DeviceIndex(pad->ID);
        ASSERT_GE(index, 0);
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
        Application::PollEvents();
    }
    static int DeviceIndex(SDL_JoystickID id) { return VirtualDeviceIndex(id); }
    // The slot's joystick, through which the test moves the pad.
    static SDL_Joystick* JoystickOf(Pad* pad) { return SDL_JoystickFromInstanceID(pad->ID); }
    void SetButton(Pad* pad, int sdlButton, bool down) {
        SDL_JoystickSetVirtualButton(JoystickOf(pad), sdlButton, down ? 1 : 0);
    }
    void SetAxis(Pad* pad, int sdlAxis, int16 value) { SDL_JoystickSetVirtualAxis(JoystickOf(pad), sdlAxis, value); }
    // One update step: SDL takes the pads' new values, then the poll.
    static void PadStep() {
        SDL_GameControllerUpdate();
        InputManager::Poll();
    }
};

#define PLUG_OR_SKIP(pad, ...)                                                      \
    Pad* pad = Plug(__VA_ARGS__);                                                   \
    if (!pad)                                                                       \
        GTEST_SKIP() << "this SDL has no virtual joysticks: " << SDL_GetError();

#endif /* TESTS_INPUT_INPUTTESTUTILS_H */
