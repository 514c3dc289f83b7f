// Reads outside bytes as a game configuration's controls section, as
// start-up does, then runs a few update steps on keyboard states made from
// the same bytes. Whatever they hold, there are at most seven players,
// every per-action list of every player has one entry per action, every
// bind a list holds is defined and of a known kind, and the states stay
// within the four action states.

#include "FuzzCheck.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/InputManager.h>
#include <Engine/TextFormats/XML/XMLParser.h>

// Keyboard, modifiers and mouse from the input bytes, step by step.
class BytesSource : public InputSource {
public:
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    uint8 Keys[SDL_NUM_SCANCODES] = {};

    uint8 Next() { return Size ? Data[At++ % Size] : 0; }
    const uint8* GetKeyboardState(int* count) override {
        for (int i = 0; i < NUM_KEYBOARD_KEYS; i++)
            Keys[InputManager::KeyToSDLScancode[i]] = Next() & 1;
        *count = SDL_NUM_SCANCODES;
        return Keys;
    }
    uint16 GetModState() override { return (uint16)(Next() << 8 | Next()); }
    uint32 GetMouseButtons() override { return Next(); }
    void GetWindowSize(int* width, int* height) override { *width = *height = 0; }
    int GetNumTouchDevices() override { return 0; }
    SDL_TouchID GetTouchDevice(int index) override { return 0; }
    int GetNumTouchFingers(SDL_TouchID device) override { return 0; }
    bool GetTouchFinger(SDL_TouchID device, int index, float* x, float* y) override { return false; }
    uint32 GetTicks() override { return 0; }
};

static void CheckPlayers() {
    size_t actions = InputManager::Actions.size();
    FUZZ_CHECK(InputManager::GetPlayerCount() <= 7);
    for (InputPlayer& player : InputManager::Players) {
        FUZZ_CHECK(player.Binds.size() == actions && player.DefaultBinds.size() == actions);
        FUZZ_CHECK(player.AllStatus.State.size() == actions && player.ControllerState.size() == actions);
        FUZZ_CHECK(player.ControllerIndex >= -1 && player.ControllerIndex < 7);
        for (size_t a = 0; a < actions; a++) {
            for (const auto* lists : {&player.Binds, &player.DefaultBinds}) {
                for (const std::unique_ptr<InputBind>& bind : (*lists)[a].Binds) {
                    FUZZ_CHECK(bind && bind->IsDefined() && bind->Type < NUM_INPUT_BIND_TYPES);
                }
            }
            for (int device = 0; device < NUM_INPUT_DEVICE_TYPES; device++)
                FUZZ_CHECK(player.Status[device].State[a] <= INPUT_STATE_RELEASED);
            FUZZ_CHECK(player.AllStatus.State[a] <= INPUT_STATE_RELEASED);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::LogLevel = 3; // the unknown-name lines would flood the output
    MemoryStream* stream = MemoryStream::New(size);
    if (!stream)
        return 0;
    if (size)
        memcpy(stream->PointerStart, data, size);
    XMLNode* document = XMLParser::ParseFromStream(stream);
    if (!document) {
        stream->Close();
        return 0;
    }

    BytesSource source;
    source.Data = data;
    source.Size = size;
    InputManager::SetSource(&source);
    InputManager::Init();
    InputManager::InitPlayerControls(document);
    XMLParser::Free(document);
    CheckPlayers();
    for (int step = 0; step < 4; step++) {
        InputManager::Poll();
        CheckPlayers();
        for (int player = 0; player < InputManager::GetPlayerCount(); player++) {
            for (size_t action = 0; action < InputManager::Actions.size(); action++) {
                float analog = InputManager::GetAnalogActionInput(player, (int)action);
                FUZZ_CHECK(analog == 0.0f || analog == 1.0f); // no controller: the state's value
            }
        }
    }
    InputManager::Dispose();
    InputManager::SetSource(NULL);
    FUZZ_CHECK(InputManager::Players.empty() && InputManager::Actions.empty());
    return 0;
}
