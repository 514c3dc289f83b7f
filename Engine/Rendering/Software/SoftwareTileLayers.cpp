// Software tile layer drawing: one TileScanLine record per screen line
// says where in the layer the line starts and how it steps, then the lines
// are walked and tile pixels copied through the pixel pipeline. Parallax,
// line deformation and script-driven per-line transforms are all the same
// mechanism.
//
// Tiles are Scene::TileWidth x Scene::TileHeight pixels; every division
// into tiles floors, so layers scrolled to negative positions walk the same
// way in any tile size. Runs of tile pixels stop at the clip's right edge.

#include <Engine/Rendering/Software/SoftwarePixels.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Math.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>

#include <vector>

using SR = SoftwareRenderer;
using SoftwareDraw::FloorDiv;
using SoftwareDraw::FloorMod;
using SoftwareDraw::NativeColor;

namespace {

const int32 LAYER_COLLIDABLE = 1;
const int32 LAYER_REPEAT_X = 2;
const int32 LAYER_REPEAT_Y = 4;

// What a tile index draws from, gathered once per layer and call so that
// the inner loops read a tile's pixels with one multiply and add.
struct TileSource {
    const uint32* Pixels; // the tile's top-left pixel; null: draws nothing
    uint32 Stride;        // the sheet's width
    bool Paletted;
    uint8 Palette;
};

std::vector<TileSource> TileSources;

void BuildTileSources(int tileWidth, int tileHeight) {
    size_t count = Scene::TileSpriteInfos.size();
    TileSources.assign(count, TileSource{NULL, 0, false, 0});
    for (size_t i = 0; i < count; i++) {
        const TileSpriteInfo& info = Scene::TileSpriteInfos[i];
        const AnimFrame* found = info.Sprite ? info.Sprite->FindFrame(info.AnimationIndex, info.FrameIndex) : NULL;
        if (!found)
            continue;
        const AnimFrame& frame = *found;
        Texture* sheet = info.Sprite->GetSheet(frame);
        // The whole tile must lie on the sheet.
        if (!sheet || !sheet->Pixels || frame.X < 0 || frame.Y < 0 ||
            (int64)frame.X + tileWidth > (int64)sheet->Width || (int64)frame.Y + tileHeight > (int64)sheet->Height)
            continue;
        TileSource& source = TileSources[i];
        source.Pixels = sheet->Pixels + (size_t)frame.Y * sheet->Width + frame.X;
        source.Stride = sheet->Width;
        source.Paletted = Graphics::UsePalettes && sheet->Paletted;
        size_t tileset = (size_t)info.TilesetIndex;
        source.Palette = tileset < Scene::Tilesets.size() ? (uint8)Scene::Tilesets[tileset].PaletteIndex : 0;
    }
}

const TileSource* SourceOf(uint32 word) {
    uint32 index = word & TILE_INDEX_MASK;
    if ((int64)index == (int64)Scene::EmptyTile || index >= TileSources.size())
        return NULL;
    const TileSource* source = &TileSources[index];
    return source->Pixels ? source : NULL;
}

// The walk of one layer and one line.
struct LineWalk {
    SceneLayer* Layer;
    int TileWidth, TileHeight;
    uint32* Out;                 // the target row
    const uint32* LinePalette;   // palette index line, or null: each tile's own
    int TileRow;                 // row in the layer
    int PixelRow;                // row within the tile, unflipped
    int ClipRight;
    // Collision overlay: plane table, or null for none.
    const TileConfig* Collision;
    int Plane;
    uint32 OverlayColors[4];
};

// Count pixels of one tile's row, from tile column `first`, at screen x.
template <typename Op>
void DrawTileRun(Op& op, const LineWalk& walk, uint32 word, int first, int count, int screenX) {
    if (count > walk.ClipRight - screenX)
        count = walk.ClipRight - screenX;
    if (count <= 0)
        return;
    const TileSource* source = SourceOf(word);
    if (!source)
        return;
    bool flipX = (word & TILE_FLIPX_MASK) != 0, flipY = (word & TILE_FLIPY_MASK) != 0;
    int row = flipY ? walk.TileHeight - 1 - walk.PixelRow : walk.PixelRow;
    const uint32* pixels = source->Pixels + (size_t)row * source->Stride;
    const uint32* palette = walk.LinePalette ? walk.LinePalette : Graphics::PaletteColors[source->Palette];
    uint32* out = walk.Out + screenX;
    auto run = [&](auto palettedTag) {
        constexpr bool Paletted = decltype(palettedTag)::value;
        for (int k = 0; k < count; k++) {
            int column = first + k;
            uint32 color;
            if (SoftwareDraw::SelectTexel<Paletted>(pixels[flipX ? walk.TileWidth - 1 - column : column], palette, color))
                op(color, out + k);
        }
    };
    if (source->Paletted)
        run(std::true_type{});
    else
        run(std::false_type{});

    if (!walk.Collision)
        return;
    uint32 value = (word >> (walk.Plane == 0 ? TILE_COLLISION_A_SHIFT : TILE_COLLISION_B_SHIFT)) & 3;
    uint32 index = word & TILE_INDEX_MASK;
    if (value == 0 || (int64)index >= (int64)Scene::TileCount)
        return;
    int variant = (flipX ? 1 : 0) + (flipY ? 2 : 0);
    const TileConfig& record = walk.Collision[(size_t)variant * Scene::TileCount + index];
    const TileConfig& unflipped = walk.Collision[index];
    // Masks hold 16 entries of 16 pixels; other tile sizes are scaled.
    int ly = walk.PixelRow * 16 / walk.TileHeight;
    bool fromTop = flipY == (unflipped.IsCeiling != 0);
    for (int k = 0; k < count; k++) {
        int mask = (first + k) * 16 / walk.TileWidth;
        bool covered = fromTop ? (record.CollisionTop[mask] < 240 && ly >= record.CollisionTop[mask])
                               : (record.CollisionBottom[mask] < 240 && record.CollisionBottom[mask] >= ly);
        if (covered)
            out[k] = walk.OverlayColors[value];
    }
}

bool LayerDrawable(SceneLayer* layer) {
    return layer && layer->Tiles && layer->Width > 0 && layer->Height > 0 && Scene::TileWidth > 0 &&
        Scene::TileHeight > 0;
}

// A layer with tiles, a target with pixels and a clip region that is not
// empty.
bool BeginLayer(SceneLayer* layer, int& x1, int& y1, int& x2, int& y2) {
    Texture* target = Graphics::CurrentRenderTarget;
    if (!LayerDrawable(layer) || !target || !target->Pixels)
        return false;
    SR::GetClipRegion(x1, y1, x2, y2);
    return SR::CheckClipRegion(x1, y1, x2, y2);
}

// The overlay source: the plane that ShowTileCollisionFlag names.
void SetUpOverlay(SceneLayer* layer, LineWalk& walk) {
    walk.Collision = NULL;
    int plane = Scene::ShowTileCollisionFlag - 1;
    if (!(layer->Flags & LAYER_COLLIDABLE) || plane < 0 || plane > 1 || (size_t)plane >= Scene::TileCfg.size())
        return;
    walk.Collision = Scene::TileCfg[plane];
    walk.Plane = plane;
    walk.OverlayColors[0] = 0;
    walk.OverlayColors[1] = NativeColor(0xFFFFFF00);
    walk.OverlayColors[2] = NativeColor(0xFFFF0000);
    walk.OverlayColors[3] = NativeColor(0xFFFFFFFF);
}

// The drawing call's state for tiles: without texture blending tiles are
// copied; with it a line's opacity lowers the state's.
BlendState TileBlendState(int lineOpacity) {
    BlendState state = SR::GetBlendState();
    if (Graphics::TextureBlend) {
        state.Opacity += lineOpacity - 255;
        if (state.Opacity < 0)
            state.Opacity = 0;
    }
    else {
        state.Mode = BlendMode_NORMAL;
        state.Opacity = 255;
    }
    return state;
}

int ViewLines(View* view) {
    int lines = SaturateCast<int>(view->Height);
    return lines < 0 ? 0 : lines > SR::MAX_ROWS ? SR::MAX_ROWS : lines;
}

// Tile row of a layer y, and the pixel row in it; false when the row lies
// outside a layer that does not repeat vertically.
bool LayerRow(SceneLayer* layer, int64 y, int tileHeight, int& tileRow, int& pixelRow) {
    int64 row = FloorDiv(y, tileHeight);
    if (row < 0 || row >= layer->Height) {
        if (!(layer->Flags & LAYER_REPEAT_Y))
            return false;
        row = FloorMod(row, layer->Height);
    }
    tileRow = (int)row;
    pixelRow = (int)FloorMod(y, tileHeight);
    return true;
}

} // namespace

