// Read-only streams over game resources loaded whole.

#include <Engine/IO/ResourceStream.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/ResourceTypes/ResourceManager.h>

#include <new>

// Serves a resource from one loaded block: New fills PointerStart and Size, positioning moves only
// Pointer, and Close frees both the block and the object, so the stream must not be used
// afterwards.
ResourceStream* ResourceStream::New(const char* name) {
    if (!name)
        return NULL;
    ResourceStream* stream = new (std::nothrow) ResourceStream;
    if (!stream)
        return NULL;
    uint8* data = NULL;
    size_t size = 0;
    if (!ResourceManager::LoadResource(name, &data, &size)) {
        // No block is attached yet, so only the object itself has to go.
        delete stream;
        return NULL;
    }
    stream->Pointer = stream->PointerStart = data;
    stream->Size = size;
    return stream;
}

void ResourceStream::Close() {
    Memory::Free(PointerStart);
    delete this;
}

void ResourceStream::Seek(int64 offset) {
    Pointer = ByteCursor::Moved(PointerStart, offset);
}
void ResourceStream::SeekEnd(int64 offset) {
    // Size is made signed so that a negative offset counts back from the end: -4 on 100 bytes
    // lands at 96.
    Pointer = ByteCursor::Moved(PointerStart, (int64)Size + offset);
}
void ResourceStream::Skip(int64 offset) {
    Pointer = ByteCursor::Moved(Pointer, offset);
}
uint64 ResourceStream::Position() {
    return (uint64)ByteCursor::Distance(Pointer, PointerStart);
}
uint64 ResourceStream::Length() {
    return Size;
}

size_t ResourceStream::ReadBytes(void* data, size_t n) {
    return ByteCursor::ReadAt(&Pointer, PointerStart, Size, data, n);
}

size_t ResourceStream::WriteBytes(void* data, size_t n) {
    return 0;
}
