// Reads outside bytes as an Ogg Vorbis file. A decoder that opens must
// describe 16-bit samples, stream and seek without faults, and decode
// whole into exactly the table it then holds.

#include "FuzzCheck.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/SoundFormats/OGG.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* copy = Memory::Malloc(size + 1);
    memcpy(copy, data, size);
    MemoryStream* stream = MemoryStream::New(copy, size);
    stream->Owned = true;
    SoundFormat* ogg = OGG::Load(stream, "fuzz.ogg");
    if (!ogg)
        return 0;

    FUZZ_CHECK(ogg->InputFormat.format == AUDIO_S16LSB);
    FUZZ_CHECK(ogg->InputFormat.channels >= 1);
    FUZZ_CHECK(ogg->SampleSize == 2u * ogg->InputFormat.channels);

    std::vector<uint8> buffer(1024 * ogg->SampleSize);
    for (int reads = 0; reads < 100000 && ogg->GetSamples(buffer.data(), 1024, -1) > 0; reads++) {}
    ogg->SeekSample(ogg->TotalSamples / 2);
    ogg->GetSamples(buffer.data(), 1024, -1);
    ogg->SeekSample(-1);
    ogg->GetSamples(buffer.data(), 1024, -1);

    ogg->LoadAllSamples();
    FUZZ_CHECK(ogg->HasAllSamples());
    FUZZ_CHECK(ogg->Samples.size() == (size_t)ogg->TotalSamples);

    ogg->Dispose();
    delete ogg;
    return 0;
}
