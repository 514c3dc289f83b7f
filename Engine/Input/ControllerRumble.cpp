// Controller rumble: SDL runs the motors without an end, and timed rumble,
// pausing and resuming are kept here against the input source's ticks.

#include <Engine/Input/ControllerRumble.h>

#include <Engine/InputManager.h>
#include <Engine/Math/Math.h>

uint16 ControllerRumble::MotorValue(float strength) {
    return (uint16)(Math::Clamp(strength, 0.0f, 1.0f) * 65535.0);
}

bool ControllerRumble::Send(float large, float small) {
    return SDL_GameControllerRumble(Device, MotorValue(large), MotorValue(small), 0) != -1;
}

// Runs the motors at the (clamped) strengths and keeps them; false,
// nothing changed, when SDL refuses.
bool ControllerRumble::Run(float large, float small) {
    large = Math::Clamp(large, 0.0f, 1.0f);
    small = Math::Clamp(small, 0.0f, 1.0f);
    if (!Send(large, small))
        return false;
    Active = true;
    LargeMotorFrequency = large;
    SmallMotorFrequency = small;
    return true;
}

bool ControllerRumble::Enable(float large, float small, uint32 ms) {
    if (!Run(large, small))
        return false;
    Expiry = ms ? InputManager::Source->GetTicks() + ms : 0;
    return true;
}

void ControllerRumble::Stop() {
    Active = false;
    // A rumble stopped while paused must not leave the flag behind: the
    // next one would run with its expiry never checked.
    Paused = false;
    LargeMotorFrequency = SmallMotorFrequency = 0.0f;
    Expiry = 0;
    TimeLeft = 0;
    SDL_GameControllerRumble(Device, 0, 0, 0);
}

// Ticks wrap: a time is reached when the signed distance to it is not
// positive.
static bool Reached(uint32 when, uint32 now) {
    return (int32)(when - now) <= 0;
}

void ControllerRumble::Update() {
    if (Active && Expiry != 0 && !Paused && Reached(Expiry, InputManager::Source->GetTicks()))
        Stop();
}

void ControllerRumble::SetPaused(bool paused) {
    if (!Active || paused == Paused)
        return;
    uint32 now = InputManager::Source->GetTicks();
    if (paused) {
        // A rumble whose time ran out before this poll noticed is over:
        // keeping Expiry - now would wrap to almost fifty days.
        if (Expiry != 0 && Reached(Expiry, now)) {
            Stop();
            return;
        }
        Paused = true;
        SDL_GameControllerRumble(Device, 0, 0, 0);
        if (Expiry != 0) {
            TimeLeft = Expiry - now;
            Expiry = 0;
        }
        return;
    }
    Paused = false;
    Send(LargeMotorFrequency, SmallMotorFrequency);
    if (TimeLeft != 0) {
        Expiry = now + TimeLeft;
        TimeLeft = 0;
    }
}

bool ControllerRumble::SetLargeMotorFrequency(float frequency) {
    return Run(frequency, SmallMotorFrequency);
}

bool ControllerRumble::SetSmallMotorFrequency(float frequency) {
    return Run(LargeMotorFrequency, frequency);
}
