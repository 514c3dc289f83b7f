#ifndef ENGINE_BYTECODE_INTEGEROPS_H
#define ENGINE_BYTECODE_INTEGEROPS_H

// The script's integer arithmetic, shared by the value operators and the
// executor's fast paths so that both give the same bits: 32-bit two's
// complement that wraps (done in uint32, never undefined), shifts by the
// count's low five bits, and an arithmetic right shift.

#include <Engine/Includes/Standard.h>

static inline int32 WrapAdd(int32 a, int32 b) {
    return (int32)((uint32)a + (uint32)b);
}
static inline int32 WrapSub(int32 a, int32 b) {
    return (int32)((uint32)a - (uint32)b);
}
static inline int32 WrapMul(int32 a, int32 b) {
    return (int32)((uint32)a * (uint32)b);
}
static inline int32 ShiftLeft(int32 a, int32 count) {
    return (int32)((uint32)a << (count & 31));
}
static inline int32 ShiftRight(int32 a, int32 count) {
    // Arithmetic: the sign bit is copied in.
    uint32 shift = (uint32)count & 31;
    return a < 0 ? (int32)~(~(uint32)a >> shift) : (int32)((uint32)a >> shift);
}

#endif /* ENGINE_BYTECODE_INTEGEROPS_H */
