// One channel's playback stream: its buffers, the conversion to the
// device's format, and the refill the mixer asks for once per period.

#include <Engine/Audio/AudioPlayback.h>

#include <Engine/Audio/AudioDeviceFormat.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/SoundFormats/SoundFormat.h>

AudioPlayback::AudioPlayback(SDL_AudioSpec format, size_t capacity, size_t sourceSampleSize,
    size_t deviceSampleSize) {
    Format = format;
    BufferCapacity = capacity;
    SourceSampleSize = sourceSampleSize;
    DeviceSampleSize = deviceSampleSize;
    // A zero-sized block is still a block, so a playback made before any
    // device format is known holds no null buffers.
    Buffer = (uint8*)Memory::TrackedMalloc("Playback::Buffer", capacity * deviceSampleSize + 1);
    UnconvertedSampleBuffer =
        (uint8*)Memory::TrackedMalloc("Playback::UnconvertedSampleBuffer", capacity * sourceSampleSize + 1);
    if (!Buffer || !UnconvertedSampleBuffer)
        BufferCapacity = 0;
    CreateConversionStream(format);
}

AudioPlayback::~AudioPlayback() {
    Dispose();
}

static void LogFormat(const char* title, const SDL_AudioSpec& format) {
    Log::Print(Log::LOG_INFO, "%s", title);
    Log::Print(Log::LOG_INFO, "Format:   %04X", format.format);
    Log::Print(Log::LOG_INFO, "Channels: %d", format.channels);
    Log::Print(Log::LOG_INFO, "Freq:     %d", format.freq);
}

void AudioPlayback::CreateConversionStream(SDL_AudioSpec format) {
    const SDL_AudioSpec& device = AudioDeviceFormat::DeviceFormat;
    ConversionStream =
        SDL_NewAudioStream(format.format, format.channels, format.freq, device.format, device.channels, device.freq);
    if (!ConversionStream) {
        Log::Print(Log::LOG_ERROR, "Conversion stream failed to create: %s", SDL_GetError());
        LogFormat("Source Format:", format);
        LogFormat("Device Format:", device);
    }
}

// Grows a buffer to hold at least size bytes; false when it cannot.
static bool Grow(uint8** buffer, size_t oldSize, size_t size) {
    if (*buffer && oldSize >= size)
        return true;
    uint8* grown = (uint8*)Memory::Realloc(*buffer, size + 1);
    if (!grown)
        return false;
    *buffer = grown;
    return true;
}

void AudioPlayback::Change(SDL_AudioSpec format, size_t capacity, size_t sourceSampleSize, size_t deviceSampleSize) {
    bool differs = !SoundFormat::SameFormat(format, Format);
    bool grown = Grow(&Buffer, BufferCapacity * DeviceSampleSize, capacity * deviceSampleSize) &&
        Grow(&UnconvertedSampleBuffer, BufferCapacity * SourceSampleSize, capacity * sourceSampleSize);
    Format = format;
    BufferCapacity = grown ? capacity : 0;
    SourceSampleSize = sourceSampleSize;
    DeviceSampleSize = deviceSampleSize;
    if (differs || !ConversionStream) {
        if (ConversionStream)
            SDL_FreeAudioStream(ConversionStream);
        ConversionStream = NULL;
        CreateConversionStream(format);
    }
    ResetConversion();
}

bool AudioPlayback::IsDirect() const {
    // Samples in another channel order than SDL's are reordered on their
    // way into the conversion, even when the device has their format.
    return SoundFormat::SameFormat(SoundData->InputFormat, AudioDeviceFormat::DeviceFormat) &&
        !SoundData->ChannelOrder;
}

// Puts the channels of count samples in SDL's order, in place: order[i] is
// the channel that SDL's channel i is taken from. At most 8 channels of at
// most 8 bytes.
static void ReorderChannels(uint8* samples, size_t count, size_t sampleSize, int channels, const uint8* order) {
    size_t width = channels > 0 ? sampleSize / (size_t)channels : 0;
    if (!order || channels > 8 || !width || width > 8)
        return;
    uint8 sample[64];
    for (size_t i = 0; i < count; i++, samples += sampleSize) {
        memcpy(sample, samples, sampleSize);
        for (int c = 0; c < channels; c++)
            memcpy(samples + (size_t)c * width, sample + (size_t)order[c] * width, width);
    }
}

