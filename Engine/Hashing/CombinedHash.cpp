// The CRC-32 of an MD5 digest, which keys script file names and class lists.

#include <Engine/Hashing/CRC32.h>
#include <Engine/Hashing/CombinedHash.h>
#include <Engine/Hashing/MD5.h>

uint32 CombinedHash::EncryptString(char* text) {
    return EncryptString((const char*)text);
}

uint32 CombinedHash::EncryptString(const char* text) {
    if (!text)
        return EncryptData(NULL, 0);
    return EncryptData(text, strlen(text));
}

uint32 CombinedHash::EncryptData(const void* data, size_t size) {
    uint8 digest[16];
    MD5::EncryptData(digest, data, size);
    return CRC32::EncryptData(digest, sizeof digest);
}
