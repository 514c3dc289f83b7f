// The media source interface, without a decoder behind it.

#include <Engine/Media/MediaSource.h>

// The factories yield null and the queries describe an empty container, which leaves closing the
// stream as the only real work.
MediaSource* MediaSource::CreateSourceFromUrl(const char* url) {
    return NULL;
}

MediaSource* MediaSource::CreateSourceFromStream(Stream* stream) {
    if (stream)
        stream->Close();
    return NULL;
}

int MediaSource::GetStreamCount() {
    return 0;
}

int MediaSource::GetBestStream(uint32 type) {
    return -1;
}

int MediaSource::GetStreamInfo(uint32* info, int index) {
    return info ? 0 : 1;
}

void MediaSource::Close() {
    if (StreamPtr)
        StreamPtr->Close();
    StreamPtr = NULL;
    // The object frees itself, so it must come from new and may not be touched after Close.
    delete this;
}
