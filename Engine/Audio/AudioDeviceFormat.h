#ifndef ENGINE_AUDIO_AUDIODEVICEFORMAT_H
#define ENGINE_AUDIO_AUDIODEVICEFORMAT_H

// The format of the open audio device: what every playback converts its
// sound to. Plain data on its own, so that the conversion (the playbacks
// and a sound's converted copy) needs nothing else of the audio manager,
// which opens the device and sets these; they are its statics
// (AudioManager::DeviceFormat, AudioManager::BytesPerSample) by
// inheritance.

#include <Engine/Includes/Standard.h>

#include <SDL.h>

struct AudioDeviceFormat {
    static inline SDL_AudioSpec DeviceFormat = {};
    static inline uint8 BytesPerSample = 0; // of one device sample frame
};

#endif /* ENGINE_AUDIO_AUDIODEVICEFORMAT_H */
