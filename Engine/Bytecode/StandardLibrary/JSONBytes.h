#ifndef ENGINE_BYTECODE_STANDARDLIBRARY_JSONBYTES_H
#define ENGINE_BYTECODE_STANDARDLIBRARY_JSONBYTES_H

// What the JSON reader and writer share of the bytes of strings: the
// growing block they are put together in, the two-character escapes, and
// tests of eight bytes at once for their scans.
// Each test gives the high bit of every byte that matches; the lowest set
// bit is the first match in memory, and is always true, while bits above it
// may be false alarms (a borrow), which a scan that only looks for the first
// match never sees. No match gives 0.

#include <Engine/Includes/Standard.h>

#include <Engine/Diagnostics/Memory.h>

#include <cstdlib>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte in memory is the lowest of a word");

namespace JSONBytes {

// Bytes put together one piece after another; grows, never shrinks.
class Buffer {
public:
    explicit Buffer(size_t firstCapacity = 256) : FirstCapacity(firstCapacity) {}
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { free(Data); }

    char* Data = NULL;
    size_t Length = 0;

    void Append(const char* bytes, size_t count) {
        if (!count)
            return;
        memcpy(Room(count), bytes, count);
        Length += count;
    }
    // Append for a run whose source has eight readable bytes: a short run
    // (the common one between escapes) is one word stored, not a call.
    void AppendRun(const char* bytes, size_t count) {
        if (count > 8) {
            Append(bytes, count);
            return;
        }
        memcpy(Room(8), bytes, 8);
        Length += count;
    }
    void Push(char byte) {
        *Room(1) = byte;
        Length++;
    }
    // Where `count` more bytes go, at the end; the caller adds them to
    // Length.
    char* Room(size_t count) {
        if (Capacity - Length < count) {
            size_t capacity = Capacity ? Capacity : FirstCapacity;
            while (capacity - Length < count) {
                if (capacity > SIZE_MAX / 2)
                    Memory::OutOfMemory("Out of memory for JSON text!");
                capacity *= 2;
            }
            char* grown = (char*)realloc(Data, capacity);
            if (!grown)
                Memory::OutOfMemory("Out of memory for JSON text!");
            Data = grown;
            Capacity = capacity;
        }
        return Data + Length;
    }

private:
    size_t FirstCapacity;
    size_t Capacity = 0;
};

// The letter after the backslash and the byte it stands for. The writer
// writes all but the last (a "/" needs no escape); "\u" and four digits
// stand for any other.
struct Escape {
    char Letter;
    char Byte;
};
constexpr Escape Escapes[] = {{'"', '"'}, {'\\', '\\'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'},
    {'t', '\t'}, {'/', '/'}};
constexpr size_t WrittenEscapes = sizeof Escapes / sizeof Escapes[0] - 1;

constexpr uint64 Ones = 0x0101010101010101ull;
constexpr uint64 Highs = 0x8080808080808080ull;

inline uint64 Load(const char* at) {
    uint64 word;
    memcpy(&word, at, sizeof word);
    return word;
}

// The bytes below `bound`, which is at most 0x80.
inline uint64 Below(uint64 word, uint8 bound) {
    return (word - Ones * bound) & ~word & Highs;
}

inline uint64 Equal(uint64 word, char byte) {
    return Below(word ^ (Ones * (uint8)byte), 1);
}

} // namespace JSONBytes

#endif /* ENGINE_BYTECODE_STANDARDLIBRARY_JSONBYTES_H */
