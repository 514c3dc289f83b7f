// GIF reading (the first image of a file, with its transparency, local
// colour table and interlace) and writing (still images and looping
// animations), both through the engine's own LZW code.
#include <Engine/ResourceTypes/ImageFormats/GIF.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/FileStream.h>

#include <algorithm>
#include <new>

// LZW codes are at most 12 bits, so a dictionary holds 4096 strings.
static const int LZW_MAX_CODES = 4096;
static const int LZW_MAX_BITS = 12;
// A code of 12 bits gives at most a 4096-pixel string, so a byte of a file
// gives at most this many pixels; a screen of up to GIF_FREE_PIXELS is
// allowed whatever the file's size (small files with a larger screen than
// image are common).
static const uint64 GIF_PIXELS_PER_BYTE = LZW_MAX_CODES * 8 / LZW_MAX_BITS;
static const uint64 GIF_FREE_PIXELS = 1 << 20;

// Steps over a run of sub-blocks up to and including the terminator.
static void SkipSubBlocks(ByteCursor& cursor) {
    for (uint8 length = cursor.U8(); length && !cursor.Failed(); length = cursor.U8())
        cursor.Skip(length);
}

// The decoder's dictionary: each string is its last byte (Suffix) after
// the string of code Prefix; roots have length 1.
struct LZWTable {
    uint16 Prefix[LZW_MAX_CODES];
    uint16 Length[LZW_MAX_CODES];
    uint8 Suffix[LZW_MAX_CODES];
    uint8 First[LZW_MAX_CODES];
};

struct GIFDecoder {
    GIF* Image;
    const char* Path;
    const ImageOptions& Options;
    ByteCursor Cursor;
    bool HasGlobalTable;
    uint32 TransparentIndex;
};

// A table cut short leaves the cursor failed.
static void ReadColorTable(GIFDecoder* decoder, uint32* colors, int count) {
    memset(colors, 0, 256 * sizeof(uint32));
    const uint8* rgb = decoder->Cursor.Take((uint64)count * 3);
    if (!rgb)
        return;
    for (int i = 0; i < count; i++, rgb += 3) {
        uint32 argb = 0xFF000000 | (uint32)rgb[0] << 16 | (uint32)rgb[1] << 8 | rgb[2];
        colors[i] = ImageFormat::ToNative(argb, decoder->Options.PixelFormat);
    }
}

int GIF::ReadCode(CodeReader* reader, int codeSize) {
    while (reader->BitCount < codeSize) {
        if (reader->Position >= reader->Size)
            return FILE_ENDED;
        if (reader->BlockLeft == 0) {
            reader->BlockLeft = reader->Bytes[reader->Position++];
            if (reader->BlockLeft == 0)
                return CODES_ENDED;
            continue;
        }
        reader->BitBuffer |= (uint32)reader->Bytes[reader->Position++] << reader->BitCount;
        reader->BitCount += 8;
        reader->BlockLeft--;
    }
    int code = (int)(reader->BitBuffer & ((1u << codeSize) - 1));
    reader->BitBuffer >>= codeSize;
    reader->BitCount -= codeSize;
    return code;
}

// Puts the decoded indices of one image on the screen as they come, in file
// order: left to right, and rows top to bottom or through the four interlace
// passes (rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...). Whatever
// falls outside the screen is dropped, and so is whatever comes after the
// image's last pixel.
struct ImageWriter {
    GIF* Image;
    const uint32* Map; // index to pixel word
    uint32 Left, Top, Width, Height;
    bool Interlaced;
    int Pass;
    uint32 Row; // the image row that the current file row lands on
    uint32 Column;
    size_t Remaining; // pixels of the image still to come
    uint32* Out;      // the current row's first pixel on the screen
    uint32 Visible;   // columns of the current row that are on the screen