void SoftwareRenderer::DrawTile(int tile, int x, int y, bool flipX, bool flipY) {}

void SoftwareRenderer::DrawSceneLayer(SceneLayer* layer, View* view, int layerIndex, bool useCustomFunctions) {
    if (!layer || !view)
        return;
    if (layer->UsingCustomRenderFunction && useCustomFunctions) {
        Graphics::RunCustomSceneLayerFunction(layer->CustomRenderFunction, layerIndex);
        return;
    }
    if (layer->UsingCustomScanlineFunction && layer->DrawBehavior == DrawBehavior_CustomTileScanLines)
        Graphics::RunCustomSceneLayerFunction(layer->CustomScanlineFunction, layerIndex);
    else
        DrawSceneLayer_InitTileScanLines(layer, view);

    switch (layer->DrawBehavior) {
    case DrawBehavior_HorizontalParallax:
    case 3:
        DrawSceneLayer_HorizontalParallax(layer, view);
        break;
    case DrawBehavior_VerticalParallax:
        DrawSceneLayer_VerticalParallax(layer, view);
        break;
    case DrawBehavior_CustomTileScanLines:
        DrawSceneLayer_CustomTileScanLines(layer, view);
        break;
    }
}

void SoftwareRenderer::DrawSceneLayer_InitTileScanLines(SceneLayer* layer, View* view) {
    if (!LayerDrawable(layer))
        return;
    int64 vx = SaturateCast<int>(view->X), vy = SaturateCast<int>(view->Y);
    int lines = ViewLines(view);
    int64 frame = Scene::Frame;
    int64 layerWidth = (int64)layer->Width * Scene::TileWidth;
    int64 layerHeight = (int64)layer->Height * Scene::TileHeight;

    if (layer->DrawBehavior == DrawBehavior_CustomTileScanLines) {
        // Remainders keep their sign here.
        int64 sx = ((frame * layer->ConstantY + (vx + layer->OffsetX) * layer->RelativeY) >> 8) % layerWidth;
        int64 sy = ((frame * layer->ConstantY + (vy + layer->OffsetY) * layer->RelativeY) >> 8) % layerHeight;
        for (int i = 0; i < lines; i++) {
            TileScanLine& line = TileScanLineBuffer[i];
            line.SrcX = sx * 0x10000;
            line.SrcY = sy * 0x10000 + (int64)i * 0x10000;
            line.DeltaX = 0x10000;
            line.DeltaY = 0;
            line.Opacity = 0xFF;
            line.MaxHorizontalTiles = 0;
            line.MaxVerticalTiles = 0;
        }
        return;
    }
    if (layer->DrawBehavior != DrawBehavior_HorizontalParallax && layer->DrawBehavior != 3)
        return;

    for (int i = 0; i < layer->ScrollInfoCount && layer->ScrollInfos; i++) {
        ScrollingInfo& info = layer->ScrollInfos[i];
        int64 position = (frame * info.ConstantParallax + (vx + layer->OffsetX) * info.RelativeParallax) >> 8;
        if (layer->Flags & LAYER_REPEAT_X)
            position = FloorMod(position, layerWidth);
        info.Position = (int32)position;
    }
    int64 h = FloorMod((frame * layer->ConstantY + (vy + layer->OffsetY) * layer->RelativeY) >> 8, layerHeight);

    // Scroll index bytes exist for 16 x ScrollIndexCount lines; lines past
    // them, and bytes naming no scroll info, scroll with entry 0.
    uint64 indexLines = layer->ScrollIndexes ? 16 * (uint64)layer->ScrollIndexCount : 0;
    int split = layer->DeformSplitLine < 0 ? 0 : layer->DeformSplitLine > lines ? lines : layer->DeformSplitLine;
    const int deformMask = SceneLayer::DEFORM_LINES - 1;
    int deformA = (int)((h + layer->DeformOffsetA) & 511);
    int deformB = (int)((h + layer->DeformOffsetB) & 511);
    for (int i = 0; i < lines; i++) {
        bool partA = i < split;
        int& deform = partA ? deformA : deformB;
        int32 offset = (partA ? layer->DeformSetA : layer->DeformSetB)[deform & deformMask];
        deform++;
        int64 position = 0;
        if (layer->ScrollInfos && layer->ScrollInfoCount > 0) {
            uint32 index = (uint64)h < indexLines ? layer->ScrollIndexes[h] : 0;
            if ((int32)index >= layer->ScrollInfoCount)
                index = 0;
            const ScrollingInfo& info = layer->ScrollInfos[index];
            position = info.Position + (info.CanDeform ? offset : 0);
        }
        TileScanLine& line = TileScanLineBuffer[i];
        line.SrcX = position * 0x10000;
        line.SrcY = h * 0x10000;
        line.DeltaX = 0x10000;
        line.DeltaY = 0;
        line.Opacity = 0xFF;
        line.MaxHorizontalTiles = 0;
        line.MaxVerticalTiles = 0;
        if (++h >= layerHeight)
            h = 0;
    }
}

