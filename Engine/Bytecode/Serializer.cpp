// The binary serializer of script values: a value and everything it reaches
// written to a stream, and read back.

#include <Engine/Bytecode/Serializer.h>

#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/Utilities/StringUtils.h>

#include <algorithm>
#include <cstdarg>

const uint32 Serializer::Magic = 0x9D939FF0;
const uint32 Serializer::Version = 1;
uint64 Serializer::CopiedTextLimit = (uint64)256 * 1024 * 1024;

// Chunk types, first character in the high byte; written big-endian so the
// file holds the characters in reading order.
static constexpr uint32 FourCC(char a, char b, char c, char d) {
    return (uint32)(uint8)a << 24 | (uint32)(uint8)b << 16 | (uint32)(uint8)c << 8 | (uint32)(uint8)d;
}
static constexpr uint32 CHUNK_OBJS = FourCC('O', 'B', 'J', 'S');
static constexpr uint32 CHUNK_TEXT = FourCC('T', 'E', 'X', 'T');

// Value tags.
enum : uint8 {
    TAG_NULL = 0,
    TAG_INTEGER = 1,
    TAG_DECIMAL = 2,
    TAG_OBJECT = 3,
    TAG_END = 0xFF, // the end marker; never a value
};

// Object kinds of the objects chunk (not the ObjType numbers).
enum : uint8 {
    KIND_UNSUPPORTED = 0,
    KIND_STRING = 1,
    KIND_ARRAY = 2,
    KIND_MAP = 3,
};

static constexpr uint8 END_MARKER = 0xFF;
static constexpr uint32 NO_INDEX = 0xFFFFFFFFu;
static constexpr size_t HEADER_SIZE = 12;
static constexpr size_t TABLE_ENTRY_SIZE = 12;
// The smallest object record: kind and size with an empty body.
static constexpr size_t MIN_OBJECT_SIZE = 5;

#define FOURCC_CHARS(type) (char)((type) >> 24), (char)((type) >> 16), (char)((type) >> 8), (char)(type)

Serializer::Serializer(Stream* stream) : TargetStream(stream) {}

Serializer::~Serializer() {
    // Texts met while storing belong to their objects; those read back
    // point into Data.
    Memory::Free(Data);
}

void Serializer::Reset() {
    ObjectIndex.clear();
    Objects.clear();
    Chunks.clear();
    Strings.clear();
    StringIndex.clear();
    Output.clear();
    ObjectStart = ChunkStart = 0;
    ChunkType = 0;
    CurrentChunk = {0, 0, 0};
    Base = 0;
    Memory::Free(Data);
    Data = NULL;
    DataSize = 0;
    Failed = false;
    CopiedTextBudget = 0;
}

// ---------------------------------------------------------------- storing

void Serializer::PutUInt32(uint32 value) {
    uint8 bytes[4] = {(uint8)value, (uint8)(value >> 8), (uint8)(value >> 16), (uint8)(value >> 24)};
    Output.insert(Output.end(), bytes, bytes + 4);
}

void Serializer::PutUInt32BE(uint32 value) {
    uint8 bytes[4] = {(uint8)(value >> 24), (uint8)(value >> 16), (uint8)(value >> 8), (uint8)value};
    Output.insert(Output.end(), bytes, bytes + 4);
}

void Serializer::PutUInt64(uint64 value) {
    PutUInt32((uint32)value);
    PutUInt32((uint32)(value >> 32));
}

void Serializer::PatchUInt32(uint64 position, uint32 value) {
    uint8* at = Output.data() + (position - Base);
    for (int i = 0; i < 4; i++)
        at[i] = (uint8)(value >> (8 * i));
}

bool Serializer::Store(VMValue root) {
    Reset();
    if (!TargetStream) {
        Log::Print(Log::LOG_ERROR, "No stream to write serialized data to!");
        return false;
    }
    Base = TargetStream->Position();

    PutUInt32(Magic);
    PutUInt32(Version);
    uint64 tablePlaceholder = WritePosition();
    PutUInt32(0);

    if (IS_OBJECT(root) && AS_OBJECT(root))
        AddUniqueObject(AS_OBJECT(root));

    WriteValue(root);
    PutByte(END_MARKER);

    if (!Objects.empty())
        WriteObjectsChunk();
    if (!Strings.empty())
        WriteTextChunk();

    uint64 tablePosition = WritePosition();
    PutUInt32((uint32)Chunks.size());
    for (const Chunk& chunk : Chunks) {
        PutUInt32BE(chunk.Type);
        PutUInt32((uint32)chunk.Offset);
        PutUInt32((uint32)chunk.Length);
    }
    PatchUInt32(tablePlaceholder, (uint32)tablePosition);
    PutByte(END_MARKER);

    ObjectIndex.clear();
    Objects.clear();
    StringIndex.clear();

    // One write: the stream never has to seek back (an appending stream
    // cannot), and a file gets one call instead of one per object.
    size_t written = TargetStream->WriteBytes(Output.data(), Output.size());
    bool complete = written == Output.size();
    if (!complete)
        Log::Print(Log::LOG_ERROR, "Could not write serialized data: %zu of %zu bytes written!", written,
            Output.size());
    Output.clear();
    Output.shrink_to_fit();
    return complete;
}

