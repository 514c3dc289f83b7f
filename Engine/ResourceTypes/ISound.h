#ifndef ENGINE_RESOURCETYPES_ISOUND_H
#define ENGINE_RESOURCETYPES_ISOUND_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

class AudioPlayback;
class ConvertedSound;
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
    // The sound's samples in the audio device's format, made at its first
    // play as a sound effect when its own format differs, so channels mix
    // it as they mix a sound already in that format. Its samples take the
    // sound's length at the device rate x the device's sample size (four
    // times the decoded samples of a 22050 Hz mono 16-bit effect), and it
    // is not made for a sound longer than the audio manager's ConvertedSoundLimit
    // allows, which converts on each channel as it plays. Music never uses
    // it. Null until made, and when not made.
    //
    // This and ConvertedFor are read and written under the device lock:
    // threads that play the sound at once share them.
    ConvertedSound* ConvertedData = NULL;
    // The device format ConvertedData was made for, or for which making it
    // was found not possible or not worth it; zero until the first play.
    SDL_AudioSpec ConvertedFor;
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
    // A playback for a music entry on a device of that format: it reads
    // this sound's own decoder.
    AudioPlayback* CreatePlayer(const SDL_AudioSpec& device);
    void Dispose();
};

#endif /* ENGINE_RESOURCETYPES_ISOUND_H */
