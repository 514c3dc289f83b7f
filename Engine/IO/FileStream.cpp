// Streams over C library files, and the paths of the user's save folder.

#include <Engine/IO/FileStream.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Filesystem/Directory.h>
#include <Engine/Platforms/Platform.h>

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

const char* FileStream::GetSaveName(const char* path) {
    static const char prefix[] = "save://";
    if (!path || strncmp(path, prefix, sizeof prefix - 1) != 0)
        return NULL;
    return path + sizeof prefix - 1;
}

bool FileStream::IsSafeSaveName(const char* name) {
    if (!name || !*name || name[0] == '/' || name[0] == '\\')
        return false;
    for (const char* part = name; *part;) {
        size_t length = strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        part += length;
        if (*part)
            part++;
    }
    return true;
}

bool FileStream::GetSavePath(const char* name, char* out, size_t size) {
    char support[256];
    if (!name || !MacOS_GetApplicationSupportDirectory(support, sizeof support))
        return false;
    char folder[256];
    int length = snprintf(folder, sizeof folder, "%s/Orvanta/Saves", support);
    if (length < 0 || (size_t)length >= sizeof folder)
        return false;
    if (!Directory::Exists(folder))
        Directory::Create(folder);
    // A cut path would name some other file.
    length = snprintf(out, size, "%s/%s", folder, name);
    return length >= 0 && (size_t)length < size;
}

// The file in the user's save folder, or null when the platform has no
// such folder, the file does not open there, or its path does not fit.
static FILE* OpenInSaveFolder(const char* path, const char* access, uint64* size) {
    char full[4096];
    if (!FileStream::GetSavePath(path, full, sizeof full))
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
    return file ? Over<FileStream>(file, size) : NULL;
}

FileStream* FileStream::NewFromScriptPath(const char* path, uint32 mode) {
    const char* saveName = GetSaveName(path);
    if (saveName)
        mode |= SAVEGAME_ACCESS;
    else if (mode & SAVEGAME_ACCESS)
        saveName = path;
    else
        return New(path, mode);
    // Where the platform has no save folder the name is opened as it stands,
    // so a name that climbs out would reach any file the user can.
    if (!IsSafeSaveName(saveName)) {
        Log::Print(Log::LOG_ERROR, "Save file name \"%s\" leaves the save folder!", saveName);
        return NULL;
    }
    return New(saveName, mode);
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

bool FileStream::WriteAll(const void* data, size_t n) {
    size_t written = n ? fwrite(data, 1, n, File) : 0;
    return written == n && fflush(File) == 0;
}
