#include <Engine/IO/NetworkStream.h>

#include <Engine/IO/FileStream.h>

#include <new>
#include <sys/types.h>

NetworkStream* NetworkStream::New(const char* path, uint32 mode) {
    if (!path)
        return NULL;
    uint64 size = 0;
    FILE* file = FileStream::OpenMeasured(path, "wb", &size);
    if (!file)
        return NULL;
    NetworkStream* stream = new (std::nothrow) NetworkStream;
    if (!stream) {
        fclose(file);
        return NULL;
    }
    stream->File = file;
    stream->Size = size;
    return stream;
}

void NetworkStream::Close() {
    fclose(File);
    delete this;
}

void NetworkStream::Seek(int64 offset) {
    fseeko(File, (off_t)offset, SEEK_SET);
}
void NetworkStream::SeekEnd(int64 offset) {
    fseeko(File, (off_t)offset, SEEK_END);
}
void NetworkStream::Skip(int64 offset) {
    fseeko(File, (off_t)offset, SEEK_CUR);
}
uint64 NetworkStream::Position() {
    off_t position = ftello(File);
    return position < 0 ? 0 : (uint64)position;
}
uint64 NetworkStream::Length() {
    return Size;
}

size_t NetworkStream::ReadBytes(void* data, size_t n) {
    return fread(data, 1, n, File);
}
size_t NetworkStream::WriteBytes(void* data, size_t n) {
    return fwrite(data, 1, n, File);
}
