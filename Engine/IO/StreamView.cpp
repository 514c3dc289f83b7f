// A view of a stream's bytes in memory, or a copy of them, for the readers.

#include <Engine/IO/StreamView.h>

#include <Engine/IO/MemoryStream.h>
#include <Engine/IO/ResourceStream.h>

StreamView::StreamView(Stream* stream) {
    if (!stream)
        return;
    uint64 position = stream->Position(), length = stream->Length();
    uint64 left = position < length ? length - position : 0;
    const uint8* block = NULL;
    if (ResourceStream* resource = dynamic_cast<ResourceStream*>(stream))
        block = resource->PointerStart;
    else if (MemoryStream* memory = dynamic_cast<MemoryStream*>(stream))
        block = memory->PointerStart;
    if (block) {
        // A position past the block (or before it, which reads as a huge
        // one) views nothing, at the block's end.
        Bytes = block + (position < length ? position : length);
        Length = left;
        return;
    }
    if (left > SIZE_MAX)
        return;
    Copy.resize((size_t)left);
    Copy.resize(left ? stream->ReadBytes(Copy.data(), (size_t)left) : 0);
    Bytes = Copy.data();
    Length = Copy.size();
}
