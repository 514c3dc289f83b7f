/*
 * Checks the value serializer from both ends: script values are stored into memory streams and
 * read back, and hand-built byte strings are fed to the reader to see how it treats layouts the
 * writer would not produce. Store and Retrieve wrap one Serializer call each around a temporary
 * stream, and RoundTrip joins them. Builder and BuildFile assemble the same layout by hand, so a
 * test can bend one field and leave the rest valid. LogCapture lets a test count the messages a
 * read or write logs. Objects made directly or by reading go on the collector's object list, which
 * the fixture empties before and after each test.
 */
#include "Bytecode/ScriptTestUtils.h"

#include <Engine/Bytecode/Serializer.h>
#include <Engine/Bytecode/TypeImpl/MapImpl.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/Utilities/StringUtils.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8> Bytes;

// Lets the engine log to standard output while it lives and hands back
// what was written.
class LogCapture {
public:
    // The old settings are saved in the initializer list, before the body overwrites them.
    // Googletest allows one stdout capture at a time, so two of these must not be alive together;
    // that is why tests put them in inner blocks or loop bodies.
    LogCapture() : SavedInitialized(Log::Initialized), SavedLevel(Log::LogLevel) {
        Log::Initialized = true;
        Log::LogLevel = Log::LOG_INFO;
        testing::internal::CaptureStdout();
    }
    ~LogCapture() {
        // Ends the capture even when the test did not ask for the text; otherwise the next
        // CaptureStdout would abort the test program.
        Text();
        Log::Initialized = SavedInitialized;
        Log::LogLevel = SavedLevel;
    }
    // The first call ends the capture and later calls return the kept text. Anything logged after
    // that first call is not in the result, so call it once the work under test is done.
    const std::string& Text() {
        if (!Done) {
            Output = testing::internal::GetCapturedStdout();
            Done = true;
        }
        return Output;
    }
    size_t Count(const std::string& message) {
        size_t count = 0;
        // The search resumes one character after each match, so overlapping matches count too.
        // Text() in the first step fills Output, which the later steps read directly.
        for (size_t at = Text().find(message); at != std::string::npos; at = Output.find(message, at + 1))
            count++;
        return count;
    }

private:
    bool SavedInitialized;
    int SavedLevel;
    bool Done = false;
    std::string Output;
};

// Copies the bytes out, so the result stays valid after the stream is closed.
Bytes StreamBytes(MemoryStream* stream) {
    return Bytes(stream->PointerStart, stream->PointerStart + stream->Size);
}

Bytes Store(VMValue value) {
    // The cast picks the overload that takes a size; a plain 0 would convert to a pointer just as
    // well. The stream starts empty and grows as the serializer writes.
    MemoryStream* stream = MemoryStream::New((size_t)0);
    Serializer serializer(stream);
    EXPECT_TRUE(serializer.Store(value));
    Bytes bytes = StreamBytes(stream);
    stream->Close();
    return bytes;
}

// Reads one value from the start of the bytes. When endPosition is given it receives the stream
// position after the read, which shows how much was consumed, or that a failed read moved nothing.
VMValue Retrieve(const Bytes& bytes, uint64* endPosition = NULL) {
    static uint8 none;
    // data() of an empty vector may be null, so empty input passes the address of a static byte
    // with size 0. The cast also drops const, as the stream takes a plain pointer.
    MemoryStream* stream = MemoryStream::New(bytes.empty() ? &none : (void*)bytes.data(), bytes.size());
    VMValue value = Serializer(stream).Retrieve();
    if (endPosition)
        *endPosition = stream->Position();
    stream->Close();
    return value;
}

VMValue RoundTrip(VMValue value) {
    return Retrieve(Store(value));
}

// Builds the result from Length and not from the terminator, so strings with zero bytes inside
// compare in full. The placeholder makes a wrong type show up as a text mismatch instead of a bad
// cast.
std::string Text(VMValue value) {
    if (!IS_STRING(value))
        return "<not a string>";
    return std::string(AS_STRING(value)->Chars, AS_STRING(value)->Length);
}

void MapPut(ObjMap* map, const char* key, VMValue value) {
    MapImpl::Put(map, key, value);
}

// Values are filed under the hash of their key, and the key texts sit in a second table under the
// same hash. Looking up a value therefore starts by hashing the text.
VMValue MapGet(ObjMap* map, const char* key) {
    return map->Values->Get(map->Keys->HashText(key));
}

// The keys in the order of the value table (what foreach walks) ...
std::vector<std::string> MapKeyOrder(ObjMap* map) {
    std::vector<std::string> keys;
    map->Values->WithAllOrdered([&](uint32 hash, VMValue) {
        // A value whose hash has no key text yields a placeholder, so a broken pairing fails the
        // comparison with the expected order instead of dereferencing null.
        ObjString* text = map->Keys->Get(hash);
        keys.push_back(text ? text->Chars : "<no text>");
    });
    return keys;
}

// ... and of the key-text table (what keys() lists).
std::vector<std::string> MapKeyTextOrder(ObjMap* map) {
    std::vector<std::string> keys;
    map->Keys->WithAllOrdered([&](uint32, ObjString* text) { keys.push_back(text ? text->Chars : "<no text>"); });
    return keys;
}

