// The natives of the HTTP class. They go through HTTP::GET, which makes no
// request, so in this engine they never yield a body.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/FileStream.h>
#include <Engine/Network/HTTP.h>

#include <SDL.h>

// One download, owned by the thread that runs it: the URL and the path,
// each NUL-terminated, in one block after the two pointers.
struct DownloadRequest {
    char* URL;
    char* Path;
};

static DownloadRequest* NewDownloadRequest(const char* url, const char* path) {
    size_t urlSize = strlen(url) + 1, pathSize = strlen(path) + 1;
    DownloadRequest* request = (DownloadRequest*)Memory::Malloc(sizeof(DownloadRequest) + urlSize + pathSize);
    if (!request)
        return NULL;
    request->URL = (char*)(request + 1);
    request->Path = request->URL + urlSize;
    memcpy(request->URL, url, urlSize);
    memcpy(request->Path, path, pathSize);
    return request;
}

static int DownloadToFile(void* opaque) {
    DownloadRequest* request = (DownloadRequest*)opaque;
    uint8* data = NULL;
    size_t size = 0;
    if (HTTP::GET(request->URL, &data, &size, NULL)) {
        const char* path = request->Path;
        uint32 mode = FileStream::WRITE_ACCESS;
        if (strncmp(path, "save://", 7) == 0) {
            path += 7;
            mode |= FileStream::SAVEGAME_ACCESS;
        }
        FileStream* file = FileStream::New(path, mode);
        if (file) {
            file->WriteBytes(data, size);
            file->Close();
        }
        Memory::Free(data);
    }
    Memory::Free(request);
    return 0;
}

VMValue HTTP_GetString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* url = LOCAL::GetString(args, 0, threadID);
    if (!url)
        return NULL_VAL;
    ObjBoundMethod* callback = IS_BOUND_METHOD(args[1]) ? AS_BOUND_METHOD(args[1]) : NULL;
    uint8* data = NULL;
    size_t size = 0;
    if (!HTTP::GET(url, &data, &size, callback))
        return NULL_VAL;
    // A string keeps a NUL after its bytes; the body need not have one.
    char* text = (char*)Memory::Realloc(data, size + 1);
    if (!text) {
        Memory::Free(data);
        return NULL_VAL;
    }
    text[size] = '\0';
    if (!ScriptManager::Lock()) {
        Memory::Free(text);
        return NULL_VAL;
    }
    VMValue value = OBJECT_VAL(TakeString(text, size));
    ScriptManager::Unlock();
    return value;
}

VMValue HTTP_GetToFile(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    char* url = LOCAL::GetString(args, 0, threadID);
    char* path = LOCAL::GetString(args, 1, threadID);
    bool blocking = LOCAL::GetInteger(args, 2, threadID) != 0;
    if (!url || !path)
        return NULL_VAL;
    DownloadRequest* request = NewDownloadRequest(url, path);
    if (!request)
        return NULL_VAL;
    if (blocking) {
        DownloadToFile(request);
        return NULL_VAL;
    }
    // Nobody waits for the download, so the thread is detached: its
    // record goes when it ends.
    SDL_Thread* thread = SDL_CreateThread(DownloadToFile, "HTTP.GetToFile", request);
    if (thread)
        SDL_DetachThread(thread);
    else
        Memory::Free(request);
    return NULL_VAL;
}
