// Reads outside bytes as an Ogg Vorbis file. A decoder that opens must
// describe 16-bit samples, stream and seek without faults, and decode
// whole into exactly the table it then holds.
//
// The Vorbis decoder is the system's prebuilt stb_vorbis (libstb), which
// has memory faults of its own on some corrupt setup headers (it frees
// pointers it never allocated). Each input is first put through the same
// decoder calls in a child process; inputs that bring the library down
// there are set aside, so this target finds faults of the reader itself.

#include "FuzzCheck.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/ResourceTypes/SoundFormats/OGG.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <sanitizer/common_interface_defs.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The library calls the reader makes, in a child; true when the stream
// opens and the library survives. Streams that do not open are left out
// too: the library's failed opens leak, which would add up here.
static bool LibrarySurvives(const uint8_t* data, size_t size) {
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A fault in the child is the library's; the fuzzer must not keep
        // it as one of this target's.
        __sanitizer_set_death_callback([] { _exit(2); });
        // The fuzzer's own out-of-memory check writes the input out before
        // it exits; here that file could not be made.
        if (chdir("/proc") != 0)
            _exit(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (int pass = 0; pass < 2; pass++) {
            int error;
            stb_vorbis* v = stb_vorbis_open_memory(data, (int)size, &error, NULL);
            if (!v)
                _exit(3);
            stb_vorbis_info info = stb_vorbis_get_info(v);
            unsigned int length = stb_vorbis_stream_length_in_samples(v);
            std::vector<short> buffer(1024 * (size_t)info.channels);
            for (int reads = 0; reads < 100000; reads++) {
                if (stb_vorbis_get_samples_short_interleaved(v, info.channels, buffer.data(), (int)buffer.size()) <= 0)
                    break;
            }
            if (pass == 0) {
                stb_vorbis_seek(v, length / 2);
                stb_vorbis_get_samples_short_interleaved(v, info.channels, buffer.data(), (int)buffer.size());
                stb_vorbis_seek(v, 0);
                stb_vorbis_get_samples_short_interleaved(v, info.channels, buffer.data(), (int)buffer.size());
            }
            stb_vorbis_close(v);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x7FFFFFFF || !LibrarySurvives(data, size))
        return 0;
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
