/*
 * Pins how a stream over a memory block reads, writes, grows and gives up that block. Ownership
 * runs through the tests: a stream made from a size or from another stream owns its block, while
 * one made from a pointer borrows it until a write needs more room, when it moves to a block of
 * its own. Seeking may leave the position outside the block, and it is the following read, write
 * or view that deals with this. Blocks are inspected before Close, since an owned block goes with
 * its stream.
 */
#include "StreamTestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/StreamView.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this predefined macro, Clang through __has_feature. The
// Clang question sits in a nested #if because a preprocessor without __has_feature could not parse
// it.
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// Copies the whole block whatever the position is, and leaves the position alone.
static Bytes Contents(MemoryStream* stream) {
    return Bytes(stream->PointerStart, stream->PointerStart + stream->Size);
}

TEST(MemoryStream, WritingAtTheEndGrowsTheBlockExactly) {
    MemoryStream* stream = MemoryStream::New(4);
    ASSERT_NE(stream, nullptr);
    stream->Seek(4);
    uint8 data[] = {0xAB, 0xCD};
    EXPECT_EQ(stream->WriteBytes(data, 2), 2u);
    EXPECT_EQ(stream->Length(), 6u);
    // Size is the exact end of the data, 4 + 2, with no spare room counted in it.
    EXPECT_EQ(stream->Size, 6u);
    stream->Seek(4);
    EXPECT_EQ(stream->ReadUInt16(), 0xCDAB);
    stream->Close();
}

TEST(MemoryStream, ReadsOutsideTheBlockGiveNothing) {
    Bytes bytes = Pattern(10);
    MemoryStream* stream = Borrow(bytes);
    uint8 out[4];
    // Seek does not clamp: the position stays at 100 and the failed read does not move it.
    stream->Seek(100);
    EXPECT_EQ(stream->ReadBytes(out, 4), 0u);
    EXPECT_EQ(stream->Position(), 100u);
    stream->Seek(-3);
    EXPECT_EQ(stream->ReadBytes(out, 4), 0u);
    stream->Seek(10);
    EXPECT_EQ(stream->ReadBytes(out, 4), 0u);
    stream->SeekEnd(-2);
    EXPECT_EQ(stream->ReadBytes(out, 4), 2u);
    EXPECT_EQ(Bytes(out, out + 2), Bytes(bytes.end() - 2, bytes.end()));
    stream->Close();
}

TEST(MemoryStream, WriteAfterASeekPastTheEndZeroFillsTheGap) {
    Bytes start = {1, 2, 3, 4};
    // An owned block is enlarged and a borrowed one is replaced, and both ways must clear the gap.
    // Writing two bytes at 9 after four existing ones leaves zeros at 4 to 8 and a length of 11.
    for (bool owned : {true, false}) {
        MemoryStream* stream;
        if (owned) {
            stream = MemoryStream::New(4);
            memcpy(stream->PointerStart, start.data(), 4);
        }
        else {
            stream = Borrow(start);
        }
        stream->Seek(9);
        uint8 data[] = {'x', 'y'};
        EXPECT_EQ(stream->WriteBytes(data, 2), 2u);
        EXPECT_EQ(Contents(stream), Bytes({1, 2, 3, 4, 0, 0, 0, 0, 0, 'x', 'y'})) << owned;
        EXPECT_EQ(stream->Position(), 11u);
        stream->Close();
    }
}

TEST(MemoryStream, WriteBeforeTheStartFailsAndChangesNothing) {
    MemoryStream* stream = MemoryStream::New(4);
    // Two bytes from -2 would end just before the block. The write is refused as a whole, not
    // trimmed to the part that fits.
    stream->Seek(-2);
    uint8 data[] = {1, 2};
    EXPECT_EQ(stream->WriteBytes(data, 2), 0u);
    EXPECT_EQ(stream->Length(), 4u);
    // Nothing has been written, so this also pins that New(size) hands out zeroed bytes.
    EXPECT_EQ(Contents(stream), Bytes(4, 0));
    stream->Close();
}

