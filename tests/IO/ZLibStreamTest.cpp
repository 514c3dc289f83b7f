/*
 * Tests inflating zlib data twice over: through the static Decompress, which works on plain
 * buffers and reports a status and a byte count, and through ZLibStream, which in mode 1 inflates
 * its source when it is created. After that the stream reads from its own buffer and does not take
 * new writes. The source stays with the caller, who closes it whether or not a stream was made.
 */
#include "StreamTestUtils.h"

#include <Engine/IO/Compression/ZLibStream.h>

namespace {

TEST(ZLibDecompress, ReportsWhetherTheStreamInflatedCompletely) {
    Bytes payload = Pattern(700);
    Bytes zlib = Compress(payload);
    // Only the last byte of the closing checksum is lost. The 700 bytes still come out, but the
    // stream is incomplete, which is why that row expects both a full count and Z_BUF_ERROR.
    Bytes truncated(zlib.begin(), zlib.end() - 1);
    Bytes corrupt = zlib;
    // The two header bytes, read as a big-endian number, must be a multiple of 31; flipping one
    // bit breaks that before any data is inflated.
    corrupt[1] ^= 0x01; // header check bits
    Bytes trailing = zlib;
    trailing.insert(trailing.end(), {1, 2, 3});

    // A stream made with a preset dictionary, which is never supplied.
    Bytes withDictionary(1024);
    {
        z_stream zs = {};
        ASSERT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
        const char dictionary[] = "dictionary";
        // Has to come after deflateInit and before the first deflate, so that the header records
        // the need for a dictionary.
        deflateSetDictionary(&zs, (const Bytef*)dictionary, sizeof dictionary);
        zs.next_in = payload.data();
        zs.avail_in = (uInt)payload.size();
        zs.next_out = withDictionary.data();
        zs.avail_out = (uInt)withDictionary.size();
        ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
        // The output size is taken from zs before deflateEnd releases its state.
        withDictionary.resize(zs.total_out);
        deflateEnd(&zs);
    }

    struct Case {
        const char* Name;
        Bytes Source;
        size_t Capacity;
        int Status;
        size_t Written;
    };
    const Case cases[] = {
        {"exact capacity", zlib, 700, 0, 700},
        {"spare capacity", zlib, 1000, 0, 700},
        {"bytes after the stream are ignored", trailing, 700, 0, 700},
        {"capacity too small", zlib, 699, Z_BUF_ERROR, 699},
        {"no capacity", zlib, 0, Z_BUF_ERROR, 0},
        {"stream cut short", truncated, 700, Z_BUF_ERROR, 700},
        {"no source bytes", {}, 700, Z_BUF_ERROR, 0},
        {"damaged header", corrupt, 700, Z_DATA_ERROR, 0},
        {"preset dictionary", withDictionary, 700, Z_DATA_ERROR, 0},
    };
    for (const Case& c : cases) {
        Bytes source = c.Source;
        // 32 guard bytes follow the stated capacity, and the fill shows which bytes were touched.
        std::vector<uint8> out(c.Capacity + 32, 0xCD);
        // An unlikely starting value, so that the count is seen to be set on failure as well.
        size_t written = 12345;
        int status = ZLibStream::Decompress(out.data(), c.Capacity, source.data(), source.size(), &written);
        EXPECT_EQ(status, c.Status) << c.Name;
        EXPECT_EQ(written, c.Written) << c.Name;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.Written), Bytes(payload.begin(), payload.begin() + c.Written))
            << c.Name;
        // Starts at Written, not at Capacity, so unused room inside the buffer must stay untouched
        // too.
        for (size_t i = c.Written; i < out.size(); i++)
            ASSERT_EQ(out[i], 0xCD) << c.Name << " byte " << i;
    }
}

TEST(ZLibDecompress, NullBuffersAreEmpty) {
    Bytes zlib = Compress({});
    EXPECT_EQ(ZLibStream::Decompress(NULL, 0, zlib.data(), zlib.size()), 0);
    // A null source counts as no input despite the length of 10, giving the same status as an
    // empty one.
    EXPECT_EQ(ZLibStream::Decompress(NULL, 10, NULL, 10), Z_BUF_ERROR);
}

// Mode 1 input: big-endian uncompressed size, then the zlib stream.
static Bytes ModeOneInput(const Bytes& payload, uint32 claimed) {
    Bytes input;
    // The claimed size is a separate argument so that tests can make it disagree with the payload.
    AppendUInt32BE(&input, claimed);
    Bytes zlib = Compress(payload);
    input.insert(input.end(), zlib.begin(), zlib.end());
    return input;
}

