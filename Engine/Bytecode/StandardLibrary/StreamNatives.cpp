// The natives of the Stream class: byte streams over game resources and host
// files, opened, moved within, read and written in typed little- and
// big-endian values.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/FileStream.h>
#include <Engine/IO/ResourceStream.h>

ObjStream* LOCAL::OpenStream(ObjStream* stream, const char* closedText, uint32 threadID) {
    if (!stream)
        return NULL;
    if (stream->Closed || !stream->EngineStream) {
        THROW_ERROR("%s", closedText);
        return NULL;
    }
    return stream;
}

ObjStream* LOCAL::WritableStream(ObjStream* stream, uint32 threadID) {
    stream = LOCAL::OpenStream(stream, "Cannot write to closed stream!", threadID);
    if (stream && !stream->Writable) {
        THROW_ERROR("Cannot write to read-only stream!");
        return NULL;
    }
    return stream;
}

// The stream argument, refused when closed as every read refuses it.
static ObjStream* ReadableStream(VMValue* args, uint32 threadID) {
    return LOCAL::OpenStream(LOCAL::GetStream(args, 0, threadID), "Cannot read closed stream!", threadID);
}

// Positions and lengths of files beyond 2 GiB do not fit a script integer.
static VMValue SizeValue(uint64 size) {
    return INTEGER_VAL(size > (uint64)INT32_MAX ? INT32_MAX : (int32)size);
}

static VMValue NewStreamValue(Stream* stream, bool writable) {
    if (!ScriptManager::Lock()) {
        stream->Close();
        return NULL_VAL;
    }
    VMValue value = OBJECT_VAL(NewStream(stream, writable));
    ScriptManager::Unlock();
    return value;
}

// ---------------------------------------------------------------- opening

VMValue Stream_FromResource(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* path = LOCAL::GetString(args, 0, threadID);
    if (!path)
        return NULL_VAL;
    ResourceStream* stream = ResourceStream::New(path);
    if (!stream) {
        THROW_ERROR("Could not open resource stream \"%s\"!", path);
        return NULL_VAL;
    }
    return NewStreamValue(stream, false);
}

// "save://name" opens name in the save folder, as the file natives do, so
// that a game can keep its serialized saves there.
VMValue Stream_FromFile(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* path = LOCAL::GetString(args, 0, threadID);
    int32 mode = LOCAL::GetInteger(args, 1, threadID);
    if (!path)
        return NULL_VAL;
    FileStream* stream = mode >= 0 ? FileStream::NewFromScriptPath(path, (uint32)mode) : NULL;
    if (!stream) {
        THROW_ERROR("Could not open file stream \"%s\"!", path);
        return NULL_VAL;
    }
    // An appending stream exists to be written to.
    uint32 access = (uint32)mode & FileStream::ACCESS_MASK;
    bool writable = access == FileStream::WRITE_ACCESS || access == FileStream::APPEND_ACCESS;
    return NewStreamValue(stream, writable);
}

VMValue Stream_Close(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    const char* closedText = "Cannot close a stream that was already closed!";
    ObjStream* stream = LOCAL::OpenStream(LOCAL::GetStream(args, 0, threadID), closedText, threadID);
    if (!stream)
        return NULL_VAL;
    stream->EngineStream->Close();
    stream->EngineStream = NULL;
    stream->Closed = true;
    return NULL_VAL;
}

// ---------------------------------------------------------------- moving

// Seek, SeekEnd and Skip: the stream, then the integer it moves by.
static VMValue Move(int argCount, VMValue* args, uint32 threadID, void (Stream::*move)(int64),
    const char* closedText) {
    CHECK_ARGCOUNT(2);
    ObjStream* stream = LOCAL::GetStream(args, 0, threadID);
    int32 offset = LOCAL::GetInteger(args, 1, threadID);
    stream = LOCAL::OpenStream(stream, closedText, threadID);
    if (stream)
        (stream->EngineStream->*move)(offset);
    return NULL_VAL;
}

VMValue Stream_Seek(int argCount, VMValue* args, uint32 threadID) {
    return Move(argCount, args, threadID, &Stream::Seek, "Cannot seek closed stream!");
}

VMValue Stream_SeekEnd(int argCount, VMValue* args, uint32 threadID) {
    return Move(argCount, args, threadID, &Stream::SeekEnd, "Cannot seek closed stream!");
}

// A negative count moves back.
VMValue Stream_Skip(int argCount, VMValue* args, uint32 threadID) {
    return Move(argCount, args, threadID, &Stream::Skip, "Cannot skip closed stream!");
}

VMValue Stream_Position(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjStream* stream =
        LOCAL::OpenStream(LOCAL::GetStream(args, 0, threadID), "Cannot get position of closed stream!", threadID);
    return stream ? SizeValue(stream->EngineStream->Position()) : NULL_VAL;
}