// Comparing bit patterns is stricter than comparing floats: -0.0f == 0.0f holds, and a NaN is
// unequal even to itself. memcpy moves the bits without converting the value.
uint32 FloatBits(float32 value) {
    uint32 bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

float32 BitsFloat(uint32 bits) {
    float32 value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Little-endian pieces of hand-made data.
struct Builder {
    Bytes Out;
    Builder() {}
    explicit Builder(const Bytes& start) : Out(start) {}
    Builder& U8(uint8 value) {
        Out.push_back(value);
        return *this;
    }
    // Low byte first: 0x9D939FF0 is appended as F0 9F 93 9D, the first four bytes of the expected
    // files below.
    Builder& U32(uint32 value) {
        for (int i = 0; i < 4; i++)
            Out.push_back((uint8)(value >> (8 * i)));
        return *this;
    }
    // Writes the low half first, so the eight bytes are little-endian as a whole.
    Builder& U64(uint64 value) {
        return U32((uint32)value).U32((uint32)(value >> 32));
    }
    Builder& Raw(const std::string& text) {
        Out.insert(Out.end(), text.begin(), text.end());
        return *this;
    }
    // An object record: kind, body size, body.
    Builder& Object(uint8 kind, const Bytes& body) {
        // The size covers the body alone, not the five bytes of kind and size before it. A string
        // record with a four-byte body thus takes nine bytes.
        U8(kind).U32((uint32)body.size());
        Out.insert(Out.end(), body.begin(), body.end());
        return *this;
    }
};

// A table entry listed before the regular ones, pointing at the content of
// the objects chunk (or the text chunk).
struct ExtraEntry {
    const char* Type;
    bool AtObjects;
};

// Data as the writer lays it out, from the root value's bytes and the
// contents of the two chunks (an empty content leaves the chunk out).
Bytes BuildFile(const Bytes& root, const Bytes& objects, const Bytes& texts, std::vector<ExtraEntry> extra = {}) {
    Builder file;
    // The third word is a placeholder for the table's offset, which is known only once the root
    // and chunks are in place; the loop at the end fills it in.
    file.U32(0x9D939FF0).U32(1).U32(0);
    file.Out.insert(file.Out.end(), root.begin(), root.end());
    file.U8(0xFF);
    uint32 objectsAt = (uint32)file.Out.size();
    if (!objects.empty()) {
        file.Out.insert(file.Out.end(), objects.begin(), objects.end());
        file.U8(0xFF);
    }
    uint32 textAt = (uint32)file.Out.size();
    if (!texts.empty()) {
        file.Out.insert(file.Out.end(), texts.begin(), texts.end());
        file.U8(0xFF);
    }
    uint32 tableAt = (uint32)file.Out.size();
    auto entry = [&](const char* type, uint32 offset, uint32 length) {
        // Takes exactly four characters of the type, with no terminator. With the offset and
        // length, a table entry is 12 bytes.
        file.Raw(std::string(type, 4)).U32(offset).U32(length);
    };
    // Each non-empty chunk adds 1 through its bool, so the count matches the entries written
    // below.
    file.U32((uint32)(extra.size() + !texts.empty() + !objects.empty()));
    for (const ExtraEntry& e : extra)
        entry(e.Type, e.AtObjects ? objectsAt : textAt,
            e.AtObjects ? (uint32)objects.size() : (uint32)texts.size());
    // The text chunk is listed first although it lies after the objects chunk, matching the
    // writer's order, which StringRootWritesObjectsThenTextsAndListsTextFirst pins down.
    if (!texts.empty())
        entry("TEXT", textAt, (uint32)texts.size());
    if (!objects.empty())
        entry("OBJS", objectsAt, (uint32)objects.size());
    file.U8(0xFF);
    // Patches bytes 8 to 11, the header's third word, low byte first.
    for (int i = 0; i < 4; i++)
        file.Out[8 + i] = (uint8)(tableAt >> (8 * i));
    return file.Out;
}

// A root that refers to an object: tag 3 and the object's index, five bytes in all. Out is copied
// into the return value before the temporary builder is destroyed.
Bytes RootObject(uint32 index) {
    return Builder().U8(3).U32(index).Out;
}

// Contents of a text chunk with a single entry, which objects refer to as index 0.
Bytes OneText(const std::string& text) {
    return Builder().U32(1).U32((uint32)text.size()).Raw(text).Out;
}

class SerializerTest : public ScriptObjectTest {};

// ---------------------------------------------------------------- layout

TEST_F(SerializerTest, IntegerSevenIsTheTwentySevenByteExample) {
    // The root starts at byte 12 after the header. Tag, eight payload bytes and marker end at 22,
    // where the table begins; its four-byte count and the marker bring the total to 27.
    const Bytes expected = {
        0xF0, 0x9F, 0x93, 0x9D, 0x01, 0x00, 0x00, 0x00, 0x16, 0x00, 0x00, 0x00, // header, table at 22
        0x01, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,             // root 7, marker
        0x00, 0x00, 0x00, 0x00, 0xFF,                                           // empty table, marker
    };
    Bytes bytes = Store(INTEGER_VAL(7));
    EXPECT_EQ(bytes, expected);
    uint64 end = 0;
    // Reads the hand-written bytes rather than the stored ones, so the reader is checked against
    // the layout itself and not merely against the writer.
    VMValue value = Retrieve(expected, &end);
    ASSERT_TRUE(IS_INTEGER(value));
    EXPECT_EQ(AS_INTEGER(value), 7);
    EXPECT_EQ(end, 27u) << "the stream is left after the data";
}

TEST_F(SerializerTest, NullRootIsHeaderNullTagAndEmptyTable) {
    const Bytes expected = {
        0xF0, 0x9F, 0x93, 0x9D, 0x01, 0x00, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00,
        0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,
    };
    EXPECT_EQ(Store(NULL_VAL), expected);
    EXPECT_TRUE(IS_NULL(Retrieve(expected)));
}

TEST_F(SerializerTest, StringRootWritesObjectsThenTextsAndListsTextFirst) {
    // The offsets follow from the sizes: 12 header bytes, 5 of root and a marker put the objects
    // at 18. Their 13 bytes and a marker put the texts at 32, and 10 bytes more and a marker put
    // the table at 43.
    const Bytes expected = {
        0xF0, 0x9F, 0x93, 0x9D, 0x01, 0x00, 0x00, 0x00, 0x2B, 0x00, 0x00, 0x00, // table at 43
        0x03, 0x00, 0x00, 0x00, 0x00, 0xFF,                                     // root: object 0
        0x01, 0x00, 0x00, 0x00,                                                 // OBJS at 18: one object
        0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF,             // string, 4 bytes: text 0
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'h', 'i', 0xFF,         // TEXT at 32: "hi"
        0x02, 0x00, 0x00, 0x00,                                                 // two chunks
        'T', 'E', 'X', 'T', 0x20, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,     // at 32, 10 bytes
        'O', 'B', 'J', 'S', 0x12, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00,     // at 18, 13 bytes
        0xFF,
    };
    EXPECT_EQ(Store(OBJECT_VAL(CopyString("hi"))), expected);
    EXPECT_EQ(Text(Retrieve(expected)), "hi");
}

// ---------------------------------------------------------------- numbers

TEST_F(SerializerTest, IntegersAreSignExtendedToSixtyFourBits) {
    for (int32 integer : {0, 7, -1, 123456789, INT32_MAX, INT32_MIN}) {
        Bytes bytes = Store(INTEGER_VAL(integer));
        ASSERT_EQ(bytes.size(), 27u);
        uint64 payload = 0;
        // Reassembles bytes 13 to 20, the payload after the header and the tag. For -1 all eight
        // must be FF; zero-extending the 32-bit value would leave the upper four at 00.
        for (int i = 0; i < 8; i++)
            payload |= (uint64)bytes[13 + i] << (8 * i);
        EXPECT_EQ(payload, (uint64)(int64)integer) << integer;
        VMValue value = Retrieve(bytes);
        ASSERT_TRUE(IS_INTEGER(value));
        EXPECT_EQ(AS_INTEGER(value), integer);
    }
}

TEST_F(SerializerTest, DecimalsKeepTheirExactBits) {
    const uint32 cases[] = {
        0x3FC00000, // 1.5
        0x80000000, // -0.0
        0x00000000,
        0x00000001, // smallest subnormal
        0x7F800000, // infinity
        0xFF800000, // -infinity
        0x7FC00000, // quiet NaN
        0x7FC12345, // NaN with a payload
        0xFFE00001, // negative NaN with a payload
    };
    for (uint32 bits : cases) {
        Bytes bytes = Store(DECIMAL_VAL(BitsFloat(bits)));
        ASSERT_EQ(bytes.size(), 23u);
        EXPECT_EQ(bytes[12], 2);
        // Byte 12 holds the tag and 13 to 16 the float's bits. With its marker and the empty table
        // a decimal file is 12 + 5 + 1 + 5 = 23 bytes.
        EXPECT_EQ((uint32)bytes[13] | (uint32)bytes[14] << 8 | (uint32)bytes[15] << 16 | (uint32)bytes[16] << 24, bits);
        VMValue value = Retrieve(bytes);
        ASSERT_TRUE(IS_DECIMAL(value));
        EXPECT_EQ(FloatBits(AS_DECIMAL(value)), bits) << std::hex << bits;
    }
}

// A linked value holds a pointer to a number kept elsewhere. The pointer means nothing in a file,
// so the bytes must equal those of the plain number.
TEST_F(SerializerTest, LinkedValuesStoreWhatTheyPointAt) {
    int32 integer = -42;
    float32 decimal = 2.5f;
    EXPECT_EQ(Store(LINKED_INTEGER_VAL(&integer)), Store(INTEGER_VAL(-42)));
    EXPECT_EQ(Store(LINKED_DECIMAL_VAL(&decimal)), Store(DECIMAL_VAL(2.5f)));

    VMValue value = RoundTrip(LINKED_DECIMAL_VAL(&decimal));
    ASSERT_TRUE(IS_DECIMAL(value)) << "read back as a plain decimal";
    EXPECT_EQ(AS_DECIMAL(value), 2.5f);
}

// ---------------------------------------------------------------- strings

TEST_F(SerializerTest, StringsKeepEveryByte) {
    // The second case passes its length so that the zero byte inside is kept. The last one
    // consists of the same four bytes that open a file, which must be treated as ordinary text.
    const std::string cases[] = {std::string(), std::string("a\0b", 3), "plain", std::string(1000, 'x'),
        "\xF0\x9F\x93\x9D"};
    for (const std::string& text : cases) {
        VMValue value = RoundTrip(OBJECT_VAL(CopyString(text.data(), text.size())));
        ASSERT_TRUE(IS_STRING(value)) << text.size();
        EXPECT_EQ(Text(value), text);
        // The character after the text must be zero, since callers may use Chars as a C string.
        EXPECT_EQ(AS_STRING(value)->Chars[text.size()], '\0');
    }
}

TEST_F(SerializerTest, OneStringTwiceIsWrittenOnceAndReadBackShared) {
    ObjString* shared = CopyString("shared");
    ObjArray* array = NewArray();
    array->Values->push_back(OBJECT_VAL(shared));
    array->Values->push_back(OBJECT_VAL(shared));
    Bytes bytes = Store(OBJECT_VAL(array));
    // With an object as root the objects chunk starts at byte 18, and its first byte is the low
    // byte of the object count.
    EXPECT_EQ(bytes[18], 2) << "two objects: the array and the string";

    VMValue value = Retrieve(bytes);
    ASSERT_TRUE(IS_ARRAY(value));
    std::vector<VMValue>& values = *AS_ARRAY(value)->Values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(Text(values[0]), "shared");
    // Compares addresses: both elements must be the same object, not two strings with equal text.
    EXPECT_EQ(AS_OBJECT(values[0]), AS_OBJECT(values[1]));
}

TEST_F(SerializerTest, EqualTextsShareOneEntryButStayDistinctStrings) {
    ObjArray* array = NewArray();
    array->Values->push_back(OBJECT_VAL(CopyString("same")));
    array->Values->push_back(OBJECT_VAL(CopyString("same")));
    ObjMap* map = NewMap();
    MapPut(map, "same", INTEGER_VAL(1)); // a key with the same text
    array->Values->push_back(OBJECT_VAL(map));
    Bytes bytes = Store(OBJECT_VAL(array));
    std::string all(bytes.begin(), bytes.end());
    // The first and the last occurrence coincide when the text is there once. An absent text would
    // pass as well, but the reads below rule that out.
    EXPECT_EQ(all.find("same"), all.rfind("same")) << "the text is written once";

    VMValue value = Retrieve(bytes);
    ASSERT_TRUE(IS_ARRAY(value));
    std::vector<VMValue>& values = *AS_ARRAY(value)->Values;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(Text(values[0]), "same");
    EXPECT_EQ(Text(values[1]), "same");
    // Sharing a text entry must not merge the objects: the two strings were separate before
    // storing and stay separate.
    EXPECT_NE(AS_OBJECT(values[0]), AS_OBJECT(values[1]));
    ASSERT_TRUE(IS_MAP(values[2]));
    EXPECT_EQ(AS_INTEGER(MapGet(AS_MAP(values[2]), "same")), 1);
}

// ---------------------------------------------------------------- graphs

TEST_F(SerializerTest, SelfContainingArrayReadsBackContainingItself) {
    ObjArray* array = NewArray();
    array->Values->push_back(INTEGER_VAL(1));
    array->Values->push_back(OBJECT_VAL(array));
    Bytes bytes = Store(OBJECT_VAL(array));
    EXPECT_EQ(bytes[18], 1) << "written once";

    VMValue value = Retrieve(bytes);
    ASSERT_TRUE(IS_ARRAY(value));
    std::vector<VMValue>& values = *AS_ARRAY(value)->Values;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(AS_INTEGER(values[0]), 1);
    // The inner reference must lead to the array just read, so the reader has to be able to
    // resolve an object's index while that object is still being filled.
    EXPECT_EQ(AS_OBJECT(values[1]), AS_OBJECT(value));
    EXPECT_NE(AS_OBJECT(value), (Obj*)array) << "a new object";
}

TEST_F(SerializerTest, CyclesThroughMapsAndArraysKeepTheirSharing) {
    // map {"self": map, "list": [map, list]} where list contains itself.
    ObjMap* map = NewMap();
    // The map and the list refer to themselves and to each other, so neither can be completed
    // before the other exists.
    ObjArray* list = NewArray();
    MapPut(map, "self", OBJECT_VAL(map));
    MapPut(map, "list", OBJECT_VAL(list));
    list->Values->push_back(OBJECT_VAL(map));
    list->Values->push_back(OBJECT_VAL(list));

    VMValue value = RoundTrip(OBJECT_VAL(map));
    ASSERT_TRUE(IS_MAP(value));
    ObjMap* readMap = AS_MAP(value);
    EXPECT_EQ(AS_OBJECT(MapGet(readMap, "self")), (Obj*)readMap);
    VMValue readList = MapGet(readMap, "list");
    ASSERT_TRUE(IS_ARRAY(readList));
    ASSERT_EQ(AS_ARRAY(readList)->Values->size(), 2u);
    EXPECT_EQ(AS_OBJECT((*AS_ARRAY(readList)->Values)[0]), (Obj*)readMap);
    EXPECT_EQ(AS_OBJECT((*AS_ARRAY(readList)->Values)[1]), AS_OBJECT(readList));
}

TEST_F(SerializerTest, DeepNestingNeedsNoRecursion) {
    const int depth = 200000; // far deeper than the stack would allow recursion
    ObjArray* outer = NewArray();
    ObjArray* inner = outer;
    // Starts at 1 because outer is already the first array, giving exactly depth arrays, each
    // holding the next. The innermost holds 99.
    for (int i = 1; i < depth; i++) {
        ObjArray* next = NewArray();
        inner->Values->push_back(OBJECT_VAL(next));
        inner = next;
    }
    inner->Values->push_back(INTEGER_VAL(99));

    VMValue value = RoundTrip(OBJECT_VAL(outer));
    int levels = 0;
    // Walks down in a loop for the same reason the serializer must, and stops at the first value
    // that is not a one-element array, here the integer.
    while (IS_ARRAY(value) && AS_ARRAY(value)->Values->size() == 1) {
        value = (*AS_ARRAY(value)->Values)[0];
        levels++;
    }
    EXPECT_EQ(levels, depth);
    ASSERT_TRUE(IS_INTEGER(value));
    EXPECT_EQ(AS_INTEGER(value), 99);
}

// ---------------------------------------------------------------- maps

TEST_F(SerializerTest, MapsKeepTheirInsertionOrderAndEveryPair) {
    ObjMap* map = NewMap();
    std::vector<std::string> order;
    for (int i = 0; i < 40; i++) {
        // 17 and 40 share no factor, so the 40 keys are distinct but out of numeric order: key0,
        // key17, key34, key11 and so on. A reader that sorted the keys would fail; order[i] is the
        // key whose value is i.
        std::string key = "key" + std::to_string((i * 17) % 40);
        order.push_back(key);
        MapPut(map, key.c_str(), INTEGER_VAL(i));
    }
    MapPut(map, "text", OBJECT_VAL(CopyString("value")));
    MapPut(map, "decimal", DECIMAL_VAL(-0.0f));
    MapPut(map, "nothing", NULL_VAL);
    order.insert(order.end(), {"text", "decimal", "nothing"});

    VMValue value = RoundTrip(OBJECT_VAL(map));
    ASSERT_TRUE(IS_MAP(value));
    ObjMap* read = AS_MAP(value);
    EXPECT_EQ(MapKeyOrder(read), order);
    EXPECT_EQ(MapKeyTextOrder(read), order);
    EXPECT_EQ(read->Keys->Count, read->Values->Count);
    for (int i = 0; i < 40; i++)
        EXPECT_EQ(AS_INTEGER(MapGet(read, order[i].c_str())), i);
    EXPECT_EQ(Text(MapGet(read, "text")), "value");
    EXPECT_EQ(FloatBits(AS_DECIMAL(MapGet(read, "decimal"))), 0x80000000u);
    // Uses Exists because the stored value is null, and a lookup alone might not tell that from a
    // missing key.
    EXPECT_TRUE(read->Values->Exists(read->Keys->HashText("nothing")));
}

TEST_F(SerializerTest, UnsupportedObjectsBecomeNullWithOneWarningEach) {
    // The instance is referenced twice, to show that the warning is given per object and not per
    // reference.
    ObjInstance* instance = NewInstance(NewClass(1234));
    ObjMap* map = NewMap();
    MapPut(map, "obj", OBJECT_VAL(instance));
    MapPut(map, "again", OBJECT_VAL(instance));
    MapPut(map, "n", INTEGER_VAL(1));

    Bytes bytes;
    {
        LogCapture log;
        bytes = Store(OBJECT_VAL(map));
        // Written once means warned once, and the reader below likewise logs once for the single
        // record while both keys come back as null.
        EXPECT_EQ(log.Count("Cannot serialize an object of type Instance; ignoring"), 1u) << log.Text();
    }
    {
        LogCapture log;
        VMValue value = Retrieve(bytes);
        EXPECT_EQ(log.Count("Ignoring unimplemented object type"), 1u);
        ASSERT_TRUE(IS_MAP(value));
        EXPECT_TRUE(IS_NULL(MapGet(AS_MAP(value), "obj")));
        EXPECT_TRUE(IS_NULL(MapGet(AS_MAP(value), "again")));
        EXPECT_EQ(AS_INTEGER(MapGet(AS_MAP(value), "n")), 1);
        // The entries stay in the map with null values instead of vanishing, so the count is still
        // three.
        EXPECT_EQ(AS_MAP(value)->Values->Count, 3);
    }

    LogCapture rootLog;
    // An unsupported object as the root gives null as well, with nothing around it to carry the
    // result.
    EXPECT_TRUE(IS_NULL(RoundTrip(OBJECT_VAL(NewNative(NULL)))));
    EXPECT_EQ(rootLog.Count("Cannot serialize an object of type Native; ignoring"), 1u);
}

// ---------------------------------------------------------------- streams

TEST_F(SerializerTest, ValuesStoredInTurnReadBackInTurn) {
    MemoryStream* stream = MemoryStream::New((size_t)0);
    ObjArray* array = NewArray();
    array->Values->push_back(INTEGER_VAL(5));
    stream->WriteBytes((void*)"pre", 3); // data need not start the stream
    {
        // Reusing the serializer shows that objects and texts collected for one value do not leak
        // into the next: the string and the array must each come out as a self-contained piece of
        // data.
        Serializer serializer(stream); // one serializer, reused
        ASSERT_TRUE(serializer.Store(INTEGER_VAL(7)));
        ASSERT_TRUE(serializer.Store(OBJECT_VAL(CopyString("x"))));
        ASSERT_TRUE(serializer.Store(OBJECT_VAL(array)));
    }
    uint64 length = stream->Length();
    stream->Seek(3);
    // Each read must stop right after its own data, because the next serializer starts wherever
    // the stream was left. Separate statements fix the order of the reads.
    VMValue first = Serializer(stream).Retrieve();
    VMValue second = Serializer(stream).Retrieve();
    VMValue third = Serializer(stream).Retrieve();
    EXPECT_EQ(stream->Position(), length);
    stream->Close();

    ASSERT_TRUE(IS_INTEGER(first));
    EXPECT_EQ(AS_INTEGER(first), 7);
    EXPECT_EQ(Text(second), "x");
    ASSERT_TRUE(IS_ARRAY(third));
    ASSERT_EQ(AS_ARRAY(third)->Values->size(), 1u);
    EXPECT_EQ(AS_INTEGER((*AS_ARRAY(third)->Values)[0]), 5);
}

TEST_F(SerializerTest, StoreReportsAStreamThatTakesNoBytes) {
    Stream refusing; // the base stream writes nothing
    LogCapture log;
    EXPECT_FALSE(Serializer(&refusing).Store(INTEGER_VAL(1)));
    EXPECT_NE(log.Text().find("Could not write serialized data"), std::string::npos);
}

// ---------------------------------------------------------------- bad data

TEST_F(SerializerTest, WrongMagicOrVersionGivesNull) {
    Bytes good = Store(INTEGER_VAL(7));
    struct Case {
        const char* name;
        size_t at;
        uint8 byte;
        const char* message;
    } cases[] = {
        {"magic", 0, 0xF1, "Invalid magic!"},
        {"magic last byte", 3, 0x00, "Invalid magic!"},
        {"version 2", 4, 0x02, "Invalid version!"},
        {"version 0", 4, 0x00, "Invalid version!"},
    };
    for (const Case& c : cases) {
        // Starts from good data each time and changes one byte, so the message can be traced to
        // that byte. Index 0 is the low byte of the magic and index 4 that of the version.
        Bytes bytes = good;
        bytes[c.at] = c.byte;
        LogCapture log;
        EXPECT_TRUE(IS_NULL(Retrieve(bytes))) << c.name;
        EXPECT_EQ(log.Count(c.message), 1u) << c.name << ": " << log.Text();
    }
    LogCapture log;
    // Empty input has no magic to read and is reported the same way as a wrong one.
    EXPECT_TRUE(IS_NULL(Retrieve(Bytes())));
    EXPECT_EQ(log.Count("Invalid magic!"), 1u);
}

TEST_F(SerializerTest, UnknownChunkIsSkippedAndTheOthersRead) {
    // The extra entry points at the valid objects chunk under an unknown type, so the type alone
    // is what makes the reader pass over it. The string must still be found through the regular
    // entries.
    Bytes bytes = BuildFile(RootObject(0), Builder().U32(1).Object(1, Builder().U32(0).Out).Out, OneText("hi"),
        {{"ABCD", true}});
    LogCapture log;
    VMValue value = Retrieve(bytes);
    EXPECT_EQ(Text(value), "hi");
    EXPECT_EQ(log.Count("Skipping unknown chunk type ABCD"), 1u) << log.Text();
    EXPECT_EQ(log.Count("Did not read end of chunk marker where it was expected to be!"), 1u);
}

TEST_F(SerializerTest, RepeatedChunkIsSkipped) {
    // A second objects chunk would make its objects collide with the
    // first's indexes; only the first of each type is read.
    Bytes objects = Builder().U32(1).Object(1, Builder().U32(0).Out).Out;
    // The extra entries are listed first and point at the same bytes as the regular ones. The
    // extras are therefore the ones read, both regular entries are skipped, and the text comes out
    // the same.
    Bytes bytes = BuildFile(RootObject(0), objects, OneText("hi"), {{"TEXT", false}, {"OBJS", true}});
    LogCapture log;
    EXPECT_EQ(Text(Retrieve(bytes)), "hi");
    EXPECT_EQ(log.Count("Skipping repeated chunk type"), 2u) << log.Text();
}

TEST_F(SerializerTest, CutShortDataIsRejectedAtEveryLength) {
    ObjMap* map = NewMap();
    ObjArray* array = NewArray();
    array->Values->push_back(OBJECT_VAL(CopyString("element")));
    array->Values->push_back(DECIMAL_VAL(1.25f));
    array->Values->push_back(OBJECT_VAL(array));
    MapPut(map, "array", OBJECT_VAL(array));
    MapPut(map, "number", INTEGER_VAL(-3));
    Bytes whole = Store(OBJECT_VAL(map));

    // Tries each proper prefix, from no bytes to all but the last, so the cut falls at some point
    // in the header, root, chunks, table and final marker.
    for (size_t length = 0; length < whole.size(); length++) {
        Bytes cut(whole.begin(), whole.begin() + (ptrdiff_t)length);
        LogCapture log;
        // Preset to a value that cannot be mistaken for success: a 0 afterwards must have come
        // from the stream's position.
        uint64 end = 1234;
        EXPECT_TRUE(IS_NULL(Retrieve(cut, &end))) << length;
        EXPECT_NE(log.Text().find("ERROR"), std::string::npos) << length;
        EXPECT_EQ(end, 0u) << "a failed read leaves the stream where it was";
    }
    VMValue value = Retrieve(whole);
    ASSERT_TRUE(IS_MAP(value));
    EXPECT_EQ(AS_INTEGER(MapGet(AS_MAP(value), "number")), -3);
}

// Data that cannot be parsed gives null with one error; nothing is read
// outside it, nothing huge is allocated.
TEST_F(SerializerTest, FieldsThatDoNotFitAreRejected) {
    Bytes text = OneText("hi");
    Bytes stringObject = Builder().U32(1).Object(1, Builder().U32(0).Out).Out;
    Bytes good = BuildFile(RootObject(0), stringObject, text);
    // Overwrites four bytes of the good file. Its table starts at 43 with the count; the text
    // entry's offset is at 51 and its length at 55, and the objects entry's length is at 67. A
    // change to BuildFile's layout or to the text "hi" moves these positions.
    auto patched = [&](size_t at, uint32 value) {
        Bytes bytes = good;
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (uint8)(value >> (8 * i));
        return bytes;
    };
    // An objects chunk with a single record, so the root's index 0 refers to the malformed body
    // itself.
    auto oneObject = [](uint8 kind, const Bytes& body) { return Builder().U32(1).Object(kind, body).Out; };

    // The message in each case names the check that must catch it, so a case rejected for another
    // reason fails. For instance, 0x10000000 table entries of 12 bytes would need 3 GiB, and an
    // objects chunk cut to 8 bytes has 4 left after the count where the record takes 9.
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    } cases[] = {
        {"table past the end", patched(8, 0x10000), "lies outside the data"},
        {"table inside the header", patched(8, 4), "lies outside the data"},
        {"table count too large", patched(43, 0x10000000), "does not fit in the data"},
        {"chunk offset past the table", patched(51, 0x7FFFFFF0), "lies outside the data"},
        {"chunk offset before the root", patched(51, 2), "lies outside the data"},
        {"chunk length past the table", patched(55, 0x7FFFFFF0), "lies outside the data"},
        {"object chunk too short for its count", patched(67, 3), "Serialized object count"},
        {"object chunk too short for its object", patched(67, 8), "Serialized object of"},
        {"text count too large", BuildFile(RootObject(0), stringObject, Builder().U32(0xFFFFFFFF).Out),
            "Serialized text count"},
        {"text length too large", BuildFile(RootObject(0), stringObject, Builder().U32(1).U32(0x7FFFFFFF).Out),
            "Serialized text of"},
        {"object count too large", BuildFile(RootObject(0), Builder().U32(0x40000000).Out, text),
            "Serialized object count"},
        {"object size too large",
            BuildFile(RootObject(0), Builder().U32(1).U8(2).U32(1000).U32(0).Out, text), "Serialized object of"},
        {"string body too short", BuildFile(RootObject(0), oneObject(1, Builder().U8(0).Out), text),
            "Unexpected end of serialized data!"},
        {"array count too large", BuildFile(RootObject(0), oneObject(2, Builder().U32(0xFFFFFFFF).Out), text),
            "Serialized array of"},
        {"array value past its body", // the integer's payload would be the next record
            BuildFile(RootObject(0),
                Builder().U32(2).Object(2, Builder().U32(1).U8(1).Out).Object(1, Builder().U32(0).Out).Out, text),
            "Unexpected end of serialized data!"},
        {"map counts too large",
            BuildFile(RootObject(0), oneObject(3, Builder().U32(0xFFFFFFFF).U32(0xFFFFFFFF).Out), text),
            "Serialized map of"},
        {"invalid value tag", BuildFile(RootObject(0), oneObject(2, Builder().U32(1).U8(7).Out), text),
            "Attempted to deserialize an invalid value type!"},
        {"end marker as a value", BuildFile(RootObject(0), oneObject(2, Builder().U32(1).U8(0xFF).Out), text),
            "Unexpected end of serialized data!"},
        {"invalid root tag", BuildFile(Builder().U8(9).Out, stringObject, text),
            "Attempted to deserialize an invalid value type!"},
        {"root overrunning the table", BuildFile(Builder().U8(1).Out, Bytes(), Bytes()),
            "Unexpected end of serialized data!"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_TRUE(IS_NULL(Retrieve(c.data))) << c.name;
        EXPECT_EQ(log.Count(c.message), 1u) << c.name << ": " << log.Text();
    }
    // A control: the same file without a patch reads well, so the rejections of the patched cases
    // come from the changed fields.
    EXPECT_EQ(Text(Retrieve(good)), "hi") << "the unpatched data is sound";
}

TEST_F(SerializerTest, ManyStringsOfOneLongTextHitTheTextLimit) {
    // The limit is static and would carry over into other tests, so it is saved here and put back
    // below.
    uint64 saved = Serializer::CopiedTextLimit;
    Serializer::CopiedTextLimit = 1 << 20;
    std::string text(100000, 'z');
    Builder objects;
    // Object 0 is an array of 100 references, and objects 1 to 100 are strings that all use text
    // 0. About 100 KB of data would thus expand to 100 * 100000 = 10 million characters, above
    // both the limit of 1048576 and four times the data's length.
    objects.U32(101).Object(2, [] {
        Builder array;
        array.U32(100);
        for (uint32 i = 1; i <= 100; i++)
            array.U8(3).U32(i);
        return array.Out;
    }());
    for (int i = 0; i < 100; i++)
        objects.Object(1, Builder().U32(0).Out);
    Bytes bytes = BuildFile(RootObject(0), objects.Out, OneText(text));

    {
        LogCapture log;
        EXPECT_TRUE(IS_NULL(Retrieve(bytes)));
        EXPECT_EQ(log.Count("more text than allowed"), 1u) << log.Text();
    }
    // Four times the data's own length is always allowed.
    Serializer::CopiedTextLimit = 0;
    // Two strings of 100000 characters make 200000, under four times the roughly 100 KB of data,
    // so the read succeeds even with the limit at 0.
    Bytes fewer = BuildFile(RootObject(0),
        Builder().U32(3).Object(2, Builder().U32(2).U8(3).U32(1).U8(3).U32(2).Out)
            .Object(1, Builder().U32(0).Out).Object(1, Builder().U32(0).Out).Out,
        OneText(text));
    VMValue value = Retrieve(fewer);
    // Restored before the assertions, because a failing ASSERT leaves the function at once.
    Serializer::CopiedTextLimit = saved;
    ASSERT_TRUE(IS_ARRAY(value));
    EXPECT_EQ(Text((*AS_ARRAY(value)->Values)[1]), text);
}

// Problems that leave the rest parseable are logged and reading goes on.
TEST_F(SerializerTest, BadIndexesAndKindsBecomeNullAndReadingGoesOn) {
    Bytes text = OneText("hi");
    // Root array [object 1, 5]; object 1 is the record under test.
    auto arrayWith = [&](uint8 kind, const Bytes& body, uint32 reference = 1) {
        Builder objects;
        // The integer 5 follows the reference on purpose: reading it correctly proves that the
        // reader kept its place after the bad record or index. By default the reference is 1, the
        // tested record; the first case uses 9, where only two objects exist.
        objects.U32(2).Object(2, Builder().U32(2).U8(3).U32(reference).U8(1).U64(5).Out).Object(kind, body);
        return BuildFile(RootObject(0), objects.Out, text);
    };
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    } cases[] = {
        {"object index past the objects", arrayWith(1, Builder().U32(0).Out, 9),
            "Attempted to read an invalid object ID!"},
        {"text index past the texts", arrayWith(1, Builder().U32(3).Out), "Attempted to read an invalid string ID!"},
        {"unknown object kind", arrayWith(9, Builder().U32(0).Out), "Attempted to deserialize an invalid object type!"},
        {"unsupported object", arrayWith(0, Bytes()), "Ignoring unimplemented object type"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        VMValue value = Retrieve(c.data);
        EXPECT_EQ(log.Count(c.message), 1u) << c.name << ": " << log.Text();
        ASSERT_TRUE(IS_ARRAY(value)) << c.name;
        std::vector<VMValue>& values = *AS_ARRAY(value)->Values;
        ASSERT_EQ(values.size(), 2u) << c.name;
        // The faulty element becomes null but keeps its slot, so the positions of the other
        // elements do not shift.
        EXPECT_TRUE(IS_NULL(values[0])) << c.name;
        EXPECT_EQ(AS_INTEGER(values[1]), 5) << c.name;
    }

    LogCapture log;
    Bytes noMarker = BuildFile(Builder().U8(1).U64(8).Out, Bytes(), Bytes());
    // The root's tag is at 12 and its eight payload bytes at 13 to 20, which puts the marker at
    // 21.
    noMarker[21] = 0x00; // the root's end marker
    VMValue value = Retrieve(noMarker);
    EXPECT_EQ(log.Count("Did not read end of file marker where it was expected to be!"), 1u);
    ASSERT_TRUE(IS_INTEGER(value)) << "the value is still returned";
    EXPECT_EQ(AS_INTEGER(value), 8);
}

TEST_F(SerializerTest, MapKeysAndValuesThatDoNotPairAreDropped) {
    Bytes texts = Builder().U32(2).U32(1).Raw("a").U32(1).Raw("b").Out;
    // A map's values are stored under key hashes while its keys are stored as text indexes, so
    // hand-made data needs the hash the reader will compute for "a".
    uint32 hashA = NewMap()->Keys->HashText("a");
    // Keys "a", "a" again (one copy kept), "b" (no value); values for "a"
    // and for a hash without a key.
    Bytes body = Builder().U32(3).U32(2).U32(0).U32(0).U32(1).U32(hashA).U8(1).U64(1).U32(12345).U8(1).U64(2).Out;
    // The body gives 3 keys and 2 values, then text indexes 0, 0 and 1, then two groups of hash,
    // tag and number. Only "a" has both a key and a value, so one entry with value 1 remains.
    Bytes bytes = BuildFile(RootObject(0), Builder().U32(1).Object(3, body).Out, texts);

    LogCapture log;
    VMValue value = Retrieve(bytes);
    ASSERT_TRUE(IS_MAP(value));
    ObjMap* map = AS_MAP(value);
    // Both tables must end up the same size: a key without a value, or the reverse, would make
    // walking the keys and walking the values disagree.
    EXPECT_EQ(map->Keys->Count, 1);
    EXPECT_EQ(map->Values->Count, 1);
    EXPECT_STREQ(map->Keys->Get(hashA)->Chars, "a");
    EXPECT_EQ(AS_INTEGER(MapGet(map, "a")), 1);
    EXPECT_EQ(log.Count("Dropped serialized map values that have no key!"), 1u) << log.Text();
    EXPECT_EQ(log.Count("Dropped serialized map keys that have no value!"), 1u);
}

} // namespace