// Vertical parallax layers draw nothing in software.
void SoftwareRenderer::DrawSceneLayer_VerticalParallax(SceneLayer* layer, View* view) {}

void SoftwareRenderer::DrawSceneLayer_HorizontalParallax(SceneLayer* layer, View* view) {
    Texture* target = Graphics::CurrentRenderTarget;
    int x1, y1, x2, y2;
    if (!BeginLayer(layer, x1, y1, x2, y2))
        return;
    BlendState state = TileBlendState(255);
    if (!AlterBlendState(state))
        return;
    PixelSetup setup = SoftwarePipeline::Prepare(state);

    const int tw = Scene::TileWidth, th = Scene::TileHeight;
    BuildTileSources(tw, th);
    LineWalk walk;
    walk.Layer = layer;
    walk.TileWidth = tw;
    walk.TileHeight = th;
    walk.ClipRight = x2;
    SetUpOverlay(layer, walk);
    bool lineIndexPalettes = Graphics::UsePaletteIndexLines && layer->UsePaletteIndexLines;
    int viewWidth = SaturateCast<int>(view->Width);
    // Whole tiles after the first across the view's stride, rounded up so
    // that tile widths that do not divide it still cover the view.
    int stride = Math::CeilPOT(viewWidth);
    int middle = (stride + tw - 1) / tw - 1;
    int64 layerWidth = (int64)layer->Width * tw;
    bool repeatX = (layer->Flags & LAYER_REPEAT_X) != 0;

    DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) {
        for (int y = y1; y < y2; y++) {
            const TileScanLine& line = TileScanLineBuffer[y];
            int64 srcX = line.SrcX >> 16, srcY = line.SrcY >> 16;
            bool inRange = srcX >= 0 && srcX < layerWidth;
            if (!inRange && repeatX) {
                srcX = FloorMod(srcX, layerWidth);
                inRange = true;
            }
            if (!LayerRow(layer, srcY, th, walk.TileRow, walk.PixelRow))
                continue;
            walk.Out = target->Pixels + (size_t)y * target->Width;
            walk.LinePalette = lineIndexPalettes ? Graphics::PaletteColors[Graphics::PaletteIndexLines[y]] : NULL;
            const uint32* tiles = layer->Tiles + ((size_t)walk.TileRow << layer->WidthInBits);

            int64 column = FloorDiv(srcX, tw);
            int first = (int)FloorMod(srcX, tw);
            int screenX = x1;
            if (inRange)
                DrawTileRun(op, walk, tiles[column], first, tw - first, screenX);
            screenX += tw - first;

            bool ended = false;
            for (int i = 0; i < middle && screenX < x2; i++) {
                column++;
                if (column >= layer->Width) {
                    if (!repeatX) {
                        ended = true;
                        break;
                    }
                    column -= layer->Width;
                }
                if (column >= 0)
                    DrawTileRun(op, walk, tiles[column], 0, tw, screenX);
                screenX += tw;
            }
            if (ended || screenX >= viewWidth || screenX >= x2)
                continue;

            int64 layerX = srcX + (int64)(middle + 1) * tw;
            // Wrapped as often as it takes: a repeating layer may be
            // narrower than the view.
            if (layerX < 0 || layerX >= layerWidth) {
                if (!repeatX)
                    continue;
                layerX = FloorMod(layerX, layerWidth);
            }
            int count = viewWidth - screenX < tw ? viewWidth - screenX : tw;
            DrawTileRun(op, walk, tiles[layerX / tw], 0, count, screenX);
        }
    });
}

