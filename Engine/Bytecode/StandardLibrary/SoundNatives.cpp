// The natives of the Sound class: sound effects on the mixer's 512 channels,
// by sound and by channel.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Audio/AudioManager.h>

// How a channel plays, read from the optional arguments after the sound:
// [loopPoint,] pan, speed, volume.
struct ChannelStart {
    int32 LoopPoint = 0; // samples of the sound's own format
    float Pan = 0.0f;
    float Speed = 1.0f;
    float Volume = 1.0f;
};

static ChannelStart ReadChannelStart(int argCount, VMValue* args, int at, bool loop, uint32 threadID) {
    ChannelStart start;
    if (loop)
        start.LoopPoint = LOCAL::GetOptionalInteger(args, argCount, at++, 0, threadID);
    start.Pan = LOCAL::GetOptionalDecimal(args, argCount, at++, start.Pan, threadID);
    start.Speed = LOCAL::GetOptionalDecimal(args, argCount, at++, start.Speed, threadID);
    start.Volume = LOCAL::GetOptionalDecimal(args, argCount, at++, start.Volume, threadID);
    return start;
}

// A channel number reduced onto the table (515 is channel 3); -1 after
// "Invalid channel index %d." for a negative one.
static int ChannelOf(int32 channel, uint32 threadID) {
    if (channel < 0) {
        THROW_ERROR("Invalid channel index %d.", channel);
        return -1;
    }
    return channel % AudioManager::SoundArrayLength;
}

// Starts the sound on the lowest free channel and gives it, or -1 (none
// free, no sound). Alone, it first stops every channel of that sound, so
// a sound played again restarts rather than doubling.
static VMValue PlayOnFreeChannel(int argCount, VMValue* args, uint32 threadID, bool loop, bool alone) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    ISound* sound = LOCAL::GetSound(args, 0, threadID);
    ChannelStart start = ReadChannelStart(argCount, args, 1, loop, threadID);
    if (!sound)
        return INTEGER_VAL(-1);
    if (alone)
        AudioManager::AudioStop(sound);
    return INTEGER_VAL(
        AudioManager::PlaySound(sound, loop, start.LoopPoint, start.Pan, start.Speed, start.Volume, NULL));
}

// The sound is read before the channel is checked, so a bad handle is
// reported before a negative channel.
static VMValue PlayAtChannel(int argCount, VMValue* args, uint32 threadID, bool loop) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    ISound* sound = LOCAL::GetSound(args, 1, threadID);
    ChannelStart start = ReadChannelStart(argCount, args, 2, loop, threadID);
    int channel = ChannelOf(number, threadID);
    if (channel >= 0 && sound)
        AudioManager::SetSound(channel, sound, loop, start.LoopPoint, start.Pan, start.Speed, start.Volume, NULL);
    return NULL_VAL;
}

VMValue Sound_Play(int argCount, VMValue* args, uint32 threadID) {
    return PlayOnFreeChannel(argCount, args, threadID, false, true);
}
VMValue Sound_Loop(int argCount, VMValue* args, uint32 threadID) {
    return PlayOnFreeChannel(argCount, args, threadID, true, true);
}
VMValue Sound_PlayMultiple(int argCount, VMValue* args, uint32 threadID) {
    return PlayOnFreeChannel(argCount, args, threadID, false, false);
}
VMValue Sound_LoopMultiple(int argCount, VMValue* args, uint32 threadID) {
    return PlayOnFreeChannel(argCount, args, threadID, true, false);
}
VMValue Sound_PlayAtChannel(int argCount, VMValue* args, uint32 threadID) {
    return PlayAtChannel(argCount, args, threadID, false);
}
VMValue Sound_LoopAtChannel(int argCount, VMValue* args, uint32 threadID) {
    return PlayAtChannel(argCount, args, threadID, true);
}

static VMValue OnSound(int argCount, VMValue* args, uint32 threadID, void (*change)(ISound*)) {
    CHECK_ARGCOUNT(1);
    ISound* sound = LOCAL::GetSound(args, 0, threadID);
    if (sound)
        change(sound);
    return NULL_VAL;
}
VMValue Sound_Stop(int argCount, VMValue* args, uint32 threadID) {
    return OnSound(argCount, args, threadID, AudioManager::AudioStop);
}
VMValue Sound_Pause(int argCount, VMValue* args, uint32 threadID) {
    return OnSound(argCount, args, threadID, AudioManager::AudioPause);
}
VMValue Sound_Resume(int argCount, VMValue* args, uint32 threadID) {
    return OnSound(argCount, args, threadID, AudioManager::AudioUnpause);
}

static VMValue OnAllChannels(int argCount, uint32 threadID, void (*change)()) {
    CHECK_ARGCOUNT(0);
    change();
    return NULL_VAL;
}
VMValue Sound_StopAll(int argCount, VMValue* args, uint32 threadID) {
    return OnAllChannels(argCount, threadID, AudioManager::AudioStopAll);
}
VMValue Sound_PauseAll(int argCount, VMValue* args, uint32 threadID) {
    return OnAllChannels(argCount, threadID, AudioManager::AudioPauseAll);
}
VMValue Sound_ResumeAll(int argCount, VMValue* args, uint32 threadID) {
    return OnAllChannels(argCount, threadID, AudioManager::AudioUnpauseAll);
}

VMValue Sound_IsPlaying(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ISound* sound = LOCAL::GetSound(args, 0, threadID);
    return INTEGER_VAL(sound && AudioManager::AudioIsPlaying(sound) ? 1 : 0);
}

static VMValue OnChannel(int argCount, VMValue* args, uint32 threadID, void (*change)(int)) {
    CHECK_ARGCOUNT(1);
    int channel = ChannelOf(LOCAL::GetInteger(args, 0, threadID), threadID);
    if (channel >= 0)
        change(channel);
    return NULL_VAL;
}
VMValue Sound_StopChannel(int argCount, VMValue* args, uint32 threadID) {
    return OnChannel(argCount, args, threadID, AudioManager::AudioStop);
}
VMValue Sound_PauseChannel(int argCount, VMValue* args, uint32 threadID) {
    return OnChannel(argCount, args, threadID, AudioManager::AudioPause);
}
VMValue Sound_ResumeChannel(int argCount, VMValue* args, uint32 threadID) {
    return OnChannel(argCount, args, threadID, AudioManager::AudioUnpause);
}

VMValue Sound_AlterChannel(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    int32 number = LOCAL::GetInteger(args, 0, threadID);
    float pan = LOCAL::GetDecimal(args, 1, threadID);
    float speed = LOCAL::GetDecimal(args, 2, threadID);
    float volume = LOCAL::GetDecimal(args, 3, threadID);
    int channel = ChannelOf(number, threadID);
    if (channel >= 0)
        AudioManager::AlterChannel(channel, pan, speed, volume);
    return NULL_VAL;
}

VMValue Sound_GetFreeChannel(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(AudioManager::GetFreeChannel());
}

// Despite its name it answers 1 for a channel that is busy (playing, not
// paused) and 0 for one that is free; scripts written against that answer
// rely on it.
VMValue Sound_IsChannelFree(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int channel = ChannelOf(LOCAL::GetInteger(args, 0, threadID), threadID);
    if (channel < 0)
        return NULL_VAL;
    return INTEGER_VAL(AudioManager::AudioIsPlaying(channel) ? 1 : 0);
}
