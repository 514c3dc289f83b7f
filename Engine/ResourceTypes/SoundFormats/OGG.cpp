// The Ogg Vorbis reader: opening the file held in memory through
// libvorbisfile's callbacks, streaming decode for music, the whole decode
// for sound effects, and seeking.

#include <Engine/ResourceTypes/SoundFormats/OGG.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Stream.h>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <new>
#include <vector>

// One libvorbisfile decoder with its own read position over the file's
// bytes, so the whole decode and the music stream never move each other.
struct VorbisDecoder {
    OggVorbis_File File;
    const uint8* Data = NULL;
    size_t Size = 0;
    size_t Position = 0;
    int Channels = 0;
    // The first logical stream has ended (a chained file's next one began,
    // or the decoder gave up): nothing more is read until a seek.
    bool Ended = false;
};

// A whole decode stops here: Vorbis packets a byte or two long can each
// stand for thousands of samples, so a small file may claim hours of them.
static const size_t WholeDecodeLimit = (size_t)1 << 30; // bytes

static size_t ReadBytes(void* into, size_t size, size_t count, void* source) {
    VorbisDecoder* decoder = (VorbisDecoder*)source;
    size_t left = decoder->Size - decoder->Position;
    size_t bytes = size && count <= left / size ? size * count : left - left % (size ? size : 1);
    memcpy(into, decoder->Data + decoder->Position, bytes);
    decoder->Position += bytes;
    return size ? bytes / size : 0;
}

static int SeekBytes(void* source, ogg_int64_t offset, int whence) {
    VorbisDecoder* decoder = (VorbisDecoder*)source;
    ogg_int64_t base = whence == SEEK_CUR ? (ogg_int64_t)decoder->Position
        : whence == SEEK_END ? (ogg_int64_t)decoder->Size : 0;
    if (offset < -base || offset > (ogg_int64_t)decoder->Size - base)
        return -1;
    decoder->Position = (size_t)(base + offset);
    return 0;
}

static long TellBytes(void* source) {
    return (long)((VorbisDecoder*)source)->Position;
}

// Vorbis orders the channels of 3 to 8 channel streams its own way (front
// left, centre, front right, then the back or side pairs, LFE last); SDL
// reads them front left, front right, centre, LFE, back, side. Row n - 3 is
// the ChannelOrder of an n-channel stream; 4 channels agree. SDL's 3 and 5
// channel layouts have no centre, so Vorbis's centre goes in their LFE
// slot, which SDL spreads over both sides.
static const uint8 VorbisToSDLOrder[6][8] = {
    {0, 2, 1},                   // L C R -> L R (centre)
    {0, 1, 2, 3},                // FL FR RL RR
    {0, 2, 1, 3, 4},             // FL C FR RL RR -> FL FR (centre) RL RR
    {0, 2, 1, 5, 3, 4},          // FL C FR RL RR LFE -> FL FR C LFE RL RR
    {0, 2, 1, 6, 5, 3, 4},       // FL C FR SL SR RC LFE -> FL FR C LFE RC SL SR
    {0, 2, 1, 7, 5, 6, 3, 4},    // FL C FR SL SR RL RR LFE -> FL FR C LFE RL RR SL SR
};

static const uint8* ChannelOrderOf(int channels) {
    return channels >= 3 && channels <= 8 && channels != 4 ? VorbisToSDLOrder[channels - 3] : NULL;
}

// The names the engine has always logged for a stream that does not open,
// kept so that a game's log reads the same whichever decoder refused it.
static const char* ErrorName(int code) {
    switch (code) {
    case OV_ENOTVORBIS: return "VORBIS_missing_capture_pattern";
    case OV_EBADHEADER: return "VORBIS_invalid_setup";
    case OV_EVERSION: return "VORBIS_invalid_first_page";
    case OV_EREAD: return "VORBIS_unexpected_eof";
    case OV_EFAULT: return "VORBIS_invalid_stream";
    case OV_EIMPL: return "VORBIS_feature_not_supported";
    case OV_EINVAL: return "VORBIS_file_open_failure";
    default: return NULL;
    }
}

