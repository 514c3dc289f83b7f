#ifndef ENGINE_HASHING_MURMUR_H
#define ENGINE_HASHING_MURMUR_H

#include <Engine/Includes/Standard.h>

// 32-bit MurmurHash2 with the engine's seed 0xDEADBEEF. Identifiers reach
// compiled code only as these values, and every text-keyed HashMap uses it,
// so the result for a given text must never change.
class Murmur {
public:
    // A null text hashes like the empty text.
    static uint32 EncryptString(char* text);
    static uint32 EncryptString(const char* text);
    static uint32 EncryptData(const void* data, size_t size);
    static uint32 EncryptData(const void* data, size_t size, uint32 seed);
};

#endif /* ENGINE_HASHING_MURMUR_H */
