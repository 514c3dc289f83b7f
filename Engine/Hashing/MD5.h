#ifndef ENGINE_HASHING_MD5_H
#define ENGINE_HASHING_MD5_H

#include <Engine/Includes/Standard.h>

// One-shot MD5 digest (RFC 1321). Only used as a 16-byte name hash (the
// engine's scene format, and the first step of CombinedHash), never for
// security.
class MD5 {
public:
    // Each writes the 16-byte digest to `out` and returns `out`.
    // A null text digests like the empty text.
    static uint8* EncryptString(uint8* out, char* text);
    static uint8* EncryptString(uint8* out, const char* text);
    static uint8* EncryptData(uint8* out, const void* data, size_t size);

    // The compression function over the whole 64-byte blocks of `data`
    // (`size` is meant to be a multiple of 64; a trailing partial block is
    // ignored). Updates the four state words in place and returns the
    // position just after the last block processed.
    static const void* Body(uint32* a, uint32* b, uint32* c, uint32* d, const void* data,
                            size_t size);
};

#endif /* ENGINE_HASHING_MD5_H */
