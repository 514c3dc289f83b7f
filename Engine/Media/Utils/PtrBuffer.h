#ifndef ENGINE_MEDIA_UTILS_PTRBUFFER_H
#define ENGINE_MEDIA_UTILS_PTRBUFFER_H

#include <Engine/Includes/Standard.h>

// A bounded first-in first-out queue of pointers, for handing decoded
// media items from one stage to the next. Item k (counted from the first
// ever written) lives in slot k mod Capacity; both positions are reduced
// together whenever ReadPos reaches Capacity, so WritePos - ReadPos is
// always the number held. Null is never stored: it is what Read and Peek
// give for "empty". No lock: one thread at a time.
class PtrBuffer {
public:
    uint32 ReadPos = 0;
    uint32 WritePos = 0;
    uint32 Capacity;
    void (*FreeFunc)(void* item); // may be null
    void** Slots;

    // Ends the program when the slots cannot be allocated.
    PtrBuffer(uint32 capacity, void (*freeFunc)(void* item));
    ~PtrBuffer();

    // Hands every item held to FreeFunc; without one, keeps them.
    void Clear();
    uint32 GetLength() const { return WritePos - ReadPos; }
    bool IsFull() const { return (int32)(WritePos - ReadPos) >= (int32)Capacity; }
    // 1, storing nothing, when full; else 0. A null item ends the program.
    int Write(void* item);
    void* Read();
    void* Peek() const;
    void Advance();
    // Every item held, oldest first.
    void ForEachItemInBuffer(void (*function)(void* item, void* userdata), void* userdata) const;
    template <typename Callable>
    void WithEachItemInBuffer(Callable function, void* userdata) const {
        for (uint32 i = ReadPos, end = WritePos; i < end;) {
            function(Slots[i % Capacity], userdata);
            if (++i >= Capacity) {
                i -= Capacity;
                end -= Capacity;
            }
        }
    }

private:
    void Wrap();
};

#endif /* ENGINE_MEDIA_UTILS_PTRBUFFER_H */