TEST(ZLibStream, ModeOneInflatesTheSourceIntoAReadableStream) {
    Bytes payload = Pattern(5000);
    Bytes input = ModeOneInput(payload, 5000);
    MemoryStream* source = Borrow(input);
    ZLibStream* stream = ZLibStream::New(source, 1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Source, source);
    EXPECT_EQ(stream->Length(), 5000u);
    EXPECT_EQ(stream->Position(), 0u);
    // The top byte is cast first because shifting a promoted int by 24 could overflow into its
    // sign bit.
    EXPECT_EQ(stream->ReadUInt32(), payload[0] | (payload[1] << 8) | (payload[2] << 16) | ((uint32)payload[3] << 24));
    EXPECT_EQ(stream->Position(), 4u);
    stream->Seek(4990);
    EXPECT_EQ(Rest(stream), Bytes(payload.end() - 10, payload.end()));
    stream->SeekEnd(-2);
    EXPECT_EQ(stream->Position(), 4998u);
    // 4998 - 5000 is below zero, and here the position stops at 0, unlike a memory stream's.
    stream->Skip(-5000);
    EXPECT_EQ(stream->Position(), 0u);
    uint8 byte = 1;
    EXPECT_EQ(stream->WriteBytes(&byte, 1), 0u);
    stream->Close();
    // The source is not the stream's to close.
    EXPECT_EQ(source->Position(), input.size());
    source->Close();
}

TEST(ZLibStream, ModeOneReadsFromTheSourcesPosition) {
    Bytes payload = BytesOf("after a prefix");
    Bytes input = BytesOf("xyz");
    Bytes rest = ModeOneInput(payload, (uint32)payload.size());
    input.insert(input.end(), rest.begin(), rest.end());
    MemoryStream* source = Borrow(input);
    // The size field is read from the current position, so the stream must start past the
    // three-byte prefix.
    source->Seek(3);
    ZLibStream* stream = ZLibStream::New(source, 1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(Rest(stream), payload);
    stream->Close();
    source->Close();
}

TEST(ZLibStream, ModeOneRefusesSourcesThatDoNotInflateToTheirSize) {
    Bytes payload = Pattern(100);
    Bytes truncated = ModeOneInput(payload, 100);
    truncated.resize(truncated.size() - 3);
    struct Case {
        const char* Name;
        Bytes Input;
    };
    // The claimed size has to match exactly: 101 and 99 both fail for 100 bytes. Deflate expands
    // at most about 1032 to 1, so 0xFFFFFFFF is far out of reach of this short input.
    const Case cases[] = {
        {"too short for the size", {0, 0, 1}},
        {"size larger than the data", ModeOneInput(payload, 101)},
        {"size smaller than the data", ModeOneInput(payload, 99)},
        {"size no zlib stream can reach", ModeOneInput(payload, 0xFFFFFFFF)},
        {"stream cut short", truncated},
    };
    for (const Case& c : cases) {
        Bytes input = c.Input;
        MemoryStream* source = Borrow(input);
        EXPECT_EQ(ZLibStream::New(source, 1), nullptr) << c.Name;
        source->Close();
    }
}

TEST(ZLibStream, OtherModesGiveAnEmptyStream) {
    Bytes input = ModeOneInput(Pattern(10), 10);
    MemoryStream* source = Borrow(input);
    for (uint32 mode : {0u, 2u, 0xFFFFFFFFu}) {
        ZLibStream* stream = ZLibStream::New(source, mode);
        ASSERT_NE(stream, nullptr) << mode;
        EXPECT_EQ(stream->Mode, mode);
        EXPECT_EQ(stream->Length(), 0u);
        EXPECT_EQ(Rest(stream), Bytes());
        stream->Close();
    }
    // Modes other than 1 do not read the source at all.
    EXPECT_EQ(source->Position(), 0u);
    source->Close();
    EXPECT_EQ(ZLibStream::New(NULL, 1), nullptr);
}

TEST(ZLibStream, MemberDecompressFillsTheBuffer) {
    Bytes payload = Pattern(64);
    Bytes zlib = Compress(payload);
    // The stream first holds 64 zeros, so the pattern read back later can only come from the
    // member call.
    Bytes input = ModeOneInput(Bytes(64, 0), 64);
    MemoryStream* source = Borrow(input);
    ZLibStream* stream = ZLibStream::New(source, 1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Decompress(zlib.data(), zlib.size()), 0);
    // Decompress replaced the buffer without moving the position, so reading starts at its first
    // byte.
    EXPECT_EQ(Rest(stream), payload);
    stream->Close();
    source->Close();
}

} // namespace
