#ifndef ENGINE_HASHING_SHA1_H
#define ENGINE_HASHING_SHA1_H

#include <Engine/Includes/Standard.h>

// One-shot SHA-1 digest (FIPS 180-1). The WebSocket handshake needs it to
// check the server's answer to the key; it is no protection of anything.
class SHA1 {
public:
    static const size_t DigestSize = 20;

    // Writes the 20-byte digest to `out` and returns `out`.
    static uint8* EncryptData(uint8* out, const void* data, size_t size);
};

#endif /* ENGINE_HASHING_SHA1_H */
