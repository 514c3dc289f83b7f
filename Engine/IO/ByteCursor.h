#ifndef ENGINE_IO_BYTECURSOR_H
#define ENGINE_IO_BYTECURSOR_H

// The one bounded reader of outside bytes (files, packs, frames), over a
// block in memory that it does not own.
//
//     ByteCursor in(bytes, size, path);
//     uint32 count = in.U32();
//     if (!in.Need(count, 12, "cut short in the frame table"))
//         return in.Report();               // logs once: file, reason, offset
//     const uint8* frames = in.Take(count * 12);    // a view, no copy
//     for (uint32 i = 0; i < count; i++)
//         width[i] = ByteCursor::LE32(frames + i * 12); // unchecked, in bounds
//     std::string_view name = in.Text8();
//     if (in.Failed())
//         return in.Report();
//
// Every read checks what remains first. The first read that does not fit
// fails the cursor: it keeps that reason and offset, yields zeros (an empty
// view, a null pointer), and so does every read after it, so a reader may
// read a whole record and test once. Counts that size an allocation are
// checked with Fits or Need before the allocation, never after. A reader
// whose format has messages of its own logs those instead of Report.
//
// Every member is inline and a read is one compare and one load, so a hot
// loop may read value by value; a loop over a known number of records may
// also Take them once and decode with the static LE/BE helpers.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Includes/Standard.h>

#include <string_view>

class ByteCursor {
public:
    // What a read that runs past the end records.
    static constexpr const char* CutShort = "cut short";

    ByteCursor() : ByteCursor(NULL, 0) {}
    ByteCursor(const void* data, uint64 size, const char* file = NULL)
        : Start(data ? (const uint8*)data : Empty), At(Start), End(Start + (data ? size : 0)), Length(data ? size : 0),
          FileName(file) {}

    // ---- where it stands
    const char* File() const { return FileName; }
    const uint8* Data() const { return Start; }
    uint64 Size() const { return Length; }
    uint64 Position() const { return (uint64)(At - Start); }
    uint64 Remaining() const { return (uint64)(End - At); }
    bool AtEnd() const { return At == End; }
    // The bytes at the position (Remaining of them).
    const uint8* Here() const { return At; }

    // ---- failure: the first is kept
    bool Failed() const { return Why != NULL; }
    const char* Reason() const { return Why; }
    // Offset in the file (a part's offsets count from the whole file).
    uint64 FailedAt() const { return Where; }

    // Fails at the position with a reason (a text that outlives the
    // cursor). A later failure keeps the first, but may name what a bare
    // cut-short read was reading: its reason replaces CutShort, the offset
    // stays. False, for `return`.
    bool Fail(const char* reason) { return FailAt(Position(), reason); }
    bool FailAt(uint64 offset, const char* reason) {
        if (!reason)
            reason = CutShort;
        if (!Why) {
            Why = reason;
            Where = Base + offset;
            End = At; // every later read fails without a test of its own
        }
        else if (Why == CutShort && !Reported)
            Why = reason;
        return false;
    }
    // Logs the failure once, naming the file, the reason and the offset.
    // False, for `return in.Report();`.
    bool Report() {
        if (Why && !Reported) {
            Reported = true;
            Log::Print(Log::LOG_ERROR, "Could not read \"%s\": %s at byte %llu of %llu!",
                FileName ? FileName : "(unnamed data)", Why, (unsigned long long)Where,
                (unsigned long long)(Base + Length));
        }
        return false;
    }

    // ---- moving
    // To an offset within the bytes (the end included).
    bool Seek(uint64 offset, const char* reason = CutShort) {
        if (Why || offset > Length)
            return Fail(reason);
        At = Start + offset;
        return true;
    }
    bool Skip(uint64 n, const char* reason = CutShort) {
        if (n > Remaining())
            return Fail(reason);
        At += n;
        return true;
    }

    // ---- checks before allocating
    // Whether count records of unit bytes remain (unit 0 counts as 1).
    bool Fits(uint64 count, uint64 unit) const { return count <= Remaining() / (unit ? unit : 1); }
    // Fits on a cursor that has not failed, failing it when not.
    bool Need(uint64 count, uint64 unit, const char* reason = CutShort) {
        return !Why && Fits(count, unit) ? true : Fail(reason);
    }

    // ---- bytes
    // A view of the next n bytes, stepped past; null when they are not there.
    const uint8* Take(uint64 n, const char* reason = CutShort) {
        if (n > Remaining()) {
            Fail(reason);
            return NULL;
        }
        const uint8* view = At;
        At += n;
        return view;
    }
    // Copies the next n bytes; zeros in out when they are not there.
    bool Read(void* out, uint64 n, const char* reason = CutShort) {
        const uint8* view = Take(n, reason);
        if (n)
            view ? memcpy(out, view, (size_t)n) : memset(out, 0, (size_t)n);
        return view != NULL;
    }
    // Steps past bytes equal to the given ones and says so; a mismatch (or
    // the end) leaves the cursor as it was, for the reader to report.
    bool Match(const void* bytes, uint64 n) {
        if (n > Remaining() || memcmp(At, bytes, (size_t)n) != 0)
            return false;
        At += n;
        return true;
    }
    // A cursor over the next n bytes, stepped past; an empty, failed one
    // when they are not there. It names the same file and reports offsets
    // in it.
    ByteCursor Part(uint64 n, const char* reason = CutShort) {
        uint64 offset = Position();
        const uint8* view = Take(n, reason);
        ByteCursor part(view, view ? n : 0, FileName);
        part.Base = Base + offset;
        if (!view)
            part.FailAt(0, reason);
        return part;
    }

