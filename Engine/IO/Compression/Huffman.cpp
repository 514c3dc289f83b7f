// The Huffman decoder of an older console format.

#include <Engine/IO/Compression/Huffman.h>

// Layout: byte 0 is the tree size S; bytes 1 to 2S + 1 are the nodes, the
// root at position 1. A node byte holds a child offset in bits 0 to 4 and
// two end flags: bit 7 for the first child, bit 6 for the second. The
// first child lies at (position with bit 0 cleared) + 2 * offset + 2, the
// second right after it; a child whose end flag is set is a symbol byte.
// A 1 bit selects the first child, a 0 bit the second.
bool Huffman::Decompress(uint8* src, size_t srcSize, uint8* dst, size_t dstSize) {
    if (srcSize < 1)
        return false;
    size_t treeSize = 2 * (size_t)src[0] + 2;
    if (treeSize > srcSize)
        return false;

    const uint8* tree = src;
    size_t in = treeSize;
    size_t node = 1;
    uint32 word = 0;
    int bitsLeft = 0;
    size_t out = 0;
    while (out < dstSize) {
        if (bitsLeft == 0) {
            if (srcSize - in < 4)
                return false;
            word = src[in] | (src[in + 1] << 8) | (src[in + 2] << 16) | ((uint32)src[in + 3] << 24);
            in += 4;
            bitsLeft = 32;
        }
        bitsLeft--;
        bool first = (word >> bitsLeft) & 1;

        uint8 value = tree[node];
        size_t child = (node & ~(size_t)1) + 2 * (size_t)(value & 0x1F) + 2 + (first ? 0 : 1);
        if (child >= treeSize)
            return false;
        if (value & (first ? 0x80 : 0x40)) {
            dst[out++] = tree[child];
            node = 1;
        }
        else {
            node = child;
        }
    }
    return true;
}
