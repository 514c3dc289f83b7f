/*
 * Exercises a bounds-checked reader over a block of bytes, mostly at the edge of what remains. A
 * read that does not fit returns zero or an empty value, keeps the position and marks the cursor
 * failed, after which later reads fail too. That is why a new cursor is built wherever a case may
 * fail, and why the tests look at Failed and Position besides the value. Fits and Match are
 * questions instead: a negative answer leaves the cursor usable.
 */
#include <gtest/gtest.h>

#include "LogCapture.h"

#include <Engine/IO/ByteCursor.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Each byte is its offset plus one, so a value shows where it was read and in which order. Nine
// bytes are just enough for a 64-bit read at offset 1.
const uint8 Sample[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};

// Results are widened to uint64 so that one table holds all the number types. Width is the number
// of bytes the read takes.
struct NumberCase {
    const char* Name;
    std::function<uint64(ByteCursor&)> Read;
    uint64 Expected;
    uint64 Width;
};

// Each read at offset 1 of Sample, and the same read with one byte too few.
TEST(ByteCursorTest, NumbersReadInTheirByteOrderAndFailWhenShort) {
    const NumberCase cases[] = {
        {"U8", [](ByteCursor& c) { return (uint64)c.U8(); }, 0x02, 1},
        {"U16", [](ByteCursor& c) { return (uint64)c.U16(); }, 0x0302, 2},
        {"U32", [](ByteCursor& c) { return (uint64)c.U32(); }, 0x05040302, 4},
        {"U64", [](ByteCursor& c) { return c.U64(); }, 0x0908070605040302ull, 8},
        {"U16BE", [](ByteCursor& c) { return (uint64)c.U16BE(); }, 0x0203, 2},
        {"U32BE", [](ByteCursor& c) { return (uint64)c.U32BE(); }, 0x02030405, 4},
        {"U64BE", [](ByteCursor& c) { return c.U64BE(); }, 0x0203040506070809ull, 8},
        {"I16BE", [](ByteCursor& c) { return (uint64)(uint16)c.I16BE(); }, 0x0203, 2},
    };
    for (const NumberCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // Exactly enough bytes: U32 gets 1 + 4 = 5 and must end at position 5 without failing.
        ByteCursor whole(Sample, 1 + test.Width, "whole");
        whole.Skip(1);
        EXPECT_EQ(test.Read(whole), test.Expected);
        EXPECT_FALSE(whole.Failed());
        EXPECT_EQ(whole.Position(), 1 + test.Width);

        // One byte fewer, so Width - 1 remain after the skip; for U8 that is none.
        ByteCursor cut(Sample, test.Width, "cut");
        cut.Skip(1);
        EXPECT_EQ(test.Read(cut), 0u);
        EXPECT_TRUE(cut.Failed());
        EXPECT_EQ(cut.Position(), 1u) << "a failed read keeps the position";
        EXPECT_EQ(cut.FailedAt(), 1u);
    }
}

TEST(ByteCursorTest, SignedAndFloatingValuesKeepTheirBits) {
    // FE FF is -2 with the low byte first, 00 00 80 3F and 3F 80 00 00 are 1.0f (0x3F800000) in
    // the two byte orders, and the last FF is -1. The reads must keep this order, as each starts
    // where the one before ended.
    const uint8 bytes[] = {0xFE, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x3F, 0x80, 0x00, 0x00, 0xFF};
    ByteCursor c(bytes, sizeof bytes);
    EXPECT_EQ(c.I16(), -2);
    EXPECT_EQ(c.F32(), 1.0f);
    EXPECT_EQ(c.F32BE(), 1.0f);
    EXPECT_EQ(c.I8(), -1);
    EXPECT_TRUE(c.AtEnd());
    EXPECT_FALSE(c.Failed());
}

TEST(ByteCursorTest, TheFirstFailureIsKeptAndEveryLaterReadFails) {
    ByteCursor c(Sample, sizeof Sample, "Data/level.bin");
    c.Skip(6);
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_STREQ(c.Reason(), ByteCursor::CutShort);
    // A bare read can only give the general reason CutShort. The first Fail after it puts a
    // precise reason in its place, and from then on the reason is fixed; the offset stays that of
    // the failed read.
    EXPECT_FALSE(c.Fail("the frame table runs past the end"));
    EXPECT_STREQ(c.Reason(), "the frame table runs past the end") << "what the bare read was reading";
    EXPECT_FALSE(c.Fail("a later reason"));
    EXPECT_STREQ(c.Reason(), "the frame table runs past the end");
    EXPECT_EQ(c.FailedAt(), 6u);
    // Bytes remain, but a failed cursor reads none of them.
    EXPECT_EQ(c.U8(), 0u);
    // Three bytes lie beyond position 6, but a failed cursor reports 0, so a loop that runs while
    // bytes remain comes to an end.
    EXPECT_EQ(c.Remaining(), 0u);
    EXPECT_FALSE(c.Seek(0));
}

