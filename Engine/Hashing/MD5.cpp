// One-shot MD5 digests, used as 16-byte name hashes.

#include <Engine/Hashing/MD5.h>

// The four rounds' mixing functions; G and I as in RFC 1321, F and H in the
// forms with one operation fewer.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Takes the bit of x where z has a 1 and the bit of y where z has a 0.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Expands to three statements with the last semicolon included, so calls carry none and it cannot
// be the unbraced body of an if. s must lie in 1 to 31, since shifting a 32-bit value by 32 is
// undefined.
#define MD5_STEP(f, a, b, c, d, x, t, s)                         \
    (a) += f((b), (c), (d)) + (x) + (t);                         \
    (a) = ((a) << (s)) | ((a) >> (32 - (s)));                   \
    (a) += (b);

// Built from single bytes, so p may be unaligned and the host byte order does not matter.
static inline uint32 ReadWordLE(const uint8* p) {
    return (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
}

static inline void WriteWordLE(uint8* p, uint32 value) {
    p[0] = (uint8)value;
    p[1] = (uint8)(value >> 8);
    p[2] = (uint8)(value >> 16);
    p[3] = (uint8)(value >> 24);
}

// Works on local copies and stores them at the end, so EncryptData can run it over the whole
// blocks and again over the padded tail, each call continuing from the state the last one left.
const void* MD5::Body(uint32* pa, uint32* pb, uint32* pc, uint32* pd, const void* data,
                      size_t size) {
    const uint8* ptr = (const uint8*)data;
    uint32 a = *pa, b = *pb, c = *pc, d = *pd;
    uint32 x[16];

    for (size_t blocks = size / 64; blocks > 0; blocks--) {
        // Added back after the 64 steps to give the starting state of the next block.
        uint32 sa = a, sb = b, sc = c, sd = d;
        for (int i = 0; i < 16; i++)
            x[i] = ReadWordLE(ptr + i * 4);

        // Each step changes only its first register; the calls rotate the names instead of moving
        // values, so four steps bring them back in place. Round one reads the words in order,
        // round two from 1 in steps of 5 modulo 16, round three from 5 in steps of 3, round four
        // from 0 in steps of 7.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22)
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7)
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12)
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17)
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22)

        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20)
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20)
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20)
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5)
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9)
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14)
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20)

        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23)
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4)
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11)
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16)
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23)

        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21)
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6)
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10)
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15)
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21)

        a += sa;
        b += sb;
        c += sc;
        d += sd;
        ptr += 64;
    }

    *pa = a;
    *pb = b;
    *pc = c;
    *pd = d;
    return ptr;
}

uint8* MD5::EncryptString(uint8* out, char* text) {
    return EncryptString(out, (const char*)text);
}

uint8* MD5::EncryptString(uint8* out, const char* text) {
    if (!text)
        return EncryptData(out, NULL, 0);
    return EncryptData(out, text, strlen(text));
}

uint8* MD5::EncryptData(uint8* out, const void* data, size_t size) {
    uint32 a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;

    // Clears the low six bits: size 130 gives 128 and a tail of 2; size 64 leaves no tail, yet a
    // block of padding still follows.
    size_t whole = size & ~(size_t)63;
    if (whole)
        Body(&a, &b, &c, &d, data, whole);

    // The tail, the 0x80 marker, zero padding and the 64-bit bit length go
    // into one block, or two when fewer than 8 bytes are left for the length.
    uint8 block[128];
    size_t tail = size - whole;
    // memcpy must not be given a null pointer even for zero bytes, and data may be null when size
    // is 0.
    if (tail)
        memcpy(block, (const uint8*)data + whole, tail);
    block[tail++] = 0x80;
    // tail now counts the marker: 55 left-over bytes make 56 and fit one block, 56 make 57 and
    // need two.
    size_t padded = tail <= 56 ? 64 : 128;
    // Also zeroes the last eight bytes, so the length has to be written after it.
    memset(block + tail, 0, padded - tail);

    // Widened before the shift so that a 32-bit size_t does not lose its top three bits.
    uint64 bits = (uint64)size << 3;
    // Low byte first: 3 bytes of data are 24 bits, so block[56] is 0x18 and the other seven are 0.
    for (int i = 0; i < 8; i++)
        block[padded - 8 + i] = (uint8)(bits >> (8 * i));
    Body(&a, &b, &c, &d, block, padded);

    // out is written only after all the input has been read, so it may overlap data.
    WriteWordLE(out, a);
    WriteWordLE(out + 4, b);
    WriteWordLE(out + 8, c);
    WriteWordLE(out + 12, d);
    return out;
}
