#ifndef ENGINE_MEDIA_UTILS_RINGBUFFER_H
#define ENGINE_MEDIA_UTILS_RINGBUFFER_H

#include <Engine/Includes/Standard.h>

// A bounded ring of bytes, for decoded samples between a decoder and the
// mixer. Writes take what fits, reads what is held; both wrap at Size.
// No lock: one thread at a time.
class RingBuffer {
public:
    int Size;       // capacity, bytes
    int Length = 0; // bytes held
    int WritePos = 0;
    int ReadPos = 0;
    uint8* Data;

    // Ends the program when the bytes cannot be allocated.
    explicit RingBuffer(uint32 size);
    ~RingBuffer();

    // Each returns the number of bytes it moved: no more than the free
    // space (Write) or the bytes held (the others), 0 for a length of 0
    // or less.
    int Write(const uint8* source, int length);
    int Read(uint8* destination, int length);
    int Peek(uint8* destination, int length) const; // Read without consuming
    int Advance(int length);                        // Read without copying
    int GetLength() const { return Length; }
    int GetSize() const { return Size; }
    int GetFree() const { return Size - Length; }

private:
    int Copy(uint8* destination, int length) const;
    int Consume(int length);
};

#endif /* ENGINE_MEDIA_UTILS_RINGBUFFER_H */