// Bytes from the start to where the first logical stream ends: the first
// page that begins a stream once the first stream's own pages have begun
// (the next link of a chained file), or a page of a stream that did not
// begin with it. Only that stream plays, and given no more, libvorbisfile
// never searches the file for the links after it, a search that leaks
// memory on a damaged chain. Pages are found as the decoder finds them
// (libogg's sync, checksums included), so both see the same pages.
static size_t FirstStreamLength(const uint8* data, size_t size) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::vector<long> serials; // of the streams that begin the file
    bool begun = false;        // a page of those streams' data was seen
    size_t at = 0, fed = 0, end = size;
    for (;;) {
        ogg_page page;
        long step = ogg_sync_pageseek(&sync, &page);
        if (step == 0) {
            // Fed in pieces, so the copy libogg keeps stays small.
            size_t piece = size - fed < 65536 ? size - fed : 65536;
            char* buffer = piece ? ogg_sync_buffer(&sync, (long)piece) : NULL;
            if (!buffer)
                break;
            memcpy(buffer, data + fed, piece);
            ogg_sync_wrote(&sync, (long)piece);
            fed += piece;
            continue;
        }
        if (step < 0) {
            at += (size_t)-step; // bytes that are no page
            continue;
        }
        long serial = ogg_page_serialno(&page);
        bool known = std::find(serials.begin(), serials.end(), serial) != serials.end();
        if (ogg_page_bos(&page) && !begun)
            serials.push_back(serial);
        else if (ogg_page_bos(&page) || !known) {
            end = at;
            break;
        }
        else
            begun = true;
        at += (size_t)step;
    }
    ogg_sync_clear(&sync);
    return end;
}

static void CloseDecoder(VorbisDecoder* decoder) {
    if (!decoder)
        return;
    ov_clear(&decoder->File);
    delete decoder;
}

// A decoder over size bytes of data, or null with *error set to
// libvorbisfile's code. A seekable decoder knows the stream's length and
// can seek; one that is not reads the pages in order, which gets further
// through a file whose last pages are damaged.
static VorbisDecoder* OpenDecoder(const uint8* data, size_t size, bool seekable, int* error) {
    VorbisDecoder* decoder = new (std::nothrow) VorbisDecoder;
    if (!decoder) {
        *error = OV_EFAULT;
        return NULL;
    }
    decoder->Data = data;
    decoder->Size = size;
    ov_callbacks callbacks = {ReadBytes, seekable ? SeekBytes : NULL, NULL, seekable ? TellBytes : NULL};
    // A failed open clears the decoder itself.
    *error = ov_open_callbacks(decoder, &decoder->File, NULL, 0, callbacks);
    if (*error) {
        delete decoder;
        return NULL;
    }
    vorbis_info* info = ov_info(&decoder->File, 0);
    if (!info || info->channels < 1 || info->channels > 255 || info->rate < 1 || info->rate > 0x7FFFFFFF) {
        *error = OV_EBADHEADER;
        CloseDecoder(decoder);
        return NULL;
    }
    decoder->Channels = info->channels;
    // A first page that disagrees with the last about where the stream
    // starts leaves the decoder placed past its own end; the start of the
    // bytes is always a place it can read from.
    if (seekable && ov_pcm_tell(&decoder->File) != 0)
        ov_raw_seek(&decoder->File, 0);
    return decoder;
}

// Decodes up to count samples of 16-bit values into buffer; returns the
// samples decoded. Stops at the end of the first logical stream.
static size_t Decode(VorbisDecoder* decoder, uint8* buffer, size_t count) {
    size_t sampleSize = (size_t)decoder->Channels * 2;
    size_t done = 0;
    while (done < count && !decoder->Ended) {
        size_t room = (count - done) * sampleSize;
        int link = 0;
        long got = ov_read(&decoder->File, (char*)(buffer + done * sampleSize),
            room > 0x40000000 ? 0x40000000 : (int)room, 0, 2, 1, &link);
        // A hole is a page lost to damage; decoding goes on after it.
        if (got == OV_HOLE)
            continue;
        if (got <= 0 || link != 0) {
            decoder->Ended = true;
            break;
        }
        done += (size_t)got / sampleSize;
    }
    return done;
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
    int error = OV_EINVAL;
    // libvorbisfile reports positions as a long.
    if (length > 0 && length <= 0x7FFFFFFF) {
        ogg->FileSize = (size_t)length;
        ogg->FileData = (uint8*)Memory::Malloc(ogg->FileSize);
        stream->Seek(0);
        if (ogg->FileData && stream->ReadBytes(ogg->FileData, ogg->FileSize) == ogg->FileSize) {
            ogg->StreamBytes = FirstStreamLength(ogg->FileData, ogg->FileSize);
            ogg->Vorbis = OpenDecoder(ogg->FileData, ogg->StreamBytes, true, &error);
        }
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

    ogg->InputFormat.format = AUDIO_S16LSB;
    ogg->InputFormat.channels = (Uint8)ogg->Vorbis->Channels;
    ogg->InputFormat.freq = (int)ov_info(&ogg->Vorbis->File, 0)->rate;
    ogg->InputFormat.samples = 4096;
    ogg->ChannelOrder = ChannelOrderOf(ogg->Vorbis->Channels);
    // The length of the first stream alone, from its last page: a file
    // that lost that page may read as 0 here and still decode.
    ogg_int64_t total = ov_pcm_total(&ogg->Vorbis->File, 0);
    ogg->TotalSamples = total < 0 ? 0 : total > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)total;
    ogg->LoadFinish();
    return ogg;
}

