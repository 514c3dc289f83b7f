// The older console decoders from untrusted bytes. The first byte picks the
// decoder, the next two the output size; input and output are heap blocks
// of exactly their size, so any access outside them shows.
#include <Engine/IO/Compression/Huffman.h>
#include <Engine/IO/Compression/LZ11.h>
#include <Engine/IO/Compression/LZSS.h>
#include <Engine/IO/Compression/RunLength.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, size_t size) {
    if (size < 3)
        return 0;
    typedef bool (*Decoder)(uint8*, size_t, uint8*, size_t);
    const Decoder decoders[] = {RunLength::Decompress, LZ11::Decompress, Huffman::Decompress, LZSS::Decompress};
    Decoder decode = decoders[data[0] % 4];
    size_t wanted = (size_t)data[1] << 8 | data[2];

    std::vector<uint8> input(data + 3, data + size);
    std::vector<uint8> output(wanted);
    uint8 spare;
    decode(input.empty() ? &spare : input.data(), input.size(), output.empty() ? &spare : output.data(), wanted);
    return 0;
}
