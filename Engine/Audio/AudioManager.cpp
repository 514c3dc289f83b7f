// The audio manager: the device, the sound-effect channels and the music
// stack, and every operation the engine and scripts use on them. The
// mixing itself is in AudioMixer.cpp.

#include <Engine/Audio/AudioManager.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/ISound.h>
#include <Engine/ResourceTypes/SoundFormats/ConvertedSound.h>
#include <Engine/ResourceTypes/SoundFormats/SoundFormat.h>

#include <mutex>
#include <new>

AudioChannel* AudioManager::SoundArray = NULL;
std::deque<AudioChannel*> AudioManager::MusicStack;
SDL_AudioDeviceID AudioManager::Device = 0;

float AudioManager::MasterVolume = 1.0f;
float AudioManager::MusicVolume = 1.0f;
float AudioManager::SoundVolume = 1.0f;
float AudioManager::LowPassFilter = 0.0f;
size_t AudioManager::ConvertedSoundLimit = 8 << 20;

namespace {

// Holds the device lock for a scope.
struct DeviceLock {
    DeviceLock() { AudioManager::Lock(); }
    ~DeviceLock() { AudioManager::Unlock(); }
};

uint32 SpeedToFixed(float speed) {
    return SaturateCast<uint32>((double)speed * 65536.0);
}

void LogDeviceFormat(const SDL_AudioSpec& format) {
    const char* kind = (format.format & 0x100) ? " (float)" : (format.format & 0x1000) ? " BE" : " LE";
    Log::Print(Log::LOG_VERBOSE, "%s", "Audio Device:");
    Log::Print(Log::LOG_VERBOSE, "%s = %d", "Freq", format.freq);
    Log::Print(Log::LOG_VERBOSE, "%s = %s%d-bit%s", "Format", (format.format & 0x8000) ? "signed " : "unsigned ",
        format.format & 0xFF, kind);
    Log::Print(Log::LOG_VERBOSE, "%s = %X", "Samples", format.samples);
    Log::Print(Log::LOG_VERBOSE, "%s = %X", "Channels", format.channels);
}

} // namespace

