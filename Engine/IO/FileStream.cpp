#include <Engine/IO/FileStream.h>

#include <Engine/Filesystem/Directory.h>
#include <Engine/Platforms/Platform.h>

#include <new>
#include <sys/stat.h>
#include <sys/types.h>

FILE* FileStream::OpenMeasured(const char* path, const char* access, uint64* size) {
    FILE* file = fopen(path, access);
    if (!file)
        return NULL;
    // A folder opens for reading here, and then claims a length of 2^63 - 1
    // bytes that no read delivers.
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        fclose(file);
        return NULL;
    }
    off_t length = 0;
    if (fseeko(file, 0, SEEK_END) == 0)
        length = ftello(file);
    fseeko(file, 0, SEEK_SET);
    *size = length > 0 ? (uint64)length : 0;
    return file;
}

// The file in the user's save folder, or null when the platform has no
// such folder, the file does not open there, or its path does not fit in
// 255 characters (a cut path would name some other file).
static FILE* OpenInSaveFolder(const char* path, const char* access, uint64* size) {
    char support[256];
    if (!MacOS_GetApplicationSupportDirectory(support, sizeof support))
        return NULL;
    char folder[256];
    int length = snprintf(folder, sizeof folder, "%s/Orvanta/Saves", support);
    if (length < 0 || (size_t)length >= sizeof folder)
        return NULL;
    if (!Directory::Exists(folder))
        Directory::Create(folder);
    char full[256];
    length = snprintf(full, sizeof full, "%s/%s", folder, path);
    if (length < 0 || (size_t)length >= sizeof full)
        return NULL;
    return FileStream::OpenMeasured(full, access, size);
}

FileStream* FileStream::New(const char* path, uint32 mode) {
    const char* modes[] = {"rb", "wb", "ab"};
    uint32 access = mode & ACCESS_MASK;
    if (!path || access > APPEND_ACCESS)
        return NULL;

    uint64 size = 0;
    FILE* file = NULL;
    if (mode & SAVEGAME_ACCESS)
        file = OpenInSaveFolder(path, modes[access], &size);
    if (!file)
        file = OpenMeasured(path, modes[access], &size);
    if (!file)
        return NULL;

    FileStream* stream = new (std::nothrow) FileStream;
    if (!stream) {
        fclose(file);
        return NULL;
    }
    stream->File = file;
    stream->Size = size;
    return stream;
}

void FileStream::Close() {
    fclose(File);
    delete this;
}

void FileStream::Seek(int64 offset) {
    fseeko(File, (off_t)offset, SEEK_SET);
}
void FileStream::SeekEnd(int64 offset) {
    fseeko(File, (off_t)offset, SEEK_END);
}
void FileStream::Skip(int64 offset) {
    fseeko(File, (off_t)offset, SEEK_CUR);
}
uint64 FileStream::Position() {
    off_t position = ftello(File);
    return position < 0 ? 0 : (uint64)position;
}
uint64 FileStream::Length() {
    return Size;
}

size_t FileStream::ReadBytes(void* data, size_t n) {
    return fread(data, 1, n, File);
}
size_t FileStream::WriteBytes(void* data, size_t n) {
    return fwrite(data, 1, n, File);
}
