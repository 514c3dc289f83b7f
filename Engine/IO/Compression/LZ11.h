#ifndef ENGINE_IO_COMPRESSION_LZ11_H
#define ENGINE_IO_COMPRESSION_LZ11_H

#include <Engine/Includes/Standard.h>

// LZ77 decoder for an older console format: flag bytes whose bits, from
// bit 7 down, mark each item as a literal byte (0) or a back-reference (1)
// of 1, 2 or 3 length classes, copied byte by byte so runs may overlap.
class LZ11 {
public:
    // Produces exactly dstSize bytes into dst from the srcSize bytes at src;
    // false when the input runs out or is malformed. Never reads or writes
    // outside the two buffers.
    static bool Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize);
};

#endif /* ENGINE_IO_COMPRESSION_LZ11_H */
