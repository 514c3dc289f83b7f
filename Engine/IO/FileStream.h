#ifndef ENGINE_IO_FILESTREAM_H
#define ENGINE_IO_FILESTREAM_H

#include <Engine/IO/Stream.h>

#include <new>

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

    // Scripts name files in the user's save folder as "save://" and a name
    // within it.
    // The name after the prefix; null when the path does not begin with it.
    static const char* GetSaveName(const char* path);
    // A name that stays inside the save folder: not empty, not absolute,
    // and no ".." part between slashes (or backslashes).
    static bool IsSafeSaveName(const char* name);
    // The host path of a save name in the platform's save folder, which is
    // made when missing; false where the platform has none or the path
    // does not fit in size bytes.
    static bool GetSavePath(const char* name, char* out, size_t size);
    // Opens a path a script gave: "save://name" as name with
    // SAVEGAME_ACCESS added, any other path as it stands. A save name (the
    // rest of a "save://" path, or the path itself when the mode holds
    // SAVEGAME_ACCESS) that is not safe is refused with a logged error.
    static FileStream* NewFromScriptPath(const char* path, uint32 mode);

    void Close() override;
    void Seek(int64 offset) override;
    void SeekEnd(int64 offset) override;
    void Skip(int64 offset) override;
    uint64 Position() override;
    uint64 Length() override;
    size_t ReadBytes(void* data, size_t n) override;
    size_t WriteBytes(void* data, size_t n) override;

    // Writes n bytes and flushes them; true only when every byte reached
    // the file (writes are buffered, so a full disk may show only at the
    // flush).
    bool WriteAll(const void* data, size_t n);

    // Opens path with the C library mode and measures its length; null for
    // a folder.
    static FILE* OpenMeasured(const char* path, const char* access, uint64* size);

protected:
    // A new stream of the class over the file, which it then owns; null,
    // with the file closed, when the stream cannot be made.
    template <class S>
    static S* Over(FILE* file, uint64 size) {
        S* stream = new (std::nothrow) S;
        if (!stream) {
            fclose(file);
            return NULL;
        }
        stream->File = file;
        stream->Size = size;
        return stream;
    }
};

#endif /* ENGINE_IO_FILESTREAM_H */