// Indexes every object reachable from `root` in depth-first pre-order and
// collects the texts. An explicit stack in place of recursion: script data
// may nest arbitrarily deep, and cycles end at the index check.
void Serializer::AddUniqueObject(Obj* root) {
    std::vector<Obj*> pending;
    pending.push_back(root);
    auto push = [&](VMValue value) {
        if (IS_OBJECT(value) && AS_OBJECT(value) && !ObjectIndex.count(AS_OBJECT(value)))
            pending.push_back(AS_OBJECT(value));
    };

    while (!pending.empty()) {
        Obj* object = pending.back();
        pending.pop_back();
        if (ObjectIndex.count(object))
            continue; // reached again through another path since it was pushed
        if (Objects.size() >= NO_INDEX)
            break;    // all ones means "no index"
        ObjectIndex.emplace(object, (uint32)Objects.size());
        Objects.push_back(object);

        // Children are pushed in order and then reversed, so the first
        // child is visited (and indexed) first, as recursion would.
        size_t firstChild = pending.size();
        switch (object->Type) {
        case OBJ_STRING: {
            ObjString* string = (ObjString*)object;
            AddUniqueString(string->Chars, string->Length);
            break;
        }
        case OBJ_ARRAY:
            for (const VMValue& value : *((ObjArray*)object)->Values)
                push(value);
            break;
        case OBJ_MAP: {
            ObjMap* map = (ObjMap*)object;
            map->Keys->WithAllOrdered([&](uint32, ObjString* key) {
                AddUniqueString(key ? key->Chars : NULL, key ? key->Length : 0);
            });
            map->Values->WithAllOrdered([&](uint32, VMValue value) { push(value); });
            break;
        }
        default:
            break; // indexed, so that it is written (as unsupported) once
        }
        std::reverse(pending.begin() + (ptrdiff_t)firstChild, pending.end());
    }
}

void Serializer::AddUniqueString(char* chars, size_t length) {
    if (Strings.size() >= NO_INDEX)
        return;
    if (length > UINT32_MAX) {
        Log::Print(Log::LOG_WARN, "Cannot serialize a text of %zu bytes; ignoring", length);
        return;
    }
    if (!chars)
        chars = (char*)"";
    std::string_view text(chars, length);
    if (StringIndex.count(text))
        return;
    StringIndex.emplace(text, (uint32)Strings.size());
    Strings.push_back({(uint32)length, chars});
}

uint32 Serializer::GetUniqueObjectID(Obj* object) {
    auto found = ObjectIndex.find(object);
    return found != ObjectIndex.end() ? found->second : NO_INDEX;
}

uint32 Serializer::GetUniqueStringID(char* chars, size_t length) {
    auto found = StringIndex.find(std::string_view(chars ? chars : "", chars ? length : 0));
    return found != StringIndex.end() ? found->second : NO_INDEX;
}

void Serializer::WriteValue(VMValue value) {
    switch (value.Type) {
    case VAL_INTEGER:
    case VAL_LINKED_INTEGER:
        if (IS_LINKED_INTEGER(value) && !value.as.LinkedInteger)
            break;
        PutByte(TAG_INTEGER);
        PutUInt64((uint64)(int64)AS_ANY_INTEGER(value));
        return;
    case VAL_DECIMAL:
    case VAL_LINKED_DECIMAL: {
        if (IS_LINKED_DECIMAL(value) && !value.as.LinkedDecimal)
            break;
        float32 decimal = AS_ANY_DECIMAL(value);
        uint32 bits;
        memcpy(&bits, &decimal, sizeof bits); // NaN payloads and -0.0 kept as they are
        PutByte(TAG_DECIMAL);
        PutUInt32(bits);
        return;
    }
    case VAL_OBJECT: {
        Obj* object = AS_OBJECT(value);
        if (!object)
            break;
        uint32 id = GetUniqueObjectID(object);
        bool supported = object->Type == OBJ_STRING || object->Type == OBJ_ARRAY || object->Type == OBJ_MAP;
        if (id == NO_INDEX || !supported)
            break;
        PutByte(TAG_OBJECT);
        PutUInt32(id);
        return;
    }
    default:
        break;
    }
    PutByte(TAG_NULL);
}