int AudioPlayback::DecoderSample(int sample) const {
    int64 from = Format.freq, to = SoundData ? SoundData->InputFormat.freq : from;
    if (sample <= 0 || from <= 0 || to <= 0 || from == to)
        return sample;
    // Rounded to the nearest in integers: a loop point of a 22050 Hz sound
    // lands on exactly twice its index in a 44100 Hz copy.
    int64 mapped = ((int64)sample * to * 2 + from) / (from * 2);
    return mapped > 0x7FFFFFFF ? 0x7FFFFFFF : (int)mapped;
}

int AudioPlayback::RequestSamples(int samples, bool loop, int loopPoint) {
    if (!SoundData)
        return -1;
    if (!BufferCapacity)
        return -1;
    if (samples <= 0)
        return 0;
    if ((size_t)samples > BufferCapacity)
        samples = (int)BufferCapacity;
    return IsDirect() ? RequestDirect(samples, loop, loopPoint) : RequestConverted(samples, loop, loopPoint);
}

int AudioPlayback::RequestDirect(int samples, bool loop, int loopPoint) {
    int n = SoundData->GetSamples(Buffer, (size_t)samples, LoopIndex);
    if (n == 0 && loop) {
        SoundData->SeekSample(DecoderSample(loopPoint));
        n = SoundData->GetSamples(Buffer, (size_t)samples, LoopIndex);
    }
    if (n <= 0)
        return 0;
    SamplesInBuffer = SamplesFilled = n;
    return n * (int)DeviceSampleSize;
}

int AudioPlayback::RequestConverted(int samples, bool loop, int loopPoint) {
    if (!ConversionStream)
        return -1;
    int wanted = samples * (int)DeviceSampleSize;
    if (!Ending && SDL_AudioStreamAvailable(ConversionStream) < wanted) {
        // Four periods of source samples, so a rate up to four times the
        // device's still yields a whole period.
        size_t feed = (size_t)samples * 4 < BufferCapacity ? (size_t)samples * 4 : BufferCapacity;
        int got = SoundData->GetSamples(UnconvertedSampleBuffer, feed, LoopIndex);
        if (got == 0 && loop) {
            SoundData->SeekSample(DecoderSample(loopPoint));
            got = SoundData->GetSamples(UnconvertedSampleBuffer, feed, LoopIndex);
        }
        if (got > 0) {
            if (SoundData->InputFormat.channels == Format.channels)
                ReorderChannels(UnconvertedSampleBuffer, (size_t)got, SourceSampleSize, Format.channels,
                    SoundData->ChannelOrder);
            if (SDL_AudioStreamPut(ConversionStream, UnconvertedSampleBuffer, got * (int)SourceSampleSize) == -1) {
                Log::Print(Log::LOG_ERROR, "Failed to put samples in conversion stream: %s", SDL_GetError());
                return -1;
            }
            SourceFramesPut += (uint64)got;
        }
        else if (!FinishConversion())
            return -1;
    }
    if (Ending) {
        if (DeviceFramesOut >= EndFrames)
            return 0;
        uint64 owed = (EndFrames - DeviceFramesOut) * DeviceSampleSize;
        if ((uint64)wanted > owed)
            wanted = (int)owed;
    }
    int got = SDL_AudioStreamGet(ConversionStream, Buffer, wanted);
    if (got == -1) {
        Log::Print(Log::LOG_ERROR, "Failed to get converted samples: %s", SDL_GetError());
        return -1;
    }
    if (got == 0)
        return Ending ? 0 : -2;
    SamplesInBuffer = SamplesFilled = got / (int)DeviceSampleSize;
    DeviceFramesOut += (uint64)SamplesInBuffer;
    return got;
}

// Byte number byte (within one value) of silence in a sample format.
static uint8 SilenceByte(SDL_AudioFormat format, size_t byte) {
    if (format == AUDIO_U8)
        return 0x80;
    if (format == AUDIO_U16LSB)
        return byte & 1 ? 0x80 : 0;
    if (format == AUDIO_U16MSB)
        return byte & 1 ? 0 : 0x80;
    return 0;
}

