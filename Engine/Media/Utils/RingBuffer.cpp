// The bounded byte ring of the media layer.

#include <Engine/Media/Utils/RingBuffer.h>

#include <Engine/Diagnostics/Memory.h>

// Stores bytes in a ring where Length tells full from empty, since WritePos equals ReadPos in both
// cases. Copy reads without changing anything and Consume moves the read side; Read, Peek and
// Advance are built from these two. Sizes above INT32_MAX are cut to fit the int fields.
RingBuffer::RingBuffer(uint32 size) : Size(size > (uint32)INT32_MAX ? INT32_MAX : (int)size) {
    Data = (uint8*)Memory::Malloc(Size ? (size_t)Size : 1);
    if (!Data)
        Memory::OutOfMemory("Something went horribly wrong. (Ran out of memory at RingBuffer::RingBuffer)");
}

RingBuffer::~RingBuffer() {
    Memory::Free(Data);
}

int RingBuffer::Write(const uint8* source, int length) {
    if (length > Size - Length)
        length = Size - Length;
    if (length <= 0)
        return 0;
    // The first piece runs to the end of the array and the rest restarts at 0: with Size 8,
    // WritePos 6 and length 5, two bytes go to the end and three to the start.
    int first = Size - WritePos < length ? Size - WritePos : length;
    memcpy(Data + WritePos, source, (size_t)first);
    memcpy(Data, source + first, (size_t)(length - first));
    Length += length;
    WritePos += length;
    if (WritePos >= Size)
        WritePos -= Size;
    return length;
}

// The bytes that a read of length would take, copied when destination
// is given; their count.
int RingBuffer::Copy(uint8* destination, int length) const {
    if (length > Length)
        length = Length;
    if (length <= 0)
        return 0;
    if (destination) {
        int first = Size - ReadPos < length ? Size - ReadPos : length;
        memcpy(destination, Data + ReadPos, (size_t)first);
        memcpy(destination + first, Data, (size_t)(length - first));
    }
    return length;
}

// Expects a count already limited by Copy; a larger one would make Length negative.
int RingBuffer::Consume(int length) {
    Length -= length;
    ReadPos += length;
    if (ReadPos >= Size)
        ReadPos -= Size;
    return length;
}

int RingBuffer::Read(uint8* destination, int length) {
    return Consume(Copy(destination, length));
}

int RingBuffer::Peek(uint8* destination, int length) const {
    return Copy(destination, length);
}

int RingBuffer::Advance(int length) {
    return Consume(Copy(NULL, length));
}