// A growth that cannot be made leaves the block, its bytes, the length and
// the position as they were.
TEST(MemoryStream, FailedGrowthLeavesTheStreamIntact) {
    struct Case {
        const char* Name;
        int64 Seek;
        size_t Count;
        bool NeedsAllocatorFailure;
    };
    // With 64-bit sizes, 2 + SIZE_MAX wraps to 1, which would pass for a write ending inside the
    // four-byte block, so the sum has to be checked before it is used. (1 << 62) + 4 does not
    // wrap, and there it is the allocation that fails.
    const Case cases[] = {
        {"a count that overflows the position", 2, SIZE_MAX, false},
        {"a block larger than memory", (int64)1 << 62, 4, true},
    };
    for (const Case& c : cases) {
#ifdef UNDER_ADDRESS_SANITIZER
        // The sanitizer's allocator stops the program on an impossible
        // size instead of failing the allocation.
        if (c.NeedsAllocatorFailure)
            continue;
#endif
        Bytes initial = {1, 2, 3, 4};
        MemoryStream* stream = MemoryStream::New(4);
        memcpy(stream->PointerStart, initial.data(), 4);
        uint8* block = stream->PointerStart;
        stream->Seek(c.Seek);
        uint8 data[4] = {9, 9, 9, 9};
        EXPECT_EQ(stream->WriteBytes(data, c.Count), 0u) << c.Name;
        EXPECT_EQ(stream->PointerStart, block) << c.Name;
        EXPECT_EQ(stream->Length(), 4u) << c.Name;
        EXPECT_EQ(stream->Position(), (uint64)c.Seek) << c.Name;
        EXPECT_EQ(Contents(stream), initial) << c.Name;
        stream->Close();
    }
}

TEST(MemoryStream, BorrowedBlocksAreNeverGrownInPlace) {
    // One from the engine allocator and one that is not a heap block at all.
    uint8* heap = (uint8*)Memory::Malloc(4);
    memcpy(heap, "abcd", 4);
    // An array on the stack can be neither reallocated nor freed, so a stream that treated a
    // borrowed block as its own would fail here.
    uint8 local[4] = {'a', 'b', 'c', 'd'};
    for (uint8* lent : {heap, local}) {
        MemoryStream* stream = MemoryStream::New(lent, 4);
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(stream->Owned);
        stream->SeekEnd(0);
        // WriteString adds its terminating zero, so the length becomes 4 + 3 = 7.
        stream->WriteString("ef");
        EXPECT_NE(stream->PointerStart, lent);
        EXPECT_TRUE(stream->Owned);
        EXPECT_EQ(Contents(stream), BytesOf(std::string("abcdef\0", 7)));
        EXPECT_EQ(std::string((char*)lent, 4), "abcd");
        // Writes within the old length now go to the stream's own block.
        stream->Seek(0);
        stream->WriteByte('A');
        EXPECT_EQ(lent[0], 'a');
        stream->Close();
    }
    // Close released the stream's replacement block only; the lent one is still the test's to
    // free.
    Memory::Free(heap);
}

TEST(MemoryStream, WritesWithinABorrowedBlockGoToIt) {
    uint8 lent[4] = {0, 0, 0, 0};
    MemoryStream* stream = MemoryStream::New(lent, 4);
    stream->WriteUInt32BE(0x01020304);
    EXPECT_EQ(Bytes(lent, lent + 4), Bytes({1, 2, 3, 4}));
    EXPECT_FALSE(stream->Owned);
    stream->Close();
    EXPECT_EQ(lent[0], 1);
}

TEST(MemoryStream, HandingOverABlockMakesCloseFreeIt) {
    void* block = Memory::Malloc(8);
    MemoryStream* stream = MemoryStream::New(block, 8);
    // New with a pointer borrows by default. Setting Owned hands over a block from the engine's
    // allocator, so the test must not free it as well.
    stream->Owned = true;
    stream->Close(); // the leak checker shows when this does not free it
}

