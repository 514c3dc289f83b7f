#ifndef ENGINE_MEDIA_MEDIASOURCE_H
#define ENGINE_MEDIA_MEDIASOURCE_H

#include <Engine/IO/Stream.h>

// A container of media streams (video, audio) to be decoded. No decoder is
// built in: the factories yield no source, and a source, were one made,
// reports no streams.
class MediaSource {
public:
    Stream* StreamPtr = NULL; // closed with the source

    // Null: no URL can be opened.
    static MediaSource* CreateSourceFromUrl(const char* url);
    // Null; the stream is closed, as a source would have owned it.
    static MediaSource* CreateSourceFromStream(Stream* stream);

    virtual ~MediaSource() {}
    virtual int GetStreamCount();            // 0
    virtual int GetBestStream(uint32 type);  // -1: none of the type
    // 1 when info is null, else 0; writes nothing.
    virtual int GetStreamInfo(uint32* info, int index);
    // Closes the stream and frees the source.
    virtual void Close();
};

#endif /* ENGINE_MEDIA_MEDIASOURCE_H */
