#ifndef ENGINE_SCENE_SCENELAYER_H
#define ENGINE_SCENE_SCENELAYER_H

#include <Engine/Bytecode/Types.h>
#include <Engine/Includes/Standard.h>
#include <Engine/Scene/ScrollingInfo.h>
#include <Engine/Utilities/HashMap.h>

// Bits of a tile word, one per layer cell.
constexpr uint32 TILE_INDEX_MASK = 0x00FFFFFF; // index into Scene::TileSpriteInfos
constexpr int TILE_COLLISION_B_SHIFT = 26;     // two bits
constexpr int TILE_COLLISION_A_SHIFT = 28;     // two bits
constexpr uint32 TILE_FLIPY_MASK = 0x40000000;
constexpr uint32 TILE_FLIPX_MASK = 0x80000000;

enum {
    DrawBehavior_HorizontalParallax = 0,
    DrawBehavior_VerticalParallax = 1,
    DrawBehavior_CustomTileScanLines = 2,
};

// One tile layer of the scene. Its cells are padded to powers of two, so
// cell (x, y) is Tiles[x + (y << WidthInBits)].
//
// A layer is a plain record: copies share its buffers, and only Dispose
// frees them, once, when the scene drops the layer.
struct SceneLayer {
    enum { DEFORM_LINES = 1024 };

    char Name[50] = {0}; // at most 49 characters
    bool Visible = true;
    int32 Width = 0; // tiles
    int32 Height = 0;
    int32 WidthMask = -1; // padded size - 1
    int32 HeightMask = -1;
    int32 WidthInBits = 0; // log2 of the padded size
    int32 HeightInBits = 0;
    int32 PaddedWidth = 0; // row length and row count of the tile buffers
    int32 PaddedHeight = 0;
    uint32 DataSize = 0;         // bytes of each tile buffer
    uint32 ScrollIndexCount = 0; // ScrollIndexes holds 16 x this many bytes
    int32 RelativeY = 256;       // 8.8 fixed point vertical parallax
    int32 ConstantY = 0;         // 8.8 fixed point pixels per frame
    int32 OffsetX = 0;           // pixels added to the view position
    int32 OffsetY = 0;
    uint32* Tiles = NULL;
    uint32* TilesBackup = NULL; // Tiles as loaded; a restart copies it back
    int32 DeformOffsetA = 0;
    int32 DeformOffsetB = 0;
    int32 DeformSetA[DEFORM_LINES] = {0}; // lines above the split line
    int32 DeformSetB[DEFORM_LINES] = {0};
    int32 DeformSplitLine = 0;
    int32 Flags = 0; // 1 collidable, 2 repeats horizontally, 4 repeats vertically
    int32 DrawGroup = 0;
    uint8 DrawBehavior = DrawBehavior_HorizontalParallax;
    HashMap<VMValue>* Properties = NULL; // the values belong to the collector
    bool Blending = false;
    uint8 BlendMode = 0;
    float Opacity = 1.0f;
    bool UsePaletteIndexLines = false;
    // Script functions the layer natives set. A function belongs to its
    // module, which the script manager keeps for the runtime's life.
    bool UsingCustomScanlineFunction = false;
    ObjFunction* CustomScanlineFunction = NULL;
    bool UsingCustomRenderFunction = false;
    ObjFunction* CustomRenderFunction = NULL;
    int32 ScrollInfoCount = 0;
    ScrollingInfo* ScrollInfos = NULL;
    uint8* ScrollIndexes = NULL; // one byte per pixel line: its ScrollInfos entry
    // Strip table of the hardware tile walk, built from ScrollIndexes by
    // UpdateScrollSplits: low byte the ScrollInfos entry, high byte the
    // strip's size in pixel lines.
    uint16* ScrollSplits = NULL;
    int32 ScrollSplitCount = 0;

    // No buffers.
    SceneLayer() {}
    // Zero-filled tile and scroll index buffers for w x h tiles. When they
    // cannot be had (or would not fit the 32-bit sizes) the error is logged
    // and the layer is left empty: 0 x 0 with no buffers.
    SceneLayer(int w, int h);

    bool PropertyExists(const char* name);
    VMValue PropertyGet(const char* name);

    // Rebuilds ScrollSplits from ScrollIndexes: one strip per run of equal
    // index bytes, at most 255 lines each, over the layer's 16-pixel lines
    // along its strip axis (rows, or columns for vertical parallax). Index
    // bytes that name no scroll info scroll with entry 0; a layer without
    // scroll infos gets no strips. Call it whenever the scroll infos, the
    // scroll indexes, the size or the draw behaviour change.
    void UpdateScrollSplits();

    // Frees the properties map (not its values), the scroll data and both
    // tile buffers.
    void Dispose();
};

#endif /* ENGINE_SCENE_SCENELAYER_H */
