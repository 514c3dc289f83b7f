// Compressed blocks and zlib streams from untrusted bytes: the block reader
// over a memory stream (inflating in place) and over a general stream
// (through ReadBytes), both capacity forms, and ZLibStream's mode 1.
#include <Engine/IO/Compression/ZLibStream.h>
#include <Engine/IO/MemoryStream.h>

#include <vector>

namespace {

// A read-only stream over the fuzzer's bytes that takes the base class's
// compressed reads.
class SliceStream : public Stream {
public:
    SliceStream(const uint8* data, size_t size) : Data(data), Size(size) {}
    void Seek(int64 offset) override { Offset = offset < 0 ? 0 : ((uint64)offset > Size ? Size : offset); }
    void Skip(int64 offset) override { Seek((int64)Offset + offset); }
    uint64 Position() override { return Offset; }
    uint64 Length() override { return Size; }
    size_t ReadBytes(void* data, size_t n) override {
        size_t take = n < Size - Offset ? n : Size - Offset;
        memcpy(data, Data + Offset, take);
        Offset += take;
        return take;
    }
    const uint8* Data;
    size_t Size;
    uint64 Offset = 0;
};

// Peeks at the next block's stored size without moving.
uint32 StoredSize(Stream* stream) {
    uint64 at = stream->Position();
    stream->Skip(4);
    uint32 size = stream->ReadUInt32BE();
    stream->Seek((int64)at);
    return size;
}

void ReadBlocks(Stream* stream, size_t capacity, bool storedForm) {
    for (int i = 0; i < 8; i++) {
        if (storedForm) {
            uint32 stored = StoredSize(stream);
            if (stored > (1 << 20))
                return;
            // Exactly the stored size, so any overrun shows.
            std::vector<uint8> out(stored);
            if (stream->ReadCompressed(out.data()) != stored || stored == 0)
                return;
        }
        else {
            std::vector<uint8> out(capacity);
            if (stream->ReadCompressed(out.data(), capacity) != capacity || capacity == 0)
                return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, size_t size) {
    if (size < 2)
        return 0;
    size_t capacity = ((size_t)data[0] << 8 | data[1]) * 4;
    const uint8* rest = data + 2;
    size_t restSize = size - 2;

    // The bytes in a heap block of exactly their size.
    std::vector<uint8> copy(rest, rest + restSize);
    uint8* bytes = copy.empty() ? NULL : copy.data();

    for (bool storedForm : {false, true}) {
        if (bytes) {
            MemoryStream* memory = MemoryStream::New(bytes, restSize);
            ReadBlocks(memory, capacity, storedForm);
            memory->Close();
        }
        SliceStream* slice = new SliceStream(rest, restSize);
        ReadBlocks(slice, capacity, storedForm);
        slice->Close();
    }

    std::vector<uint8> out(capacity);
    size_t written = 0;
    int status = ZLibStream::Decompress(out.data(), capacity, bytes, restSize, &written);
    if (written > capacity || (status == 0 && !bytes))
        __builtin_trap();

    SliceStream* source = new SliceStream(rest, restSize);
    ZLibStream* stream = ZLibStream::New(source, 1);
    if (stream) {
        uint8 chunk[64];
        while (stream->ReadBytes(chunk, sizeof chunk))
            ;
        stream->Close();
    }
    source->Close();
    return 0;
}
