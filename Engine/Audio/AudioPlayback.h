#ifndef ENGINE_AUDIO_AUDIOPLAYBACK_H
#define ENGINE_AUDIO_AUDIOPLAYBACK_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

class SoundFormat;

// The stream between one channel's decoder and the mixer: a buffer of
// samples in the device's format, refilled on request. A decoder whose
// samples are in the device's own format (a sound in that format, or a
// sound's converted copy) is read straight into Buffer; any other goes
// through an SDL audio stream that converts rate, sample format and
// channels.
//
// Format is always the sound's own, and positions (Seek, loop points)
// count the sound's own samples. Over a converted copy, which holds the
// sound at the device's rate, they are mapped to the nearest sample of the
// copy.
//
// RequestSamples runs on the audio thread; construction, Change, Seek and
// deletion run on the main thread under AudioManager::Lock.
class AudioPlayback {
public:
    uint8* Buffer = NULL;
    uint8* UnconvertedSampleBuffer = NULL;
    int32 SamplesInBuffer = 0; // device samples not yet mixed
    SDL_AudioSpec Format;      // the sound's
    size_t SourceSampleSize = 0;
    size_t BufferCapacity = 0; // samples each buffer holds
    size_t DeviceSampleSize = 0;
    SDL_AudioStream* ConversionStream = NULL;
    SoundFormat* SoundData = NULL;
    bool OwnsSoundData = false;
    int32 LoopIndex = -1;
    // Device samples the last refill put in Buffer: the unmixed ones are
    // the last SamplesInBuffer of them.
    int32 SamplesFilled = 0;
    // Frames put into the conversion stream and taken out of it since the
    // last reset, and, once the sound has ended, the frames it owes in all.
    uint64 SourceFramesPut = 0;
    uint64 DeviceFramesOut = 0;
    uint64 EndFrames = 0;
    bool Ending = false;

    AudioPlayback(SDL_AudioSpec format, size_t capacity, size_t sourceSampleSize, size_t deviceSampleSize);
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    void CreateConversionStream(SDL_AudioSpec format);
    // Reuses the playback for a sound of another format: buffers grow as
    // needed (never shrink) and the conversion stream is made again only
    // when the format differs.
    void Change(SDL_AudioSpec format, size_t capacity, size_t sourceSampleSize, size_t deviceSampleSize);
    // Refills Buffer with up to samples device samples. Returns the bytes
    // put there; 0 when the sound has ended; -1 on an error (no decoder, no
    // conversion stream, a failed put or get); -2 when the conversion
    // stream has produced nothing yet. With loop set, a decoder that has
    // nothing more is rewound to loopPoint first. At the end of a sound
    // that does not loop, the conversion stream is flushed so its last
    // samples come out.
    int RequestSamples(int samples, bool loop, int loopPoint);
    // sample counts the sound's own samples.
    void Seek(int sample);
    // Drops what the conversion stream holds, for a restart or a seek.
    void ResetConversion();
    // The unmixed samples: SamplesInBuffer of them from here.
    uint8* Unmixed() const { return Buffer + (size_t)(SamplesFilled - SamplesInBuffer) * DeviceSampleSize; }
    void Dispose();

    // Converts source (samples in format) from its first sample to the
    // device's format through the same requests a playing channel makes,
    // so the result is what such a channel would mix. Without loop, the
    // whole sound, or null when more than maxFrames come out; with loop,
    // rewinding to loopPoint as often as it takes, the first maxFrames
    // (fewer when a rewind finds nothing). A block of *frames device
    // samples (tracked "SoundData::ConvertedBuffer"); null too when SDL
    // cannot convert the format or the stream fails.
    static uint8* ConvertWhole(SoundFormat* source, SDL_AudioSpec format, bool loop, int loopPoint, size_t maxFrames,
        size_t* frames);
    // Device samples that frames samples at rate last, rounded up: what
    // the conversion of a whole sound hands out (0 for no rate).
    static uint64 DeviceLength(uint64 frames, int rate);

private:
    bool IsDirect() const;
    // A position in the sound's own samples as one of the decoder's.
    int DecoderSample(int sample) const;
    int RequestDirect(int samples, bool loop, int loopPoint);
    int RequestConverted(int samples, bool loop, int loopPoint);
    bool FinishConversion();
};

#endif /* ENGINE_AUDIO_AUDIOPLAYBACK_H */