    void StartRow() {
        uint32 y = Top + Row;
        Out = NULL;
        Visible = 0;
        if (y < Image->Height && Left < Image->Width) {
            Out = Image->Data + (size_t)y * Image->Width + Left;
            Visible = Image->Width - Left < Width ? Image->Width - Left : Width;
        }
    }
    void NextRow() {
        static const uint32 passStart[4] = {0, 4, 2, 1};
        static const uint32 passStep[4] = {8, 8, 4, 2};
        Column = 0;
        if (!Interlaced)
            Row++;
        else {
            Row += passStep[Pass];
            while (Row >= Height && Pass < 3) {
                Pass++;
                Row = passStart[Pass];
            }
        }
        StartRow();
    }
    void Put(const uint8* indices, size_t count) {
        while (count && Remaining) {
            size_t run = Width - Column;
            if (run > count)
                run = count;
            if (run > Remaining)
                run = Remaining;
            size_t shown = Column + run < Visible ? Column + run : Visible;
            for (size_t i = Column; i < shown; i++)
                Out[i] = Map[indices[i - Column]];
            Column += (uint32)run;
            indices += run;
            count -= run;
            Remaining -= run;
            if (Column == Width && Remaining)
                NextRow();
        }
    }
};

// Decodes the LZW data at the cursor into the writer; pixels the data does
// not reach stay as they were. False after an error.
static bool DecodeLZW(GIFDecoder* decoder, int minCodeSize, ImageWriter* writer) {
    LZWTable* table = (LZWTable*)Memory::Malloc(sizeof(LZWTable));
    if (!table)
        return false;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    for (int i = 0; i < clearCode && i < 256; i++) {
        table->Prefix[i] = 0;
        table->Length[i] = 1;
        table->Suffix[i] = (uint8)i;
        table->First[i] = (uint8)i;
    }

    const ByteCursor& cursor = decoder->Cursor;
    GIF::CodeReader reader = {cursor.Data(), (size_t)cursor.Size(), (size_t)cursor.Position(), 0, 0, 0};
    int codeSize = minCodeSize + 1;
    int nextCode = clearCode + 2;
    int previous = -1;
    uint8 string[LZW_MAX_CODES];
    bool ok = true;
    for (;;) {
        int code = GIF::ReadCode(&reader, codeSize);
        if (code == GIF::CODES_ENDED || code == endCode)
            break;
        if (code == GIF::FILE_ENDED) {
            Log::Print(Log::LOG_ERROR, "GIF file ends inside its image data! (%s)", decoder->Path);
            ok = false;
            break;
        }
        if (code == clearCode) {
            codeSize = minCodeSize + 1;
            nextCode = clearCode + 2;
            previous = -1;
            continue;
        }
        // A code may name only a string already made, or (after a first
        // code) the one being made now.
        if (code > nextCode || (code == nextCode && previous < 0)) {
            Log::Print(Log::LOG_ERROR, "Invalid GIF LZW code %d (next code %d)! (%s)", code, nextCode, decoder->Path);
            ok = false;
            break;
        }
        // Above 8 bits a root would name an index past any colour table.
        if (code > 255 && code < clearCode) {
            Log::Print(Log::LOG_ERROR, "Invalid GIF colour index %d! (%s)", code, decoder->Path);
            ok = false;
            break;
        }
        if (previous >= 0 && nextCode < LZW_MAX_CODES) {
            table->Prefix[nextCode] = (uint16)previous;
            table->Length[nextCode] = (uint16)(table->Length[previous] + 1);
            table->First[nextCode] = table->First[previous];
            table->Suffix[nextCode] = code == nextCode ? table->First[previous] : table->First[code];
            nextCode++;
            if (nextCode == 1 << codeSize && codeSize < LZW_MAX_BITS)
                codeSize++;
        }
        previous = code;
        if (!writer->Remaining)
            continue;
        // Strings are stored last byte first.
        size_t length = table->Length[code];
        for (size_t k = length; k-- > 0; code = table->Prefix[code])
            string[k] = table->Suffix[code];
        writer->Put(string, length);
    }
    Memory::Free(table);
    return ok;
}

// Paletted pixels that no image covers hold the transparent index; colour
// pixels are already transparent black.
static void FillScreen(GIFDecoder* decoder) {
    GIF* gif = decoder->Image;
    if (gif->Paletted && decoder->TransparentIndex)
        Memory::Memset4(gif->Data, decoder->TransparentIndex, (size_t)gif->Width * gif->Height);
}

static bool MissingPalette(GIFDecoder* decoder) {
    Log::Print(Log::LOG_ERROR, "GIF missing palette table! (%s)", decoder->Path);
    return false;
}

static bool FileEndsEarly(GIFDecoder* decoder) {
    Log::Print(Log::LOG_ERROR, "GIF file ends early! (%s)", decoder->Path);
    return false;
}

