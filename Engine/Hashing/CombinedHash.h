#ifndef ENGINE_HASHING_COMBINEDHASH_H
#define ENGINE_HASHING_COMBINEDHASH_H

#include <Engine/Includes/Standard.h>

// The CRC-32 of the 16-byte MD5 digest of the data. Keys script file names,
// the source file map and object lists by class name.
class CombinedHash {
public:
    // A null text hashes like the empty text.
    static uint32 EncryptString(char* text);
    static uint32 EncryptString(const char* text);
    static uint32 EncryptData(const void* data, size_t size);
};

#endif /* ENGINE_HASHING_COMBINEDHASH_H */
