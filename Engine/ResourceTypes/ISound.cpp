// Sound resources: choosing the reader by file name, loading, and the
// playback a music entry streams through.

#include <Engine/ResourceTypes/ISound.h>

#include <Engine/Audio/AudioPlayback.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/ResourceTypes/SoundFormats/ConvertedSound.h>
#include <Engine/ResourceTypes/SoundFormats/OGG.h>
#include <Engine/ResourceTypes/SoundFormats/WAV.h>
#include <Engine/Utilities/StringUtils.h>

#include <new>

// Turns a path into an open decoder held in SoundData, and hands that same decoder to the players
// of a music entry. Load first disposes of what the object held, so one object can be loaded
// again, and every early return leaves LoadFailed true. CreatePlayer passes on the very pointer
// that Dispose deletes, so players have to be finished before Dispose or another Load.
ISound::ISound(const char* path) : ISound(path, true) {}

ISound::ISound(const char* path, bool streamFromFile) {
    SDL_zero(Format);
    SDL_zero(ConvertedFor);
    Load(path, streamFromFile);
}

ISound::~ISound() {
    Dispose();
}

void ISound::Load(const char* path, bool streamFromFile) {
    Dispose();
    LoadFailed = true;
    StreamFromFile = streamFromFile;
    Filename = StringUtils::NormalizePath(path);
    if (!Filename)
        return;

    double start = Clock::GetTicks();
    const char* kind;
    if (StringUtils::StrCaseStr(Filename, ".ogg")) {
        kind = "OGG";
        SoundData = OGG::Load(Filename);
    }
    else if (StringUtils::StrCaseStr(Filename, ".wav")) {
        kind = "WAV";
        SoundData = WAV::Load(Filename);
    }
    else {
        Log::Print(Log::LOG_ERROR, "Unsupported audio format from file \"%s\"!", Filename);
        return;
    }
    if (!SoundData)
        return;

    Format = SoundData->InputFormat;
    Log::Print(Log::LOG_VERBOSE, "%s load took %.3f ms", kind, Clock::GetTicks() - start);
    if (!StreamFromFile) {
        start = Clock::GetTicks();
        // A negative total is taken as 0, since the cast to size_t would turn -1 into the largest
        // size there is. Close comes after the decode, which still needs the source.
        SoundData->LoadSamples((size_t)(SoundData->TotalSamples > 0 ? SoundData->TotalSamples : 0));
        SoundData->Close();
        Log::Print(Log::LOG_VERBOSE, "Full sample load took %.3f ms", Clock::GetTicks() - start);
    }
    BytesPerSample = (int32)SoundFormat::BytesPerSample(Format.format, Format.channels);
    LoadFailed = false;
}

AudioPlayback* ISound::CreatePlayer(const SDL_AudioSpec& device) {
    // The second argument grows with the device buffer: 1024 samples give 4096. Allocation is
    // nothrow, so the caller has to check for null.
    AudioPlayback* player = new (std::nothrow) AudioPlayback(Format, 4 * (size_t)device.samples,
        (size_t)BytesPerSample, SoundFormat::BytesPerSample(device.format, device.channels));
    if (player)
        player->SoundData = SoundData;
    return player;
}

void ISound::Dispose() {
    for (SoundFormat* data : {SoundData, (SoundFormat*)ConvertedData}) {
        if (data) {
            data->Dispose();
            delete data;
        }
    }
    SoundData = NULL;
    ConvertedData = NULL;
    SDL_zero(ConvertedFor);
    Memory::Free(Filename);
    Filename = NULL;
}