void Serializer::WriteObjectPreamble(uint8 kind) {
    PutByte(kind);
    PutUInt32(0); // body size, patched once the body is written
    ObjectStart = WritePosition();
}

void Serializer::PatchObjectSize() {
    PatchUInt32(ObjectStart - 4, (uint32)(WritePosition() - ObjectStart));
}

void Serializer::WriteObject(Obj* object) {
    switch (object->Type) {
    case OBJ_STRING: {
        ObjString* string = (ObjString*)object;
        WriteObjectPreamble(KIND_STRING);
        PutUInt32(GetUniqueStringID(string->Chars, string->Length));
        break;
    }
    case OBJ_ARRAY: {
        std::vector<VMValue>& values = *((ObjArray*)object)->Values;
        WriteObjectPreamble(KIND_ARRAY);
        PutUInt32((uint32)values.size());
        for (const VMValue& value : values)
            WriteValue(value);
        break;
    }
    case OBJ_MAP: {
        // Both tables in insertion order, so that the map read back (which
        // puts the values in file order) iterates as the original did.
        ObjMap* map = (ObjMap*)object;
        WriteObjectPreamble(KIND_MAP);
        PutUInt32((uint32)map->Keys->Count);
        PutUInt32((uint32)map->Values->Count);
        map->Keys->WithAllOrdered([&](uint32, ObjString* key) {
            PutUInt32(GetUniqueStringID(key ? key->Chars : NULL, key ? key->Length : 0));
        });
        map->Values->WithAllOrdered([&](uint32 key, VMValue value) {
            PutUInt32(key);
            WriteValue(value);
        });
        break;
    }
    default:
        Log::Print(Log::LOG_WARN, "Cannot serialize an object of type %s; ignoring", GetObjectTypeString(object->Type));
        WriteObjectPreamble(KIND_UNSUPPORTED);
        break;
    }
    PatchObjectSize();
}

void Serializer::BeginChunk(uint32 type) {
    ChunkType = type;
    ChunkStart = WritePosition();
}

void Serializer::FinishChunk() {
    CurrentChunk.Type = ChunkType;
    CurrentChunk.Offset = ChunkStart;
    CurrentChunk.Length = WritePosition() - ChunkStart;
    PutByte(END_MARKER);
}

void Serializer::AddChunkToList() {
    Chunks.push_back(CurrentChunk);
}

void Serializer::WriteObjectsChunk() {
    BeginChunk(CHUNK_OBJS);
    PutUInt32((uint32)Objects.size());
    for (Obj* object : Objects)
        WriteObject(object);
    FinishChunk();
    AddChunkToList();
}

void Serializer::WriteTextChunk() {
    BeginChunk(CHUNK_TEXT);
    PutUInt32((uint32)Strings.size());
    for (const String& text : Strings) {
        PutUInt32(text.Length);
        Output.insert(Output.end(), (uint8*)text.Chars, (uint8*)text.Chars + text.Length);
    }
    FinishChunk();
    // Listed first: the reader needs the texts before the strings.
    Chunks.insert(Chunks.begin(), CurrentChunk);
}

// ---------------------------------------------------------------- reading

void Serializer::Fail(const char* format, ...) {
    if (Failed)
        return;
    Failed = true;
    char message[256];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Log::Print(Log::LOG_ERROR, "%s", message);
}

bool Serializer::Good(const ByteCursor& in) {
    if (in.Failed())
        Fail("Unexpected end of serialized data!");
    return !Failed;
}

bool Serializer::TakeEndMarker(ByteCursor& in) {
    uint8 marker = in.U8();
    return Good(in) && marker == END_MARKER;
}

bool Serializer::ChargeText(uint64 bytes) {
    if (bytes > CopiedTextBudget) {
        Fail("Serialized data would make more text than allowed!");
        return false;
    }
    CopiedTextBudget -= bytes;
    return true;
}

