// Tile layers: their padded buffers, properties and the strip table that
// the hardware tile walk reads.
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Math/Math.h>
#include <Engine/Scene/SceneLayer.h>

// Sets up a tile layer's buffers and derives the strip table from its per-line scroll indexes. The
// constructor allocates the buffers and fills in the sizes only when every allocation succeeds.
// UpdateScrollSplits reads the indexes, scroll infos, size and draw behaviour, so it has to run
// after they are set. Dispose releases everything the layer holds.
static int Log2(int n) {
    int bits = 0;
    while (n >>= 1)
        bits++;
    return bits;
}

SceneLayer::SceneLayer(int w, int h) {
    int pw = Math::CeilPOT(w);
    int ph = Math::CeilPOT(h);
    uint64 cells = (uint64)pw * (uint64)ph;
    // Sized by the longer side, so the indexes cover either strip axis. A 300 x 100 layer pads to
    // 512 x 128 and gets 16 * 512 = 8192 bytes.
    uint64 scrollBytes = 16 * (uint64)(pw > ph ? pw : ph);
    // The products are 64-bit so that this test sees their true size before DataSize narrows to 32
    // bits.
    if (w > 0 && h > 0 && cells * 4 <= 0xFFFFFFFFu && scrollBytes <= 0xFFFFFFFFu) {
        Tiles = (uint32*)Memory::TrackedCalloc("SceneLayer::Tiles", (size_t)cells, sizeof(uint32));
        TilesBackup = (uint32*)Memory::TrackedCalloc("SceneLayer::TilesBackup", (size_t)cells, sizeof(uint32));
        ScrollIndexes = (uint8*)Memory::TrackedCalloc("SceneLayer::ScrollIndexes", (size_t)scrollBytes, 1);
    }
    if (!Tiles || !TilesBackup || !ScrollIndexes) {
        if (w > 0 && h > 0)
            Log::Print(Log::LOG_ERROR, "Could not allocate a tile layer of %d x %d tiles!", w, h);
        // Frees whichever buffers were obtained; the size fields still hold their defaults.
        Dispose();
        return;
    }

    Width = w;
    Height = h;
    PaddedWidth = pw;
    PaddedHeight = ph;
    WidthMask = pw - 1;
    HeightMask = ph - 1;
    WidthInBits = Log2(pw);
    HeightInBits = Log2(ph);
    DataSize = (uint32)(cells * 4);
    ScrollIndexCount = (uint32)(pw > ph ? pw : ph);
}

bool SceneLayer::PropertyExists(const char* name) {
    return Properties && Properties->Exists(name);
}

VMValue SceneLayer::PropertyGet(const char* name) {
    if (!PropertyExists(name))
        return NULL_VAL;
    return Properties->Get(name);
}

void SceneLayer::UpdateScrollSplits() {
    // Freed before the early returns, so no outdated table outlives a rebuild that yields none.
    Memory::Free(ScrollSplits);
    ScrollSplits = NULL;
    ScrollSplitCount = 0;
    if (!ScrollIndexes || !ScrollInfos || ScrollInfoCount <= 0)
        return;

    // The walk counts lines in 16-pixel tiles along its strip axis and
    // repeats the table, so the table covers exactly the layer's extent.
    uint64 tiles = DrawBehavior == DrawBehavior_VerticalParallax ? Width : Height;
    uint64 lines = 16 * tiles;
    if (lines > 16 * (uint64)ScrollIndexCount)
        lines = 16 * (uint64)ScrollIndexCount;
    if (lines == 0)
        return;

    // A strip per run, so at most one per line.
    ScrollSplits = (uint16*)Memory::TrackedMalloc("SceneLayer::ScrollSplits", (size_t)lines * sizeof(uint16));
    if (!ScrollSplits)
        return;
    // Runs are compared after this mapping: with 3 infos, a byte of 7 counts as 0 and joins a
    // neighbouring run of 0.
    auto infoOf = [this](uint64 line) -> uint8 {
        uint8 info = ScrollIndexes[line];
        return info < ScrollInfoCount ? info : 0;
    };
    uint64 line = 0;
    while (line < lines) {
        uint8 info = infoOf(line);
        uint32 size = 1;
        // The size must fit the high byte. A run of 600 lines with info 2 becomes strips of 255,
        // 255 and 90, the last stored as 0x5A02.
        while (size < 255 && line + size < lines && infoOf(line + size) == info)
            size++;
        ScrollSplits[ScrollSplitCount++] = (uint16)(size << 8 | info);
        line += size;
    }
}

// Pointers are cleared in this record only; copies of the layer still hold the old ones.
void SceneLayer::Dispose() {
    delete Properties;
    Properties = NULL;
    Memory::Free(ScrollInfos);
    ScrollInfos = NULL;
    ScrollInfoCount = 0;
    Memory::Free(ScrollSplits);
    ScrollSplits = NULL;
    ScrollSplitCount = 0;
    Memory::Free(Tiles);
    Tiles = NULL;
    Memory::Free(TilesBackup);
    TilesBackup = NULL;
    Memory::Free(ScrollIndexes);
    ScrollIndexes = NULL;
}
