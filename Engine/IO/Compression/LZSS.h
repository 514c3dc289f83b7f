#ifndef ENGINE_IO_COMPRESSION_LZSS_H
#define ENGINE_IO_COMPRESSION_LZSS_H

#include <Engine/Includes/Standard.h>

// Placeholder for the LZSS format of older consoles: writes nothing.
class LZSS {
public:
    // Leaves dst untouched and returns true.
    static bool Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize);
};

#endif /* ENGINE_IO_COMPRESSION_LZSS_H */
