// The run-length decoder of an older console format.

#include <Engine/IO/Compression/RunLength.h>

// Every header and value byte, once consumed, must leave the input
// position before the end of the input: the format's streams always carry
// padding, so a stream whose last byte is a header is cut short.
static inline bool TakeByte(const uint8* src, size_t srcSize, size_t* in, uint8* byte) {
    if (*in + 1 >= srcSize)
        return false;
    *byte = src[(*in)++];
    return true;
}

bool RunLength::Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize) {
    size_t in = 0, out = 0;
    while (out < dstSize) {
        uint8 control;
        if (!TakeByte(src, srcSize, &in, &control))
            return false;
        size_t wanted = dstSize - out;
        if (control & 0x80) {
            size_t count = (size_t)(control & 0x7F) + 3;
            if (count > wanted)
                count = wanted;
            uint8 value;
            if (!TakeByte(src, srcSize, &in, &value))
                return false;
            memset(dst + out, value, count);
            out += count;
        }
        else {
            size_t count = (size_t)(control & 0x7F) + 1;
            if (count > wanted)
                count = wanted;
            if (count > srcSize - in)
                return false;
            memcpy(dst + out, src + in, count);
            in += count;
            out += count;
        }
    }
    return true;
}
