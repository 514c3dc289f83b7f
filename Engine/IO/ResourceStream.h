#ifndef ENGINE_IO_RESOURCESTREAM_H
#define ENGINE_IO_RESOURCESTREAM_H

#include <Engine/IO/Stream.h>

// A read-only stream over a game resource, loaded whole by the resource
// manager. The block holds Size + 1 bytes with a zero after the data, so a
// text resource can be read in place as terminated text. Positioning and
// reads behave as in MemoryStream; the block is always owned.
class ResourceStream : public Stream {
public:
    uint8* Pointer = NULL;
    uint8* PointerStart = NULL;
    uint64 Size = 0;

    // Null for a null name or a resource that cannot be loaded.
    static ResourceStream* New(const char* name);

    void Close() override;
    void Seek(int64 offset) override;
    void SeekEnd(int64 offset) override;
    void Skip(int64 offset) override;
    uint64 Position() override;
    uint64 Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    // Writes nothing and returns 0.
    size_t WriteBytes(void* data, size_t n) override;
};

#endif /* ENGINE_IO_RESOURCESTREAM_H */