// The first image, from its descriptor on; ends the load.
static bool ReadImage(GIFDecoder* decoder) {
    GIF* gif = decoder->Image;
    ByteCursor& cursor = decoder->Cursor;
    uint32 left = cursor.U16();
    uint32 top = cursor.U16();
    uint32 width = cursor.U16();
    uint32 height = cursor.U16();
    uint8 packed = cursor.U8();
    if (cursor.Failed())
        return FileEndsEarly(decoder);
    size_t total = (size_t)width * height;
    // An image without pixels has nothing to read; encoders leave out its
    // colour table and data.
    if (total == 0) {
        if (!decoder->HasGlobalTable && !(packed & 0x80))
            return MissingPalette(decoder);
        FillScreen(decoder);
        return true;
    }
    // Pixels past the screen are dropped, but each one still costs its
    // decoding: the image is bounded as the screen is.
    if (!ImageFormat::CheckSize(width, height, decoder->Options.MaxPixels, "GIF image", decoder->Path))
        return false;
    if (packed & 0x80)
        ReadColorTable(decoder, gif->Colors, 2 << (packed & 7));
    else if (!decoder->HasGlobalTable)
        return MissingPalette(decoder);
    bool interlaced = (packed & 0x40) != 0;
    FillScreen(decoder);
    int minCodeSize = cursor.U8();
    if (cursor.Failed())
        return FileEndsEarly(decoder);
    if (minCodeSize < 1 || minCodeSize > LZW_MAX_BITS - 1) {
        Log::Print(Log::LOG_ERROR, "Invalid GIF LZW code size %d! (%s)", minCodeSize, decoder->Path);
        return false;
    }
    uint32 map[256];
    for (uint32 i = 0; i < 256; i++)
        map[i] = gif->Paletted ? i : i == decoder->TransparentIndex ? 0 : gif->Colors[i];
    ImageWriter writer = {gif, map, left, top, width, height, interlaced, 0, 0, 0, total, NULL, 0};
    writer.StartRow();
    return DecodeLZW(decoder, minCodeSize, &writer);
}

static bool ReadExtension(GIFDecoder* decoder) {
    ByteCursor& cursor = decoder->Cursor;
    uint8 label = cursor.U8();
    switch (label) {
    case 0xF9: {
        // Graphic control: size, flags, delay (2), transparent index.
        uint64 start = cursor.Position();
        uint8 length = cursor.U8();
        if (length >= 4 && cursor.Remaining() >= 4)
            decoder->TransparentIndex = cursor.Here()[3];
        cursor.Seek(start);
        SkipSubBlocks(cursor);
        break;
    }
    case 0x01:
    case 0xFE:
    case 0xFF:
        SkipSubBlocks(cursor);
        break;
    default:
        if (cursor.Failed())
            break;
        Log::Print(Log::LOG_ERROR, "Unsupported GIF control extension '%02X'!", label);
        Log::Print(Log::LOG_ERROR, "Could not read \"%s\" as GIF!", decoder->Path);
        return false;
    }
    if (cursor.Failed())
        return FileEndsEarly(decoder);
    return true;
}

