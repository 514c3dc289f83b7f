// The front end's tile layers: who draws a layer (the software renderer,
// the layer's script function or the tile walk), the hardware tile walk
// over the layer's strip table, and its collision overlay.

#include <Engine/Graphics.h>

#include <Engine/Bytecode/ScriptManager.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneLayer.h>
#include <Engine/Scene/View.h>

void Graphics::DrawSceneLayer(SceneLayer* layer, View* view, int layerIndex, bool useCustomFunctions) {
    if (!layer || !view)
        return;
    if (GfxFunctions == &SoftwareRenderer::BackendFunctions) {
        SoftwareRenderer::DrawSceneLayer(layer, view, layerIndex, useCustomFunctions);
        return;
    }
    if (layer->UsingCustomRenderFunction && useCustomFunctions) {
        RunCustomSceneLayerFunction(layer->CustomRenderFunction, layerIndex);
        return;
    }
    DrawSceneLayer_HorizontalParallax(layer, view);
}

void Graphics::DrawSceneLayer_VerticalParallax(SceneLayer* layer, View* view) {}

void Graphics::RunCustomSceneLayerFunction(ObjFunction* function, int layerIndex) {
    if (!function)
        return;
    VMThread& thread = ScriptManager::Threads[0];
    VMValue* savedTop = thread.StackTop;
    // The callee's own slot below its argument, as a script call lays it
    // out; the function has no receiver.
    thread.Push(OBJECT_VAL(function));
    int argCount = 0;
    if (function->Arity >= 1) {
        thread.Push(INTEGER_VAL(layerIndex));
        argCount = 1;
    }
    thread.RunEntityFunction(function, argCount);
    thread.StackTop = savedTop;
}

