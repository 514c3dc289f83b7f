#include <Engine/Audio/AudioManager.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>

SDL_AudioDeviceID AudioManager::Device = 0;
SDL_AudioSpec AudioManager::DeviceFormat;

float AudioManager::MasterVolume = 1.0f;
float AudioManager::MusicVolume = 1.0f;
float AudioManager::SoundVolume = 1.0f;

void AudioManager::Init() {
    if (Device)
        return;

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    // Android's mixers want short periods; elsewhere a longer one is safer
    // against underruns.
    want.samples = Application::Platform == Application::PLATFORM_ANDROID ? 512 : 2048;
    want.callback = AudioCallback;

    SDL_zero(DeviceFormat);
    if (SDL_WasInit(SDL_INIT_AUDIO))
        Device = SDL_OpenAudioDevice(NULL, 0, &want, &DeviceFormat, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!Device) {
        Log::Print(Log::LOG_ERROR, "Could not open audio device!");
        return;
    }

    Log::Print(Log::LOG_VERBOSE, "Audio device: %d Hz, %d channels, %d samples per period", DeviceFormat.freq,
        DeviceFormat.channels, DeviceFormat.samples);
    SDL_PauseAudioDevice(Device, 0);
}

void AudioManager::Lock() {
    if (Device)
        SDL_LockAudioDevice(Device);
}

void AudioManager::Unlock() {
    if (Device)
        SDL_UnlockAudioDevice(Device);
}

void AudioManager::AudioCallback(void* data, Uint8* stream, int length) {
    // Nothing plays yet: every period is silence in the device's format.
    memset(stream, DeviceFormat.silence, (size_t)(length > 0 ? length : 0));
}

void AudioManager::Dispose() {
    if (!Device)
        return;
    SDL_PauseAudioDevice(Device, 1);
    SDL_CloseAudioDevice(Device);
    Device = 0;
}

// ---- least forms for the entity sound natives: no channels exist yet, so
// nothing plays and nothing needs stopping.
int AudioManager::PlaySound(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
    void* origin) {
    return -1;
}

void AudioManager::StopOriginSound(void* origin, ISound* sound) {}

void AudioManager::StopAllOriginSounds(void* origin) {}
// ---- end of least forms
