/*
 * Checks ReadCompressed on blocks made of an 8-byte header and zlib data, running each test on
 * three kinds of stream. Open presents the same input through the chosen kind, so one set of
 * expectations holds for all. Without a capacity the size stored in the header sets how many bytes
 * must come out; with one, the caller's capacity is the limit. Most outputs go into a buffer with
 * guard bytes behind it, so a write beyond the limit is seen.
 */
#include "StreamTestUtils.h"

#include <Engine/IO/FileStream.h>
#include <Engine/IO/SDLStream.h>

namespace {

// MemoryStream inflates straight from its block; the file streams take the
// general path through ReadBytes. Both must read the same blocks alike.
enum StreamKind { MEMORY, FILE_STREAM, SDL_STREAM };

class CompressedBlock : public ::testing::TestWithParam<StreamKind> {
protected:
    // Copies the input into the fixture first, so that the memory stream still has its bytes after
    // Open returns. The next Open overwrites Data and block.bin, so a test closes one stream
    // before it opens another.
    Stream* Open(const Bytes& bytes) {
        Data = bytes;
        if (GetParam() == MEMORY)
            return Borrow(Data);
        std::string path = Dir.File("block.bin");
        WriteTextFile(path, std::string(Data.begin(), Data.end()));
        if (GetParam() == FILE_STREAM)
            return FileStream::New(path.c_str(), FileStream::READ_ACCESS);
        return SDLStream::New(path.c_str(), 0);
    }
    TempDir Dir;
    Bytes Data;
};

// Output buffer with a guard region after the capacity, to show that an
// inflate never writes past what the caller gave.
struct Guarded {
    explicit Guarded(size_t capacity) : Capacity(capacity), Bytes(capacity + 64, 0xCD) {}
    uint8* Data() { return Bytes.data(); }
    // Capacity and guard are filled alike, so a start below the capacity also checks unused
    // output: from 40 with a capacity of 100 it covers 60 unused bytes and 64 guard bytes.
    bool GuardIntact(size_t from) const {
        for (size_t i = from; i < Bytes.size(); i++) {
            if (Bytes[i] != 0xCD)
                return false;
        }
        return true;
    }
    size_t Capacity;
    std::vector<uint8> Bytes;
};

TEST_P(CompressedBlock, RoundTripLeavesTheStreamAfterTheZlibBytes) {
    Bytes payload = Pattern(1000);
    Bytes zlib = Compress(payload);
    Bytes input = Block(zlib, 1000);
    // A byte after the block shows where the stream stands once the block is read.
    input.push_back('N');
    Stream* stream = Open(input);
    ASSERT_NE(stream, nullptr);

    Guarded out(1000);
    EXPECT_EQ(stream->ReadCompressed(out.Data()), 1000u);
    EXPECT_EQ(Bytes(out.Data(), out.Data() + 1000), payload);
    EXPECT_TRUE(out.GuardIntact(1000));
    // 8 is the header's two four-byte fields. A stream that reads its input in larger pieces must
    // step back to this point, or the next read misses the marker.
    EXPECT_EQ(stream->Position(), 8 + zlib.size());
    EXPECT_EQ(stream->ReadByte(), 'N');
    stream->Close();
}

TEST_P(CompressedBlock, ConsecutiveBlocksReadInTurn) {
    Bytes first = Pattern(300), second = BytesOf("second block");
    Bytes input = Block(Compress(first), 300);
    Bytes more = Block(Compress(second), (uint32)second.size());
    input.insert(input.end(), more.begin(), more.end());
    Stream* stream = Open(input);
    ASSERT_NE(stream, nullptr);
    Bytes a(300), b(second.size());
    EXPECT_EQ(stream->ReadCompressed(a.data(), a.size()), a.size());
    // The second header is found only if the first read ended exactly at its block's end.
    EXPECT_EQ(stream->ReadCompressed(b.data(), b.size()), b.size());
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    EXPECT_EQ(stream->Position(), input.size());
    stream->Close();
}

TEST_P(CompressedBlock, CapacityFormReturnsTheCapacityAndLeavesTheRestAlone) {
    Bytes payload = Pattern(40);
    Stream* stream = Open(Block(Compress(payload), 40));
    Guarded out(100);
    // Success returns the capacity, 100, and not the 40 bytes decoded, so a caller cannot learn
    // the real size from it.
    EXPECT_EQ(stream->ReadCompressed(out.Data(), 100), 100u);
    EXPECT_EQ(Bytes(out.Data(), out.Data() + 40), payload);
    EXPECT_TRUE(out.GuardIntact(40));
    stream->Close();
}

TEST_P(CompressedBlock, CapacityFormNeverWritesPastTheCapacity) {
    Bytes payload = Pattern(4000);
    Stream* stream = Open(Block(Compress(payload), 4000));
    Guarded out(10);
    // 4000 bytes do not fit in 10, so the read fails with 0. The first 10 bytes may have been
    // written by then, which is why the check starts at 10.
    EXPECT_EQ(stream->ReadCompressed(out.Data(), 10), 0u);
    EXPECT_TRUE(out.GuardIntact(10));
    stream->Close();
}

// With no zlib data the header decides: a claim of 0 bytes succeeds and returns the capacity of
// 16, a claim of 5 fails with 0. The header is consumed either way.
TEST_P(CompressedBlock, EmptyBlockLeavesTheOutputUnchanged) {
    struct Case {
        const char* Name;
        uint32 Claimed;
        size_t Expected;
    };
    const Case cases[] = {
        {"claims nothing", 0, 16},
        {"claims bytes it does not hold", 5, 0},
    };
    for (const Case& c : cases) {
        Bytes input = Block({}, c.Claimed);
        Stream* stream = Open(input);
        Guarded out(16);
        EXPECT_EQ(stream->ReadCompressed(out.Data(), 16), c.Expected) << c.Name;
        EXPECT_TRUE(out.GuardIntact(0)) << c.Name;
        EXPECT_EQ(stream->Position(), 8u) << c.Name;
        stream->Close();
    }
}

// Every malformed block fails in both forms, with nothing written past the
// capacity and no huge allocation.
TEST_P(CompressedBlock, MalformedBlocksFail) {
    Bytes payload = Pattern(500);
    Bytes zlib = Compress(payload);
    struct Case {
        const char* Name;
        Bytes Input;
    };
    // Replaces the first header field, low byte first. The field also counts the four bytes of the
    // stored size, so zlib.size() + 4 would be right, + 5 reaches one byte past the end, and 3
    // cannot even hold the stored size.
    auto withBlockSize = [&](uint32 blockSize) {
        Bytes input = Block(zlib, 500);
        for (int i = 0; i < 4; i++)
            input[i] = (uint8)(blockSize >> (8 * i));
        return input;
    };
    // Removes the four-byte checksum and the last two bytes of deflate data.
    Bytes truncated(zlib.begin(), zlib.end() - 6);
    Bytes corrupt = zlib;
    corrupt[0] ^= 0xFF; // the zlib header no longer checks
    Bytes damaged = zlib;
    // Starts after the two-byte zlib header and stops before the checksum, so that the deflate
    // data alone is damaged.
    for (size_t i = 4; i < damaged.size() - 4; i += 3)
        damaged[i] ^= 0x5A;
    Bytes badChecksum = zlib;
    // The payload still inflates in full here, and the error appears only at the very end, so all
    // 500 bytes may already be in the buffer when 0 is returned.
    badChecksum.back() ^= 1;
    std::vector<Case> cases = {
        {"block size 0", withBlockSize(0)},
        {"block size 3", withBlockSize(3)},
        {"block size beyond the stream", withBlockSize((uint32)zlib.size() + 5)},
        {"block size of 4 GiB", withBlockSize(0xFFFFFFFF)},
        {"header cut short", Bytes{0x10, 0, 0, 0, 0}},
        {"no header", Bytes{}},
        {"zlib stream cut short", Block(truncated, 500)},
        {"zlib header damaged", Block(corrupt, 500)},
        {"deflate data damaged", Block(damaged, 500)},
        {"checksum wrong", Block(badChecksum, 500)},
    };
    for (const Case& c : cases) {
        Stream* stream = Open(c.Input);
        ASSERT_NE(stream, nullptr) << c.Name;
        Guarded out(500);
        EXPECT_EQ(stream->ReadCompressed(out.Data(), 500), 0u) << c.Name;
        EXPECT_TRUE(out.GuardIntact(500)) << c.Name;
        // The other form must see the same header, wherever the failed read left the position.
        stream->Seek(0);
        EXPECT_EQ(stream->ReadCompressed(out.Data()), 0u) << c.Name;
        EXPECT_TRUE(out.GuardIntact(500)) << c.Name;
        stream->Close();
    }
}

TEST_P(CompressedBlock, StoredSizeFormFailsWhenTheDataDoesNotMatchTheStoredSize) {
    Bytes payload = Pattern(200);
    struct Case {
        const char* Name;
        uint32 Stored;
    };
    const Case cases[] = {
        {"stored size larger than the data", 300},
        {"stored size smaller than the data", 100},
    };
    for (const Case& c : cases) {
        Stream* stream = Open(Block(Compress(payload), c.Stored));
        // This form is not told the buffer's size, so the buffer must hold the stored size. The
        // 200 bytes of data fall short of 300 and overflow 100, and both must give 0.
        Guarded out(c.Stored);
        EXPECT_EQ(stream->ReadCompressed(out.Data()), 0u) << c.Name;
        EXPECT_TRUE(out.GuardIntact(c.Stored)) << c.Name;
        stream->Close();
    }
}

TEST_P(CompressedBlock, IncompressibleDataStoredLargerThanItself) {
    Bytes payload(2000);
    uint32 seed = 12345;
    // A fixed seed gives the same noise on each run. Bits 16 to 23 are taken because the lowest
    // bits of such a generator repeat after a few steps.
    for (uint8& byte : payload) {
        seed = seed * 1103515245 + 12345;
        byte = (uint8)(seed >> 16);
    }
    Bytes zlib = Compress(payload, Z_BEST_COMPRESSION);
    // Guards the premise: if the data did shrink, the test would no longer cover a block larger
    // than its output.
    ASSERT_GT(zlib.size(), payload.size());
    Stream* stream = Open(Block(zlib, 2000));
    Bytes out(2000);
    EXPECT_EQ(stream->ReadCompressed(out.data()), 2000u);
    EXPECT_EQ(out, payload);
    stream->Close();
}

// Indexed by the enum value, so the names must keep the order of StreamKind. They become part of
// the test names, where only letters, digits and underscores may be used.
static std::string KindName(const ::testing::TestParamInfo<StreamKind>& info) {
    const char* names[] = {"Memory", "File", "SDL"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Streams, CompressedBlock, ::testing::Values(MEMORY, FILE_STREAM, SDL_STREAM), KindName);

} // namespace
