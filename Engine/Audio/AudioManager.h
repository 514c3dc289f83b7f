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

    // Opens the device; without one the program runs silent.
    static void Init();
    static void Lock();
    static void Unlock();
    // Fills one device period; called on the audio thread.
    static void AudioCallback(void* data, Uint8* stream, int length);
    static void Dispose();

    // ---- least forms for the entity sound natives; the mixer's own
    // channel handling replaces them.
    // Starts the sound on the first free channel for `origin` (the entity
    // that plays it); the channel index, or -1 when none is free.
    static int PlaySound(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume, void* origin);
    // Stops the channels that play `sound` for `origin`.
    static void StopOriginSound(void* origin, ISound* sound);
    // Stops every channel whose origin is `origin`.
    static void StopAllOriginSounds(void* origin);
    // ---- end of least forms
};

#endif /* ENGINE_AUDIO_AUDIOMANAGER_H */
