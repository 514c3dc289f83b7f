#ifndef ENGINE_AUDIO_AUDIOCHANNEL_H
#define ENGINE_AUDIO_AUDIOCHANNEL_H

#include <Engine/Audio/AudioPlayback.h>
#include <Engine/Includes/Standard.h>

class ISound;

// One sound-effect channel or music-stack entry. Positions and loop points
// are in samples of the sound's own format.
struct AudioChannel {
    enum { FADE_NONE = 0, FADE_OUT = 1, FADE_IN = 2 };

    ISound* Sound = NULL;          // not owned; only compared once removed
    AudioPlayback* Player = NULL;  // owned
    bool Loop = false;
    int32 LoopPoint = 0;
    uint8 FadeMode = FADE_NONE;
    double FadeTimer = 1.0;        // seconds; the fade's volume factor is
    double FadeTimerMax = 1.0;     // FadeTimer / FadeTimerMax
    bool Paused = false;
    bool Stopped = false;
    uint32 Speed = 0x10000;        // 16.16 fixed point; 0x10000 is normal
    float Pan = 0.0f;              // -1 left .. 1 right
    float Volume = 0.0f;           // 0..1
    void* Origin = NULL;           // the entity that started it, not owned

    AudioChannel() = default;
    ~AudioChannel() { delete Player; }
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;
};

#endif /* ENGINE_AUDIO_AUDIOCHANNEL_H */
