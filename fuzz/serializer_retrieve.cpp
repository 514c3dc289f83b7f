// Feeds outside bytes to Serializer::Retrieve. Whatever it makes of them is
// stored again, read back and stored once more: the two stored forms must
// be identical, since everything a read produces is something the writer
// can describe exactly. A failed read must leave the stream where it was.

#include "FuzzCheck.h"
#include "ScriptObjects.h"

#include <Engine/Bytecode/Serializer.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>

#include <vector>

static std::vector<uint8> Store(VMValue value) {
    MemoryStream* stream = MemoryStream::New((size_t)0);
    FUZZ_CHECK(stream != NULL);
    FUZZ_CHECK(Serializer(stream).Store(value));
    std::vector<uint8> bytes(stream->PointerStart, stream->PointerStart + stream->Size);
    stream->Close();
    return bytes;
}

static VMValue Retrieve(const uint8* data, size_t size, uint64* end) {
    static uint8 none;
    MemoryStream* stream = MemoryStream::New(size ? (void*)data : (void*)&none, size);
    FUZZ_CHECK(stream != NULL);
    VMValue value = Serializer(stream).Retrieve();
    *end = stream->Position();
    stream->Close();
    return value;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ObjectMark mark;
    uint64 end;
    VMValue value = Retrieve(data, size, &end);
    FUZZ_CHECK(end <= size);
    if (IS_NULL(value)) {
        // Null is also what a sound null root reads as; only a failure
        // must leave the stream untouched, and a sound read ends past the
        // header.
        FUZZ_CHECK(end == 0 || end >= 19);
    }
    else {
        FUZZ_CHECK(end >= 19);
        std::vector<uint8> first = Store(value);
        uint64 firstEnd;
        VMValue again = Retrieve(first.data(), first.size(), &firstEnd);
        FUZZ_CHECK(firstEnd == first.size());
        FUZZ_CHECK(again.Type == value.Type);
        std::vector<uint8> second = Store(again);
        FUZZ_CHECK(first == second);
    }
    FreeObjectsSince(mark);
    return 0;
}
