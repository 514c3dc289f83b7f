// The natives of the Serializer class: a whole script value written into a
// stream in the serializer's binary format, or read back from one.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/Serializer.h>

VMValue Serializer_WriteToStream(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ObjStream* stream = LOCAL::WritableStream(LOCAL::GetStream(args, 0, threadID), threadID);
    if (!stream)
        return NULL_VAL;
    // The value graph is walked while another VM thread could change it.
    if (!ScriptManager::Lock())
        return NULL_VAL;
    Serializer(stream->EngineStream).Store(args[1]);
    ScriptManager::Unlock();
    return NULL_VAL;
}

// The data is untrusted: the serializer checks every count, size and
// offset against what the stream holds, and gives null for what it cannot
// read.
VMValue Serializer_ReadFromStream(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjStream* stream =
        LOCAL::OpenStream(LOCAL::GetStream(args, 0, threadID), "Cannot read closed stream!", threadID);
    if (!stream || !ScriptManager::Lock())
        return NULL_VAL;
    VMValue value = Serializer(stream->EngineStream).Retrieve();
    ScriptManager::Unlock();
    return value;
}
