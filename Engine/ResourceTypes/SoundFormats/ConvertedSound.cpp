// A sound converted once to the device's format for the channels that play
// it as an effect, and the seams where those channels loop.

#include <Engine/ResourceTypes/SoundFormats/ConvertedSound.h>

#include <Engine/Audio/AudioPlayback.h>
#include <Engine/Diagnostics/Memory.h>

#include <new>

ConvertedSound* ConvertedSound::Convert(SoundFormat* source, const SDL_AudioSpec& device, size_t maxBytes) {
    size_t deviceSize = BytesPerSample(device.format, device.channels);
    if (!source->HasAllSamples() || source->Samples.empty() || !deviceSize)
        return NULL;
    // The conversion reads through a private view, so the sound's own read
    // position (a music entry's, on the audio thread) never moves.
    SoundFormat view;
    source->CopySamples(&view);
    size_t frames;
    uint8* block = AudioPlayback::ConvertWhole(&view, source->InputFormat, false, 0, maxBytes / deviceSize, &frames);
    if (!block)
        return NULL;
    ConvertedSound* copy = new (std::nothrow) ConvertedSound;
    if (!copy) {
        Memory::Free(block);
        return NULL;
    }
    copy->SourceFormat = source->InputFormat;
    copy->InputFormat = device;
    copy->InputFormat.samples = source->InputFormat.samples;
    copy->SampleSize = deviceSize;
    copy->AdoptSamples(block, frames);
    return copy;
}

static int32 LoopStart(int loopPoint) {
    return loopPoint < 0 ? 0 : loopPoint;
}

const ConvertedSound::Seam* ConvertedSound::FindSeam(int loopPoint) const {
    for (const Seam& seam : Seams) {
        if (seam.LoopPoint == LoopStart(loopPoint))
            return &seam;
    }
    return NULL;
}

bool ConvertedSound::NeedsSeam(int loopPoint) const {
    return !FindSeam(loopPoint) && Seams.size() < MaxSeams;
}

uint8* ConvertedSound::MakeSeam(SoundFormat* source, int loopPoint) const {
    size_t length = Samples.size(), seamLength = SeamLength(), point = (size_t)LoopStart(loopPoint);
    if (point >= source->Samples.size() || !seamLength)
        return NULL;
    // The conversion a looping channel runs, from the first sample: its
    // resampler is at the same phase as the copy's where the seam begins.
    SoundFormat view;
    source->CopySamples(&view);
    size_t frames;
    uint8* looped = AudioPlayback::ConvertWhole(&view, SourceFormat, true, (int)point, length, &frames);
    uint8* seam = NULL;
    if (looped && frames == length)
        seam = (uint8*)Memory::TrackedMalloc("SoundData::ConvertedSeam", seamLength * SampleSize);
    if (seam)
        memcpy(seam, looped + (length - seamLength) * SampleSize, seamLength * SampleSize);
    Memory::Free(looped);
    return seam;
}

bool ConvertedSound::AddSeam(int loopPoint, uint8* seam) {
    if (!NeedsSeam(loopPoint))
        return false;
    Seams.push_back({LoopStart(loopPoint), seam});
    return true;
}

void ConvertedSound::PlaceLoop(SoundFormat* channel, int loopPoint) const {
    const Seam* seam = FindSeam(loopPoint);
    size_t length = channel->Samples.size(), seamLength = SeamLength();
    if (!seam || !seam->Samples || length != Samples.size())
        return;
    for (size_t i = 0; i < seamLength; i++)
        channel->Samples[length - seamLength + i] = seam->Samples + i * SampleSize;
}

void ConvertedSound::Dispose() {
    for (Seam& seam : Seams)
        Memory::Free(seam.Samples);
    Seams.clear();
    SoundFormat::Dispose();
}
