// MurmurHash2 with the engine's seed, the hash of identifiers and text keys.

#include <Engine/Hashing/Murmur.h>

static const uint32 MURMUR_SEED = 0xDEADBEEFu;

uint32 Murmur::EncryptString(char* text) {
    return EncryptString((const char*)text);
}

uint32 Murmur::EncryptString(const char* text) {
    if (!text)
        return EncryptData(NULL, 0, MURMUR_SEED);
    return EncryptData(text, strlen(text), MURMUR_SEED);
}

uint32 Murmur::EncryptData(const void* data, size_t size) {
    return EncryptData(data, size, MURMUR_SEED);
}

uint32 Murmur::EncryptData(const void* data, size_t size, uint32 seed) {
    const uint32 m = 0x5BD1E995u;
    const uint8* bytes = (const uint8*)data;
    uint32 h = seed ^ (uint32)size;

    // Blocks are read as little-endian words whatever the host order, so the
    // hash of a text is the same on every machine.
    while (size >= 4) {
        uint32 k = (uint32)bytes[0] | (uint32)bytes[1] << 8 | (uint32)bytes[2] << 16 |
                   (uint32)bytes[3] << 24;
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
        bytes += 4;
        size -= 4;
    }

    switch (size) {
    case 3:
        h ^= (uint32)bytes[2] << 16;
        /* fall through */
    case 2:
        h ^= (uint32)bytes[1] << 8;
        /* fall through */
    case 1:
        h ^= bytes[0];
        h *= m;
    }

    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
