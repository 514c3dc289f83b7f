#ifndef ENGINE_HASHING_CRC32_H
#define ENGINE_HASHING_CRC32_H

#include <Engine/Includes/Standard.h>

// The standard CRC-32 (reflected polynomial 0xEDB88320, the checksum of zlib
// and ZIP). It keys resource-pack entries and scene resource lists, so its
// values are stored in files and must never change.
class CRC32 {
public:
    // A null text hashes like the empty text.
    static uint32 EncryptString(char* text);
    static uint32 EncryptString(const char* text);
    static uint32 EncryptData(const void* data, size_t size);
    // Chaining: `start` is a previous result taken as the register as it is
    // (its complement is not undone), so a chained value is NOT the CRC-32 of
    // the joined data. Font keys rely on exactly this.
    static uint32 EncryptData(const void* data, size_t size, uint32 start);
};

#endif /* ENGINE_HASHING_CRC32_H */
