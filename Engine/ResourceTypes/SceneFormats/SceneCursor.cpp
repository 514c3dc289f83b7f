// The bounded cursor the binary scene readers read through, and the layer
// caps they share.
#include <Engine/ResourceTypes/SceneFormats/SceneCursor.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/Compression/ZLibStream.h>
#include <Engine/IO/Stream.h>
#include <Engine/Math/Math.h>
#include <Engine/ResourceTypes/SceneFormats/ZavelSceneReader.h>
#include <Engine/Scene/SceneLayer.h>

#include <vector>

SceneCursor::SceneCursor(Stream* source) : Source(source) {
    uint64 position = source->Position(), length = source->Length();
    Left = position < length ? length - position : 0;
}

bool SceneCursor::Take(void* out, size_t n) {
    if (!Reserve(n))
        return false;
    if (Source->ReadBytes(out, n) != n)
        return Fail("the stream gave fewer bytes than its length promised");
    return true;
}

bool SceneCursor::Skip(uint64 n) {
    if (!Reserve(n))
        return false;
    Source->Skip((int64)n);
    return true;
}

uint8 SceneCursor::Byte() {
    uint8 value = 0;
    Take(&value, 1);
    return value;
}

uint16 SceneCursor::U16() {
    uint8 bytes[2] = {0};
    Take(bytes, 2);
    return SceneLE16(bytes);
}

uint32 SceneCursor::U32() {
    uint8 bytes[4] = {0};
    Take(bytes, 4);
    return SceneLE32(bytes);
}

uint32 SceneCursor::BigU32() {
    uint8 bytes[4] = {0};
    Take(bytes, 4);
    return SceneBE32(bytes);
}

std::string SceneCursor::Text() {
    uint8 bytes[255];
    uint8 length = Byte();
    if (!Take(bytes, length))
        return std::string();
    return std::string((const char*)bytes, strnlen((const char*)bytes, length));
}

bool SceneCursor::Block(void* out, uint32 capacity, const char* tooLargeWarning, size_t* filled) {
    size_t written = 0;
    if (filled)
        *filled = 0;
    uint8 header[8];
    if (!Take(header, sizeof header))
        return false;
    uint32 blockSize = SceneLE32(header), stored = SceneBE32(header + 4);
    if (blockSize < 4)
        return Fail("a compressed block's size is below 4");
    uint32 packedSize = blockSize - 4;
    if (stored > capacity)
        Log::Print(Log::LOG_WARN, tooLargeWarning, stored, capacity);
    if (packedSize > Left)
        return Reserve(packedSize);

    std::vector<uint8> packed(packedSize);
    if (!Take(packed.data(), packedSize))
        return false;
    if (packedSize == 0)
        return true;
    int status = ZLibStream::Decompress(out, capacity, packed.data(), packedSize, &written);
    if (filled)
        *filled = written;
    // -5: the room filled before the zlib stream ended.
    if (status == 0 || (status == -5 && written == capacity))
        return true;
    Log::Print(Log::LOG_ERROR, "Scene file has a damaged compressed block (zlib status %d)!", status);
    Failed = true;
    return false;
}

bool SceneCursor::Fail(const char* reason) {
    if (!Failed)
        Log::Print(Log::LOG_ERROR, "Scene file is unreadable at byte %llu: %s!", (unsigned long long)Source->Position(),
            reason);
    Failed = true;
    return false;
}

bool SceneCursor::Reserve(uint64 n) {
    if (Failed)
        return false;
    if (n > Left) {
        Log::Print(Log::LOG_ERROR, "Scene file is cut short at byte %llu (%llu more bytes needed, %llu left)!",
            (unsigned long long)Source->Position(), (unsigned long long)n, (unsigned long long)Left);
        Failed = true;
        return false;
    }
    Left -= n;
    return true;
}

bool AdmitSceneLayer(const char* name, uint64 width, uint64 height, uint64* sceneCells) {
    // Sizes past 2^30 have no int padded size; they are over any cap anyway.
    const uint64 largest = (uint64)1 << 30;
    uint64 cells = width > largest || height > largest
        ? UINT64_MAX
        : (uint64)Math::CeilPOT((int)width) * (uint64)Math::CeilPOT((int)height);
    if (cells > ZavelSceneReader::MaxLayerCells) {
        Log::Print(Log::LOG_ERROR, "Layer '%s' of %llu x %llu tiles is larger than a layer may be (%llu cells)!", name,
            (unsigned long long)width, (unsigned long long)height,
            (unsigned long long)ZavelSceneReader::MaxLayerCells);
        return false;
    }
    if (*sceneCells + cells > ZavelSceneReader::MaxSceneCells) {
        Log::Print(Log::LOG_ERROR, "Layer '%s' would give the scene more tiles than it may hold (%llu cells)!", name,
            (unsigned long long)ZavelSceneReader::MaxSceneCells);
        return false;
    }
    *sceneCells += cells;
    return true;
}

void NameSceneLayer(SceneLayer* layer, const std::string& name) {
    const size_t maxName = sizeof layer->Name - 1;
    if (name.size() > maxName)
        Log::Print(Log::LOG_WARN, "Layer name '%s' is longer than max size of %u, truncating", name.c_str(),
            (unsigned)sizeof layer->Name);
    memset(layer->Name, 0, sizeof layer->Name);
    memcpy(layer->Name, name.data(), name.size() < maxName ? name.size() : maxName);
}

bool ReadSceneScrollData(SceneCursor& in, SceneLayer& layer) {
    uint16 count = in.U16();
    if (in.Failed)
        return false;
    if ((uint64)count * 6 > in.Remaining())
        return in.Skip((uint64)count * 6); // fails, saying where the file ends

    // The renderers index ScrollInfos by every scroll index byte, so a
    // layer always has an entry 0: one that moves with the view.
    int32 infoCount = count ? count : 1;
    layer.ScrollInfos =
        (ScrollingInfo*)Memory::TrackedCalloc("SceneLayer::ScrollInfos", (size_t)infoCount, sizeof(ScrollingInfo));
    if (!layer.ScrollInfos)
        return in.Fail("no memory for the scroll infos");
    layer.ScrollInfoCount = infoCount;
    if (!count)
        layer.ScrollInfos[0].RelativeParallax = 0x100;
    for (int i = 0; i < count; i++) {
        uint8 record[6];
        in.Take(record, sizeof record);
        ScrollingInfo& info = layer.ScrollInfos[i];
        info.RelativeParallax = (int16)SceneLE16(record);
        info.ConstantParallax = (int16)SceneLE16(record + 2);
        info.CanDeform = record[4];
    }

    uint32 room = 16 * layer.ScrollIndexCount;
    if (!in.Block(layer.ScrollIndexes, room, "Layer has more stored scroll indexes (%u) than allocated (%u)"))
        return false;
    for (uint32 line = 0; line < room; line++) {
        if (layer.ScrollIndexes[line] >= layer.ScrollInfoCount)
            layer.ScrollIndexes[line] = 0;
    }
    return true;
}
