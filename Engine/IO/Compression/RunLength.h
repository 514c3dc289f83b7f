#ifndef ENGINE_IO_COMPRESSION_RUNLENGTH_H
#define ENGINE_IO_COMPRESSION_RUNLENGTH_H

#include <Engine/Includes/Standard.h>

// Run-length decoder for an older console format: a control byte either
// repeats the next byte (bit 7 set, (c & 0x7F) + 3 times) or introduces
// (c & 0x7F) + 1 literal bytes.
class RunLength {
public:
    // Produces exactly dstSize bytes into dst from the srcSize bytes at src;
    // false when the input runs out or is malformed. Never reads or writes
    // outside the two buffers.
    static bool Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize);
};

#endif /* ENGINE_IO_COMPRESSION_RUNLENGTH_H */
