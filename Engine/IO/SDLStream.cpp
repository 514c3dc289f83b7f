// Streams over SDL read/write objects.

#include <Engine/IO/SDLStream.h>

#include <SDL.h>
#include <new>
#include <sys/stat.h>

SDLStream* SDLStream::New(const char* path, uint32 mode) {
    const char* modes[] = {"rb", "wb", "ab"};
    if (!path || mode > 2)
        return NULL;
    // A folder opens for reading, and then claims a length of 2^63 - 1
    // bytes that no read delivers.
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode))
        return NULL;
    SDL_RWops* handle = SDL_RWFromFile(path, modes[mode]);
    if (!handle)
        return NULL;
    SDLStream* stream = new (std::nothrow) SDLStream;
    if (!stream) {
        SDL_RWclose(handle);
        return NULL;
    }
    stream->Handle = handle;
    return stream;
}

void SDLStream::Close() {
    SDL_RWclose(Handle);
    delete this;
}

void SDLStream::Seek(int64 offset) {
    SDL_RWseek(Handle, offset, RW_SEEK_SET);
}
void SDLStream::SeekEnd(int64 offset) {
    SDL_RWseek(Handle, offset, RW_SEEK_END);
}
void SDLStream::Skip(int64 offset) {
    SDL_RWseek(Handle, offset, RW_SEEK_CUR);
}

// SDL reports errors as -1; a stream whose position or size cannot be
// told reads as empty at 0.
uint64 SDLStream::Position() {
    Sint64 position = SDL_RWtell(Handle);
    return position < 0 ? 0 : (uint64)position;
}
uint64 SDLStream::Length() {
    Sint64 size = SDL_RWsize(Handle);
    return size < 0 ? 0 : (uint64)size;
}

size_t SDLStream::ReadBytes(void* data, size_t n) {
    return SDL_RWread(Handle, data, 1, n);
}
size_t SDLStream::WriteBytes(void* data, size_t n) {
    return SDL_RWwrite(Handle, data, 1, n);
}
