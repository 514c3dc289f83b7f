#ifndef ENGINE_RESOURCETYPES_ISOUND_H
#define ENGINE_RESOURCETYPES_ISOUND_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

class AudioPlayback;
class SoundFormat;

// A sound resource: its normalised file name, its format and its decoder.
// The reader is chosen by the name: ".ogg" anywhere in it (case ignored,
// tested first) is Ogg Vorbis, else ".wav" is WAV.
//
// Release order: AudioManager::AudioRemove (sound effects) or
// AudioManager::RemoveMusic (music) first, then Dispose; no channel may
// still read the decoder afterwards. The owner deletes the object.
class ISound {
public:
    SDL_AudioSpec Format;
    int32 BytesPerSample = 0;
    SoundFormat* SoundData = NULL;
    char* Filename = NULL;
    bool LoadFailed = true;
    bool StreamFromFile = true;

    // Loads with streaming on: samples decode when first played.
    explicit ISound(const char* path);
    ISound(const char* path, bool streamFromFile);
    ~ISound();
    ISound(const ISound&) = delete;
    ISound& operator=(const ISound&) = delete;

    // Success is LoadFailed false.
    void Load(const char* path, bool streamFromFile);
    // A playback for a music entry: it reads this sound's own decoder.
    AudioPlayback* CreatePlayer();
    void Dispose();
};

#endif /* ENGINE_RESOURCETYPES_ISOUND_H */
