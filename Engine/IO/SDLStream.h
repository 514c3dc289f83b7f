#ifndef ENGINE_IO_SDLSTREAM_H
#define ENGINE_IO_SDLSTREAM_H

#include <Engine/IO/Stream.h>

struct SDL_RWops;

// A stream over an SDL read/write object opened from a file path.
class SDLStream : public Stream {
public:
    SDL_RWops* Handle = NULL;

    // mode 0 reads ("rb"), 1 writes ("wb"), 2 appends ("ab"); any other
    // value, a folder, or a file that does not open, gives null.
    static SDLStream* New(const char* path, uint32 mode);

    void Close() override;
    void Seek(int64 offset) override;
    void SeekEnd(int64 offset) override;
    void Skip(int64 offset) override;
    uint64 Position() override;
    uint64 Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    size_t WriteBytes(void* data, size_t n) override;
};

#endif /* ENGINE_IO_SDLSTREAM_H */
