#ifndef ENGINE_IO_FILESTREAM_H
#define ENGINE_IO_FILESTREAM_H

#include <Engine/IO/Stream.h>

// A stream over a C library file.
class FileStream : public Stream {
public:
    enum {
        READ_ACCESS = 0,   // "rb": an existing file
        WRITE_ACCESS = 1,  // "wb": created or truncated
        APPEND_ACCESS = 2, // "ab"
        ACCESS_MASK = 0xF,
        SAVEGAME_ACCESS = 16, // the path lies in the user's save folder
    };

    FILE* File = NULL;
    uint64 Size = 0; // the file's length when it was opened; writes do not change it

    // Bits 0 to 3 of mode choose the access; any other value there gives
    // null, as does a folder. With SAVEGAME_ACCESS the file is first looked for in the
    // platform's save folder (made when missing); where the platform has
    // none, or that open fails, path itself is opened.
    static FileStream* New(const char* path, uint32 mode);

    void Close() override;
    void Seek(int64 offset) override;
    void SeekEnd(int64 offset) override;
    void Skip(int64 offset) override;
    uint64 Position() override;
    uint64 Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    size_t WriteBytes(void* data, size_t n) override;

    // Opens path with the C library mode and measures its length; null for
    // a folder. Shared with NetworkStream.
    static FILE* OpenMeasured(const char* path, const char* access, uint64* size);
};

#endif /* ENGINE_IO_FILESTREAM_H */
