// The natives of the Music class: the music stack, whose front entry is the
// one heard.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Audio/AudioManager.h>

// How a new stack entry starts, read from the arguments a play native
// takes in this order: music, [startTime,] [loop (never read), loopPoint,]
// then the optional pan, speed, volume and fade-in of the covered entry.
struct MusicStart {
    double StartTime = 0.0; // seconds
    bool Loop = false;
    int32 LoopPoint = 0;    // samples of the music's own format
    float Pan = 0.0f;
    float Speed = 1.0f;
    float Volume = 1.0f;
    double FadeIn = 0.0;    // seconds; 0 for none
};

// A push of a new front entry; every argument is read before an empty
// music slot ends it quietly.
static VMValue PushMusic(int argCount, VMValue* args, uint32 threadID, bool atTime, bool loop) {
    int at = 1;
    MusicStart start;
    start.Loop = loop;
    int minimum = 1 + (atTime ? 1 : 0) + (loop ? 2 : 0);
    CHECK_AT_LEAST_ARGCOUNT(minimum);
    ISound* music = LOCAL::GetMusic(args, 0, threadID);
    if (atTime)
        start.StartTime = LOCAL::GetDecimal(args, at++, threadID);
    if (loop) {
        at++; // whatever stands in the loop flag's place, the music loops
        start.LoopPoint = LOCAL::GetInteger(args, at++, threadID);
    }
    start.Pan = LOCAL::GetOptionalDecimal(args, argCount, at++, start.Pan, threadID);
    start.Speed = LOCAL::GetOptionalDecimal(args, argCount, at++, start.Speed, threadID);
    start.Volume = LOCAL::GetOptionalDecimal(args, argCount, at++, start.Volume, threadID);
    float fade = LOCAL::GetOptionalDecimal(args, argCount, at++, 0.0f, threadID);
    start.FadeIn = fade > 0.0f ? fade : 0.0;
    if (!music)
        return NULL_VAL;
    AudioManager::PushMusicAt(music, start.StartTime, start.Loop, (uint32)start.LoopPoint, start.Pan, start.Speed,
        start.Volume, start.FadeIn);
    return NULL_VAL;
}

VMValue Music_Play(int argCount, VMValue* args, uint32 threadID) {
    return PushMusic(argCount, args, threadID, false, false);
}
VMValue Music_PlayAtTime(int argCount, VMValue* args, uint32 threadID) {
    return PushMusic(argCount, args, threadID, true, false);
}
VMValue Music_Loop(int argCount, VMValue* args, uint32 threadID) {
    return PushMusic(argCount, args, threadID, false, true);
}
VMValue Music_LoopAtTime(int argCount, VMValue* args, uint32 threadID) {
    return PushMusic(argCount, args, threadID, true, true);
}

VMValue Music_Stop(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ISound* music = LOCAL::GetMusic(args, 0, threadID);
    if (music)
        AudioManager::RemoveMusic(music);
    return NULL_VAL;
}

VMValue Music_StopWithFadeOut(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    float seconds = LOCAL::GetDecimal(args, 0, threadID);
    AudioManager::FadeOutMusic(seconds > 0.0f ? seconds : 0.0);
    return NULL_VAL;
}

// The mixer reads the flag in the period it runs, so it changes under the
// device lock.
static void SetFrontPaused(bool paused) {
    AudioManager::Lock();
    if (!AudioManager::MusicStack.empty())
        AudioManager::MusicStack.front()->Paused = paused;
    AudioManager::Unlock();
}

VMValue Music_Pause(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    SetFrontPaused(true);
    return NULL_VAL;
}

VMValue Music_Resume(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    SetFrontPaused(false);
    return NULL_VAL;
}

VMValue Music_Clear(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    AudioManager::ClearMusic();
    return NULL_VAL;
}

// Any entry counts, paused or covered. The stack is read under the device
// lock: the mixer pops entries that end while it runs.
VMValue Music_IsPlaying(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ISound* music = LOCAL::GetMusic(args, 0, threadID);
    return INTEGER_VAL(music && AudioManager::IsPlayingMusic(music) ? 1 : 0);
}

VMValue Music_GetPosition(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ISound* music = LOCAL::GetMusic(args, 0, threadID);
    return DECIMAL_VAL(music ? (float)AudioManager::GetMusicPosition(music) : 0.0f);
}

VMValue Music_Alter(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    float pan = LOCAL::GetDecimal(args, 0, threadID);
    float speed = LOCAL::GetDecimal(args, 1, threadID);
    float volume = LOCAL::GetDecimal(args, 2, threadID);
    AudioManager::AlterMusic(pan, speed, volume);
    return NULL_VAL;
}
