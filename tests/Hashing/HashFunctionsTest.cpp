/*
 * Pins the engine's hash functions to fixed values, so that any change in their results shows up
 * as a failure. Tables of inputs run through the form that takes a length and the zero-terminated
 * form, which must agree wherever the text holds no NUL. The chaining tests pass one call's result
 * to the next as its starting value, which continues the hash for FNV1A but not for CRC32. The
 * combined hash is checked against MD5 followed by CRC32, called by hand in that order.
 */
#include "TestUtils.h"

#include <Engine/Hashing/CRC32.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Hashing/FNV1A.h>
#include <Engine/Hashing/MD5.h>
#include <Engine/Hashing/Murmur.h>

#include <string>

namespace {

// A std::string lets a case hold NUL bytes, but such a case must give its length, since a plain
// literal would end at the first NUL.
struct HashCase {
    std::string data;
    uint32 expected;
};

// Reads exactly 16 bytes, the size of an MD5 digest, high half first: 0xd4 becomes "d4".
static std::string Hex(const uint8* digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; i++) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}

TEST(CRC32Test, StandardChecksums) {
    const HashCase cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"abc", 0x352441C2},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string("\x80", 1), 0x3FBA6CAD},
        {std::string("\0\1\2\3\4\5\6", 7), 0xAD5809F9},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(CRC32::EncryptData(c.data.data(), c.data.size()), c.expected) << c.data;
        // The zero-terminated form cannot see past a NUL, so the case that starts with one would
        // hash as empty text there.
        if (c.data.find('\0') == std::string::npos) {
            EXPECT_EQ(CRC32::EncryptString(c.data.c_str()), c.expected) << c.data;
            EXPECT_EQ(CRC32::EncryptString((char*)c.data.c_str()), c.expected) << c.data;
        }
    }
}

TEST(CRC32Test, ChainingTakesThePreviousResultAsTheRegister) {
    // The third argument is the starting register as it stands. 0xFFFFFFFF gives 0x352441C2, the
    // same as the plain call on "abc" in the table above, so it matches the default start.
    EXPECT_EQ(CRC32::EncryptData("abc", 3, 0), 0x359A672Fu);
    EXPECT_EQ(CRC32::EncryptData("abc", 3, 0xFFFFFFFF), 0x352441C2u);
    // A chained value is not the checksum of the joined data.
    uint32 chained = CRC32::EncryptData("c", 1, CRC32::EncryptData("ab", 2));
    // CRC-32 inverts its register at the end, so the value returned for "ab" is the complement of
    // the register that "c" would have to continue from.
    EXPECT_NE(chained, 0x352441C2u);
}

// Worked for the single byte 0x80: it widens to 0xFFFFFF80, 0x811C9DC5 XOR that is 0x7EE36245, and
// the low 32 bits of that times 0x01000193 are 0x04F3B29F. Bytes below 0x80 widen to themselves
// and give the standard values.
TEST(FNV1ATest, SignExtendedBytes) {
    const HashCase cases[] = {
        {"", 0x811C9DC5},
        {"a", 0xE40C292C},
        {"abc", 0x1A47E90B},
        {"Hello, world!", 0xED90F094},
        // Bytes from 0x80 up are XORed in sign-extended; standard FNV-1a of
        // the single byte 0x80 would be 0x850B939F.
        {std::string("\x80", 1), 0x04F3B29F},
        {std::string("\xFF\xFE", 2), 0x35790F10},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(FNV1A::EncryptData(c.data.data(), c.data.size()), c.expected) << c.data;
        EXPECT_EQ(FNV1A::EncryptString(c.data.c_str()), c.expected) << c.data;
        EXPECT_EQ(FNV1A::EncryptString((char*)c.data.c_str()), c.expected) << c.data;
    }
}

TEST(FNV1ATest, ChainingContinuesFromStart) {
    // An FNV-1a result is also its whole state, so adding "c" to the hash of "ab" gives the
    // table's value for "abc".
    EXPECT_EQ(FNV1A::EncryptData("c", 1, FNV1A::EncryptData("ab", 2)), 0x1A47E90Bu);
}

// The hash mixes four bytes at a time and then the 0 to 3 left over: "Hello, world!" is 13 bytes,
// three blocks and a tail of one.
TEST(MurmurTest, MurmurHash2WithEngineSeed) {
    // Every tail length 0..3 and a few whole blocks.
    const HashCase cases[] = {
        {"", 0x5C8EFDB6},
        {"a", 0x4B41757C},
        {"ab", 0xF9697493},
        {"abc", 0xFBB7B030},
        {"abcd", 0xE11CB673},
        {"abcde", 0x8F448D60},
        {"Hello, world!", 0xC1F4421F},
        {std::string("\x80", 1), 0x90556245},
        {std::string("\0\1\2\3\4\5\6", 7), 0xBFA048FE},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(Murmur::EncryptData(c.data.data(), c.data.size()), c.expected) << c.data;
        // Passing 0xDEADBEEF must equal leaving the seed out; the expected values depend on it.
        EXPECT_EQ(Murmur::EncryptData(c.data.data(), c.data.size(), 0xDEADBEEF), c.expected) << c.data;
        if (c.data.find('\0') == std::string::npos) {
            EXPECT_EQ(Murmur::EncryptString(c.data.c_str()), c.expected) << c.data;
        }
    }
}

