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

#include <string>
#include <unordered_set>
#include <vector>

SceneCursor::SceneCursor(Stream* source, const char* file) : StreamView(source), ByteCursor(Cursor(file)) {}

bool SceneCursor::Block(void* out, uint32 capacity, const char* tooLargeWarning, size_t* filled) {
    size_t written = 0;
    if (filled)
        *filled = 0;
    uint32 blockSize = U32(), stored = U32BE();
    if (Failed())
        return false;
    if (blockSize < 4)
        return Fail("a compressed block's size is below 4");
    uint32 packedSize = blockSize - 4;
    if (stored > capacity)
        Log::Print(Log::LOG_WARN, tooLargeWarning, stored, capacity);
    const uint8* packed = Take(packedSize);
    if (!packed)
        return false;
    if (packedSize == 0)
        return true;
    // zlib reads its input without writing it, though its type says otherwise.
    int status = ZLibStream::Decompress(out, capacity, (void*)packed, packedSize, &written);
    if (filled)
        *filled = written;
    // -5: the room filled before the zlib stream ended.
    if (status == 0 || (status == -5 && written == capacity))
        return true;
    Log::Print(Log::LOG_ERROR, "Scene file has a damaged compressed block (zlib status %d)!", status);
    return Fail("a damaged compressed block");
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
    if (!in.Need(count, 6))
        return false;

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
        const uint8* record = in.Take(6);
        ScrollingInfo& info = layer.ScrollInfos[i];
        info.RelativeParallax = (int16)ByteCursor::LE16(record);
        info.ConstantParallax = (int16)ByteCursor::LE16(record + 2);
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

void WarnUnknownSceneClass(const char* format, const char* scene, const char* name) {
    // Format, scene and name of every object already reported. Names come
    // from the files, so the record is bounded: past the bound it starts
    // afresh, and a name may be said once more.
    static std::unordered_set<std::string> reported;
    const size_t ReportedLimit = 4096;
    scene = scene ? scene : "";
    name = name ? name : "";
    if (reported.size() >= ReportedLimit)
        reported.clear();
    if (!reported.insert(std::string(format) + '\n' + scene + '\n' + name).second)
        return;
    Log::Print(Log::LOG_WARN, "%s \"%s\": object \"%s\" names no script class; it is left out.", format, scene, name);
}