TEST(MemoryStream, NewOfANullBlockIsNull) {
    // The casts choose between the overload for a raw block and the one for a stream.
    EXPECT_EQ(MemoryStream::New((void*)NULL, 4), nullptr);
    EXPECT_EQ(MemoryStream::New((Stream*)NULL), nullptr);
}

TEST(MemoryStream, AnEmptyStreamGrowsFromNothing) {
    // A plain 0 could also be taken as a null pointer, so the cast selects the overload for a
    // size.
    MemoryStream* stream = MemoryStream::New((size_t)0);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Length(), 0u);
    EXPECT_EQ(stream->ReadByte(), 0);
    stream->WriteString("hi");
    EXPECT_EQ(Contents(stream), BytesOf(std::string("hi\0", 3)));
    stream->Close();
}

TEST(MemoryStream, NewFromAStreamCopiesTheBytesThatRemain) {
    struct Case {
        const char* Name;
        int64 Seek;
        Bytes Expected;
    };
    Bytes source = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[] = {
        {"from the start", 0, source},
        {"from the middle", 4, {4, 5, 6, 7, 8, 9}},
        {"from the end", 10, {}},
        {"from past the end", 50, {}},
    };
    for (const Case& c : cases) {
        MemoryStream* from = Borrow(source);
        from->Seek(c.Seek);
        MemoryStream* copy = MemoryStream::New(from);
        ASSERT_NE(copy, nullptr) << c.Name;
        // From position 50 in a ten-byte source the remainder must count as 0; an unsigned 10 - 50
        // would wrap to a huge length.
        EXPECT_EQ(copy->Length(), c.Expected.size()) << c.Name;
        EXPECT_EQ(copy->Position(), 0u) << c.Name;
        EXPECT_TRUE(copy->Owned) << c.Name;
        EXPECT_EQ(Contents(copy), c.Expected) << c.Name;
        copy->Close();
        from->Close();
    }
}

TEST(MemoryStream, CompressedReadStepsOverExactlyTheBlock) {
    Bytes payload = Pattern(64);
    Bytes zlib = Compress(payload);
    Bytes input = BytesOf("pre");
    Bytes block = Block(zlib, 64);
    input.insert(input.end(), block.begin(), block.end());
    MemoryStream* stream = Borrow(input);
    stream->Seek(3);
    Bytes out(64);
    EXPECT_EQ(stream->ReadCompressed(out.data(), out.size()), 64u);
    // The prefix takes 3 bytes and the two size fields 8. The first field counts the second one
    // and the zlib bytes, but not itself.
    EXPECT_EQ(stream->Position(), 3 + 8 + zlib.size());
    EXPECT_EQ(out, payload);
    stream->Close();
}

// A view of a stream in memory lies in its block from the position on; a
// position before or past the block gives no bytes, and no pointer outside
// the block (which the undefined-behaviour sanitizer would stop at).
TEST(MemoryStream, AViewTakesTheBytesFromThePositionAndNothingOutsideTheBlock) {
    Bytes bytes = Pattern(10);
    MemoryStream* stream = Borrow(bytes);
    const struct {
        int64 Position;
        uint64 Size;
    } cases[] = {{0, 10}, {4, 6}, {10, 0}, {100, 0}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Position);
        stream->Seek(c.Position);
        StreamView view(stream);
        EXPECT_EQ(view.Size(), c.Size);
        // The expected bytes are the last Size ones: position 4 of 10 leaves 6, which are bytes 4
        // to 9.
        EXPECT_EQ(Bytes(view.Data(), view.Data() + view.Size()),
            Bytes(bytes.end() - (std::ptrdiff_t)c.Size, bytes.end()));
        // Checked for empty views too: their pointer may equal the end of the block but not pass
        // it.
        EXPECT_GE(view.Data(), stream->PointerStart);
        EXPECT_LE(view.Data(), stream->PointerStart + stream->Size);
    }
    stream->Close();
}

} // namespace