// Reads the header, finds the end of the chunk table and loads everything
// from the start of the data to there into Data. All later reads stay
// inside it. False when the data cannot be read (already logged).
bool Serializer::LoadData() {
    Base = TargetStream->Position();
    uint64 length = TargetStream->Length();

    // A short header reads as zeros past its end, so that a wrong magic or
    // version is named before the shortage.
    uint8 header[HEADER_SIZE] = {0};
    size_t got = TargetStream->ReadBytes(header, sizeof header);
    ByteCursor in(header, sizeof header);
    uint32 magic = in.U32(), version = in.U32();
    uint64 tablePosition = in.U32();
    if (magic != Magic) {
        Fail("Invalid magic!");
        return false;
    }
    if (version != Version) {
        Fail("Invalid version!");
        return false;
    }
    if (got < sizeof header) {
        Fail("Unexpected end of serialized data!");
        return false;
    }

    // The table comes after the header and the root (at least a tag and
    // its end marker), and its count must be there to read.
    if (tablePosition < Base + HEADER_SIZE + 2 || length < 4 || tablePosition > length - 4) {
        Fail("Serialized chunk table position %llu lies outside the data!", (unsigned long long)tablePosition);
        return false;
    }
    TargetStream->Seek((int64)tablePosition);
    uint8 countBytes[4];
    if (TargetStream->ReadBytes(countBytes, 4) != 4) {
        Fail("Unexpected end of serialized data!");
        return false;
    }
    uint64 count = ByteCursor::LE32(countBytes);
    uint64 tableEnd = tablePosition + 4 + count * TABLE_ENTRY_SIZE + 1; // and the final marker
    if (tableEnd > length) {
        Fail("Serialized chunk table of %llu entries does not fit in the data!", (unsigned long long)count);
        return false;
    }

    DataSize = tableEnd - Base;
    if (DataSize > SIZE_MAX || !(Data = (uint8*)Memory::Malloc((size_t)DataSize))) {
        Fail("Could not allocate memory for %llu bytes of serialized data!", (unsigned long long)DataSize);
        return false;
    }
    TargetStream->Seek((int64)Base);
    if (TargetStream->ReadBytes(Data, (size_t)DataSize) != DataSize) {
        Fail("Unexpected end of serialized data!");
        return false;
    }
    // Text copies may reach several times the data (distinct strings with
    // equal texts share one stored text), but not without bound.
    CopiedTextBudget = std::max(CopiedTextLimit, DataSize * 4);
    return true;
}

VMValue Serializer::Retrieve() {
    Reset();
    if (!TargetStream) {
        Log::Print(Log::LOG_ERROR, "No stream to read serialized data from!");
        return NULL_VAL;
    }
    uint64 start = TargetStream->Position();
    VMValue root = NULL_VAL;
    if (LoadData())
        root = ReadChunksAndRoot();
    if (Failed) {
        // Nothing taken: the stream is where it was.
        root = NULL_VAL;
        TargetStream->Seek((int64)start);
    }
    else {
        TargetStream->Seek((int64)(Base + DataSize));
    }
    Strings.clear(); // the texts point into Data
    Objects.clear();
    Chunks.clear();
    Memory::Free(Data);
    Data = NULL;
    return root;
}

// Reads the chunk table, the chunks it lists and then the root value from
// the loaded data. Offsets in the data are stream positions less Base.
VMValue Serializer::ReadChunksAndRoot() {
    uint64 tableOffset = ByteCursor::LE32(Data + 8) - Base;
    // LoadData made sure the table and its marker are there.
    ByteCursor table(Data + tableOffset, DataSize - tableOffset);
    uint32 count = table.U32();
    Chunks.reserve(count);
    for (uint32 i = 0; i < count; i++) {
        uint32 type = table.U32BE(), offset = table.U32(), length = table.U32();
        // Content and end marker lie between the root and the table.
        if ((uint64)offset < Base + HEADER_SIZE || (uint64)offset - Base + length + 1 > tableOffset) {
            Fail("Serialized chunk %c%c%c%c lies outside the data!", FOURCC_CHARS(type));
            return NULL_VAL;
        }
        Chunks.push_back({type, offset, length});
    }
    if (!TakeEndMarker(table))
        Log::Print(Log::LOG_ERROR, "Did not read end of file marker where it was expected to be!");

    bool readText = false, readObjects = false;
    for (const Chunk& chunk : Chunks) {
        ByteCursor in(Data + (chunk.Offset - Base), chunk.Length + 1);
        bool read = false;
        if (chunk.Type == CHUNK_OBJS && !readObjects) {
            readObjects = true;
            read = ReadObjectsChunk(in);
        }
        else if (chunk.Type == CHUNK_TEXT && !readText) {
            readText = true;
            read = ReadTextChunk(in);
        }
        else if (chunk.Type == CHUNK_OBJS || chunk.Type == CHUNK_TEXT) {
            // A second table would shift every index after the first.
            Log::Print(Log::LOG_ERROR, "Skipping repeated chunk type %c%c%c%c", FOURCC_CHARS(chunk.Type));
        }
        else {
            Log::Print(Log::LOG_WARN, "Skipping unknown chunk type %c%c%c%c", FOURCC_CHARS(chunk.Type));
        }
        if (Failed)
            return NULL_VAL;
        if (!read)
            Log::Print(Log::LOG_ERROR, "Did not read end of chunk marker where it was expected to be!");
    }

    // The root lies between the header and the first chunk.
    ByteCursor in(Data + HEADER_SIZE, tableOffset - HEADER_SIZE);
    VMValue root = ReadValue(in);
    if (!Failed && !TakeEndMarker(in))
        Log::Print(Log::LOG_ERROR, "Did not read end of file marker where it was expected to be!");
    return root;
}

