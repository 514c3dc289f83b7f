#ifndef ENGINE_IO_NETWORKSTREAM_H
#define ENGINE_IO_NETWORKSTREAM_H

#include <Engine/IO/Stream.h>

// A placeholder for a stream over a network connection: for now it writes
// a local file, exactly like a FileStream opened for writing. Nothing in
// the engine makes one yet.
class NetworkStream : public Stream {
public:
    FILE* File = NULL;
    uint64 Size = 0;

    // mode is ignored; path is created or truncated for writing.
    static NetworkStream* New(const char* path, uint32 mode);

    void Close() override;
    void Seek(int64 offset) override;
    void SeekEnd(int64 offset) override;
    void Skip(int64 offset) override;
    uint64 Position() override;
    uint64 Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    size_t WriteBytes(void* data, size_t n) override;
};

#endif /* ENGINE_IO_NETWORKSTREAM_H */
