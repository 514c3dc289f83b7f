// The growable text buffer that formatted pieces are appended to.

#include <Engine/Bytecode/PrintBuffer.h>
#include <Engine/Diagnostics/Log.h>

#include <cstdarg>

// Makes room for `length` more bytes and the terminator. On failure the
// buffer keeps its block, size and text.
static bool Reserve(PrintBuffer* buffer, int64 length) {
    int64 needed = (int64)buffer->WriteIndex + length; // must stay below the size
    int64 size = buffer->BufferSize > 0 ? buffer->BufferSize : 1;
    // Equality grows the block too, because the terminator needs a byte of its own: with 10 bytes
    // written in a block of 16, 5 more fit as they are, while 6 more double it to 32.
    while (needed >= size)
        size *= 2; // needed < 2^62 here, so this ends well before overflow
    if (size == buffer->BufferSize)
        return true;
    // Doubling steps over the limit, not up to it: a block of 2^30 bytes that is too small would
    // go to 2^31, which an int32 cannot hold, so it is refused.
    if (size > INT32_MAX) {
        Log::Print(Log::LOG_ERROR, "Could not reallocate print buffer of size %lld!", (long long)size);
        return false;
    }
    // The result stays in a local until it is known to be non-null; a failed realloc leaves the
    // old block allocated, and the caller's pointer must still name it.
    char* block = (char*)realloc(*buffer->Buffer, (size_t)size);
    if (!block) {
        Log::Print(Log::LOG_ERROR, "Could not reallocate print buffer of size %d!", (int)size);
        return false;
    }
    *buffer->Buffer = block;
    buffer->BufferSize = (int32)size;
    return true;
}

// Checked before Reserve, whose arithmetic and the writes after it trust the index. An index equal
// to the size is refused as well, since the terminator has to lie inside the block.
static bool Usable(PrintBuffer* buffer) {
    if (buffer->WriteIndex < 0 || (buffer->BufferSize > 0 && buffer->WriteIndex >= buffer->BufferSize)) {
        Log::Print(Log::LOG_ERROR, "Print buffer write index %d is outside its block of %d bytes!",
            buffer->WriteIndex, buffer->BufferSize);
        return false;
    }
    return true;
}

int buffer_vprintf(PrintBuffer* buffer, const char* format, va_list args) {
    if (!buffer || !buffer->Buffer) {
        vprintf(format, args);
        return 0;
    }
    if (!Usable(buffer))
        return -1;

    va_list measure;
    // Formatting runs twice, once to measure and once to write, and a va_list can be walked only
    // once, so the measuring pass uses up a copy.
    va_copy(measure, args);
    int length = vsnprintf(NULL, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return -1;
    if (!Reserve(buffer, length))
        return -1;

    // Cannot truncate: Reserve left room for the measured length plus the NUL that vsnprintf
    // writes itself.
    vsnprintf(*buffer->Buffer + buffer->WriteIndex, (size_t)(buffer->BufferSize - buffer->WriteIndex), format,
        args);
    buffer->WriteIndex += length;
    return 0;
}

int buffer_printf(PrintBuffer* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = buffer_vprintf(buffer, format, args);
    va_end(args);
    return result;
}

// The text must not lie in the buffer's own block, which Reserve may move and free before the
// copy.
int buffer_write(PrintBuffer* buffer, const char* text, size_t length) {
    if (!buffer || !buffer->Buffer) {
        fwrite(text, 1, length, stdout);
        return 0;
    }
    if (!Usable(buffer))
        return -1;
    // The length is tested first so that the cast to int64 cannot turn a huge value negative.
    // Reserve logs its own failures, hence the second test before logging here.
    if (length > (size_t)INT32_MAX || !Reserve(buffer, (int64)length)) {
        if (length > (size_t)INT32_MAX)
            Log::Print(Log::LOG_ERROR, "Could not reallocate print buffer of size %zu!", length);
        return -1;
    }
    memcpy(*buffer->Buffer + buffer->WriteIndex, text, length);
    buffer->WriteIndex += (int32)length;
    (*buffer->Buffer)[buffer->WriteIndex] = '\0';
    return 0;
}