void AudioManager::Init() {
    if (SoundArray)
        return;
    CalculateCoeffs();

    SoundArray = new AudioChannel[SoundArrayLength];
    for (int i = 0; i < SoundArrayLength; i++)
        SoundArray[i].Paused = true;

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    // Android's mixers want short periods; elsewhere a longer one is safer
    // against underruns.
    bool android = Application::Platform == Application::PLATFORM_ANDROID;
    want.samples = android ? 512 : 2048;
    want.callback = AudioCallback;

    SDL_zero(DeviceFormat);
    Device = 0;
    if (SDL_WasInit(SDL_INIT_AUDIO)) {
        if (android)
            Device = SDL_OpenAudioDevice(NULL, 0, &want, &DeviceFormat, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        else if (SDL_OpenAudio(&want, &DeviceFormat) == 0)
            Device = 1; // the device SDL_OpenAudio opens
    }
    if (!Device) {
        Log::Print(Log::LOG_ERROR, "Could not open audio device!");
        // The tables are still sized by a format, the one asked for.
        DeviceFormat = want;
    }
    LogDeviceFormat(DeviceFormat);
    BytesPerSample = (uint8)SoundFormat::BytesPerSample(DeviceFormat.format, DeviceFormat.channels);

    if (!InitMixer() && Device) {
        // A device the mixer cannot feed would never end a sound: the game
        // runs as without one.
        SDL_CloseAudioDevice(Device);
        Device = 0;
        DeviceFormat = want;
        BytesPerSample = (uint8)SoundFormat::BytesPerSample(DeviceFormat.format, DeviceFormat.channels);
        InitMixer();
    }
    // Started only now that the mixer is ready for its first period.
    if (Device)
        SDL_PauseAudioDevice(Device, 0);
}

void AudioManager::Dispose() {
    if (Device) {
        SDL_PauseAudioDevice(Device, 1);
        SDL_CloseAudioDevice(Device);
        Device = 0;
    }
    for (AudioChannel* entry : MusicStack)
        delete entry;
    MusicStack.clear();
    delete[] SoundArray;
    SoundArray = NULL;
    DisposeMixer();
}

// Without a device no audio thread mixes, but script threads still share
// the channel table and the first decodes: they take this lock in the
// device's place. Recursive, as the device lock is. The device is only
// opened and closed at start-up and shutdown, when no script thread runs,
// so a lock is always released the way it was taken.
static std::recursive_mutex NoDeviceLock;

void AudioManager::Lock() {
    if (Device)
        SDL_LockAudioDevice(Device);
    else
        NoDeviceLock.lock();
}

void AudioManager::Unlock() {
    if (Device)
        SDL_UnlockAudioDevice(Device);
    else
        NoDeviceLock.unlock();
}

void AudioManager::ClampParams(float& pan, float& speed, float& volume) {
    pan = pan != pan ? 0.0f : pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
    speed = speed != speed || speed < 0.0f ? 0.0f : speed;
    volume = volume != volume || volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
}

// Sound effects

void AudioManager::PrepareSound(ISound* sound, bool loop, int loopPoint) {
    SoundFormat* data = sound->SoundData;
    if (!data)
        return;
    bool whole;
    {
        DeviceLock lock;
        whole = data->HasAllSamples();
    }
    if (!whole) {
        // The decode runs unlocked: a long sound would otherwise hold up
        // the mixer for as long as it takes.
        size_t count;
        uint8* block = data->DecodeAllSamples(&count);
        DeviceLock lock;
        if (data->HasAllSamples())
            Memory::Free(block);
        else
            data->AdoptSamples(block, count);
    }
    // Nothing is mixed without a device (and no lock would guard the copy).
    if (!Device)
        return;
    ConvertedSound* copy = ConvertSound(sound);
    if (loop && copy)
        PrepareLoop(copy, data, loopPoint);
}

// The copy and its seams are shared by every thread that plays the sound
// (script events run on threads of their own), so they are looked at and
// kept under the lock and made without it; a thread that finds another has
// kept one first drops its own.

ConvertedSound* AudioManager::ConvertSound(ISound* sound) {
    {
        DeviceLock lock;
        if (SoundFormat::SameFormat(sound->ConvertedFor, DeviceFormat))
            return sound->ConvertedData;
    }
    // The whole table stays as it is from here on, so it is read unlocked:
    // a long effect's conversion does not hold up the mixer.
    SoundFormat* data = sound->SoundData;
    ConvertedSound* made = NULL;
    double start = Clock::GetTicks();
    if (!SoundFormat::SameFormat(sound->Format, DeviceFormat) &&
        AudioPlayback::DeviceLength(data->Samples.size(), sound->Format.freq) * BytesPerSample <= ConvertedSoundLimit)
        made = data->ConvertToDevice(DeviceFormat, ConvertedSoundLimit);
    if (made)
        Log::Print(Log::LOG_VERBOSE, "Conversion to the device format took %.3f ms", Clock::GetTicks() - start);
    ConvertedSound* dropped;
    ConvertedSound* kept;
    {
        DeviceLock lock;
        if (SoundFormat::SameFormat(sound->ConvertedFor, DeviceFormat))
            dropped = made;
        else {
            // A copy for another device format (one opened before) has no
            // channel left on it: closing the device deleted every
            // channel's player.
            dropped = sound->ConvertedData;
            sound->ConvertedData = made;
            sound->ConvertedFor = DeviceFormat;
        }
        kept = sound->ConvertedData;
    }
    if (dropped) {
        dropped->Dispose();
        delete dropped;
    }
    return kept;
}

void AudioManager::PrepareLoop(ConvertedSound* copy, SoundFormat* data, int loopPoint) {
    {
        DeviceLock lock;
        if (!copy->NeedsSeam(loopPoint))
            return;
    }
    uint8* seam = copy->MakeSeam(data, loopPoint);
    DeviceLock lock;
    if (!copy->AddSeam(loopPoint, seam))
        Memory::Free(seam);
}

void AudioManager::UpdateChannelPlayer(AudioPlayback* player, ISound* sound, bool loop, int loopPoint) {
    if (!player->SoundData) {
        player->SoundData = new SoundFormat;
        player->OwnsSoundData = true;
    }
    // PrepareSound has made the copy for this device format, if any.
    ConvertedSound* copy = sound->ConvertedData;
    if (copy) {
        copy->CopySamples(player->SoundData);
        if (loop)
            copy->PlaceLoop(player->SoundData, loopPoint);
    }
    else if (sound->SoundData)
        sound->SoundData->CopySamples(player->SoundData);
    else
        player->SoundData->Samples.clear();
    player->SoundData->SampleIndex = 0;
}

void AudioManager::StartChannel(AudioChannel* channel, ISound* sound, bool loop, int loopPoint, float pan,
    float speed, float volume, void* origin) {
    ClampParams(pan, speed, volume);
    channel->Sound = sound;
    channel->Stopped = false;
    channel->Paused = false;
    channel->Origin = origin;
    channel->Loop = loop;
    channel->LoopPoint = loopPoint;
    channel->FadeMode = AudioChannel::FADE_NONE;
    channel->Pan = pan;
    channel->Speed = SpeedToFixed(speed);
    channel->Volume = volume;

    size_t capacity = 4 * (size_t)DeviceFormat.samples;
    if (channel->Player)
        channel->Player->Change(sound->Format, capacity, (size_t)sound->BytesPerSample, BytesPerSample);
    else
        channel->Player =
            new AudioPlayback(sound->Format, capacity, (size_t)sound->BytesPerSample, BytesPerSample);
    UpdateChannelPlayer(channel->Player, sound, loop, loopPoint);
    channel->Player->Seek(0);
    channel->Player->ResetConversion();
    // Nothing would ever end the channel without a device.
    if (!Device)
        channel->Stopped = true;
}

int AudioManager::PlaySound(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
    void* origin) {
    if (!SoundArray || !sound || !Device)
        return -1;
    PrepareSound(sound, loop, loopPoint);
    DeviceLock lock;
    for (int i = 0; i < SoundArrayLength; i++) {
        if (!SoundArray[i].Sound || SoundArray[i].Stopped) {
            StartChannel(&SoundArray[i], sound, loop, loopPoint, pan, speed, volume, origin);
            return i;
        }
    }
    return -1;
}

void AudioManager::SetSound(int channel, ISound* sound, bool loop, int loopPoint, float pan, float speed,
    float volume, void* origin) {
    if (!IsChannel(channel) || !sound)
        return;
    PrepareSound(sound, loop, loopPoint);
    DeviceLock lock;
    StartChannel(&SoundArray[channel], sound, loop, loopPoint, pan, speed, volume, origin);
}

int AudioManager::GetFreeChannel() {
    if (!SoundArray)
        return -1;
    DeviceLock lock;
    for (int i = 0; i < SoundArrayLength; i++) {
        if (SoundArray[i].Stopped)
            return i;
    }
    return -1;
}

void AudioManager::AlterChannel(int channel, float pan, float speed, float volume) {
    if (!IsChannel(channel))
        return;
    DeviceLock lock;
    AudioChannel& target = SoundArray[channel];
    if (target.Stopped || target.Paused)
        return;
    ClampParams(pan, speed, volume);
    target.Pan = pan;
    target.Speed = SpeedToFixed(speed);
    target.Volume = volume;
}

bool AudioManager::AudioIsPlaying(int channel) {
    if (!IsChannel(channel))
        return false;
    DeviceLock lock;
    const AudioChannel& target = SoundArray[channel];
    return target.Sound && !target.Stopped && !target.Paused;
}

bool AudioManager::AudioIsPlaying(ISound* sound) {
    if (!SoundArray)
        return false;
    DeviceLock lock;
    for (int i = 0; i < SoundArrayLength; i++) {
        const AudioChannel& target = SoundArray[i];
        if (target.Sound == sound && !target.Stopped && !target.Paused)
            return true;
    }
    return false;
}

void AudioManager::AudioPause(int channel) {
    if (!IsChannel(channel))
        return;
    DeviceLock lock;
    SoundArray[channel].Paused = true;
}

void AudioManager::AudioUnpause(int channel) {
    if (!IsChannel(channel))
        return;
    DeviceLock lock;
    SoundArray[channel].Paused = false;
}

void AudioManager::AudioStop(int channel) {
    if (!IsChannel(channel))
        return;
    DeviceLock lock;
    SoundArray[channel].Stopped = true;
}

// Applies change to every channel that passes the test, under the lock.
template <typename Test, typename Change>
static void ForChannels(Test test, Change change) {
    if (!AudioManager::SoundArray)
        return;
    DeviceLock lock;
    for (int i = 0; i < AudioManager::SoundArrayLength; i++) {
        if (test(AudioManager::SoundArray[i]))
            change(AudioManager::SoundArray[i]);
    }
}

void AudioManager::AudioPause(ISound* sound) {
    ForChannels([sound](AudioChannel& c) { return c.Sound == sound; }, [](AudioChannel& c) { c.Paused = true; });
}

void AudioManager::AudioUnpause(ISound* sound) {
    ForChannels([sound](AudioChannel& c) { return c.Sound == sound; }, [](AudioChannel& c) { c.Paused = false; });
}

void AudioManager::AudioStop(ISound* sound) {
    ForChannels([sound](AudioChannel& c) { return c.Sound == sound; }, [](AudioChannel& c) { c.Stopped = true; });
}

void AudioManager::AudioPauseAll() {
    ForChannels([](AudioChannel&) { return true; }, [](AudioChannel& c) { c.Paused = true; });
}

void AudioManager::AudioUnpauseAll() {
    ForChannels([](AudioChannel& c) { return c.Sound != NULL; }, [](AudioChannel& c) { c.Paused = false; });
}

void AudioManager::AudioStopAll() {
    ForChannels([](AudioChannel&) { return true; }, [](AudioChannel& c) { c.Stopped = true; });
}

void AudioManager::AudioRemove(ISound* sound) {
    ForChannels([sound](AudioChannel& c) { return c.Sound == sound; },
        [](AudioChannel& c) {
            c.Stopped = true;
            delete c.Player;
            c.Player = NULL;
        });
}

void AudioManager::StopOriginSound(void* origin, ISound* sound) {
    ForChannels([origin, sound](AudioChannel& c) { return c.Origin == origin && c.Sound == sound; },
        [](AudioChannel& c) { c.Stopped = true; });
}

void AudioManager::StopAllOriginSounds(void* origin) {
    ForChannels([origin](AudioChannel& c) { return c.Origin == origin; }, [](AudioChannel& c) { c.Stopped = true; });
}

// Music

void AudioManager::PushMusic(ISound* sound, bool loop, uint32 loopPoint, float pan, float speed, float volume,
    double fadeInAfterFinished) {
    PushMusicAt(sound, 0.0, loop, loopPoint, pan, speed, volume, fadeInAfterFinished);
}

void AudioManager::PushMusicAt(ISound* sound, double startTime, bool loop, uint32 loopPoint, float pan, float speed,
    float volume, double fadeInAfterFinished) {
    if (!sound || sound->LoadFailed || !sound->SoundData)
        return;
    DeviceLock lock;
    if (!MusicStack.empty() && fadeInAfterFinished > 0.0) {
        AudioChannel* covered = MusicStack.front();
        covered->FadeMode = AudioChannel::FADE_IN;
        covered->FadeTimer = 0.0;
        covered->FadeTimerMax = fadeInAfterFinished;
    }

    ClampParams(pan, speed, volume);
    AudioChannel* entry = new AudioChannel;
    entry->Sound = sound;
    entry->Player = sound->CreatePlayer(DeviceFormat);
    entry->Loop = loop;
    entry->LoopPoint = (int32)loopPoint;
    entry->Pan = pan;
    entry->Speed = SpeedToFixed(speed);
    entry->Volume = volume;
    if (!entry->Player) {
        delete entry;
        return;
    }
    entry->Player->Seek(SaturateCast<int>(ceil(startTime * sound->Format.freq)));
    entry->Player->ResetConversion();
    if (loop)
        entry->Player->LoopIndex = (int32)loopPoint;
    MusicStack.push_front(entry);
}

void AudioManager::RemoveMusic(ISound* sound) {
    DeviceLock lock;
    for (auto it = MusicStack.begin(); it != MusicStack.end();) {
        if ((*it)->Sound == sound) {
            delete *it;
            it = MusicStack.erase(it);
        }
        else
            ++it;
    }
}

bool AudioManager::IsPlayingMusic(ISound* sound) {
    DeviceLock lock;
    for (AudioChannel* entry : MusicStack) {
        if (entry->Sound == sound)
            return true;
    }
    return false;
}

void AudioManager::ClearMusic() {
    DeviceLock lock;
    for (AudioChannel* entry : MusicStack)
        delete entry;
    MusicStack.clear();
}

void AudioManager::FadeOutMusic(double seconds) {
    DeviceLock lock;
    if (MusicStack.empty())
        return;
    // A fade of no time (or of no number) ends the entry at the next period.
    if (!(seconds > 0.0))
        seconds = 0.0;
    AudioChannel* front = MusicStack.front();
    front->FadeMode = AudioChannel::FADE_OUT;
    front->FadeTimer = front->FadeTimerMax = seconds;
}

void AudioManager::AlterMusic(float pan, float speed, float volume) {
    DeviceLock lock;
    if (MusicStack.empty())
        return;
    ClampParams(pan, speed, volume);
    AudioChannel* front = MusicStack.front();
    front->Pan = pan;
    front->Speed = SpeedToFixed(speed);
    front->Volume = volume;
}

double AudioManager::GetMusicPosition(ISound* sound) {
    DeviceLock lock;
    for (AudioChannel* entry : MusicStack) {
        if (entry->Sound == sound)
            return entry->Player && entry->Player->SoundData ? entry->Player->SoundData->GetPosition() : 0.0;
    }
    return 0.0;
}
