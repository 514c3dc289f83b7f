#ifndef ENGINE_BYTECODE_SERIALIZER_H
#define ENGINE_BYTECODE_SERIALIZER_H

// Writes one script value, with every string, array and map reachable from
// it, to a stream in a compact binary format, and reads such data back into
// new script objects. Objects are written once and referred to by index, so
// shared and cyclic graphs come back with the same sharing; equal texts are
// written once. Values of the kinds the format cannot hold become null.
//
// Layout (little-endian unless noted):
//   header   uint32 magic (bytes F0 9F 93 9D), uint32 version 1,
//            uint32 stream position of the chunk table
//   root     one value, then 0xFF
//   "OBJS"   when any object was met: uint32 count, per object: byte kind
//            (1 string, 2 array, 3 map, 0 unsupported), uint32 body size,
//            body; then 0xFF
//   "TEXT"   when any text was met: uint32 count, per text: uint32 length
//            and the bytes; then 0xFF
//   table    uint32 count; per chunk: type (big-endian, so the file reads
//            "TEXT"/"OBJS"), uint32 offset, uint32 length of the content;
//            TEXT is listed first so that texts exist before strings
//   0xFF
// A value is a tag byte and its payload: 0 null; 1 int64 (the integer
// sign-extended); 2 float32; 3 uint32 object index. Offsets are the low 32
// bits of absolute stream positions: data must be read back from the
// position it was written at.
//
// Reading treats the bytes as untrusted. Every count, size and offset is
// checked against the bytes that remain, the whole read is bounded by the
// data's own extent, and nothing recurses, so self-containing graphs cost
// nothing extra. Data that cannot be parsed (cut short, counts or sizes
// that do not fit, a broken value tag) is logged and gives null; smaller
// problems that leave the rest parseable (an unknown chunk, a bad string or
// object index, a missing end marker) are logged and reading goes on.
//
// One Serializer serves one Store or one Retrieve (each resets it anyway).
// No garbage collection may run during Retrieve: the objects it makes are
// not rooted until the caller holds the result.

#include <Engine/Bytecode/Types.h>
#include <Engine/IO/Stream.h>

#include <string_view>
#include <unordered_map>
#include <vector>

class ByteCursor;

class Serializer {
public:
    struct Chunk {
        uint32 Type;   // FourCC, first character in the high byte
        uint64 Offset; // stream position of the content
        uint64 Length; // content bytes, without the end marker
    };
    struct String {
        uint32 Length;
        // Storing: the script string's or map key's own bytes, not owned.
        // Reading: points into the data Retrieve loaded, valid until it ends.
        char* Chars;
    };

    static const uint32 Magic;   // little-endian bytes F0 9F 93 9D
    static const uint32 Version; // 1

    // Retrieve gives up when the strings and map keys it would make hold
    // more than this many bytes in all, or four times the data's length if
    // that is more. Each string object copies its text, so a few bytes
    // naming one long text many times could otherwise ask for terabytes.
    // 256 MiB; tests lower it.
    static uint64 CopiedTextLimit;

    explicit Serializer(Stream* stream);
    ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    // Writes the whole format at the stream's position; the stream is left
    // after the final marker. The bytes are built in memory and handed to
    // the stream in one write, so the stream need not seek. False (logged)
    // when the stream did not take every byte.
    bool Store(VMValue root);
    // Reads data written by Store from the stream's position. Gives the
    // root value, or null on failure; after a successful read the stream is
    // left just after the data, so values stored one after another read
    // back one after another.
    VMValue Retrieve();

private:
    std::unordered_map<Obj*, uint32> ObjectIndex; // storing
    std::vector<Obj*> Objects; // in index order; reading: null for objects that could not be made
    Stream* TargetStream;      // not owned
    uint64 ObjectStart = 0;    // storing: position after the current object's size field
    uint64 ChunkStart = 0;     // position of the current chunk's content
    uint32 ChunkType = 0;
    std::vector<Chunk> Chunks; // the chunk table
    Chunk CurrentChunk = {0, 0, 0};
    std::vector<String> Strings; // the text table
    // Storing: the index of each text in Strings, for the lookups of
    // AddUniqueString and GetUniqueStringID.
    std::unordered_map<std::string_view, uint32> StringIndex;

    // Storing: the bytes being built; positions are Base + offset in it.
    std::vector<uint8> Output;
    // Stream position where the data begins.
    uint64 Base = 0;

    // Reading: the data from Base to the end of its chunk table. Each step
    // reads its region of it (a chunk, an object's body, the root) through
    // a ByteCursor of its own.
    uint8* Data = NULL;
    uint64 DataSize = 0;
    bool Failed = false;
    uint64 CopiedTextBudget = 0; // bytes of string and key text still allowed

    void Reset();

    // Storing.
    void AddUniqueObject(Obj* object);
    void AddUniqueString(char* chars, size_t length);
    uint32 GetUniqueObjectID(Obj* object);
    uint32 GetUniqueStringID(char* chars, size_t length);
    void WriteValue(VMValue value);
    void WriteObject(Obj* object);
    void WriteObjectPreamble(uint8 kind);
    void PatchObjectSize();
    void BeginChunk(uint32 type);
    void FinishChunk();
    void AddChunkToList();
    void WriteObjectsChunk();
    void WriteTextChunk();
    uint64 WritePosition() const { return Base + Output.size(); }
    void PutByte(uint8 value) { Output.push_back(value); }
    void PutUInt32(uint32 value);
    void PutUInt32BE(uint32 value);
    void PutUInt64(uint64 value);
    void PatchUInt32(uint64 position, uint32 value);

    // Reading.
    VMValue ReadValue(ByteCursor& in);
    bool TakeObjectHeader(ByteCursor& in, uint8* kind, ByteCursor* body);
    void GetObject(ByteCursor& in);
    void ReadObject(ByteCursor& in, Obj* object);
    bool ReadObjectsChunk(ByteCursor& in);
    bool ReadTextChunk(ByteCursor& in);
    void ReadMapBody(ByteCursor& in, ObjMap* map);
    bool LoadData();
    VMValue ReadChunksAndRoot();
    // Logs an error that leaves the data unparseable; every read after it
    // fails, and Retrieve gives null.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether reading goes on after the reads just made through the cursor:
    // one that ran out of its region fails the whole read.
    bool Good(const ByteCursor& in);
    // Consumes one byte and answers whether it is the 0xFF end marker.
    bool TakeEndMarker(ByteCursor& in);
    bool ChargeText(uint64 bytes);
};

#endif /* ENGINE_BYTECODE_SERIALIZER_H */