bool Serializer::ReadTextChunk(ByteCursor& in) {
    uint32 count = in.U32();
    if (!Good(in))
        return false;
    if (count > in.Remaining() / 4) {
        Fail("Serialized text count %u does not fit in its chunk!", count);
        return false;
    }
    Strings.reserve(Strings.size() + count);
    for (uint32 i = 0; i < count; i++) {
        uint32 length = in.U32();
        if (!Good(in))
            return false;
        if (length > in.Remaining()) {
            Fail("Serialized text of %u bytes does not fit in its chunk!", length);
            return false;
        }
        Strings.push_back({length, (char*)in.Take(length)}); // Data is the serializer's own
    }
    return TakeEndMarker(in);
}

bool Serializer::ReadObjectsChunk(ByteCursor& in) {
    uint32 count = in.U32();
    if (!Good(in))
        return false;
    if (count == 0)
        return TakeEndMarker(in);
    if (count > in.Remaining() / MIN_OBJECT_SIZE) {
        Fail("Serialized object count %u does not fit in its chunk!", count);
        return false;
    }

    // Every object exists before any value is read, so values may refer to
    // objects of any index, the one being read included.
    uint64 start = in.Position();
    size_t first = Objects.size();
    Objects.reserve(first + count);
    for (uint32 i = 0; i < count && !Failed; i++)
        GetObject(in);
    if (Failed || !TakeEndMarker(in))
        return false;

    in.Seek(start);
    for (uint32 i = 0; i < count && !Failed; i++)
        ReadObject(in, Objects[first + i]);
    if (Failed)
        return false;
    return TakeEndMarker(in);
}

// An object record's kind and its body, which must lie in the chunk; the
// cursor is left after the body.
bool Serializer::TakeObjectHeader(ByteCursor& in, uint8* kind, ByteCursor* body) {
    *kind = in.U8();
    uint32 size = in.U32();
    if (!Good(in))
        return false;
    if (size > in.Remaining()) {
        Fail("Serialized object of %u bytes does not fit in its chunk!", size);
        return false;
    }
    *body = in.Part(size);
    return true;
}

// First pass: makes one object (empty for arrays and maps) and appends it,
// or null, so that every later object keeps its index.
void Serializer::GetObject(ByteCursor& in) {
    uint8 kind;
    ByteCursor body;
    if (!TakeObjectHeader(in, &kind, &body))
        return;

    Obj* object = NULL;
    switch (kind) {
    case KIND_STRING: {
        uint32 id = body.U32();
        if (!Good(body))
            break;
        if (id >= Strings.size()) {
            Log::Print(Log::LOG_ERROR, "Attempted to read an invalid string ID!");
            break;
        }
        const String& text = Strings[id];
        if (!text.Chars || !ChargeText((uint64)text.Length + 1))
            break;
        ObjString* string = AllocString(text.Length);
        if (text.Length)
            memcpy(string->Chars, text.Chars, text.Length);
        object = (Obj*)string;
        break;
    }
    case KIND_ARRAY:
        object = (Obj*)NewArray();
        break;
    case KIND_MAP:
        object = (Obj*)NewMap();
        break;
    case KIND_UNSUPPORTED:
        Log::Print(Log::LOG_WARN, "Ignoring unimplemented object type");
        break;
    default:
        Log::Print(Log::LOG_ERROR, "Attempted to deserialize an invalid object type!");
        break;
    }
    Objects.push_back(object);
}

