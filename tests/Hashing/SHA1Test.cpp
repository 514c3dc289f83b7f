// SHA-1 against the digests its standard publishes, at the block-size
// edges where the padding takes one block or two.

#include <gtest/gtest.h>

#include <Engine/Hashing/SHA1.h>

#include <string>

namespace {

std::string Hex(const std::string& data) {
    uint8 digest[SHA1::DigestSize];
    SHA1::EncryptData(digest, data.data(), data.size());
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8 byte : digest) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 15];
    }
    return hex;
}

TEST(SHA1, GivesThePublishedDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first padding block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hex(c.first), c.second) << c.first.size() << " bytes";
}

} // namespace
