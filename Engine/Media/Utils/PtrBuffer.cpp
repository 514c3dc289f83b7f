// The bounded queue of pointers of the media layer.

#include <Engine/Media/Utils/PtrBuffer.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>

PtrBuffer::PtrBuffer(uint32 capacity, void (*freeFunc)(void* item)) : Capacity(capacity), FreeFunc(freeFunc) {
    Slots = (void**)Memory::Calloc(capacity ? capacity : 1, sizeof(void*));
    if (!Slots)
        Memory::OutOfMemory("Something went horribly wrong. (Ran out of memory at PtrBuffer::PtrBuffer)");
}

PtrBuffer::~PtrBuffer() {
    Clear();
    Memory::Free(Slots);
}

void PtrBuffer::Clear() {
    if (!FreeFunc)
        return;
    while (void* item = Read())
        FreeFunc(item);
}

int PtrBuffer::Write(void* item) {
    if (!item)
        Log::Fatal("PtrBuffer::Write: ptr == NULL");
    if (IsFull())
        return 1;
    Slots[WritePos % Capacity] = item;
    WritePos++;
    return 0;
}

// A read has just left at most Capacity - 1 items, so WritePos is below
// 2 x Capacity and the count survives the reduction.
void PtrBuffer::Wrap() {
    if (ReadPos >= Capacity) {
        ReadPos %= Capacity;
        WritePos %= Capacity;
    }
}

void* PtrBuffer::Read() {
    if (ReadPos == WritePos)
        return NULL;
    void** slot = &Slots[ReadPos % Capacity];
    void* item = *slot;
    *slot = NULL;
    ReadPos++;
    Wrap();
    return item;
}

void* PtrBuffer::Peek() const {
    return ReadPos == WritePos ? NULL : Slots[ReadPos % Capacity];
}

void PtrBuffer::Advance() {
    Read();
}

void PtrBuffer::ForEachItemInBuffer(void (*function)(void* item, void* userdata), void* userdata) const {
    WithEachItemInBuffer(function, userdata);
}
