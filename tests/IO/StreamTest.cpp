/*
 * Exercises the operations that the Stream base class builds on ReadBytes and WriteBytes: typed
 * values in both byte orders, strings in several forms, and copying between streams. Tables pair a
 * lambda with the bytes and the position it should leave, and memory streams carry the data.
 * String readers return blocks that the test has to release with Memory::Free. Two further streams
 * cover the edges: one that delivers less than its length promises, and the bare base class, which
 * holds nothing.
 */
#include "StreamTestUtils.h"

#include <Engine/Diagnostics/Memory.h>

#include <functional>

namespace {

struct TypedRead {
    const char* Name;
    Bytes Input;
    // Results are widened to int64 so that one table serves all widths. Signed readers show their
    // sign extension this way: FE FF gives -2 from ReadInt16.
    std::function<int64(Stream*)> Read;
    int64 Expected;
    uint64 PositionAfter;
};

TEST(StreamTypedReads, EndianLayoutsAndShortReads) {
    // When the input runs short, the missing bytes count as zero and the position moves only by
    // the bytes that were there. 01 02 read as 32 bits is therefore 0x00000201 in little-endian
    // order and 0x01020000 in big-endian order, with the position at 2 both times.
    const TypedRead cases[] = {
        {"ReadByte", {0x80}, [](Stream* s) { return (int64)s->ReadByte(); }, 0x80, 1},
        {"ReadByte at the end", {}, [](Stream* s) { return (int64)s->ReadByte(); }, 0, 0},
        {"ReadUInt16", {0x01, 0x02}, [](Stream* s) { return (int64)s->ReadUInt16(); }, 0x0201, 2},
        {"ReadUInt16BE", {0x01, 0x02}, [](Stream* s) { return (int64)s->ReadUInt16BE(); }, 0x0102, 2},
        {"ReadUInt32", {1, 2, 3, 4}, [](Stream* s) { return (int64)s->ReadUInt32(); }, 0x04030201, 4},
        {"ReadUInt32BE", {1, 2, 3, 4}, [](Stream* s) { return (int64)s->ReadUInt32BE(); }, 0x01020304, 4},
        {"ReadUInt32 with two bytes left", {1, 2}, [](Stream* s) { return (int64)s->ReadUInt32(); }, 0x201, 2},
        {"ReadUInt32BE with two bytes left", {1, 2}, [](Stream* s) { return (int64)s->ReadUInt32BE(); },
            0x1020000, 2},
        {"ReadUInt64", {1, 2, 3, 4, 5, 6, 7, 8}, [](Stream* s) { return (int64)s->ReadUInt64(); },
            0x0807060504030201, 8},
        {"ReadUInt64 high bit", {0, 0, 0, 0, 0, 0, 0, 0x80}, [](Stream* s) { return (int64)s->ReadUInt64(); },
            INT64_MIN, 8},
        {"ReadInt16", {0xFE, 0xFF}, [](Stream* s) { return (int64)s->ReadInt16(); }, -2, 2},
        {"ReadInt16BE", {0xFF, 0xFE}, [](Stream* s) { return (int64)s->ReadInt16BE(); }, -2, 2},
        {"ReadInt32", {0xFE, 0xFF, 0xFF, 0xFF}, [](Stream* s) { return (int64)s->ReadInt32(); }, -2, 4},
        {"ReadInt32BE", {0xFF, 0xFF, 0xFF, 0xFE}, [](Stream* s) { return (int64)s->ReadInt32BE(); }, -2, 4},
        {"ReadInt64", {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
            [](Stream* s) { return (int64)s->ReadInt64(); }, -2, 8},
        {"ReadFloat", {0x00, 0x00, 0x80, 0x3F},
            [](Stream* s) {
                // The float is compared by its bit pattern: 00 00 80 3F is 0x3F800000, or 1.0f. A
                // plain cast to an integer would give 1.
                float value = s->ReadFloat();
                uint32 bits;
                memcpy(&bits, &value, 4);
                return (int64)bits;
            },
            0x3F800000, 4},
    };
    for (const TypedRead& c : cases) {
        // Borrow takes a non-const vector and the table is const, so each row works on a copy,
        // which must outlive the stream.
        Bytes input = c.Input;
        MemoryStream* stream = Borrow(input);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(c.Read(stream), c.Expected) << c.Name;
        EXPECT_EQ(stream->Position(), c.PositionAfter) << c.Name;
        stream->Close();
    }
}

struct TypedWrite {
    const char* Name;
    std::function<void(Stream*)> Write;
    Bytes Expected;
};

TEST(StreamTypedWrites, EndianLayouts) {
    // The count byte of a headered string includes the terminating zero: "abc" is written with 4
    // and the empty text with 1.
    const TypedWrite cases[] = {
        {"WriteByte", [](Stream* s) { s->WriteByte(0x80); }, {0x80}},
        {"WriteUInt16", [](Stream* s) { s->WriteUInt16(0x0201); }, {1, 2}},
        {"WriteUInt16BE", [](Stream* s) { s->WriteUInt16BE(0x0102); }, {1, 2}},
        {"WriteUInt32", [](Stream* s) { s->WriteUInt32(0x04030201); }, {1, 2, 3, 4}},
        {"WriteUInt32BE", [](Stream* s) { s->WriteUInt32BE(0x01020304); }, {1, 2, 3, 4}},
        {"WriteUInt64", [](Stream* s) { s->WriteUInt64(0x0807060504030201); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"WriteInt16", [](Stream* s) { s->WriteInt16(-2); }, {0xFE, 0xFF}},
        {"WriteInt16BE", [](Stream* s) { s->WriteInt16BE(-2); }, {0xFF, 0xFE}},
        {"WriteInt32", [](Stream* s) { s->WriteInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"WriteInt32BE", [](Stream* s) { s->WriteInt32BE(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"WriteInt64", [](Stream* s) { s->WriteInt64(-2); }, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"WriteFloat", [](Stream* s) { s->WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"WriteString", [](Stream* s) { s->WriteString("abc"); }, {'a', 'b', 'c', 0}},
        {"WriteString empty", [](Stream* s) { s->WriteString(""); }, {0}},
        {"WriteHeaderedString", [](Stream* s) { s->WriteHeaderedString("abc"); }, {4, 'a', 'b', 'c', 0}},
        {"WriteHeaderedString empty", [](Stream* s) { s->WriteHeaderedString(""); }, {1, 0}},
    };
    for (const TypedWrite& c : cases) {
        // Starting from an empty stream, the final block is exactly what the one call wrote.
        MemoryStream* stream = MemoryStream::New((size_t)0);
        ASSERT_NE(stream, nullptr);
        c.Write(stream);
        EXPECT_EQ(Bytes(stream->PointerStart, stream->PointerStart + stream->Size), c.Expected) << c.Name;
        stream->Close();
    }
}

// A string read returns a block; the expected bytes include the block's
// terminating zero(s).
struct StringRead {
    const char* Name;
    std::string Input;
    // The blocks come back as void* so that byte strings and 16-bit strings fit one table.
    std::function<void*(Stream*)> Read;
    std::string Block;
    uint64 PositionAfter;
};

TEST(StreamStringReads, BlocksAndPositions) {
    auto readString = [](Stream* s) { return (void*)s->ReadString(); };
    auto readLine = [](Stream* s) { return (void*)s->ReadLine(); };
    auto readHeadered = [](Stream* s) { return (void*)s->ReadHeaderedString(); };
    auto readUnicode = [](Stream* s) { return (void*)s->ReadUnicodeString(); };
    using std::string;
    // ReadString keeps the zero it read and adds another, hence two after "abc" but one when the
    // input has none. A headered read sizes its block by the count: 5 with two bytes left gives 5
    // + 1 bytes, the last four zero. A lone final byte of a 16-bit string is completed with a zero
    // high byte before the zero unit is added. "\x03" is split from "abcd" because a hex escape
    // would swallow the letters as digits.
    const StringRead cases[] = {
        {"ReadString stops after the zero", string("abc\0de", 6), readString, string("abc\0\0", 5), 4},
        {"ReadString at the end", "", readString, string("\0", 1), 0},
        {"ReadString without a zero", "abc", readString, string("abc\0", 4), 3},
        {"ReadLine stops after a line feed", "ab\ncd", readLine, string("ab\n\0", 4), 3},
        {"ReadLine stops after a zero", string("ab\0cd", 5), readLine, string("ab\0\0", 4), 3},
        {"ReadLine at the end", "", readLine, string("\0", 1), 0},
        {"ReadHeaderedString of count 0", string("\0x", 2), readHeadered, string("\0", 1), 1},
        {"ReadHeaderedString", "\x03" "abcd", readHeadered, string("abc\0", 4), 4},
        {"ReadHeaderedString cut short", "\x05" "ab", readHeadered, string("ab\0\0\0\0", 6), 3},
        {"ReadUnicodeString", string("a\0b\0\0\0c\0", 8), readUnicode, string("a\0b\0\0\0", 6), 6},
        {"ReadUnicodeString at the end", "", readUnicode, string("\0\0", 2), 0},
        {"ReadUnicodeString without a zero unit", string("a\0b", 3), readUnicode, string("a\0b\0\0\0", 6), 3},
    };
    for (const StringRead& c : cases) {
        Bytes input = BytesOf(c.Input);
        MemoryStream* stream = Borrow(input);
        void* block = c.Read(stream);
        ASSERT_NE(block, nullptr) << c.Name;
        // The comparison covers the expected length, so zeros inside the block and at its end take
        // part in it.
        EXPECT_EQ(string((char*)block, c.Block.size()), c.Block) << c.Name;
        EXPECT_EQ(stream->Position(), c.PositionAfter) << c.Name;
        Memory::Free(block);
        stream->Close();
    }
}

TEST(StreamStringReads, SkipStringStepsOverTheZero) {
    Bytes input = BytesOf(std::string("abc\0de", 6));
    MemoryStream* stream = Borrow(input);
    stream->SkipString();
    EXPECT_EQ(stream->Position(), 4u);
    // "de" has no zero after it, so the second skip stops at the end of the input.
    stream->SkipString();
    EXPECT_EQ(stream->Position(), 6u);
    stream->Close();
}

TEST(StreamHeaderedStrings, LongestTextRoundTripsWithTwoZeros) {
    // 254 characters and their zero make 255, the largest value the count byte can hold; with the
    // count itself that is 256 bytes.
    std::string text(254, 'x');
    MemoryStream* stream = MemoryStream::New((size_t)0);
    EXPECT_TRUE(stream->WriteHeaderedString(text.c_str()));
    EXPECT_EQ(stream->Length(), 256u);
    EXPECT_EQ(stream->PointerStart[0], 255);
    stream->Seek(0);
    char* read = stream->ReadHeaderedString();
    ASSERT_NE(read, nullptr);
    // One zero was stored with the text and the reader adds the other: 254 + 2 = 256.
    EXPECT_EQ(std::string(read, 256), text + std::string("\0\0", 2));
    Memory::Free(read);
    stream->Close();
}

TEST(StreamHeaderedStrings, TextsOf255BytesOrMoreAreRefusedAndNothingIsWritten) {
    // A text of 255 bytes needs a count of 256, which a byte cannot hold. The length has to be
    // checked before anything goes out, or a stray count byte would remain in the stream.
    for (size_t length : {255, 256, 1000}) {
        std::string text(length, 'y');
        MemoryStream* stream = MemoryStream::New((size_t)0);
        EXPECT_FALSE(stream->WriteHeaderedString(text.c_str())) << length;
        EXPECT_EQ(stream->Length(), 0u) << length;
        EXPECT_EQ(stream->Position(), 0u) << length;
        stream->Close();
    }
}

TEST(StreamCopyTo, CopiesTheRestFromThePosition) {
    struct Case {
        const char* Name;
        int64 Seek;
        Bytes Expected;
    };
    Bytes source = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {"from the start", 0, {1, 2, 3, 4, 5}},
        {"from the middle", 2, {3, 4, 5}},
        {"from the end", 5, {}},
        {"from past the end", 100, {}},
    };
    for (const Case& c : cases) {
        MemoryStream* from = Borrow(source);
        MemoryStream* to = MemoryStream::New((size_t)0);
        from->Seek(c.Seek);
        // Having nothing left to copy still counts as success, even from a position past the end.
        EXPECT_TRUE(from->CopyTo(to)) << c.Name;
        EXPECT_EQ(Bytes(to->PointerStart, to->PointerStart + to->Size), c.Expected) << c.Name;
        from->Close();
        to->Close();
    }
}

TEST(StreamCopyTo, CopiesMoreThanOneStagingBlock) {
    // The five extra bytes leave a short tail after any whole number of power-of-two blocks, so
    // the last, partial read is tested too.
    Bytes source = Pattern((3 << 20) + 5);
    MemoryStream* from = Borrow(source);
    MemoryStream* to = MemoryStream::New((size_t)0);
    EXPECT_TRUE(from->CopyTo(to));
    EXPECT_EQ(Bytes(to->PointerStart, to->PointerStart + to->Size), source);
    from->Close();
    to->Close();
}

// A stream whose length promises more than it delivers.
class ShortStream : public Stream {
public:
    uint64 Length() override { return 10; }
    // Hands out at most three bytes per call and keeps no position, so it would go on giving more
    // if asked again.
    size_t ReadBytes(void* data, size_t n) override {
        size_t give = n < 3 ? n : 3;
        memset(data, 'z', give);
        return give;
    }
};

TEST(StreamCopyTo, ReportsASourceThatEndsEarly) {
    ShortStream* from = new ShortStream;
    MemoryStream* to = MemoryStream::New((size_t)0);
    EXPECT_FALSE(from->CopyTo(to));
    // The three bytes that did arrive stay in the target. A copy that carried on after the short
    // read would have collected more.
    EXPECT_EQ(to->Length(), 3u);
    from->Close();
    to->Close();
}

TEST(StreamBase, DefaultOperationsDoNothing) {
    Stream* stream = new Stream;
    uint8 byte = 7;
    stream->Seek(5);
    stream->Skip(5);
    stream->SeekEnd(-1);
    // The base class keeps no position, so the three moves above leave it at 0.
    EXPECT_EQ(stream->Position(), 0u);
    EXPECT_EQ(stream->Length(), 0u);
    EXPECT_EQ(stream->ReadBytes(&byte, 1), 0u);
    EXPECT_EQ(stream->WriteBytes(&byte, 1), 0u);
    EXPECT_EQ(stream->ReadUInt32(), 0u);
    // With no bytes to read, the result is still an allocated empty string and not null, so it has
    // to be freed.
    char* text = stream->ReadString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    Memory::Free(text);
    stream->Close();
}

} // namespace
