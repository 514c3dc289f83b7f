// The natives of the Video class. The engine has no video decoder, so no
// video ever loads (Resources.LoadVideo gives -1) and the video list stays
// empty: every native that takes a video reports its handle as outside the
// list and does nothing, the size natives give -1, and the track and buffer
// natives, which take anything, give null without a report. They keep the
// script interface whole, so that a game that plays videos links and runs
// without them.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/ResourceTypes/ResourceType.h>
#include <Engine/Scene.h>

// A native whose one argument is a video: the handle resolved (and, the
// list being empty, reported), nothing done.
#define VIDEO_HANDLE_NATIVE(name)                                          \
    VMValue Video_##name(int argCount, VMValue* args, uint32 threadID) {   \
        CHECK_ARGCOUNT(1);                                                 \
        LOCAL::GetVideo(args, 0, threadID);                                \
        return NULL_VAL;                                                   \
    }
// A native that takes anything and reads none of it.
#define VIDEO_IGNORING_NATIVE(name)                                        \
    VMValue Video_##name(int argCount, VMValue* args, uint32 threadID) {   \
        return NULL_VAL;                                                   \
    }

VIDEO_HANDLE_NATIVE(Play)
VIDEO_HANDLE_NATIVE(Pause)
VIDEO_HANDLE_NATIVE(Resume)
VIDEO_HANDLE_NATIVE(Stop)
VIDEO_HANDLE_NATIVE(IsBuffering)
VIDEO_HANDLE_NATIVE(IsPlaying)
VIDEO_HANDLE_NATIVE(IsPaused)
VIDEO_HANDLE_NATIVE(GetPosition)
VIDEO_HANDLE_NATIVE(GetDuration)
VIDEO_HANDLE_NATIVE(GetBufferEnd)

VIDEO_IGNORING_NATIVE(SetBufferDuration)
VIDEO_IGNORING_NATIVE(SetTrackEnabled)
VIDEO_IGNORING_NATIVE(GetBufferDuration)
VIDEO_IGNORING_NATIVE(GetTrackCount)
VIDEO_IGNORING_NATIVE(GetTrackEnabled)
VIDEO_IGNORING_NATIVE(GetTrackName)
VIDEO_IGNORING_NATIVE(GetTrackLanguage)
VIDEO_IGNORING_NATIVE(GetDefaultVideoTrack)
VIDEO_IGNORING_NATIVE(GetDefaultAudioTrack)
VIDEO_IGNORING_NATIVE(GetDefaultSubtitleTrack)

VMValue Video_SetPosition(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    LOCAL::GetVideo(args, 0, threadID);
    LOCAL::GetDecimal(args, 1, threadID);
    return NULL_VAL;
}

// No media type exists, so a slot never holds a player to free; the
// record of a slot is freed and the slot emptied.
VMValue Video_Close(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    LOCAL::GetVideo(args, 0, threadID);
    if (!IS_ANY_INTEGER(args[0]))
        return NULL_VAL;
    int32 index = AS_ANY_INTEGER(args[0]);
    if (index >= 0 && (size_t)index < Scene::MediaList.size() && Scene::MediaList[index]) {
        delete Scene::MediaList[index];
        Scene::MediaList[index] = NULL;
    }
    return NULL_VAL;
}

// Without a player there is no video texture to measure.
VMValue Video_GetWidth(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    LOCAL::GetVideo(args, 0, threadID);
    return INTEGER_VAL(-1);
}

VMValue Video_GetHeight(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    LOCAL::GetVideo(args, 0, threadID);
    return INTEGER_VAL(-1);
}