bool AudioPlayback::FinishConversion() {
    // SDL's resampler holds back several hundred frames for the input it
    // expects next, and its flush releases only what waits in its staging
    // buffer. Silence pushed after the sound brings out the rest; the
    // stream then hands out no more than the sound's own frames.
    const SDL_AudioSpec& device = AudioDeviceFormat::DeviceFormat;
    EndFrames = DeviceLength(SourceFramesPut, Format.freq);
    Ending = true;
    uint64 waiting = DeviceFramesOut + (uint64)SDL_AudioStreamAvailable(ConversionStream) / DeviceSampleSize;
    if (waiting < EndFrames && Format.freq > 0) {
        uint64 owedSource = (uint64)ceil((double)(EndFrames - waiting) * Format.freq / device.freq);
        size_t frames = (size_t)(owedSource + 1024 < BufferCapacity ? owedSource + 1024 : BufferCapacity);
        size_t bytes = frames * SourceSampleSize, width = SDL_AUDIO_BITSIZE(Format.format) / 8;
        for (size_t i = 0; i < bytes; i++)
            UnconvertedSampleBuffer[i] = SilenceByte(Format.format, width ? i % width : 0);
        if (SDL_AudioStreamPut(ConversionStream, UnconvertedSampleBuffer, (int)bytes) == -1) {
            Log::Print(Log::LOG_ERROR, "Failed to put samples in conversion stream: %s", SDL_GetError());
            return false;
        }
    }
    SDL_AudioStreamFlush(ConversionStream);
    return true;
}

void AudioPlayback::ResetConversion() {
    if (ConversionStream)
        SDL_AudioStreamClear(ConversionStream);
    SamplesInBuffer = SamplesFilled = 0;
    SourceFramesPut = DeviceFramesOut = EndFrames = 0;
    Ending = false;
}

void AudioPlayback::Seek(int sample) {
    if (SoundData)
        SoundData->SeekSample(DecoderSample(sample));
}

uint8* AudioPlayback::ConvertWhole(SoundFormat* source, SDL_AudioSpec format, bool loop, int loopPoint,
    size_t maxFrames, size_t* frames) {
    *frames = 0;
    const SDL_AudioSpec& device = AudioDeviceFormat::DeviceFormat;
    size_t deviceSize = AudioDeviceFormat::BytesPerSample;
    SDL_AudioCVT probe;
    // Checked first so that a format SDL cannot convert is reported once,
    // by the channel's own stream, and not again here.
    if (device.samples == 0 || !deviceSize || format.freq <= 0 ||
        SDL_BuildAudioCVT(&probe, format.format, format.channels, format.freq, device.format, device.channels,
            device.freq) < 0)
        return NULL;
    int period = device.samples;
    AudioPlayback converter(format, 4 * (size_t)period, SoundFormat::BytesPerSample(format.format, format.channels),
        deviceSize);
    if (!converter.ConversionStream || !converter.BufferCapacity)
        return NULL;
    converter.SoundData = source;
    source->SeekSample(0);

    // At its end the stream hands out no more than the sound's length at
    // the device rate; a period more leaves room for SDL's rounding.
    uint64 expected = DeviceLength(source->Samples.size(), format.freq) + (uint64)period;
    size_t capacity = loop || expected > maxFrames ? maxFrames : (size_t)expected;
    uint8* block = (uint8*)Memory::TrackedMalloc("SoundData::ConvertedBuffer", capacity * deviceSize + 1);
    while (block && (!loop || *frames < capacity)) {
        int got = converter.RequestSamples(period, loop, loopPoint);
        if (got == 0)
            break;
        if (got == -2)
            continue;
        size_t count = got > 0 ? (size_t)got / deviceSize : 0;
        if (loop && count > capacity - *frames)
            count = capacity - *frames;
        if (got == -1 || *frames + count > capacity) {
            Memory::Free(block);
            block = NULL;
            break;
        }
        memcpy(block + *frames * deviceSize, converter.Buffer, count * deviceSize);
        *frames += count;
    }
    converter.SoundData = NULL;
    if (!block)
        *frames = 0;
    return block;
}

uint64 AudioPlayback::DeviceLength(uint64 frames, int rate) {
    uint64 to = (uint64)(AudioDeviceFormat::DeviceFormat.freq > 0 ? AudioDeviceFormat::DeviceFormat.freq : 0);
    return rate > 0 ? (frames * to + (uint64)rate - 1) / (uint64)rate : 0;
}

void AudioPlayback::Dispose() {
    Memory::Free(Buffer);
    Buffer = NULL;
    Memory::Free(UnconvertedSampleBuffer);
    UnconvertedSampleBuffer = NULL;
    if (ConversionStream) {
        SDL_FreeAudioStream(ConversionStream);
        ConversionStream = NULL;
    }
    if (OwnsSoundData && SoundData) {
        SoundData->Dispose();
        delete SoundData;
    }
    SoundData = NULL;
    SamplesInBuffer = SamplesFilled = 0;
}
