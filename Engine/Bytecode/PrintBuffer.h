#ifndef ENGINE_BYTECODE_PRINTBUFFER_H
#define ENGINE_BYTECODE_PRINTBUFFER_H

// A growable text buffer that formatted pieces are appended to. The caller
// allocates the first block with malloc, points Buffer at its own pointer
// to it, sets WriteIndex to 0 and BufferSize to the block's size, and frees
// the block with free when done; the writer grows it with realloc through
// Buffer, so the caller's pointer always names the current block.

#include <Engine/Includes/Standard.h>

#include <cstdarg>

struct PrintBuffer {
    char** Buffer;
    int32 WriteIndex; // bytes written: the position of the terminating NUL
    int32 BufferSize; // bytes allocated
};

// Appends the formatted text; 0 on success. With no buffer, or a buffer
// whose Buffer is null, the text goes to standard output and the result is
// 0. When the block cannot grow (no memory, or a size beyond int32), the
// error is logged, nothing is appended, the buffer is left exactly as it
// was, and the result is -1; later appends stay safe.
int buffer_printf(PrintBuffer* buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));
int buffer_vprintf(PrintBuffer* buffer, const char* format, va_list args);

// Appends `length` bytes as they are, NULs included; same results.
int buffer_write(PrintBuffer* buffer, const char* text, size_t length);

#endif /* ENGINE_BYTECODE_PRINTBUFFER_H */