void SoftwareRenderer::DrawSceneLayer_CustomTileScanLines(SceneLayer* layer, View* view) {
    Texture* target = Graphics::CurrentRenderTarget;
    int x1, y1, x2, y2;
    if (!BeginLayer(layer, x1, y1, x2, y2))
        return;
    const int tw = Scene::TileWidth, th = Scene::TileHeight;
    BuildTileSources(tw, th);
    bool lineIndexPalettes = Graphics::UsePaletteIndexLines && layer->UsePaletteIndexLines;

    for (int y = y1; y < y2; y++) {
        const TileScanLine& line = TileScanLineBuffer[y];
        BlendState state = TileBlendState(line.Opacity);
        if (!AlterBlendState(state))
            continue;
        PixelSetup setup = SoftwarePipeline::Prepare(state);
        // Neither dot masks nor the stencil apply on this path.
        setup.Function = SoftwareState::CurrentPixelFunction;
        setup.Wrapped = false;

        uint32* out = target->Pixels + (size_t)y * target->Width;
        const uint32* linePalette = lineIndexPalettes ? Graphics::PaletteColors[Graphics::PaletteIndexLines[y]] : NULL;
        DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) {
            int64 x = line.SrcX, yy = line.SrcY;
            for (int sx = x1; sx < x2; sx++, x += line.DeltaX, yy += line.DeltaY) {
                int64 px = x >> 16, py = yy >> 16;
                int64 column = FloorDiv(px, tw) & layer->WidthMask;
                int64 row = FloorDiv(py, th) & layer->HeightMask;
                if (line.MaxHorizontalTiles > 0)
                    column %= line.MaxHorizontalTiles;
                if (line.MaxVerticalTiles > 0)
                    row %= line.MaxVerticalTiles;
                uint32 word = layer->Tiles[column + (row << layer->WidthInBits)];
                const TileSource* source = SourceOf(word);
                if (!source)
                    continue;
                int tx = (int)FloorMod(px, tw), ty = (int)FloorMod(py, th);
                if (word & TILE_FLIPX_MASK)
                    tx = tw - 1 - tx;
                if (word & TILE_FLIPY_MASK)
                    ty = th - 1 - ty;
                uint32 texel = source->Pixels[(size_t)ty * source->Stride + tx];
                const uint32* palette = linePalette ? linePalette : Graphics::PaletteColors[source->Palette];
                uint32 color;
                bool drawn = source->Paletted ? SoftwareDraw::SelectTexel<true>(texel, palette, color)
                                              : SoftwareDraw::SelectTexel<false>(texel, palette, color);
                if (drawn)
                    op(color, out + sx);
            }
        });
    }
}