VMValue Stream_Length(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjStream* stream =
        LOCAL::OpenStream(LOCAL::GetStream(args, 0, threadID), "Cannot get length of closed stream!", threadID);
    return stream ? SizeValue(stream->EngineStream->Length()) : NULL_VAL;
}

// ---------------------------------------------------------------- reading

// Every typed read is one of the engine stream's; bytes missing at the end
// read as zero there. Script integers are 32 bits: wider and unsigned
// values keep their low 32 bits.
template <typename T, T (Stream::*Read)()>
static VMValue ReadInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjStream* stream = ReadableStream(args, threadID);
    if (!stream)
        return NULL_VAL;
    return INTEGER_VAL((int32)(uint32)(stream->EngineStream->*Read)());
}

#define STREAM_READ(name, type)                                           \
    VMValue Stream_##name(int argCount, VMValue* args, uint32 threadID) { \
        return ReadInteger<type, &Stream::name>(argCount, args, threadID); \
    }
STREAM_READ(ReadByte, uint8)
STREAM_READ(ReadUInt16, uint16)
STREAM_READ(ReadUInt16BE, uint16)
STREAM_READ(ReadUInt32, uint32)
STREAM_READ(ReadUInt32BE, uint32)
STREAM_READ(ReadUInt64, uint64)
STREAM_READ(ReadInt16, int16)
STREAM_READ(ReadInt16BE, int16)
STREAM_READ(ReadInt32, int32)
STREAM_READ(ReadInt32BE, int32)
STREAM_READ(ReadInt64, int64)
#undef STREAM_READ

VMValue Stream_ReadFloat(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    ObjStream* stream = ReadableStream(args, threadID);
    if (!stream)
        return NULL_VAL;
    return DECIMAL_VAL(stream->EngineStream->ReadFloat());
}

// The engine's terminator-delimited reads, as a script string; what they
// read is bounded by the stream, however large it claims to be.
static VMValue ReadText(int argCount, VMValue* args, uint32 threadID, char* (Stream::*read)()) {
    CHECK_ARGCOUNT(1);
    ObjStream* stream = ReadableStream(args, threadID);
    if (!stream)
        return NULL_VAL;
    char* text = (stream->EngineStream->*read)();
    VMValue value = LOCAL::ReturnString(text);
    Memory::Free(text);
    return value;
}

VMValue Stream_ReadString(int argCount, VMValue* args, uint32 threadID) {
    return ReadText(argCount, args, threadID, &Stream::ReadString);
}

VMValue Stream_ReadLine(int argCount, VMValue* args, uint32 threadID) {
    return ReadText(argCount, args, threadID, &Stream::ReadLine);
}

// ---------------------------------------------------------------- writing

// The value is read before the stream is checked; a value the getter
// refused is written as the 0 it gives.
template <typename T, void (Stream::*Write)(T)>
static VMValue WriteInteger(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ObjStream* stream = LOCAL::GetStream(args, 0, threadID);
    int32 value = LOCAL::GetInteger(args, 1, threadID);
    stream = LOCAL::WritableStream(stream, threadID);
    if (stream)
        (stream->EngineStream->*Write)((T)value); // the 64-bit forms sign-extend
    return NULL_VAL;
}

#define STREAM_WRITE(name, type)                                           \
    VMValue Stream_##name(int argCount, VMValue* args, uint32 threadID) {  \
        return WriteInteger<type, &Stream::name>(argCount, args, threadID); \
    }
STREAM_WRITE(WriteByte, uint8)
STREAM_WRITE(WriteUInt16, uint16)
STREAM_WRITE(WriteUInt16BE, uint16)
STREAM_WRITE(WriteUInt32, uint32)
STREAM_WRITE(WriteUInt32BE, uint32)
STREAM_WRITE(WriteUInt64, uint64)
STREAM_WRITE(WriteInt16, int16)
STREAM_WRITE(WriteInt16BE, int16)
STREAM_WRITE(WriteInt32, int32)
STREAM_WRITE(WriteInt32BE, int32)
STREAM_WRITE(WriteInt64, int64)
#undef STREAM_WRITE

VMValue Stream_WriteFloat(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ObjStream* stream = LOCAL::GetStream(args, 0, threadID);
    float value = LOCAL::GetDecimal(args, 1, threadID);
    stream = LOCAL::WritableStream(stream, threadID);
    if (stream)
        stream->EngineStream->WriteFloat(value);
    return NULL_VAL;
}

VMValue Stream_WriteString(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    ObjStream* stream = LOCAL::GetStream(args, 0, threadID);
    char* text = LOCAL::GetString(args, 1, threadID);
    stream = LOCAL::WritableStream(stream, threadID);
    if (stream && text)
        stream->EngineStream->WriteString(text);
    return NULL_VAL;
}
