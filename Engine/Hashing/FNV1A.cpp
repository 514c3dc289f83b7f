// The engine's FNV-1a over sign-extended bytes, the hash of script strings.

#include <Engine/Hashing/FNV1A.h>

static const uint32 FNV1A_OFFSET_BASIS = 0x811C9DC5u;
static const uint32 FNV1A_PRIME = 0x01000193u;

uint32 FNV1A::EncryptString(char* text) {
    return EncryptString((const char*)text);
}

uint32 FNV1A::EncryptString(const char* text) {
    uint32 hash = FNV1A_OFFSET_BASIS;
    if (!text)
        return hash;
    // Stops at the first NUL, which is not hashed, so the result equals EncryptData over
    // strlen(text) bytes.
    for (const char* p = text; *p; p++) {
        // The int8 cast fixes the sign whatever the platform's plain char is: byte 0xE9 becomes
        // 0xFFFFFFE9 and flips the upper 24 bits of the hash as well.
        hash ^= (uint32)(int32)(int8)*p;
        hash *= FNV1A_PRIME;
    }
    return hash;
}

uint32 FNV1A::EncryptData(const void* data, size_t size) {
    return EncryptData(data, size, FNV1A_OFFSET_BASIS);
}

uint32 FNV1A::EncryptData(const void* data, size_t size, uint32 start) {
    const uint8* bytes = (const uint8*)data;
    uint32 hash = start;
    for (size_t i = 0; i < size; i++) {
        hash ^= (uint32)(int32)(int8)bytes[i];
        hash *= FNV1A_PRIME;
    }
    return hash;
}
