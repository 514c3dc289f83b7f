#ifndef ENGINE_IO_BYTECURSOR_H
#define ENGINE_IO_BYTECURSOR_H

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Includes/Standard.h>

// A bounded reader of little-endian values over a block of bytes that it
// does not own, for the readers of outside files. Every read checks what
// remains first. A read that does not fit sets Failed, yields zero and
// leaves the position alone; Failed stays set, so a reader may read a whole
// record and test once. Counts that size an allocation are checked with
// Fits before the allocation, never after.
class ByteCursor {
public:
    const uint8* Data;
    uint64 Size;
    uint64 Offset = 0;
    bool Failed = false;

    ByteCursor(const void* data, uint64 size) : Data((const uint8*)data), Size(data ? size : 0) {}

    uint64 Remaining() const { return Offset < Size ? Size - Offset : 0; }

    // Absolute; an offset past the end fails and keeps the position.
    bool Seek(uint64 offset) {
        if (offset > Size)
            return Fail();
        Offset = offset;
        return true;
    }
    bool Skip(uint64 n) {
        if (n > Remaining())
            return Fail();
        Offset += n;
        return true;
    }
    // True when count records of unit bytes remain (unit 0 counts as 1).
    bool Fits(uint64 count, uint64 unit) const { return count <= Remaining() / (unit ? unit : 1); }
    // Fits, setting Failed when not.
    bool Need(uint64 count, uint64 unit) { return Fits(count, unit) ? true : Fail(); }

    bool Bytes(void* out, uint64 n) {
        if (n > Remaining()) {
            Fail();
            if (n)
                memset(out, 0, (size_t)n);
            return false;
        }
        if (n)
            memcpy(out, Data + Offset, (size_t)n);
        Offset += n;
        return true;
    }

    uint8 U8() { return (uint8)Little(1); }
    uint16 U16() { return (uint16)Little(2); }
    uint32 U32() { return (uint32)Little(4); }
    uint64 U64() { return Little(8); }
    int16 I16() { return (int16)U16(); }
    int32 I32() { return (int32)U32(); }
    int64 I64() { return (int64)U64(); }
    uint32 U32BE() {
        uint32 v = U32();
        return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    }
    float F32() {
        uint32 bits = U32();
        float v;
        memcpy(&v, &bits, 4);
        return v;
    }
    double F64() {
        uint64 bits = U64();
        double v;
        memcpy(&v, &bits, 8);
        return v;
    }

    // A NUL-terminated text as a new block (the caller frees it); null and
    // Failed when no NUL remains.
    char* Text() {
        const void* nul = Remaining() ? memchr(Data + Offset, 0, (size_t)Remaining()) : NULL;
        if (!nul) {
            Fail();
            return NULL;
        }
        size_t length = (size_t)((const uint8*)nul - (Data + Offset));
        char* text = Copy(Data + Offset, length);
        Offset += length + 1;
        return text;
    }
    // A field of n bytes holding a text that ends at its first NUL or at the
    // field's end; a new block.
    char* FixedText(size_t n) {
        if (n > Remaining()) {
            Fail();
            return NULL;
        }
        const void* nul = n ? memchr(Data + Offset, 0, n) : NULL;
        size_t length = nul ? (size_t)((const uint8*)nul - (Data + Offset)) : n;
        char* text = Copy(Data + Offset, length);
        Offset += n;
        return text;
    }

private:
    bool Fail() {
        Failed = true;
        return false;
    }
    uint64 Little(int n) {
        if ((uint64)n > Remaining()) {
            Fail();
            return 0;
        }
        uint64 v = 0;
        for (int i = 0; i < n; i++)
            v |= (uint64)Data[Offset + i] << (8 * i);
        Offset += n;
        return v;
    }
    static char* Copy(const uint8* from, size_t length) {
        char* text = (char*)Memory::Malloc(length + 1);
        if (text) {
            if (length)
                memcpy(text, from, length);
            text[length] = '\0';
        }
        return text;
    }
};

#endif /* ENGINE_IO_BYTECURSOR_H */
