// The Ogg Vorbis reader: opening the file held in memory, streaming
// decode for music, the whole decode for sound effects, and seeking.

#include <Engine/ResourceTypes/SoundFormats/OGG.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Stream.h>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <new>

const char* OGG::ErrorName(int code) {
    switch (code) {
    case VORBIS_need_more_data: return "VORBIS_need_more_data";
    case VORBIS_invalid_api_mixing: return "VORBIS_invalid_api_mixing";
    case VORBIS_outofmem: return "VORBIS_outofmem";
    case VORBIS_feature_not_supported: return "VORBIS_feature_not_supported";
    case VORBIS_too_many_channels: return "VORBIS_too_many_channels";
    case VORBIS_file_open_failure: return "VORBIS_file_open_failure";
    case VORBIS_seek_without_length: return "VORBIS_seek_without_length";
    case VORBIS_unexpected_eof: return "VORBIS_unexpected_eof";
    case VORBIS_seek_invalid: return "VORBIS_seek_invalid";
    case VORBIS_invalid_setup: return "VORBIS_invalid_setup";
    case VORBIS_invalid_stream: return "VORBIS_invalid_stream";
    case VORBIS_missing_capture_pattern: return "VORBIS_missing_capture_pattern";
    case VORBIS_invalid_stream_structure_version: return "VORBIS_invalid_stream_structure_version";
    case VORBIS_continued_packet_flag_invalid: return "VORBIS_continued_packet_flag_invalid";
    case VORBIS_incorrect_stream_serial_number: return "VORBIS_incorrect_stream_serial_number";
    case VORBIS_invalid_first_page: return "VORBIS_invalid_first_page";
    case VORBIS_bad_packet_type: return "VORBIS_bad_packet_type";
    case VORBIS_cant_find_last_page: return "VORBIS_cant_find_last_page";
    case VORBIS_seek_failed: return "VORBIS_seek_failed";
    case VORBIS_ogg_skeleton_not_supported: return "VORBIS_ogg_skeleton_not_supported";
    default: return NULL;
    }
}

SoundFormat* OGG::Load(const char* path) {
    Stream* stream = OpenResource(path);
    return stream ? Load(stream, path) : NULL;
}

SoundFormat* OGG::Load(Stream* stream, const char* path) {
    if (!path)
        path = "";
    OGG* ogg = new (std::nothrow) OGG;
    if (!ogg) {
        stream->Close();
        return NULL;
    }
    uint64 length = stream->Length();
    int error = VORBIS_file_open_failure;
    // stb_vorbis takes the size as an int.
    if (length > 0 && length <= 0x7FFFFFFF) {
        ogg->FileSize = (size_t)length;
        ogg->FileData = (uint8*)Memory::Malloc(ogg->FileSize);
        stream->Seek(0);
        if (ogg->FileData && stream->ReadBytes(ogg->FileData, ogg->FileSize) == ogg->FileSize)
            ogg->Vorbis = stb_vorbis_open_memory(ogg->FileData, (int)ogg->FileSize, &error, NULL);
    }
    stream->Close();
    if (!ogg->Vorbis) {
        Log::Print(Log::LOG_ERROR, "Could not open Vorbis stream for %s!", path);
        if (const char* name = ErrorName(error))
            Log::Print(Log::LOG_ERROR, "%s", name);
        ogg->Dispose();
        delete ogg;
        return NULL;
    }

    stb_vorbis_info info = stb_vorbis_get_info(ogg->Vorbis);
    ogg->InputFormat.format = AUDIO_S16LSB;
    ogg->InputFormat.channels = (Uint8)info.channels;
    ogg->InputFormat.freq = (int)info.sample_rate;
    ogg->InputFormat.samples = 4096;
    unsigned int total = stb_vorbis_stream_length_in_samples(ogg->Vorbis);
    ogg->TotalSamples = total > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)total;
    ogg->LoadFinish();
    return ogg;
}

// Decodes up to count samples of 16-bit values from decoder into buffer;
// returns the samples decoded.
static size_t Decode(stb_vorbis* decoder, int channels, uint8* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        size_t room = (count - done) * channels;
        int got = stb_vorbis_get_samples_short_interleaved(decoder, channels,
            (short*)(buffer + done * channels * 2), room > 0x7FFFFFFF ? 0x7FFFFFFF : (int)room);
        if (got <= 0)
            break;
        done += (size_t)got;
    }
    return done;
}

int OGG::GetSamples(uint8* buffer, size_t count, int loopIndex) {
    if (!Vorbis || SeekFailed)
        return 0;
    size_t done = Decode(Vorbis, InputFormat.channels, buffer, count);
    SampleIndex += done;
    return (int)done;
}

void OGG::SeekSample(int index) {
    SampleIndex = index < 0 ? 0 : (size_t)index;
    // A position the stream does not have (a loop point past the end)
    // reads as the end until the next seek that succeeds.
    SeekFailed = !Vorbis || !stb_vorbis_seek(Vorbis, (unsigned int)SampleIndex);
}

int OGG::LoadSamples(size_t count) {
    if (!EnsureSampleBuffer())
        return 0;
    size_t loaded = Samples.size();
    size_t left = (size_t)TotalSamples - loaded;
    if (count > left)
        count = left;
    int done = GetSamples(SampleBuffer + loaded * SampleSize, count, -1);
    PushSamples((size_t)done);
    return done;
}

void OGG::LoadAllSamples() {
    if (HasAllSamples() && SampleBuffer)
        return;
    size_t count;
    uint8* block = DecodeAllSamples(&count);
    AdoptSamples(block, count);
}

uint8* OGG::DecodeAllSamples(size_t* count) {
    *count = 0;
    if (!FileData)
        return NULL;
    int error = 0;
    stb_vorbis* decoder = stb_vorbis_open_memory(FileData, (int)FileSize, &error, NULL);
    if (!decoder)
        return NULL;
    // The length comes from the file's last page, which a damaged file may
    // lack (0) or overstate: the block grows with what really decodes.
    size_t limit = TotalSamples > 0 ? (size_t)TotalSamples : 0x7FFFFFFF;
    size_t capacity = limit < 65536 ? limit : 65536;
    uint8* block = (uint8*)Memory::TrackedMalloc("SoundData::SampleBuffer", capacity * SampleSize);
    while (block) {
        *count += Decode(decoder, InputFormat.channels, block + *count * SampleSize, capacity - *count);
        if (*count < capacity || capacity == limit)
            break;
        size_t grown = capacity * 2 < limit ? capacity * 2 : limit;
        uint8* larger = (uint8*)Memory::Realloc(block, grown * SampleSize);
        if (!larger)
            break;
        block = larger;
        capacity = grown;
    }
    stb_vorbis_close(decoder);
    return block;
}

void OGG::Dispose() {
    Memory::Free(FileData);
    FileData = NULL;
    FileSize = 0;
    if (Vorbis) {
        stb_vorbis_close(Vorbis);
        Vorbis = NULL;
    }
    SoundFormat::Dispose();
}
