// The base decoder: a table of decoded samples over one block of memory,
// read from a position, with the default (empty) loading of a format that
// decodes nothing itself.

#include <Engine/ResourceTypes/SoundFormats/SoundFormat.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/SoundFormats/ConvertedSound.h>

SoundFormat::SoundFormat() {
    // SDL_AudioSpec is a plain C struct that starts out uninitialised; zeroed, its freq of 0 makes
    // GetPosition and GetDuration return 0 until a reader fills it in.
    SDL_zero(InputFormat);
}

SoundFormat::~SoundFormat() {}

int SoundFormat::LoadSamples(size_t count) {
    return 0;
}

int SoundFormat::GetSamples(uint8* buffer, size_t count, int loopIndex) {
    if (SampleIndex >= Samples.size()) {
        // A seek may have gone past what is loaded: load through the wanted
        // index, so playback goes on from there instead of ending.
        size_t missing = SampleIndex - Samples.size();
        // With 300 samples loaded, a position of 500 and a count of 100, this asks for 200 + 100
        // samples, enough to reach 600.
        LoadSamples(missing + count);
        if (SampleIndex >= Samples.size())
            return 0;
    }
    size_t remaining = Samples.size() - SampleIndex;
    if (count > remaining)
        count = remaining;
    // Entries point into one block in order, so a run is usually one copy.
    uint8* first = count ? Samples[SampleIndex] : NULL;
    // ConvertedSound::PlaceLoop can point a channel's last entries into a separate seam block; a
    // run that crosses into it fails this test and is copied sample by sample.
    if (count && Samples[SampleIndex + count - 1] == first + (count - 1) * SampleSize)
        memcpy(buffer, first, count * SampleSize);
    else {
        for (size_t i = 0; i < count; i++)
            memcpy(buffer + i * SampleSize, Samples[SampleIndex + i], SampleSize);
    }
    SampleIndex += count;
    return (int)count;
}

void SoundFormat::SeekSample(int index) {
    SampleIndex = index < 0 ? 0 : (size_t)index;
}

size_t SoundFormat::TellSample() {
    return SampleIndex;
}

void SoundFormat::LoadAllSamples() {
    // A table that is not whole is shorter than TotalSamples, so the subtraction cannot wrap.
    if (!HasAllSamples())
        LoadSamples((size_t)TotalSamples - Samples.size());
}

double SoundFormat::GetPosition() {
    return InputFormat.freq > 0 ? (double)SampleIndex / InputFormat.freq : 0.0;
}

double SoundFormat::SetPosition(double seconds) {
    SeekSample(SaturateCast<int>(seconds * InputFormat.freq));
    return GetPosition();
}

double SoundFormat::GetDuration() {
    return InputFormat.freq > 0 ? (double)TotalSamples / InputFormat.freq : 0.0;
}

void SoundFormat::Close() {
    if (SourceStream) {
        SourceStream->Close();
        // Cleared so that a later call, such as Dispose after AdoptSamples, does not close the
        // stream twice.
        SourceStream = NULL;
    }
}

void SoundFormat::Dispose() {
    Samples.clear();
    Samples.shrink_to_fit();
    Memory::Free(SampleBuffer);
    SampleBuffer = NULL;
    Close();
}

uint8* SoundFormat::DecodeAllSamples(size_t* count) {
    *count = 0;
    return NULL;
}

void SoundFormat::AdoptSamples(uint8* block, size_t count) {
    // The old entries point into the old block, so they go before it is freed.
    Samples.clear();
    Memory::Free(SampleBuffer);
    SampleBuffer = block;
    // A null block leaves an empty sound with TotalSamples 0, which HasAllSamples counts as whole.
    if (!block)
        count = 0;
    TotalSamples = (int32)count;
    Samples.reserve(count);
    PushSamples(count);
    Close();
}

ConvertedSound* SoundFormat::ConvertToDevice(const SDL_AudioSpec& device, size_t maxBytes) {
    return ConvertedSound::Convert(this, device, maxBytes);
}

void SoundFormat::CopySamples(SoundFormat* destination) {
    if (!HasAllSamples()) {
        LoadAllSamples();
        Close();
    }
    // Only the pointers are copied, so this sound's block must outlive the destination's use of
    // them.
    destination->Samples = Samples;
    destination->SampleSize = SampleSize;
    destination->TotalSamples = TotalSamples;
    destination->InputFormat = InputFormat;
    destination->ChannelOrder = ChannelOrder;
}

void SoundFormat::LoadFinish() {
    SampleIndex = 0;
    // InputFormat must be filled in by now: signed 16-bit stereo gives 16 / 8 * 2 = 4 bytes.
    SampleSize = BytesPerSample(InputFormat.format, InputFormat.channels);
    SampleBuffer = NULL;
}

Stream* SoundFormat::OpenResource(const char* path) {
    Stream* stream = ResourceStream::New(path);
    if (!stream)
        Log::Print(Log::LOG_ERROR, "Could not open file '%s'!", path ? path : "");
    return stream;
}

bool SoundFormat::EnsureSampleBuffer() {
    // An existing block is taken as large enough, so TotalSamples must not grow after the first
    // call.
    if (SampleBuffer)
        return true;
    if (TotalSamples <= 0 || !SampleSize)
        return false;
    SampleBuffer = (uint8*)Memory::TrackedMalloc("SoundData::SampleBuffer", (size_t)TotalSamples * SampleSize);
    if (!SampleBuffer)
        return false;
    Samples.reserve((size_t)TotalSamples);
    return true;
}

void SoundFormat::PushSamples(size_t count) {
    // The table's size is the next sample's index: with 10 entries of 4 bytes, the next points at
    // byte 40. SampleBuffer must already be set and hold that many samples.
    for (size_t i = 0; i < count; i++)
        Samples.push_back(SampleBuffer + (Samples.size() * SampleSize));
}
