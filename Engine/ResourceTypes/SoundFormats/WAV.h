#ifndef ENGINE_RESOURCETYPES_SOUNDFORMATS_WAV_H
#define ENGINE_RESOURCETYPES_SOUNDFORMATS_WAV_H

#include <Engine/ResourceTypes/SoundFormats/SoundFormat.h>

#include <mutex>

// RIFF/WAVE files: integer PCM of 8, 16, 24 or 32 bits and 32-bit IEEE
// float, plain or WAVE_FORMAT_EXTENSIBLE, 1 to 8 channels. The reader walks
// the chunks to "fmt " and "data", so files with LIST, fact or other chunks
// play their audio. 24-bit samples are widened to 32 bits as they load
// (SDL converts no 24-bit data); other encodings (ADPCM, mu-law, a-law,
// 64-bit float) are refused at load with a logged error.
//
// Samples are read from the open stream on demand; the stream stays open
// until the table is whole.
class WAV : public SoundFormat {
public:
    int32 DataStart = 0;   // file offset of the first sample byte
    size_t FileSampleSize; // bytes of one sample as stored in the file

    // Reads the resource's header; null (after a logged error) when the
    // file is missing or is no WAV this reader plays.
    static SoundFormat* Load(const char* path);
    // The same over an open stream, which the decoder keeps, or closes on
    // failure. path names the file in messages.
    static SoundFormat* Load(Stream* stream, const char* path);

    int LoadSamples(size_t count) override;
    void Close() override;
    void Dispose() override;
    uint8* DecodeAllSamples(size_t* count) override;

private:
    // Reads count samples starting at sample index first into out (room
    // for count x SampleSize bytes), widening as needed; returns the whole
    // samples read. The stream has one position, which the audio thread
    // (streaming music) and the main thread (a whole decode) both move.
    size_t ReadSamples(uint8* out, size_t first, size_t count);
    std::mutex StreamLock;
};

#endif /* ENGINE_RESOURCETYPES_SOUNDFORMATS_WAV_H */
