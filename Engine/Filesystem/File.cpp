// Host files read and written whole, outside the resource system.

#include <Engine/Filesystem/File.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/FileStream.h>

#include <SDL.h>
#include <unistd.h>

bool File::Exists(const char* path) {
    if (!path)
        return false;
    if (access(path, F_OK) == 0)
        return true;
    SDL_RWops* handle = SDL_RWFromFile(path, "rb");
    if (!handle)
        return false;
    SDL_RWclose(handle);
    return true;
}

size_t File::ReadAllBytes(const char* path, char** out) {
    *out = NULL;
    FileStream* stream = FileStream::New(path, FileStream::READ_ACCESS);
    if (!stream)
        return 0;
    uint64 length = stream->Length();
    char* block = length < SIZE_MAX ? (char*)Memory::Malloc((size_t)length + 1) : NULL;
    if (!block) {
        stream->Close();
        return 0;
    }
    size_t n = (size_t)length;
    size_t got = n ? stream->ReadBytes(block, n) : 0;
    // A read error ends fread early just as a file that shrank does; both
    // would hand out a block whose tail was never filled.
    bool failed = got != n || ferror(stream->File);
    stream->Close();
    if (failed) {
        Memory::Free(block);
        return 0;
    }
    block[n] = '\0';
    *out = block;
    return n;
}

bool File::WriteAllBytes(const char* path, const char* data, size_t n) {
    if (!path || !*path || !data)
        return false;
    FileStream* stream = FileStream::New(path, FileStream::WRITE_ACCESS);
    if (!stream)
        return false;
    bool written = stream->WriteAll(data, n);
    stream->Close();
    return written;
}
