/*
 * Feeds small hand-built inputs to the run-length, LZ11 and Huffman decoders and compares what
 * comes out byte for byte. The tables name a decoder per row, and Check calls it through one
 * shared signature on freshly allocated blocks. Rows with Ok false pin the returned false alone,
 * so a decoder may leave partial output behind when it refuses. The LZSS test inspects its own
 * output buffer instead.
 */
#include "StreamTestUtils.h"

#include <Engine/IO/Compression/Huffman.h>
#include <Engine/IO/Compression/LZ11.h>
#include <Engine/IO/Compression/LZSS.h>
#include <Engine/IO/Compression/RunLength.h>

#include <memory>

namespace {

typedef bool (*Decoder)(uint8*, size_t, uint8*, size_t);

struct DecodeCase {
    const char* Name;
    Decoder Decode;
    Bytes Input;
    size_t Wanted;
    bool Ok;
    Bytes Output; // checked when Ok
};

// Input and output live in blocks of exactly their size, so any read or
// write outside them shows under the address sanitizer.
static void Check(const DecodeCase& c) {
    std::unique_ptr<uint8[]> input(new uint8[c.Input.size() ? c.Input.size() : 1]);
    std::unique_ptr<uint8[]> output(new uint8[c.Wanted ? c.Wanted : 1]);
    // data() of an empty vector may be null, which memcpy does not accept even for zero bytes.
    if (!c.Input.empty())
        memcpy(input.get(), c.Input.data(), c.Input.size());
    // No expected output contains 0xEE, so a byte the decoder claims but leaves unwritten fails
    // the comparison.
    memset(output.get(), 0xEE, c.Wanted);
    EXPECT_EQ(c.Decode(input.get(), c.Input.size(), output.get(), c.Wanted), c.Ok) << c.Name;
    if (c.Ok)
        EXPECT_EQ(Bytes(output.get(), output.get() + c.Wanted), c.Output) << c.Name;
}

TEST(RunLengthDecompress, RunsLiteralsAndBounds) {
    // A control byte with its top bit set repeats the next byte (low seven bits + 3) times: 0x82
    // gives 5. Otherwise (value + 1) literals follow: 0x02 gives 3. In the row 0x80, 'x', 0x00,
    // three bytes come out and 0x00 then asks for a literal that is not there.
    const DecodeCase cases[] = {
        {"a run with padding", RunLength::Decompress, {0x82, 0x41, 0x00}, 5, true, Bytes(5, 0x41)},
        {"a run without padding", RunLength::Decompress, {0x82, 0x41}, 5, false, {}},
        {"a run cut to the output", RunLength::Decompress, {0xFF, 0x41, 0x00}, 3, true, Bytes(3, 0x41)},
        {"literals", RunLength::Decompress, {0x02, 'a', 'b', 'c', 0x00}, 3, true, BytesOf("abc")},
        {"literals then a run", RunLength::Decompress, {0x01, 'a', 'b', 0x80, 'c', 0x00}, 5, true,
            BytesOf("abccc")},
        {"literals cut to the output", RunLength::Decompress, {0x7F, 'a', 'b'}, 2, true, BytesOf("ab")},
        {"literals past the input's end", RunLength::Decompress, {0x05, 'a', 'b'}, 6, false, {}},
        {"input ends after a block", RunLength::Decompress, {0x80, 'x', 0x00}, 6, false, {}},
        {"no input", RunLength::Decompress, {}, 1, false, {}},
        {"nothing wanted", RunLength::Decompress, {}, 0, true, {}},
    };
    for (const DecodeCase& c : cases)
        Check(c);
}

TEST(LZ11Decompress, LiteralsBackReferencesAndBounds) {
    // Both lengths include the leading literal: 1 + 17 and 1 + 273.
    Bytes longRun(18, 'a'), longerRun(274, 'a');
    // Flag bits are taken from the top, and a set bit marks a back-reference. 0x20 gives two
    // literals, then 0x30 0x01 copies 3 + 1 bytes from distance 1 + 1, overlapping its own output.
    // With 0x30 0x02 the distance is 3 while two bytes exist, so it is refused.
    const DecodeCase cases[] = {
        {"eight literals", LZ11::Decompress, {0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00}, 8, true,
            BytesOf("abcdefgh")},
        {"an overlapping back-reference", LZ11::Decompress, {0x20, 0x61, 0x62, 0x30, 0x01, 0x00}, 6, true,
            {0x61, 0x62, 0x61, 0x62, 0x61, 0x62}},
        {"the 17-based length form", LZ11::Decompress, {0x40, 'a', 0x00, 0x00, 0x00, 0x00}, 18, true, longRun},
        {"the 273-based length form", LZ11::Decompress, {0x40, 'a', 0x10, 0x00, 0x00, 0x00, 0x00}, 274, true,
            longerRun},
        {"a back-reference cut to the output", LZ11::Decompress, {0x40, 'a', 0x10, 0x00, 0x00, 0x00, 0x00}, 10,
            true, Bytes(10, 'a')},
        {"a back-reference before the output", LZ11::Decompress, {0x80, 0x30, 0x05, 0x00}, 4, false, {}},
        {"a distance one past what was written", LZ11::Decompress, {0x20, 'a', 'b', 0x30, 0x02, 0x00}, 6, false,
            {}},
        {"literals past the input's end", LZ11::Decompress, {0x00, 'a', 'b'}, 8, false, {}},
        {"a back-reference cut short", LZ11::Decompress, {0x40, 'a', 0x10, 0x00}, 20, false, {}},
        {"no input", LZ11::Decompress, {}, 1, false, {}},
        {"nothing wanted", LZ11::Decompress, {}, 0, true, {}},
    };
    for (const DecodeCase& c : cases)
        Check(c);
}

TEST(HuffmanDecompress, TreesBitsAndBounds) {
    // Tree of one node: 1 selects 'A', 0 selects 'B'.
    Bytes flat = {0x01, 0xC0, 'A', 'B'};
    // A = 1, B = 01, C = 00: the root's second child is a node at 3.
    Bytes deep = {0x02, 0x80, 'A', 0xC0, 'B', 'C'};
    auto with = [](Bytes tree, Bytes bits) {
        tree.insert(tree.end(), bits.begin(), bits.end());
        return tree;
    };
    // A first byte n means a tree of (n + 1) * 2 bytes. Bits come from little-endian 32-bit words,
    // top bit first, so 00 00 00 A4 reads as 1 01 00 1, which is A, B, C, A. 0x1F marks no leaf
    // and points outside its four-byte tree.
    const DecodeCase cases[] = {
        {"one level", Huffman::Decompress, with(flat, {0x00, 0x00, 0x00, 0x90}), 4, true, BytesOf("ABBA")},
        {"two levels", Huffman::Decompress, with(deep, {0x00, 0x00, 0x00, 0xA4}), 4, true, BytesOf("ABCA")},
        {"bits from a second word", Huffman::Decompress,
            with(flat, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}), 34, true,
            with(Bytes(32, 'A'), BytesOf("BB"))},
        {"bits run out", Huffman::Decompress, with(flat, {0x00, 0x00, 0x00, 0x90}), 33, false, {}},
        {"a partial word", Huffman::Decompress, with(flat, {0x00, 0x00, 0x90}), 1, false, {}},
        {"tree larger than the input", Huffman::Decompress, {0x05, 0xC0, 'A'}, 1, false, {}},
        {"child outside the tree", Huffman::Decompress, with({0x01, 0x1F, 'A', 'B'}, {0, 0, 0, 0x80}), 1,
            false, {}},
        {"no input", Huffman::Decompress, {}, 1, false, {}},
    };
    for (const DecodeCase& c : cases)
        Check(c);
}

TEST(LZSSDecompress, IsAPlaceholderThatWritesNothing) {
    uint8 input[] = {1, 2, 3};
    // The fill differs from the input's values, so copied bytes would show too.
    uint8 output[4] = {9, 9, 9, 9};
    EXPECT_TRUE(LZSS::Decompress(input, sizeof input, output, sizeof output));
    EXPECT_EQ(Bytes(output, output + 4), Bytes(4, 9));
}

} // namespace
