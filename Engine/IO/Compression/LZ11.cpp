// The LZ77 (LZ11) decoder of an older console format.

#include <Engine/IO/Compression/LZ11.h>

// Every flag, token and literal byte, once consumed, must leave the input
// position before the end of the input (the format's streams carry
// padding), so the last input byte is never consumed.
static inline bool TakeByte(const uint8* src, size_t srcSize, size_t* in, uint8* byte) {
    if (*in + 1 >= srcSize)
        return false;
    *byte = src[(*in)++];
    return true;
}

bool LZ11::Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize) {
    size_t in = 0, out = 0;
    while (out < dstSize) {
        uint8 flags;
        if (!TakeByte(src, srcSize, &in, &flags))
            return false;
        for (int bit = 7; bit >= 0 && out < dstSize; bit--) {
            if (!((flags >> bit) & 1)) {
                if (!TakeByte(src, srcSize, &in, &dst[out]))
                    return false;
                out++;
                continue;
            }

            uint8 b0, b1, b2, b3;
            size_t length, distance;
            if (!TakeByte(src, srcSize, &in, &b0))
                return false;
            switch (b0 >> 4) {
            case 0:
                if (!TakeByte(src, srcSize, &in, &b1) || !TakeByte(src, srcSize, &in, &b2))
                    return false;
                length = (((size_t)b0 << 4) | (b1 >> 4)) + 0x11;
                distance = ((size_t)(b1 & 0xF) << 8) | b2;
                break;
            case 1:
                if (!TakeByte(src, srcSize, &in, &b1) || !TakeByte(src, srcSize, &in, &b2) ||
                    !TakeByte(src, srcSize, &in, &b3))
                    return false;
                length = (((size_t)(b0 & 0xF) << 12) | ((size_t)b1 << 4) | (b2 >> 4)) + 0x111;
                distance = ((size_t)(b2 & 0xF) << 8) | b3;
                break;
            default:
                if (!TakeByte(src, srcSize, &in, &b1))
                    return false;
                length = (size_t)(b0 >> 4) + 1;
                distance = ((size_t)(b0 & 0xF) << 8) | b1;
                break;
            }

            // The copy starts distance + 1 bytes back; it must not reach
            // before the output's first byte.
            if (distance + 1 > out)
                return false;
            if (length > dstSize - out)
                length = dstSize - out;
            // Byte by byte on purpose: a short distance repeats what this
            // copy has just written.
            uint8* from = dst + out - distance - 1;
            for (size_t i = 0; i < length; i++)
                dst[out + i] = from[i];
            out += length;
        }
    }
    return true;
}