TEST(ByteCursorTest, ReportNamesTheFileTheReasonAndTheOffsetOnce) {
    LogCapture log;
    ByteCursor c(Sample, sizeof Sample, "Data/level.bin");
    EXPECT_FALSE(c.Report()) << "nothing failed, nothing logged";
    c.Skip(4);
    // Need takes a count and a unit size: 3 x 2 = 6 bytes, one more than the 5 left after the
    // skip.
    c.Need(3, 2, "cut short in the frame table");
    EXPECT_FALSE(c.Report());
    // The repeated call must log nothing more, so code at several levels can report the same
    // failure.
    c.Report();
    EXPECT_EQ(log.Errors(), 1);
    EXPECT_TRUE(log.Contains("Could not read \"Data/level.bin\": cut short in the frame table at byte 4 of 9!"))
        << log.Text();
}

TEST(ByteCursorTest, FitsChecksCountsWithoutOverflow) {
    ByteCursor c(Sample, sizeof Sample);
    c.Skip(1);
    // Eight bytes remain after the skip. 2^62 x 4 is 2^64, which wraps to 0, so comparing a plain
    // product would accept it. A unit of 0 needs no bytes and must fit, so a check that divides by
    // the unit has to treat it apart.
    struct {
        uint64 Count, Unit;
        bool Fits;
    } cases[] = {
        {8, 1, true}, {9, 1, false}, {4, 2, true}, {5, 2, false}, {0, 100, true}, {8, 0, true},
        {~0ull, 8, false}, {1ull << 62, 4, false}, // count x unit wraps to a small number
    };
    for (const auto& test : cases) {
        EXPECT_EQ(c.Fits(test.Count, test.Unit), test.Fits) << test.Count << " x " << test.Unit;
    }
    EXPECT_FALSE(c.Failed()) << "Fits only asks";
    EXPECT_FALSE(c.Need(1ull << 62, 4));
    EXPECT_TRUE(c.Failed());
    // Refusing even zero bytes means that one Need also answers for the reads before it.
    EXPECT_FALSE(c.Need(0, 4)) << "nothing is needed of a failed cursor";
}

