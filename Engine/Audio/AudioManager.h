#ifndef ENGINE_AUDIO_AUDIOMANAGER_H
#define ENGINE_AUDIO_AUDIOMANAGER_H

#include <Engine/Audio/AudioChannel.h>
#include <Engine/Audio/AudioDeviceFormat.h>
#include <Engine/Includes/Standard.h>

#include <SDL.h>

#include <deque>

class ConvertedSound;
class ISound;
class SoundFormat;

// The audio device, 512 sound-effect channels and the music stack, mixed
// once per device period on SDL's audio thread (AudioCallback).
//
// Threads: the callback runs with the device lock held; every operation
// here that reads or changes channels, the stack or players takes Lock, so
// the main thread and script threads never meet the mixer half-way. A
// sound's first play decodes it whole, and converts it when its format is
// not the device's, before the lock is taken; what that makes is kept
// under the lock, once, however many threads play the sound at a time.
//
// Channel indices outside 0..SoundArrayLength - 1 are ignored (or give -1
// or false). Sounds passed in are not owned; a sound must be taken off the
// channels (AudioRemove) or the stack (RemoveMusic) before it is disposed.
class AudioManager : public AudioDeviceFormat {
public:
    static constexpr int SoundArrayLength = 512;
    static AudioChannel* SoundArray;
    static std::deque<AudioChannel*> MusicStack; // the front entry plays

    // DeviceFormat and BytesPerSample: AudioDeviceFormat.
    static SDL_AudioDeviceID Device; // 0 while no device is open

    // 0 to 1, multiplied into the mix. The audio thread reads each once per
    // period; writers store plain floats.
    static float MasterVolume;
    static float MusicVolume;
    static float SoundVolume;
    // Strength of the output low-pass filter; 0 or less is off, 1 the
    // filtered signal alone, larger values count as 1. Scripts write it
    // through a linked decimal, so it stays a plain float.
    static float LowPassFilter;
    // Bytes of device-format samples a sound's converted copy may take (8
    // MiB: about 47 seconds of 44100 Hz 16-bit stereo). A sound effect in
    // another format is converted whole at its first play and every channel
    // mixes the copy; a longer one converts on each channel as it plays.
    static size_t ConvertedSoundLimit;

    // Opens the device (without one the program runs silent and plays no
    // sound effects) and builds the channel table.
    static void Init();
    static void Dispose();
    static void Lock();
    static void Unlock();

    // pan to -1..1, speed to 0 or more, volume to 0..1.
    static void ClampParams(float& pan, float& speed, float& volume);

    // Starts the sound on the lowest channel that never played or has
    // stopped; returns the channel, or -1 when none is free, the sound is
    // null or there is no audio device (nothing would ever end it).
    static int PlaySound(ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume, void* origin);
    // (Re)starts the channel with the sound from its first sample. With no
    // audio device the channel is left stopped at once.
    static void SetSound(int channel, ISound* sound, bool loop, int loopPoint, float pan, float speed, float volume,
        void* origin);

    static void PushMusic(ISound* sound, bool loop, uint32 loopPoint, float pan, float speed, float volume,
        double fadeInAfterFinished);
    // Covers the playing music with a new entry that starts startTime
    // seconds in. With fadeInAfterFinished above 0 the covered entry fades
    // in over that many seconds when it plays again. A sound whose load
    // failed is ignored.
    static void PushMusicAt(ISound* sound, double startTime, bool loop, uint32 loopPoint, float pan, float speed,
        float volume, double fadeInAfterFinished);
    // Deletes every stack entry of the sound.
    static void RemoveMusic(ISound* sound);
    static bool IsPlayingMusic(ISound* sound);
    static void ClearMusic();
    // The front entry fades out over seconds and is then removed.
    static void FadeOutMusic(double seconds);
    static void AlterMusic(float pan, float speed, float volume);
    // Seconds into the sound of the first entry from the front that plays
    // it; 0 when none does.
    static double GetMusicPosition(ISound* sound);

    // The lowest stopped channel (one that played and ended), else -1.
    static int GetFreeChannel();
    // Nothing for a stopped or paused channel.
    static void AlterChannel(int channel, float pan, float speed, float volume);
    static bool AudioIsPlaying(int channel);
    static bool AudioIsPlaying(ISound* sound);
    static void AudioPause(int channel);
    static void AudioUnpause(int channel);
    static void AudioStop(int channel);
    static void AudioPause(ISound* sound);
    static void AudioUnpause(ISound* sound);
    static void AudioStop(ISound* sound);
    static void AudioPauseAll();
    // Channels that never played stay idle.
    static void AudioUnpauseAll();
    static void AudioStopAll();
    // Stops every channel of the sound and deletes their players, so none
    // reads the sound's samples any more.
    static void AudioRemove(ISound* sound);
    static void StopOriginSound(void* origin, ISound* sound);
    static void StopAllOriginSounds(void* origin);

    // Mixer (AudioMixer.cpp). The device callback: fills len bytes with
    // the front music entry and every playing channel.
    static void AudioCallback(void* userdata, Uint8* stream, int len);
    // Mixes one channel into the period of len bytes being built; true
    // when the channel has finished (its sound ended, its fade-out ran
    // out, or its stream failed).
    static bool AudioPlayMix(AudioChannel* channel, int len, float volume);
    // Advances the channel's fade by one period; true when a fade-out has
    // run out.
    static bool HandleFading(AudioChannel* channel);
    // Computes the low-pass coefficients and clears the filter's history.
    static void CalculateCoeffs();
    // Filters one value with the history of side (0 right, 1 left).
    static int16 ProcessSample(int16 x, int side);
    static float ProcessSampleFloat(float x, int side);

private:
    static bool IsChannel(int channel) { return SoundArray && channel >= 0 && channel < SoundArrayLength; }
    // Decodes the sound whole, and converts it to the device's format when
    // it is in another, both without the device lock, when not yet done.
    // A play that loops gets the converted seam into its loop point.
    static void PrepareSound(ISound* sound, bool loop, int loopPoint);
    // The sound's copy for the device's format, made at the first call for
    // that format; null when it plays its own samples.
    static ConvertedSound* ConvertSound(ISound* sound);
    // Makes the copy's seam into loopPoint at the first loop to it.
    static void PrepareLoop(ConvertedSound* copy, SoundFormat* data, int loopPoint);
    // SetSound's work; the caller holds the lock.
    static void StartChannel(AudioChannel* channel, ISound* sound, bool loop, int loopPoint, float pan, float speed,
        float volume, void* origin);
    // Gives the channel's player its view of the sound's samples: the
    // converted copy when there is one, with the seam into the loop point
    // when the play loops.
    static void UpdateChannelPlayer(AudioPlayback* player, ISound* sound, bool loop, int loopPoint);
    // Sets up the mixing for the device's format; false for a format the
    // mixer cannot write.
    static bool InitMixer();
    static void DisposeMixer();
};

#endif /* ENGINE_AUDIO_AUDIOMANAGER_H */
