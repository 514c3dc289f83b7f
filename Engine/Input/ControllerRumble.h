#ifndef ENGINE_INPUT_CONTROLLERRUMBLE_H
#define ENGINE_INPUT_CONTROLLERRUMBLE_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

// The rumble of one game controller. SDL is always asked for an endless
// rumble; a timed rumble is ended here, by Update, in the first input poll
// at or after its expiry, so that pausing can keep the time that is left.
// States: idle; running (Active), optionally with an Expiry; paused (Active
// and Paused, motors off, the remaining time in TimeLeft).
class ControllerRumble {
public:
    float LargeMotorFrequency = 0.0f; // 0 to 1, the low-frequency motor
    float SmallMotorFrequency = 0.0f; // 0 to 1, the high-frequency motor
    uint32 TimeLeft = 0;              // milliseconds, kept while paused
    uint32 Expiry = 0;                // ticks; 0 = runs until stopped
    bool Active = false;
    bool Paused = false;
    SDL_GameController* Device;

    explicit ControllerRumble(SDL_GameController* device) : Device(device) {}

    // Starts both motors (strengths clamped into 0 to 1) for ms
    // milliseconds, 0 for no end; a negative duration passed as unsigned
    // lies in the past and ends at the next poll. False, nothing changed,
    // when SDL refuses.
    bool Enable(float large, float small, uint32 ms);
    // Back to idle, paused or not.
    void Stop();
    // Ends a timed rumble whose time is up.
    void Update();
    void SetPaused(bool paused);
    // Change one motor of a running (or idle, which it starts) rumble;
    // the expiry is kept. False, nothing changed, when SDL refuses.
    bool SetLargeMotorFrequency(float frequency);
    bool SetSmallMotorFrequency(float frequency);

    // A strength as the 16-bit motor value SDL takes: clamped, then
    // scaled by 65535 and truncated.
    static uint16 MotorValue(float strength);

private:
    bool Send(float large, float small);
    bool Run(float large, float small);
};

#endif /* ENGINE_INPUT_CONTROLLERRUMBLE_H */
