#ifndef ENGINE_IO_NETWORKSTREAM_H
#define ENGINE_IO_NETWORKSTREAM_H

#include <Engine/IO/FileStream.h>

// A placeholder for a stream over a network connection: for now it is a
// local file opened for writing, with every operation of a FileStream.
// Nothing in the engine makes one yet.
class NetworkStream : public FileStream {
public:
    // mode is ignored; path is created or truncated for writing.
    static NetworkStream* New(const char* path, uint32 mode);
};

#endif /* ENGINE_IO_NETWORKSTREAM_H */