// All cases start at position 2 with 7 bytes left. Adding ~0ull to the position would wrap round
// to 1, which looks valid, so the count has to be compared with what remains.
TEST(ByteCursorTest, MovingStaysWithinTheBytes) {
    struct {
        const char* Name;
        std::function<bool(ByteCursor&)> Move;
        bool Moves;
        uint64 Position;
    } cases[] = {
        {"seek to the end", [](ByteCursor& c) { return c.Seek(9); }, true, 9},
        {"seek past the end", [](ByteCursor& c) { return c.Seek(10); }, false, 2},
        {"skip what remains", [](ByteCursor& c) { return c.Skip(7); }, true, 9},
        {"skip one more", [](ByteCursor& c) { return c.Skip(8); }, false, 2},
        {"skip a huge count", [](ByteCursor& c) { return c.Skip(~0ull); }, false, 2},
        {"take all", [](ByteCursor& c) { return c.Take(7) == Sample + 2; }, true, 9},
        {"take too many", [](ByteCursor& c) { return c.Take(8) != NULL; }, false, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        ByteCursor c(Sample, sizeof Sample);
        c.Skip(2);
        EXPECT_EQ(test.Move(c), test.Moves);
        EXPECT_EQ(c.Failed(), !test.Moves);
        EXPECT_EQ(c.Position(), test.Position);
    }
}

TEST(ByteCursorTest, ReadCopiesOrZeroes) {
    // The 0xAA filling proves that the zeroes come from the failed Read, which clears all four
    // bytes and does not copy the three it has.
    uint8 out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    ByteCursor c(Sample, 3);
    EXPECT_FALSE(c.Read(out, 4));
    EXPECT_EQ(std::vector<uint8>(out, out + 4), std::vector<uint8>(4, 0));
    ByteCursor d(Sample, 3);
    EXPECT_TRUE(d.Read(out, 3));
    EXPECT_EQ(out[2], 3);
}

TEST(ByteCursorTest, TextsAreViewsThatEndWhereTheFormatSays) {
    // The literal is split before 12345 because "\012" would be read as one octal escape. The
    // counts are one, two and four bytes wide, low byte first. The count of 3 covers "xy" and a
    // NUL, and the view stops before that NUL.
    const char bytes[] = "ab\0cdef\0\x03xy\0\x02\0zq" "\x05\0" "12345" "\x02\0\0\0" "ok";
    // Leaves out the NUL that ends the literal itself; with it one byte would remain and AtEnd
    // would be false.
    ByteCursor c(bytes, sizeof bytes - 1);
    EXPECT_EQ(c.Text(), "ab");
    EXPECT_EQ(c.FixedText(3), "cde");
    EXPECT_EQ(c.FixedText(2), "f") << "ends at its NUL, the field is stepped past whole";
    EXPECT_EQ(c.Text8(), "xy");
    EXPECT_EQ(c.Text16(), "zq");
    EXPECT_EQ(c.Text16(), "12345");
    EXPECT_EQ(c.Text32(), "ok");
    EXPECT_TRUE(c.AtEnd());
    EXPECT_FALSE(c.Failed());

    struct {
        const char* Name;
        const char* Bytes;
        size_t Size;
        std::function<std::string_view(ByteCursor&)> Read;
    } cut[] = {
        {"no NUL", "abc", 3, [](ByteCursor& c) { return c.Text(); }},
        {"field past the end", "abc", 3, [](ByteCursor& c) { return c.FixedText(4); }},
        {"count past the end", "\x04" "abc", 4, [](ByteCursor& c) { return c.Text8(); }},
        {"count cut short", "\x04", 1, [](ByteCursor& c) { return c.Text16(); }},
        {"huge count", "\xFF\xFF\xFF\xFF" "abc", 7, [](ByteCursor& c) { return c.Text32(); }},
    };
    for (const auto& test : cut) {
        SCOPED_TRACE(test.Name);
        ByteCursor d(test.Bytes, test.Size);
        EXPECT_TRUE(test.Read(d).empty());
        // An empty view may also be a valid empty text, so only Failed tells the two apart.
        EXPECT_TRUE(d.Failed());
    }
}

TEST(ByteCursorTest, NewTextCopiesAView) {
    // The view covers two of three bytes and has no NUL after them, so the copy must add one. The
    // caller frees the copy with Memory::Free.
    char* text = ByteCursor::NewText(std::string_view("abc", 2));
    EXPECT_STREQ(text, "ab");
    Memory::Free(text);
    // A view without data still gives an allocated empty text, not null, and it is freed the same
    // way.
    text = ByteCursor::NewText(std::string_view());
    EXPECT_STREQ(text, "");
    Memory::Free(text);
}

TEST(ByteCursorTest, MatchStepsPastEqualBytesOnly) {
    ByteCursor c("ZPAL\x01", 5);
    EXPECT_FALSE(c.Match("ZPAX", 4));
    // Asking for six bytes when five exist counts as a mismatch, not a failure, so a reader can
    // try several signatures in turn.
    EXPECT_FALSE(c.Match("ZPAL\x01\x02", 6));
    EXPECT_EQ(c.Position(), 0u);
    EXPECT_TRUE(c.Match("ZPAL", 4));
    EXPECT_EQ(c.U8(), 1);
    EXPECT_FALSE(c.Failed()) << "a mismatch is the reader's to report";
}

TEST(ByteCursorTest, APartReportsOffsetsInTheWholeFile) {
    ByteCursor file(Sample, sizeof Sample, "pack.bin");
    file.Skip(2);
    // The part covers bytes 2 to 5 and has its own position, while the file moves on to 6. After
    // U16 two bytes are left in the part, so U32 fails at file offset 2 + 2 = 4, and that failure
    // does not reach the file's cursor.
    ByteCursor chunk = file.Part(4);
    EXPECT_EQ(file.Position(), 6u);
    EXPECT_EQ(chunk.Size(), 4u);
    EXPECT_EQ(chunk.U16(), 0x0403);
    EXPECT_EQ(chunk.U32(), 0u);
    EXPECT_EQ(chunk.FailedAt(), 4u);
    EXPECT_STREQ(chunk.File(), "pack.bin");
    EXPECT_FALSE(file.Failed());

    // Only 9 - 6 = 3 bytes remain. A part that does not fit fails both cursors, so neither can go
    // on reading.
    ByteCursor past = file.Part(4);
    EXPECT_TRUE(past.Failed());
    EXPECT_TRUE(file.Failed());
    EXPECT_EQ(past.Remaining(), 0u);
}

// Null data overrides the size of 100 passed with it. Take(0) still gives a non-null pointer,
// which keeps null as the sign of failure.
TEST(ByteCursorTest, NoBytesReadAsAnEmptyFile) {
    ByteCursor c(NULL, 100);
    EXPECT_EQ(c.Size(), 0u);
    EXPECT_NE(c.Take(0), nullptr);
    EXPECT_EQ(c.U8(), 0);
    EXPECT_TRUE(c.Failed());
}

// These helpers get a bare pointer and no size, so the caller must first make sure of the 2, 4 or
// 8 bytes.
TEST(ByteCursorTest, UncheckedHelpersDecodeTakenBytes) {
    EXPECT_EQ(ByteCursor::LE16(Sample), 0x0201);
    EXPECT_EQ(ByteCursor::LE32(Sample), 0x04030201u);
    EXPECT_EQ(ByteCursor::LE64(Sample), 0x0807060504030201ull);
    EXPECT_EQ(ByteCursor::BE16(Sample), 0x0102);
    EXPECT_EQ(ByteCursor::BE32(Sample), 0x01020304u);
    EXPECT_EQ(ByteCursor::BE64(Sample), 0x0102030405060708ull);
}

} // namespace
