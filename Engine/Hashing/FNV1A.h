#ifndef ENGINE_HASHING_FNV1A_H
#define ENGINE_HASHING_FNV1A_H

#include <Engine/Includes/Standard.h>

// FNV-1a over sign-extended bytes: a byte from 0x80 up is XORed in as
// 0xFFFFFF00 | byte. Below 0x80 this is standard FNV-1a; above it is not, and
// stored checksums (script strings, the source file map) depend on that.
class FNV1A {
public:
    // A null text hashes like the empty text.
    static uint32 EncryptString(char* text);
    static uint32 EncryptString(const char* text);
    static uint32 EncryptData(const void* data, size_t size);
    // Continues from `start` (0x811C9DC5 for a fresh hash).
    static uint32 EncryptData(const void* data, size_t size, uint32 start);
};

#endif /* ENGINE_HASHING_FNV1A_H */
