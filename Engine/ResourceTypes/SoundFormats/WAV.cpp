// The RIFF/WAVE reader: the chunk walk to the format and the data, the
// format codes it plays, and loading samples from the open file.

#include <Engine/ResourceTypes/SoundFormats/WAV.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Stream.h>
#include <Engine/IO/StreamView.h>

#include <new>

namespace {

enum : uint16 {
    WAVE_FORMAT_PCM = 0x0001,
    WAVE_FORMAT_IEEE_FLOAT = 0x0003,
    WAVE_FORMAT_EXTENSIBLE = 0xFFFE,
};

// What the format chunk says, reduced to what playback needs.
struct WaveFormat {
    uint16 Code;
    uint16 Channels;
    uint32 Rate;
    uint16 Bits;
};

// Reads and checks the format chunk body of size bytes at the cursor's
// position; false after a logged error.
bool ReadFormatChunk(ByteCursor in, uint32 size, const char* path, WaveFormat* out) {
    if (size < 16) {
        Log::Print(Log::LOG_ERROR, "WAV format chunk of %u bytes is too short in '%s'!", size, path);
        return false;
    }
    const uint8* body = in.Take(size < 40 ? size : 40);
    if (!body) {
        Log::Print(Log::LOG_ERROR, "WAV format chunk is cut short in '%s'!", path);
        return false;
    }
    out->Code = ByteCursor::LE16(body);
    out->Channels = ByteCursor::LE16(body + 2);
    out->Rate = ByteCursor::LE32(body + 4);
    out->Bits = ByteCursor::LE16(body + 14);
    if (out->Code == WAVE_FORMAT_EXTENSIBLE) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose
        // first two bytes are the format code proper.
        if (size < 40) {
            Log::Print(Log::LOG_ERROR, "WAV extensible format chunk of %u bytes is too short in '%s'!", size, path);
            return false;
        }
        out->Code = ByteCursor::LE16(body + 24);
    }
    if (out->Channels < 1 || out->Channels > 8 || out->Rate < 1 || out->Rate > 0x7FFFFFFF) {
        Log::Print(Log::LOG_ERROR, "WAV file '%s' has %u channels at %u Hz, which cannot play!", path, out->Channels,
            out->Rate);
        return false;
    }
    bool integer = out->Code == WAVE_FORMAT_PCM &&
        (out->Bits == 8 || out->Bits == 16 || out->Bits == 24 || out->Bits == 32);
    bool real = out->Code == WAVE_FORMAT_IEEE_FLOAT && out->Bits == 32;
    if (!integer && !real) {
        Log::Print(Log::LOG_ERROR, "WAV format 0x%04X with %u bits per sample in '%s' is not supported!", out->Code,
            out->Bits, path);
        return false;
    }
    return true;
}

SDL_AudioFormat DecodedFormat(const WaveFormat& format) {
    if (format.Code == WAVE_FORMAT_IEEE_FLOAT)
        return AUDIO_F32LSB;
    switch (format.Bits) {
    case 8:
        return AUDIO_U8;
    case 16:
        return AUDIO_S16LSB;
    default:
        return AUDIO_S32LSB; // 24-bit data widens to 32
    }
}

} // namespace

SoundFormat* WAV::Load(const char* path) {
    Stream* stream = OpenResource(path);
    return stream ? Load(stream, path) : NULL;
}

