// Reads outside bytes as a WAV file. A decoder that loads must describe a
// format that plays, hold no more samples than the bytes could carry, and
// give the same samples streamed, loaded whole and decoded whole.

#include "FuzzCheck.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/SoundFormats/WAV.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* copy = Memory::Malloc(size + 1);
    memcpy(copy, data, size);
    MemoryStream* stream = MemoryStream::New(copy, size);
    stream->Owned = true;
    SoundFormat* wav = WAV::Load(stream, "fuzz.wav");
    if (!wav)
        return 0;

    FUZZ_CHECK(wav->InputFormat.channels >= 1 && wav->InputFormat.channels <= 8);
    FUZZ_CHECK(wav->InputFormat.freq > 0);
    FUZZ_CHECK(wav->SampleSize == SoundFormat::BytesPerSample(wav->InputFormat.format, wav->InputFormat.channels));
    FUZZ_CHECK(wav->TotalSamples >= 0 && (size_t)wav->TotalSamples <= size);

    // Streamed in odd runs, as a music entry reads it.
    std::vector<uint8> streamed;
    std::vector<uint8> buffer(97 * wav->SampleSize);
    for (int got; (got = wav->GetSamples(buffer.data(), 97, -1)) > 0;)
        streamed.insert(streamed.end(), buffer.begin(), buffer.begin() + got * wav->SampleSize);
    FUZZ_CHECK(streamed.size() == (size_t)wav->TotalSamples * wav->SampleSize);

    size_t count = 0;
    uint8* whole = wav->DecodeAllSamples(&count);
    FUZZ_CHECK(count == (size_t)wav->TotalSamples);
    FUZZ_CHECK(!count || !memcmp(whole, streamed.data(), streamed.size()));
    wav->AdoptSamples(whole, count);
    FUZZ_CHECK(wav->HasAllSamples());

    wav->Dispose();
    delete wav;
    return 0;
}
