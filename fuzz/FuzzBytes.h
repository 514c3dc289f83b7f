#ifndef FUZZ_FUZZBYTES_H
#define FUZZ_FUZZBYTES_H

// The fuzz input read as drawing arguments: bytes, big-endian integers,
// floats that are mostly small and sometimes any bit pattern (NaN and the
// limits included), and 16.16 coordinates. Past the end every read is 0.

#include <Engine/Includes/Standard.h>

#include <cstring>

struct FuzzBytes {
    const uint8_t* Data;
    size_t Size;
    uint8 Byte() {
        if (!Size)
            return 0;
        Size--;
        return *Data++;
    }
    int32 Int() {
        uint32 v = 0;
        for (int i = 0; i < 4; i++)
            v = v << 8 | Byte();
        return (int32)v;
    }
    // Mostly small coordinates, sometimes anything a float can hold.
    float Float() {
        uint8 kind = Byte();
        if (kind < 200)
            return (float)(int8)Byte() + (float)(Byte() & 3) * 0.25f;
        if (kind < 240)
            return (float)(int16)(Byte() << 8 | Byte());
        uint32 bits = (uint32)Int();
        float f;
        memcpy(&f, &bits, 4);
        return f;
    }
    // A 16.16 coordinate: mostly a few units, sometimes any 64-bit value.
    int64 Fixed() {
        uint8 kind = Byte();
        if (kind < 220)
            return (int64)(int8)Byte() * 0x4000;
        return (int64)((uint64)(uint32)Int() << 32 | (uint32)Int());
    }
};

#endif /* FUZZ_FUZZBYTES_H */
