#ifndef ENGINE_RESOURCETYPES_SOUNDFORMATS_SOUNDFORMAT_H
#define ENGINE_RESOURCETYPES_SOUNDFORMATS_SOUNDFORMAT_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

#include <vector>

class ConvertedSound;
class Stream;

// A decoder and its table of decoded samples. A sample is one sample frame
// (one value per channel); positions and counts are in samples.
//
// Entry i of Samples points at the bytes of sample i, all inside one
// SampleBuffer of TotalSamples x SampleSize bytes that the decoder owns. A
// sound-effect channel gets a private SoundFormat whose table is a copy of
// the sound's (CopySamples): it has its own read position over the shared
// memory and owns no SampleBuffer.
//
// Threads: a music entry reads the sound's own decoder on the audio thread;
// everything else runs on the main thread, under the audio device lock
// when it touches a decoder that may be playing. DecodeAllSamples is the
// one exception: it reads nothing the audio thread changes, so the whole
// decode runs without the device lock.
class SoundFormat {
public:
    Stream* SourceStream = NULL;
    SDL_AudioSpec InputFormat;
    std::vector<uint8*> Samples;
    size_t SampleSize = 0;
    size_t SampleIndex = 0;
    int32 TotalSamples = 0;
    uint8* SampleBuffer = NULL;
    // Where the samples' channels are when the file's order is not SDL's
    // (front left, front right, centre, LFE, back left, back right, side
    // left, side right, as SDL's downmix reads them): entry i is the
    // decoder's channel that goes in SDL's channel i. Null for SDL's own
    // order. The samples keep the file's order; the playback reorders them
    // on their way into the device conversion. Points at a table that
    // lives for the program.
    const uint8* ChannelOrder = NULL;

    SoundFormat();
    virtual ~SoundFormat();
    SoundFormat(const SoundFormat&) = delete;
    SoundFormat& operator=(const SoundFormat&) = delete;

    // Appends up to count samples to the table; returns how many.
    virtual int LoadSamples(size_t count);
    // Copies up to count samples from the read position into buffer and
    // advances; 0 at the end. loopIndex is passed through and not used.
    virtual int GetSamples(uint8* buffer, size_t count, int loopIndex);
    // A negative index is taken as 0.
    virtual void SeekSample(int index);
    virtual size_t TellSample();
    virtual void LoadAllSamples();
    virtual double GetPosition();
    virtual double SetPosition(double seconds);
    virtual double GetDuration();
    virtual void Close();
    virtual void Dispose();

    // Decodes the whole sound into a new block (from Memory::TrackedMalloc,
    // labelled "SoundData::SampleBuffer") without touching the read
    // position, the table or anything else the audio thread may be using;
    // *count gets the samples decoded. Null when there is nothing to decode.
    virtual uint8* DecodeAllSamples(size_t* count);
    // Replaces the table by count samples of block (from DecodeAllSamples,
    // now owned), which makes the table whole; TotalSamples becomes count,
    // so a file that claimed more than it held ends where its data ends.
    // The read position is kept. Closes the source: nothing more is read.
    void AdoptSamples(uint8* block, size_t count);
    // True when the table holds every sample of the sound.
    bool HasAllSamples() const { return Samples.size() >= (size_t)(TotalSamples > 0 ? TotalSamples : 0); }

    // ConvertedSound::Convert of this table: a copy in the audio device's
    // format, or null. Like DecodeAllSamples it reads only what the audio
    // thread leaves alone (a whole table is never changed again), so it
    // runs without the device lock; it is virtual so that a test decoder
    // can check exactly that.
    virtual ConvertedSound* ConvertToDevice(const SDL_AudioSpec& device, size_t maxBytes);

    // Makes the table whole (loading on the spot when it is not), then
    // gives destination the same table, sample size, length, format and
    // channel order.
    void CopySamples(SoundFormat* destination);
    // Called by the readers once the header is read.
    void LoadFinish();

    // Bytes of one sample of an SDL format with this many channels.
    static size_t BytesPerSample(SDL_AudioFormat format, int channels) { return (format & 0xFF) / 8 * channels; }
    // Same rate, sample format and channel count: samples of one play
    // unchanged in the other.
    static bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
        return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
    }

protected:
    // The resource stream a reader starts from; null after the logged
    // "Could not open file" error.
    static Stream* OpenResource(const char* path);
    // Allocates SampleBuffer for TotalSamples samples and reserves the
    // table, once; false when the memory cannot be had.
    bool EnsureSampleBuffer();
    // Points table entries at the next count samples of SampleBuffer.
    void PushSamples(size_t count);
};

#endif /* ENGINE_RESOURCETYPES_SOUNDFORMATS_SOUNDFORMAT_H */