SoundFormat* WAV::Load(Stream* stream, const char* path) {
    if (!path)
        path = "";
    stream->Seek(0);
    StreamView bytes(stream);
    ByteCursor in = bytes.Cursor(path);
    const uint8* riff = in.Take(12);
    if (!riff || memcmp(riff, "RIFF", 4) || memcmp(riff + 8, "WAVE", 4)) {
        Log::Print(Log::LOG_ERROR, "'%s' is not a RIFF/WAVE file!", path);
        stream->Close();
        return NULL;
    }

    // Chunks follow each other, each padded to an even size; "fmt " must
    // come before "data", whose size is cut to what the file holds.
    WaveFormat format = {};
    bool haveFormat = false;
    uint64 dataStart = 0, dataSize = 0;
    while (in.Remaining() >= 8) {
        const uint8* header = in.Take(8);
        uint32 size = ByteCursor::LE32(header + 4);
        if (!memcmp(header, "fmt ", 4)) {
            if (!ReadFormatChunk(in, size, path, &format)) {
                stream->Close();
                return NULL;
            }
            haveFormat = true;
        }
        else if (!memcmp(header, "data", 4)) {
            if (!haveFormat)
                break;
            dataStart = in.Position();
            dataSize = size < in.Remaining() ? size : in.Remaining();
            break;
        }
        if (!in.Skip((uint64)size + (size & 1)))
            break;
    }
    if (!dataStart || dataStart > 0x7FFFFFFF) {
        Log::Print(Log::LOG_ERROR, haveFormat ? "WAV file '%s' has no data chunk!"
                                              : "WAV file '%s' has no format chunk before its data!",
            path);
        stream->Close();
        return NULL;
    }

    WAV* wav = new (std::nothrow) WAV;
    if (!wav) {
        stream->Close();
        return NULL;
    }
    wav->SourceStream = stream;
    wav->DataStart = (int32)dataStart;
    wav->InputFormat.format = DecodedFormat(format);
    wav->InputFormat.channels = (Uint8)format.Channels;
    wav->InputFormat.freq = (int)format.Rate;
    wav->InputFormat.samples = 4096;
    wav->FileSampleSize = (size_t)(format.Bits / 8) * format.Channels;
    uint64 total = dataSize / wav->FileSampleSize;
    wav->TotalSamples = total > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)total;
    wav->LoadFinish();
    return wav;
}

size_t WAV::ReadSamples(uint8* out, size_t first, size_t count) {
    std::lock_guard<std::mutex> lock(StreamLock);
    if (!SourceStream || !count)
        return 0;
    bool widen = FileSampleSize != SampleSize;
    size_t values = count * InputFormat.channels;
    // 24-bit data lands in the top three quarters of out and widens in
    // place from the front: value i is read before its 4 bytes are
    // written, and they never reach the stored bytes of a later value.
    uint8* raw = widen ? out + values : out;
    SourceStream->Seek((int64)DataStart + (int64)(first * FileSampleSize));
    size_t read = SourceStream->ReadBytes(raw, count * FileSampleSize) / FileSampleSize;
    if (widen) {
        for (size_t i = 0; i < read * InputFormat.channels; i++) {
            uint32 value = (uint32)raw[i * 3] << 8 | (uint32)raw[i * 3 + 1] << 16 | (uint32)raw[i * 3 + 2] << 24;
            memcpy(out + i * 4, &value, 4);
        }
    }
    return read;
}

int WAV::LoadSamples(size_t count) {
    if (!SourceStream || !EnsureSampleBuffer())
        return 0;
    size_t loaded = Samples.size();
    size_t left = (size_t)TotalSamples - loaded;
    if (count > left)
        count = left;
    size_t read = ReadSamples(SampleBuffer + loaded * SampleSize, loaded, count);
    PushSamples(read);
    return (int)read;
}

uint8* WAV::DecodeAllSamples(size_t* count) {
    *count = 0;
    if (TotalSamples <= 0 || !SourceStream)
        return NULL;
    uint8* block = (uint8*)Memory::TrackedMalloc("SoundData::SampleBuffer", (size_t)TotalSamples * SampleSize);
    if (!block)
        return NULL;
    *count = ReadSamples(block, 0, (size_t)TotalSamples);
    return block;
}

void WAV::Close() {
    std::lock_guard<std::mutex> lock(StreamLock);
    SoundFormat::Close();
}

void WAV::Dispose() {
    SoundFormat::Dispose();
}
