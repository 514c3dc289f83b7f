#ifndef ENGINE_IO_COMPRESSION_HUFFMAN_H
#define ENGINE_IO_COMPRESSION_HUFFMAN_H

#include <Engine/Includes/Standard.h>

// Huffman decoder for an older console format with 8-bit symbols: a tree
// table (its size byte S, then 2S + 1 node bytes) followed by 32-bit
// little-endian words whose bits are read from bit 31 down.
class Huffman {
public:
    // Produces exactly dstSize bytes into dst from the srcSize bytes at src;
    // false when the input runs out or is malformed. Never reads or writes
    // outside the two buffers.
    static bool Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize);
};

#endif /* ENGINE_IO_COMPRESSION_HUFFMAN_H */
