#ifndef ENGINE_RESOURCETYPES_IMAGEFORMATS_GIF_H
#define ENGINE_RESOURCETYPES_IMAGEFORMATS_GIF_H

#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>

#include <vector>

// GIF files, decoded and encoded by the engine's own LZW code.
//
// Loading gives the first image of a file only, placed in its own
// rectangle on the logical screen; the rest of the screen is transparent.
// Two old rules are kept because games' files rely on them: without a
// graphic control extension the background index is the transparent one,
// and an extension's transparent index counts whether or not its flag is
// set.
//
// Saving writes Data (or each of Frames, as a looping animation) with the
// 256-entry palette Colors, whose words are ARGB; the low 8 bits of each
// pixel word are its palette index.
class GIF : public ImageFormat {
public:
    // Animation frames for Save, Width x Height words each; borrowed, like
    // Data: the GIF frees only the list.
    std::vector<uint32*> Frames;

    // Null, after an error message, when the file cannot be opened or is
    // not a GIF that can be decoded.
    static GIF* Load(const char* path, const ImageOptions& options);
    // The same from file bytes already in memory; name is for messages.
    static GIF* Load(const uint8* bytes, size_t size, const char* name, const ImageOptions& options);

    bool Save(const char* path) override;
    static bool Save(GIF* gif, const char* path);
    // The bytes Save writes, appended to out; false (nothing appended)
    // when the image cannot be written, after an error naming name.
    bool Encode(std::vector<uint8>* out, const char* name);

    // Bytes of one image's LZW data, read in sub-blocks.
    struct CodeReader {
        const uint8* Bytes;
        size_t Size;
        size_t Position;
        uint32 BlockLeft; // bytes left in the current sub-block
        uint32 BitBuffer;
        int BitCount;
    };
    enum { CODES_ENDED = -1, FILE_ENDED = -2 };
    // The next codeSize-bit code, least significant bit first; CODES_ENDED
    // at the sub-block terminator, FILE_ENDED when the file stops first.
    static int ReadCode(CodeReader* reader, int codeSize);

    // The encoder's dictionary: for each code, the code of that string
    // extended by each byte (0 for none; no string extends to a root code).
    struct CodeTree {
        uint16 Child[4096][256];
    };
    struct CodeWriter {
        std::vector<uint8>* Out;
        uint32 BitBuffer;
        int BitCount;
        uint8 Block[255];
        int BlockLength;
    };
    // A tree holding the 256 roots; *nextCode is the first free code.
    static CodeTree* NewTree(int* nextCode);
    // Readies code as an empty node of the tree.
    static void NewNode(CodeTree* tree, int code);
    // Forgets every node below the roots, so the tree starts over.
    static void ResetTree(CodeTree* tree);
    static void FreeTree(CodeTree* tree);
    static void WriteCode(CodeWriter* writer, int code, int codeSize);
    // Writes the last partial sub-block and the terminator.
    static void FlushCodes(CodeWriter* writer);
    // One image descriptor and the LZW data of the pixels.
    void WriteFrame(std::vector<uint8>* out, const uint32* pixels, CodeTree* tree);
};

#endif /* ENGINE_RESOURCETYPES_IMAGEFORMATS_GIF_H */
