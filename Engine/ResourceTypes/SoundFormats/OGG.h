#ifndef ENGINE_RESOURCETYPES_SOUNDFORMATS_OGG_H
#define ENGINE_RESOURCETYPES_SOUNDFORMATS_OGG_H

#include <Engine/ResourceTypes/SoundFormats/SoundFormat.h>

struct VorbisDecoder;

// Ogg Vorbis through libvorbisfile, decoded to signed 16-bit samples. The
// whole file is kept in memory (FileData) and decoded from there through
// read and seek callbacks: music period by period straight into the
// playback buffer, sound effects once, whole, into the table. Only the
// first logical stream of a chained file plays.
class OGG : public SoundFormat {
public:
    // The decoder a music entry streams from and seeks in.
    VorbisDecoder* Vorbis = NULL;
    uint8* FileData = NULL;
    size_t FileSize = 0;

    // Null (after a logged error) when the file is missing or holds no
    // Vorbis stream that opens.
    static SoundFormat* Load(const char* path);
    // The same over an open stream, which is read whole and closed.
    static SoundFormat* Load(Stream* stream, const char* path);

    int LoadSamples(size_t count) override;
    int GetSamples(uint8* buffer, size_t count, int loopIndex) override;
    void SeekSample(int index) override;
    void LoadAllSamples() override;
    void Dispose() override;
    // Decodes with a second decoder over FileData, so the one a music
    // entry streams from keeps its position.
    uint8* DecodeAllSamples(size_t* count) override;

private:
    // Bytes of FileData up to the end of the first logical stream, which
    // is all the decoders are given.
    size_t StreamBytes = 0;
    bool SeekFailed = false;
};

#endif /* ENGINE_RESOURCETYPES_SOUNDFORMATS_OGG_H */
