// The CRC-32 that keys resource-pack entries and scene resource lists.

#include <Engine/Hashing/CRC32.h>

uint32 CRC32::EncryptString(char* text) {
    return EncryptString((const char*)text);
}

uint32 CRC32::EncryptString(const char* text) {
    if (!text)
        return EncryptData(NULL, 0);
    return EncryptData(text, strlen(text));
}

uint32 CRC32::EncryptData(const void* data, size_t size) {
    return EncryptData(data, size, 0xFFFFFFFFu);
}

uint32 CRC32::EncryptData(const void* data, size_t size, uint32 start) {
    // Bit by bit with no table: these hashes key paths and names, never bulk
    // data, and a branch-free step keeps the loop short.
    const uint8* bytes = (const uint8*)data;
    uint32 x = start;
    for (size_t i = 0; i < size; i++) {
        x ^= bytes[i];
        for (int bit = 0; bit < 8; bit++)
            x = (x >> 1) ^ (0xEDB88320u & (0u - (x & 1u)));
    }
    return ~x;
}
