#ifndef ENGINE_RESOURCETYPES_ISOUND_H
#define ENGINE_RESOURCETYPES_ISOUND_H

#include <Engine/Includes/Standard.h>

// A sound resource of the scene's sound and music lists.
//
// Least form: its name and load flag. The decoders come with the audio
// slice; until then no sound loads.
class ISound {
public:
    char* Filename = NULL; // normalised, owned
    bool LoadFailed = true;

    explicit ISound(const char* path);
    ISound(const ISound&) = delete;
    ISound& operator=(const ISound&) = delete;

    // Frees the decoder and the file name; the owner stops the channels
    // that play the sound first.
    void Dispose();
};

#endif /* ENGINE_RESOURCETYPES_ISOUND_H */