// Second pass: fills the array or map made for this record.
void Serializer::ReadObject(ByteCursor& in, Obj* object) {
    uint8 kind;
    ByteCursor body;
    if (!TakeObjectHeader(in, &kind, &body))
        return;

    if (object && kind == KIND_ARRAY && object->Type == OBJ_ARRAY) {
        uint32 count = body.U32();
        if (Good(body)) {
            // Each value is at least its tag byte.
            if (count > body.Remaining())
                Fail("Serialized array of %u values does not fit in its size!", count);
            else {
                std::vector<VMValue>* values = ((ObjArray*)object)->Values;
                values->reserve(count);
                for (uint32 i = 0; i < count && !Failed; i++) {
                    VMValue value = ReadValue(body);
                    if (!Failed)
                        values->push_back(value);
                }
            }
        }
    }
    else if (object && kind == KIND_MAP && object->Type == OBJ_MAP) {
        ReadMapBody(body, (ObjMap*)object);
    }
}

void Serializer::ReadMapBody(ByteCursor& in, ObjMap* map) {
    uint32 keyCount = in.U32(), valueCount = in.U32();
    if (!Good(in))
        return;
    // A key is a 4-byte text index; a value a 4-byte hash and a tag.
    if ((uint64)keyCount * 4 + (uint64)valueCount * 5 > in.Remaining()) {
        Fail("Serialized map of %u keys and %u values does not fit in its size!", keyCount, valueCount);
        return;
    }

    for (uint32 i = 0; i < keyCount; i++) {
        uint32 id = in.U32();
        if (!Good(in))
            return;
        if (id >= Strings.size() || !Strings[id].Chars) {
            Log::Print(Log::LOG_ERROR, "Attempted to read an invalid string ID!");
            continue;
        }
        const String& text = Strings[id];
        if (!ChargeText((uint64)text.Length + 1))
            return;
        // The same key twice keeps the string of the last.
        size_t length = strnlen(text.Chars, text.Length);
        uint32 hash = map->Keys->Hash(text.Chars, length);
        map->Keys->Put(hash, MapImpl::NewKey(map, hash, text.Chars, length));
    }

    // The two tables must name the same keys: the map's natives and the
    // printer look a key's text up from its value and the reverse.
    bool unpairedValue = false;
    for (uint32 i = 0; i < valueCount; i++) {
        uint32 hash = in.U32();
        if (!Good(in))
            return;
        VMValue value = ReadValue(in);
        if (Failed)
            return;
        if (!map->Keys->Exists(hash)) {
            unpairedValue = true;
            continue;
        }
        map->Values->Put(hash, value);
    }
    if (unpairedValue)
        Log::Print(Log::LOG_ERROR, "Dropped serialized map values that have no key!");

    if (map->Keys->Count != map->Values->Count) {
        std::vector<uint32> unpaired;
        map->Keys->WithAll([&](uint32 hash, ObjString*) {
            if (!map->Values->Exists(hash))
                unpaired.push_back(hash);
        });
        for (uint32 hash : unpaired)
            map->Keys->Remove(hash);
        Log::Print(Log::LOG_ERROR, "Dropped serialized map keys that have no value!");
    }
}

VMValue Serializer::ReadValue(ByteCursor& in) {
    uint8 tag = in.U8();
    if (!Good(in))
        return NULL_VAL;
    switch (tag) {
    case TAG_NULL:
        return NULL_VAL;
    case TAG_INTEGER: {
        uint64 integer = in.U64();
        if (!Good(in))
            return NULL_VAL;
        return INTEGER_VAL((int32)(uint32)integer);
    }
    case TAG_DECIMAL: {
        float32 decimal = in.F32(); // the bits as they are: NaN payloads and -0.0 kept
        if (!Good(in))
            return NULL_VAL;
        return DECIMAL_VAL(decimal);
    }
    case TAG_OBJECT: {
        uint32 index = in.U32();
        if (!Good(in))
            return NULL_VAL;
        if (index >= Objects.size()) {
            Log::Print(Log::LOG_ERROR, "Attempted to read an invalid object ID!");
            return NULL_VAL;
        }
        return Objects[index] ? OBJECT_VAL(Objects[index]) : NULL_VAL;
    }
    case TAG_END:
        // Past here the bytes cannot be told apart: give up on all of it.
        Fail("Unexpected end of serialized data!");
        return NULL_VAL;
    default:
        Fail("Attempted to deserialize an invalid value type!");
        return NULL_VAL;
    }
}