namespace {

// Positions above and left of the layer are negative; these round down, as
// >> and & do for 16-pixel tiles.
int64 FloorDiv(int64 value, int64 divisor) {
    int64 quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

int64 FloorMod(int64 value, int64 divisor) {
    return value - FloorDiv(value, divisor) * divisor;
}

// Wraps a tile coordinate into 0..limit-1 when the layer repeats along that
// axis; false when it lies outside a layer that does not.
bool PlaceOnAxis(int64& tile, int64 limit, bool wraps) {
    if (limit <= 0)
        return false;
    if (wraps) {
        tile = FloorMod(tile, limit);
        return true;
    }
    return tile >= 0 && tile < limit;
}

// What the walk reads along and across its strips. Row strips run along x
// and are stacked in y; column strips the other way round.
struct WalkAxes {
    bool Columns;
    int64 StripTile;   // tile size along the strip axis (th for rows)
    int64 AcrossTile;  // tile size across it, the strip's own direction (tw for rows)
    int64 StripLimit;  // layer tiles along the strip axis
    int64 AcrossLimit; // and across it
    bool StripWraps, AcrossWraps;
    int64 LayerScroll;  // S: scroll of the strip axis, pixels
    int64 TilesPerStrip;
    double ViewExtent; // the view's size along the strip axis
    int64 ViewPosition, LayerOffset; // for the strip scroll P: int(view X) and OffsetX for rows
};

WalkAxes GetWalkAxes(const SceneLayer* layer, const View* view, int tileWidth, int tileHeight) {
    WalkAxes axes;
    bool columns = axes.Columns = layer->DrawBehavior == DrawBehavior_VerticalParallax;
    int64 viewX = SaturateCast<int32>(view->X), viewY = SaturateCast<int32>(view->Y);
    bool repeatsX = (layer->Flags & 2) != 0, repeatsY = (layer->Flags & 4) != 0;
    // Row strips on the left of each choice, column strips on the right.
    int64 stripPosition = columns ? viewX + layer->OffsetX : viewY + layer->OffsetY;
    axes.StripTile = columns ? tileWidth : tileHeight;
    axes.AcrossTile = columns ? tileHeight : tileWidth;
    axes.StripLimit = columns ? layer->Width : layer->Height;
    axes.AcrossLimit = columns ? layer->Height : layer->Width;
    axes.StripWraps = columns ? repeatsX : repeatsY;
    axes.AcrossWraps = columns ? repeatsY : repeatsX;
    axes.LayerScroll = (stripPosition * layer->RelativeY + (int64)Scene::Frame * layer->ConstantY) >> 8;
    axes.TilesPerStrip = columns ? SaturateCast<int32>(2.0f + view->Height / tileHeight)
                                 : SaturateCast<int32>(3.0f + view->Width / tileWidth);
    axes.ViewExtent = columns ? view->Width : view->Height;
    axes.ViewPosition = columns ? viewY : viewX;
    axes.LayerOffset = columns ? layer->OffsetY : layer->OffsetX;
    return axes;
}

// The collision plane table the overlay shows, or null for none.
TileConfig* GetOverlayTable(const SceneLayer* layer) {
    int plane = Scene::ShowTileCollisionFlag - 1;
    if (plane < 0 || plane >= (int)Scene::TileCfg.size() || !Scene::TileCfg[plane])
        return NULL;
    // Several scroll infos move the lines apart; the overlay would not
    // follow them.
    if (layer->ScrollInfoCount > 1)
        return NULL;
    return Scene::TileCfg[plane];
}

// Fills the solid part of each of the tile's 16 mask columns, over a tile
// drawn with its top-left corner at (left, top). The colour says which
// sides are solid and is left set.
void DrawTileCollision(const TileConfig* table, uint32 word, float left, float top, int tileWidth, int tileHeight) {
    uint32 index = word & TILE_INDEX_MASK;
    if (index >= (uint32)Scene::TileCount)
        return;
    int shift = Scene::ShowTileCollisionFlag == 1 ? TILE_COLLISION_A_SHIFT : TILE_COLLISION_B_SHIFT;
    switch ((word >> shift) & 3) {
    case 1:
        Graphics::SetBlendColor(1.0f, 1.0f, 0.0f, 1.0f);
        break;
    case 2:
        Graphics::SetBlendColor(1.0f, 0.0f, 0.0f, 1.0f);
        break;
    case 3:
        Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        break;
    }

    const TileConfig& config = table[index];
    bool flipX = (word & TILE_FLIPX_MASK) != 0, flipY = (word & TILE_FLIPY_MASK) != 0;
    // Masks are 16 columns of 16 rows whatever the tile size.
    float columnWidth = tileWidth / 16.0f, rowHeight = tileHeight / 16.0f;
    for (int column = 0; column < 16; column++) {
        int mask = flipX ? column ^ 15 : column;
        // Rows [start, end) of the unflipped tile: a floor is solid from its
        // top surface down, a ceiling from the top edge to its underside.
        int surface = config.IsCeiling ? config.CollisionBottom[mask] : config.CollisionTop[mask];
        if (surface >= 240)
            continue;
        int start = config.IsCeiling ? 0 : surface;
        int end = config.IsCeiling ? surface + 1 : 16;
        start = start < 0 ? 0 : start > 16 ? 16 : start;
        end = end < start ? start : end > 16 ? 16 : end;
        if (flipY) {
            int flippedStart = 16 - end;
            end = 16 - start;
            start = flippedStart;
        }
        if (end > start)
            Graphics::FillRectangle(left + column * columnWidth, top + start * rowHeight, columnWidth,
                (end - start) * rowHeight);
    }
}

// Draws the tiles of one piece of a strip: `lines` lines from `position`
// along the strip axis, all inside one tile row (or column) `stripTile`,
// whose centre is at screen coordinate `centre`.
void DrawStripPiece(const SceneLayer* layer, const WalkAxes& axes, int64 stripTile, int64 centre, int64 position,
    int64 lines, int64 scroll, const TileConfig* overlay, int tileWidth, int tileHeight) {
    int64 inTile = FloorMod(position, axes.StripTile);
    int64 tile = FloorDiv(scroll, axes.AcrossTile) - 1;
    int64 across = axes.AcrossTile / 2 - FloorMod(scroll, axes.AcrossTile) - axes.AcrossTile;
    for (int64 k = 0; k < axes.TilesPerStrip; k++, tile++, across += axes.AcrossTile) {
        int64 acrossTile = tile;
        if (!PlaceOnAxis(acrossTile, axes.AcrossLimit, axes.AcrossWraps))
            continue;
        int64 column = axes.Columns ? stripTile : acrossTile;
        int64 row = axes.Columns ? acrossTile : stripTile;
        uint32 word = layer->Tiles[column + (row << layer->WidthInBits)];
        uint32 index = word & TILE_INDEX_MASK;
        // A tile index outside the list cannot be drawn; scene readers map
        // such indices to the empty tile, scripts write none.
        if (index == (uint32)Scene::EmptyTile || index >= Scene::TileSpriteInfos.size())
            continue;
        const TileSpriteInfo& info = Scene::TileSpriteInfos[index];
        bool flipX = (word & TILE_FLIPX_MASK) != 0, flipY = (word & TILE_FLIPY_MASK) != 0;
        int x, y;
        if (!axes.Columns) {
            int sourceY = (int)(flipY ? tileHeight - lines - inTile : inTile);
            x = (int)across;
            y = (int)centre;
            Graphics::DrawSpritePart(info.Sprite, info.AnimationIndex, info.FrameIndex, 0, sourceY, tileWidth,
                (int)lines, x, y, flipX, flipY, 1.0f, 1.0f, 0.0f, 0);
        }
        else {
            int sourceX = (int)(flipX ? tileWidth - lines - inTile : inTile);
            x = (int)centre;
            y = (int)across;
            Graphics::DrawSpritePart(info.Sprite, info.AnimationIndex, info.FrameIndex, sourceX, 0, (int)lines,
                tileHeight, x, y, flipX, flipY, 1.0f, 1.0f, 0.0f, 0);
        }
        if (overlay)
            DrawTileCollision(overlay, word, (float)(x - tileWidth / 2), (float)(y - tileHeight / 2), tileWidth,
                tileHeight);
    }
}

} // namespace

// Positions along the strip axis count from the layer's first line: q is
// where the current strip starts in the layer, and a strip of the table may
// span several tile rows, each drawn as its own piece, because a piece is
// drawn as one part of each tile it crosses.
void Graphics::DrawSceneLayer_HorizontalParallax(SceneLayer* layer, View* view) {
    if (!layer || !view || !layer->Tiles)
        return;
    int tileWidth = Scene::TileWidth, tileHeight = Scene::TileHeight;
    if (tileWidth <= 0 || tileHeight <= 0)
        return;
    const TileConfig* overlay = GetOverlayTable(layer);
    // No scene reader builds the strip table; it is built on first use and
    // kept (the layer natives rebuild it when they change the scroll data).
    if (!layer->ScrollSplits && layer->ScrollInfoCount > 0)
        layer->UpdateScrollSplits();
    if (!layer->ScrollSplits || layer->ScrollSplitCount <= 0)
        return;

    WalkAxes axes = GetWalkAxes(layer, view, tileWidth, tileHeight);
    int64 frame = Scene::Frame;
    int64 q = 0;
    for (int i = 0; i < 4096; i++) {
        uint16 entry = layer->ScrollSplits[i % layer->ScrollSplitCount];
        int64 size = entry >> 8;
        int info = entry & 0xFF;
        int64 scroll = 0;
        if (info < layer->ScrollInfoCount) {
            const ScrollingInfo& scrolling = layer->ScrollInfos[info];
            scroll = ((axes.ViewPosition + axes.LayerOffset) * scrolling.RelativeParallax +
                         frame * scrolling.ConstantParallax) >> 8;
        }
        for (int64 position = q, left = size; left > 0;) {
            int64 inTile = FloorMod(position, axes.StripTile);
            int64 lines = std::min(left, axes.StripTile - inTile);
            int64 stripTile = FloorDiv(position, axes.StripTile);
            int64 centre = stripTile * axes.StripTile + axes.StripTile / 2 - axes.LayerScroll;
            int64 start = centre - axes.StripTile / 2;
            if (start >= axes.ViewExtent + axes.StripTile)
                return;
            if (start + lines >= -axes.StripTile && PlaceOnAxis(stripTile, axes.StripLimit, axes.StripWraps))
                DrawStripPiece(layer, axes, stripTile, centre, position, lines, scroll, overlay, tileWidth,
                    tileHeight);
            position += lines;
            left -= lines;
        }
        q += size;
    }
}
