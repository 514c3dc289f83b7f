// The placeholder network stream: a local file that it writes.

#include <Engine/IO/NetworkStream.h>

NetworkStream* NetworkStream::New(const char* path, uint32 mode) {
    uint64 size = 0;
    FILE* file = path ? OpenMeasured(path, "wb", &size) : NULL;
    return file ? Over<NetworkStream>(file, size) : NULL;
}
