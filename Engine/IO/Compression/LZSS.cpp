// The placeholder LZSS decoder, which writes nothing.

#include <Engine/IO/Compression/LZSS.h>

bool LZSS::Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize) {
    return true;
}