static bool Decode(GIF* gif, const uint8* bytes, size_t size, const char* path, const ImageOptions& options) {
    char found[4] = {0};
    memcpy(found, bytes, size < 3 ? size : 3);
    if (memcmp(found, "GIF", 3) != 0) {
        Log::Print(Log::LOG_ERROR, "Invalid GIF file! Found \"%s\", expected \"GIF\"! (%s)", found, path);
        return false;
    }
    memset(found, 0, sizeof found);
    memcpy(found, bytes + 3, size < 6 ? size - 3 : 3);
    if (strcmp(found, "89a") != 0 && strcmp(found, "87a") != 0) {
        Log::Print(Log::LOG_ERROR, "Invalid GIF version! Found \"%s\", expected \"89a\"! (%s)", found, path);
        return false;
    }

    GIFDecoder decoder = {gif, path, options, ByteCursor(bytes, size, path), false, 0};
    ByteCursor& cursor = decoder.Cursor;
    cursor.Skip(6);
    uint32 width = cursor.U16();
    uint32 height = cursor.U16();
    uint8 packed = cursor.U8();
    uint8 background = cursor.U8();
    cursor.U8();
    if (cursor.Failed())
        return FileEndsEarly(&decoder);
    if (!ImageFormat::CheckSize(width, height, options.MaxPixels, "GIF", path))
        return false;
    // The screen is allocated whole: one far larger than anything the
    // file's codes could fill is a claim the file does not hold.
    uint64 screen = (uint64)width * height;
    if (screen > GIF_FREE_PIXELS && screen / GIF_PIXELS_PER_BYTE > size) {
        Log::Print(Log::LOG_ERROR, "GIF of size %u x %u cannot come from %zu bytes! (%s)", width, height, size, path);
        return false;
    }

    gif->Width = width;
    gif->Height = height;
    gif->Colors = (uint32*)Memory::TrackedCalloc("GIF::Colors", 256, sizeof(uint32));
    gif->Data = (uint32*)Memory::TrackedCalloc("GIF::Data", (size_t)width * height, sizeof(uint32));
    if (!gif->Colors || !gif->Data)
        return false;
    // A file without a global table may still give each image its own;
    // only an image with neither is refused.
    decoder.HasGlobalTable = (packed & 0x80) != 0;
    if (decoder.HasGlobalTable)
        ReadColorTable(&decoder, gif->Colors, 2 << (packed & 7));
    if (cursor.Failed())
        return FileEndsEarly(&decoder);
    gif->Paletted = options.KeepIndices;
    gif->NumPaletteColors = 256;
    decoder.TransparentIndex = background;

    for (;;) {
        // A file that stops between blocks ends as a trailer would.
        if (cursor.AtEnd()) {
            if (!decoder.HasGlobalTable)
                return MissingPalette(&decoder);
            FillScreen(&decoder);
            return true;
        }
        switch (cursor.U8()) {
        case 0x21:
            if (!ReadExtension(&decoder))
                return false;
            break;
        case 0x2C:
            return ReadImage(&decoder);
        case 0x3B:
        case 0x00:
            cursor.Seek(cursor.Size());
            break;
        default:
            break;
        }
    }
}

GIF* GIF::Load(const char* path, const ImageOptions& options) {
    return LoadFile<GIF>(path, options);
}

GIF* GIF::Load(const uint8* bytes, size_t size, const char* name, const ImageOptions& options) {
    if (!name)
        name = "";
    GIF* gif = new (std::nothrow) GIF;
    if (gif && !Decode(gif, bytes, size, name, options)) {
        Release(gif);
        return NULL;
    }
    return gif;
}

GIF::CodeTree* GIF::NewTree(int* nextCode) {
    CodeTree* tree = (CodeTree*)Memory::Calloc(1, sizeof(CodeTree));
    *nextCode = 258;
    return tree;
}

void GIF::NewNode(CodeTree* tree, int code) {
    memset(tree->Child[code], 0, sizeof tree->Child[code]);
}

void GIF::ResetTree(CodeTree* tree) {
    // Nodes above the roots are cleared again when NewNode makes them, so
    // only the roots' links need clearing here.
    memset(tree->Child, 0, 256 * sizeof tree->Child[0]);
}

void GIF::FreeTree(CodeTree* tree) {
    Memory::Free(tree);
}

void GIF::WriteCode(CodeWriter* writer, int code, int codeSize) {
    writer->BitBuffer |= (uint32)code << writer->BitCount;
    writer->BitCount += codeSize;
    while (writer->BitCount >= 8) {
        writer->Block[writer->BlockLength++] = (uint8)writer->BitBuffer;
        writer->BitBuffer >>= 8;
        writer->BitCount -= 8;
        if (writer->BlockLength == 255) {
            writer->Out->push_back(255);
            writer->Out->insert(writer->Out->end(), writer->Block, writer->Block + 255);
            writer->BlockLength = 0;
        }
    }
}

void GIF::FlushCodes(CodeWriter* writer) {
    if (writer->BitCount > 0) {
        writer->Block[writer->BlockLength++] = (uint8)writer->BitBuffer;
        writer->BitBuffer = 0;
        writer->BitCount = 0;
    }
    if (writer->BlockLength > 0) {
        writer->Out->push_back((uint8)writer->BlockLength);
        writer->Out->insert(writer->Out->end(), writer->Block, writer->Block + writer->BlockLength);
        writer->BlockLength = 0;
    }
    writer->Out->push_back(0);
}

static void PutUInt16(std::vector<uint8>* out, uint32 value) {
    out->push_back((uint8)value);
    out->push_back((uint8)(value >> 8));
}

