#ifndef ENGINE_AUDIO_AUDIOMANAGER_H
#define ENGINE_AUDIO_AUDIOMANAGER_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

class ISound;

// The audio device and the mix. The device runs its callback on SDL's audio
// thread; every change the main thread makes to what the callback reads is
// made under Lock.
class AudioManager {
public:
    static SDL_AudioDeviceID Device; // 0 while no device is open
    static SDL_AudioSpec DeviceFormat;

    // 0 to 1, multiplied into the mix.
    static float MasterVolume;
    static float MusicVolume;
    static float SoundVolume;
    // Strength of the low-pass filter on the mixed output; 0 or less is off.
    static float LowPassFilter;

    // Opens the device; without one the program runs silent.
    static void Init();
    static void Lock();
    static void Unlock();
    // Fills one device period; called on the audio thread.
    static void AudioCallback(void* data, Uint8* stream, int length);

    // Least forms until channels and the music stack exist: nothing plays
    // a sound yet, so there is nothing to stop before one is freed.
    // Stops every channel that plays the sound.
    static void AudioRemove(ISound* sound);
    // Takes every music-stack entry that plays the sound off the stack.
    static void RemoveMusic(ISound* sound);
    static void Dispose();
};

#endif /* ENGINE_AUDIO_AUDIOMANAGER_H */
