#ifndef ENGINE_IO_STREAMVIEW_H
#define ENGINE_IO_STREAMVIEW_H

// The bytes of a stream, from its position to its end, for a ByteCursor.

#include <Engine/IO/ByteCursor.h>
#include <Engine/Includes/Standard.h>

#include <vector>

class Stream;

// A view of the block of a stream that keeps its bytes in memory (a
// resource or memory stream), so that reading a resource copies nothing;
// of any other stream, a copy that the view owns. The stream's position is
// left where it was for a stream in memory and at the end otherwise.
class StreamView {
public:
    explicit StreamView(Stream* stream);
    StreamView(const StreamView&) = delete;
    StreamView& operator=(const StreamView&) = delete;

    const uint8* Data() const { return Bytes; }
    uint64 Size() const { return Length; }
    // A cursor over the bytes; file names them in its report.
    ByteCursor Cursor(const char* file) const { return ByteCursor(Bytes, Length, file); }

private:
    std::vector<uint8> Copy;
    const uint8* Bytes = NULL;
    uint64 Length = 0;
};

#endif /* ENGINE_IO_STREAMVIEW_H */