// Empty input with seed 0 gives 0 because the state starts as seed XOR length, and the final
// shifts and multiplication keep zero at zero.
TEST(MurmurTest, OtherSeeds) {
    const HashCase cases[] = {
        {"", 0x00000000},
        {"a", 0x92685F5E},
        {"abc", 0x13577C9B},
        {"abcd", 0x26873021},
        {"Hello, world!", 0x403C1E05},
    };
    for (const HashCase& c : cases)
        EXPECT_EQ(Murmur::EncryptData(c.data.data(), c.data.size(), 0), c.expected) << c.data;
}

TEST(MurmurTest, UnalignedDataHashesTheSame) {
    char buffer[32];
    const char* text = "unaligned block reads";
    size_t length = strlen(text);
    uint32 expected = Murmur::EncryptData(text, length);
    // Four successive offsets cover every alignment to a four-byte word, wherever the buffer
    // itself lies. The text is 21 bytes, so offset 3 still fits in 32. Its NUL is not copied, so a
    // length must be passed.
    for (int offset = 0; offset < 4; offset++) {
        memcpy(buffer + offset, text, length);
        EXPECT_EQ(Murmur::EncryptData(buffer + offset, length), expected) << offset;
    }
}

// Padding adds one marker byte and an eight-byte length. 55 bytes therefore fill a 64-byte block
// exactly (55 + 1 + 8), while 56 need a second one; 119 and 120 repeat that edge one block later.
TEST(MD5Test, Rfc1321SuiteAndPaddingBoundaries) {
    struct Case {
        std::string data;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // Around the one-or-two padding blocks and whole-block inputs.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
    };
    for (const Case& c : cases) {
        uint8 out[16];
        // The call returns the pointer it was given, which lets its result go straight into Hex.
        EXPECT_EQ(MD5::EncryptData(out, c.data.data(), c.data.size()), out);
        EXPECT_EQ(Hex(out), c.digest) << c.data.size() << " bytes";
        // Clearing the buffer keeps the first digest from passing for the second if the next call
        // wrote nothing.
        memset(out, 0, sizeof out);
        EXPECT_EQ(MD5::EncryptString(out, c.data.c_str()), out);
        EXPECT_EQ(Hex(out), c.digest) << c.data.size() << " bytes";
    }
}

TEST(MD5Test, BodyProcessesWholeBlocksAndReturnsTheEnd) {
    uint8 data[130];
    memset(data, 'a', sizeof data);
    // MD5's standard starting state. Body updates the four words in place and adds no padding, so
    // they carry over from one call to the next.
    uint32 a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;
    // A trailing partial block is left alone.
    const void* end = MD5::Body(&a, &b, &c, &d, data, sizeof data);
    // 130 bytes are two blocks of 64 and 2 bytes over, so the end is at 128.
    EXPECT_EQ(end, (const void*)(data + 128));

    uint32 a2 = 0x67452301, b2 = 0xefcdab89, c2 = 0x98badcfe, d2 = 0x10325476;
    MD5::Body(&a2, &b2, &c2, &d2, data, 64);
    EXPECT_NE(a2, a); // one block differs from two
    // Continuing from the state after the first block must match the single call over both, since
    // the four words are all that passes between blocks.
    MD5::Body(&a2, &b2, &c2, &d2, data + 64, 64);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
    EXPECT_EQ(d2, d);
}

// The CRC32 runs over the 16 raw digest bytes, not over their 32 hex digits.
TEST(CombinedHashTest, CRC32OfTheMD5Digest) {
    EXPECT_EQ(CombinedHash::EncryptString("abc"), 0x84348B51u);
    EXPECT_EQ(CombinedHash::EncryptData("abc", 3), 0x84348B51u);
    const char* texts[] = {"", "Objects/Player", "Scripts/Main"};
    for (const char* text : texts) {
        uint8 digest[16];
        MD5::EncryptString(digest, text);
        EXPECT_EQ(CombinedHash::EncryptString(text), CRC32::EncryptData(digest, 16)) << text;
        EXPECT_EQ(CombinedHash::EncryptString((char*)text), CRC32::EncryptData(digest, 16)) << text;
    }
}

TEST(HashFunctionsTest, NullTextHashesLikeTheEmptyText) {
    EXPECT_EQ(CRC32::EncryptString((const char*)NULL), CRC32::EncryptString(""));
    EXPECT_EQ(FNV1A::EncryptString((const char*)NULL), FNV1A::EncryptString(""));
    EXPECT_EQ(Murmur::EncryptString((const char*)NULL), Murmur::EncryptString(""));
    EXPECT_EQ(CombinedHash::EncryptString((const char*)NULL), CombinedHash::EncryptString(""));
    uint8 out[16];
    EXPECT_EQ(Hex(MD5::EncryptString(out, (const char*)NULL)), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
