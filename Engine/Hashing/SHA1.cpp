// SHA-1 over a block of bytes held whole in memory.

#include <Engine/Hashing/SHA1.h>

// bits must lie in 1 to 31; a count of 0 would shift by 32, which is undefined.
static inline uint32 Rotate(uint32 value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// The compression function over one 64-byte block.
static void Block(uint32 state[5], const uint8* block) {
    uint32 w[80];
    for (int i = 0; i < 16; i++)
        w[i] = (uint32)block[i * 4] << 24 | (uint32)block[i * 4 + 1] << 16 | (uint32)block[i * 4 + 2] << 8 |
               (uint32)block[i * 4 + 3];
    // Each word depends on earlier ones, up to 16 places back, so the loop must run upwards.
    for (int i = 16; i < 80; i++)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; i++) {
        uint32 f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        }
        else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        }
        else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        }
        else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        // t needs the old a and e, so it is computed before the registers move down; the moves run
        // from e to a so that each value is read before it is overwritten.
        uint32 t = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

uint8* SHA1::EncryptData(uint8* out, const void* data, size_t size) {
    uint32 state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const uint8* bytes = (const uint8*)data;
    size_t whole = size - size % 64;
    for (size_t at = 0; at < whole; at += 64)
        Block(state, bytes + at);

    // The tail, the 0x80 marker and the length in bits fill one block, or
    // two when fewer than 9 bytes of the first are left.
    uint8 tail[128] = {0};
    size_t rest = size - whole;
    if (rest)
        memcpy(tail, bytes + whole, rest);
    tail[rest] = 0x80;
    // The marker and length take 9 bytes: with rest 55 the marker is at 55 and the length at 56 to
    // 63; with rest 56 the length moves to 120 to 127.
    size_t tailSize = rest < 56 ? 64 : 128;
    uint64 bits = (uint64)size * 8;
    // High byte first, unlike MD5: 3 bytes of data are 24 bits, so tail[63] is 0x18.
    for (int i = 0; i < 8; i++)
        tail[tailSize - 1 - i] = (uint8)(bits >> (8 * i));
    for (size_t at = 0; at < tailSize; at += 64)
        Block(state, tail + at);

    for (int i = 0; i < 5; i++) {
        out[i * 4] = (uint8)(state[i] >> 24);
        out[i * 4 + 1] = (uint8)(state[i] >> 16);
        out[i * 4 + 2] = (uint8)(state[i] >> 8);
        out[i * 4 + 3] = (uint8)state[i];
    }
    return out;
}