void GIF::WriteFrame(std::vector<uint8>* out, const uint32* pixels, CodeTree* tree) {
    static const uint8 descriptor[] = {0x2C, 0, 0, 0, 0};
    out->insert(out->end(), descriptor, descriptor + sizeof descriptor);
    PutUInt16(out, Width);
    PutUInt16(out, Height);
    out->push_back(0); // no local table, not interlaced
    out->push_back(8); // LZW minimum code size

    const int clearCode = 256;
    const int endCode = 257;
    CodeWriter writer = {out, 0, 0, {0}, 0};
    int nextCode = 258;
    int codeSize = 9;
    ResetTree(tree);
    WriteCode(&writer, clearCode, codeSize);

    size_t count = (size_t)Width * Height;
    int string = pixels[0] & 0xFF;
    for (size_t i = 1; i < count; i++) {
        uint8 k = pixels[i] & 0xFF;
        uint16 child = tree->Child[string][k];
        if (child) {
            string = child;
            continue;
        }
        WriteCode(&writer, string, codeSize);
        // The decoder makes this code only on reading the next one, so the
        // width grows once the code about to be made no longer fits.
        if (nextCode == 1 << codeSize && codeSize < LZW_MAX_BITS)
            codeSize++;
        NewNode(tree, nextCode);
        tree->Child[string][k] = (uint16)nextCode++;
        if (nextCode == LZW_MAX_CODES) {
            WriteCode(&writer, clearCode, codeSize);
            ResetTree(tree);
            nextCode = 258;
            codeSize = 9;
        }
        string = k;
    }
    WriteCode(&writer, string, codeSize);
    if (nextCode == 1 << codeSize && codeSize < LZW_MAX_BITS)
        codeSize++;
    WriteCode(&writer, endCode, codeSize);
    FlushCodes(&writer);
}

bool GIF::Encode(std::vector<uint8>* out, const char* name) {
    if (!name)
        name = "";
    bool hasPixels = Frames.empty() ? Data != NULL : std::find(Frames.begin(), Frames.end(), nullptr) == Frames.end();
    if (!hasPixels) {
        Log::Print(Log::LOG_ERROR, "GIF has no pixels to save! (%s)", name);
        return false;
    }
    if (Width == 0 || Height == 0 || Width > 0xFFFF || Height > 0xFFFF) {
        Log::Print(Log::LOG_ERROR, "GIF of size %u x %u cannot be saved! (%s)", Width, Height, name);
        return false;
    }
    int nextCode;
    CodeTree* tree = NewTree(&nextCode);
    if (!tree)
        return false;

    static const uint8 signature[] = {'G', 'I', 'F', '8', '9', 'a'};
    out->insert(out->end(), signature, signature + sizeof signature);
    PutUInt16(out, Width);
    PutUInt16(out, Height);
    out->push_back(Colors ? 0xF7 : 0x70);
    out->push_back(0); // background index
    out->push_back(0); // aspect
    if (Colors) {
        for (int i = 0; i < 256; i++) {
            uint32 color = i < NumPaletteColors ? Colors[i] : 0;
            out->push_back((uint8)(color >> 16));
            out->push_back((uint8)(color >> 8));
            out->push_back((uint8)color);
        }
    }
    if (!Frames.empty()) {
        static const uint8 loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03,
            0x01, 0x00, 0x00, 0x00};
        out->insert(out->end(), loop, loop + sizeof loop);
        for (uint32* frame : Frames)
            WriteFrame(out, frame, tree);
    }
    else
        WriteFrame(out, Data, tree);
    FreeTree(tree);
    out->push_back(0x3B);
    return true;
}

bool GIF::Save(const char* path) {
    // Everything is encoded before the file is opened, so a failure leaves
    // an existing file as it was.
    std::vector<uint8> out;
    if (!Encode(&out, path))
        return false;
    FileStream* stream = FileStream::New(path, FileStream::WRITE_ACCESS);
    if (!stream) {
        Log::Print(Log::LOG_ERROR, "Could not open file '%s' for writing!", path ? path : "");
        return false;
    }
    bool written = stream->WriteBytes(out.data(), out.size()) == out.size();
    stream->Close();
    if (!written)
        Log::Print(Log::LOG_ERROR, "Could not write GIF file '%s'!", path);
    return written;
}

bool GIF::Save(GIF* gif, const char* path) {
    return gif && gif->Save(path);
}