int OGG::GetSamples(uint8* buffer, size_t count, int loopIndex) {
    if (!Vorbis || SeekFailed)
        return 0;
    size_t done = Decode(Vorbis, buffer, count);
    SampleIndex += done;
    return (int)done;
}

void OGG::SeekSample(int index) {
    SampleIndex = index < 0 ? 0 : (size_t)index;
    if (!Vorbis) {
        SeekFailed = true;
        return;
    }
    // The start is found by bytes, which needs no page's sample position
    // to be right; a position the stream does not have (a loop point past
    // the end) reads as the end until the next seek that succeeds.
    OggVorbis_File* file = &Vorbis->File;
    SeekFailed = SampleIndex == 0 ? ov_raw_seek(file, 0) != 0 : ov_pcm_seek(file, (ogg_int64_t)SampleIndex) != 0;
    Vorbis->Ended = false;
}

// Decodes up to limit samples from decoder into a block that grows with
// what really decodes; *count gets the samples. Null when no memory.
static uint8* DecodeGrowing(VorbisDecoder* decoder, size_t sampleSize, size_t limit, size_t* count) {
    *count = 0;
    if (limit > WholeDecodeLimit / sampleSize)
        limit = WholeDecodeLimit / sampleSize;
    size_t capacity = limit < 65536 ? limit : 65536;
    uint8* block = (uint8*)Memory::TrackedMalloc("SoundData::SampleBuffer", (capacity ? capacity : 1) * sampleSize);
    while (block) {
        *count += Decode(decoder, block + *count * sampleSize, capacity - *count);
        if (*count < capacity || capacity == limit)
            break;
        size_t grown = capacity * 2 < limit ? capacity * 2 : limit;
        uint8* larger = (uint8*)Memory::Realloc(block, grown * sampleSize);
        if (!larger)
            break;
        block = larger;
        capacity = grown;
    }
    return block;
}

int OGG::LoadSamples(size_t count) {
    // Every sample decoded lands in one block that the table points into:
    // a table already begun is never extended.
    if (!Vorbis || SampleBuffer || !SampleSize)
        return 0;
    size_t left = TotalSamples > 0 ? (size_t)TotalSamples : 0;
    size_t done;
    uint8* block = DecodeGrowing(Vorbis, SampleSize, count < left ? count : left, &done);
    if (!block)
        return 0;
    SampleBuffer = block;
    Samples.reserve(done);
    PushSamples(done);
    SampleIndex += done;
    return (int)done;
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
    if (!FileData || !SampleSize)
        return NULL;
    int error = 0;
    VorbisDecoder* decoder = OpenDecoder(FileData, StreamBytes, false, &error);
    if (!decoder)
        return NULL;
    // The length comes from the file's last page, which a damaged file may
    // lack (0) or overstate: the block grows with what really decodes.
    uint8* block = DecodeGrowing(decoder, SampleSize, TotalSamples > 0 ? (size_t)TotalSamples : 0x7FFFFFFF, count);
    CloseDecoder(decoder);
    return block;
}

void OGG::Dispose() {
    CloseDecoder(Vorbis);
    Vorbis = NULL;
    Memory::Free(FileData);
    FileData = NULL;
    FileSize = 0;
    StreamBytes = 0;
    SoundFormat::Dispose();
}