    // ---- numbers
    uint8 U8() {
        if (__builtin_expect(At == End, 0))
            return (uint8)Short();
        return *At++;
    }
    int8 I8() { return (int8)U8(); }
    uint16 U16() { return Fixed<uint16>(LE16); }
    uint32 U32() { return Fixed<uint32>(LE32); }
    uint64 U64() { return Fixed<uint64>(LE64); }
    int16 I16() { return (int16)U16(); }
    int32 I32() { return (int32)U32(); }
    int64 I64() { return (int64)U64(); }
    uint16 U16BE() { return Fixed<uint16>(BE16); }
    uint32 U32BE() { return Fixed<uint32>(BE32); }
    uint64 U64BE() { return Fixed<uint64>(BE64); }
    int16 I16BE() { return (int16)U16BE(); }
    int32 I32BE() { return (int32)U32BE(); }
    int64 I64BE() { return (int64)U64BE(); }
    float F32() { return Bits<float>(U32()); }
    double F64() { return Bits<double>(U64()); }
    float F32BE() { return Bits<float>(U32BE()); }
    double F64BE() { return Bits<double>(U64BE()); }

    // ---- texts, as views into the bytes (empty when they are not there)
    // Up to the next NUL, which is stepped past too.
    std::string_view Text(const char* reason = CutShort) {
        const void* nul = memchr(At, 0, (size_t)Remaining());
        if (!nul) {
            Fail(reason);
            return std::string_view();
        }
        std::string_view text((const char*)At, (size_t)((const uint8*)nul - At));
        At += text.size() + 1;
        return text;
    }
    // A field of n bytes; the text ends at its first NUL or the field's end.
    std::string_view FixedText(uint64 n, const char* reason = CutShort) {
        const char* field = (const char*)Take(n, reason);
        return field ? std::string_view(field, strnlen(field, (size_t)n)) : std::string_view();
    }
    // A little-endian byte count of 1, 2 or 4 bytes, then a field of that
    // many bytes, as FixedText.
    std::string_view Text8(const char* reason = CutShort) { return FixedText(U8(), reason); }
    std::string_view Text16(const char* reason = CutShort) { return FixedText(U16(), reason); }
    std::string_view Text32(const char* reason = CutShort) { return FixedText(U32(), reason); }

    // A text as a new allocator block with a NUL after it (the caller frees
    // it); null only when the allocation fails.
    static char* NewText(std::string_view text) {
        char* copy = (char*)Memory::Malloc(text.size() + 1);
        if (copy) {
            if (text.size())
                memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
        }
        return copy;
    }

    // ---- for the streams over a block (MemoryStream, ResourceStream), whose
    // positioning does not clamp, so that their read pointer may lie
    // anywhere, even before the block. The arithmetic is done on integers,
    // so that such a pointer is never undefined behaviour; only a read
    // looks at the bytes.
    static int64 Distance(const uint8* pointer, const uint8* start) {
        return (int64)((uintptr_t)pointer - (uintptr_t)start);
    }
    static uint8* Moved(uint8* base, int64 offset) { return (uint8*)((uintptr_t)base + (uintptr_t)offset); }
    // Copies up to n bytes at *pointer within the block of size bytes and
    // moves the pointer past them; nothing when it lies outside the block.
    static size_t ReadAt(uint8** pointer, const uint8* start, uint64 size, void* out, size_t n) {
        int64 offset = Distance(*pointer, start);
        ByteCursor in(start, size);
        if (offset < 0 || !in.Seek((uint64)offset))
            return 0;
        if (n > in.Remaining())
            n = (size_t)in.Remaining();
        if (n) {
            memcpy(out, in.Take(n), n);
            *pointer += n;
        }
        return n;
    }

    // ---- unchecked decoding of bytes already taken
    static uint16 LE16(const uint8* p) { return (uint16)(p[0] | p[1] << 8); }
    static uint32 LE32(const uint8* p) {
        return (uint32)p[0] | (uint32)p[1] << 8 | (uint32)p[2] << 16 | (uint32)p[3] << 24;
    }
    static uint64 LE64(const uint8* p) { return (uint64)LE32(p) | (uint64)LE32(p + 4) << 32; }
    static uint16 BE16(const uint8* p) { return (uint16)(p[0] << 8 | p[1]); }
    static uint32 BE32(const uint8* p) {
        return (uint32)p[0] << 24 | (uint32)p[1] << 16 | (uint32)p[2] << 8 | (uint32)p[3];
    }
    static uint64 BE64(const uint8* p) { return (uint64)BE32(p) << 32 | (uint64)BE32(p + 4); }

private:
    static inline const uint8 Empty[1] = {0};

    const uint8* Start;
    const uint8* At;
    const uint8* End; // drawn in to At on failure
    uint64 Length;
    uint64 Base = 0; // of a Part, in the whole file
    const char* FileName;
    const char* Why = NULL;
    uint64 Where = 0;
    bool Reported = false;

    uint64 Short() {
        Fail(CutShort);
        return 0;
    }
    template <typename T>
    T Fixed(T (*decode)(const uint8*)) {
        if (__builtin_expect(Remaining() < sizeof(T), 0))
            return (T)Short();
        T value = decode(At);
        At += sizeof(T);
        return value;
    }
    template <typename F, typename B>
    static F Bits(B bits) {
        static_assert(sizeof(F) == sizeof(B), "same width");
        F value;
        memcpy(&value, &bits, sizeof value);
        return value;
    }
};

#endif /* ENGINE_IO_BYTECURSOR_H */
