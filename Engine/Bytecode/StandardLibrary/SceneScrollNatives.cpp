// Natives of the Scene class for how tile layers scroll: the vertical
// scroll factors, the bands of parallax lines (built by a begin, any number
// of line calls and an end), the two deformation tables, the layers' script
// functions and the software renderer's tile scan lines.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>

#include <algorithm>
#include <vector>

namespace {

// 8.8 fixed point from a script decimal, kept in 16 signed bits as the
// layer and band records hold it (0.5 is 128, -1.0 is -256).
int32 FixedScroll(float value) {
    return (int16)SaturateCast<int32>(value * 256.0f);
}

// ---- the parallax set-up: one open at a time, for one layer

struct BufferedScrollInfo {
    int16 RelativeParallax;
    int16 ConstantParallax;
    int32 CanDeform;

    bool operator==(const BufferedScrollInfo& other) const {
        return RelativeParallax == other.RelativeParallax && ConstantParallax == other.ConstantParallax &&
            CanDeform == other.CanDeform;
    }
};

// A band index is one byte of the layer's line table.
enum { MAX_SCROLL_BANDS = 256 };

std::vector<BufferedScrollInfo> BufferedScrollInfos;
// One band index per pixel line of the layer, zero-filled, so that a line
// no call covers scrolls with the first band. Empty while no set-up is
// open.
std::vector<uint8> BufferedScrollLines;
bool ScrollSetupOpen = false;
int32 BufferedScrollSetupLayer = -1;

} // namespace

// Scene.SetLayerScroll(layer, relative, constant): the layer's vertical
// scroll against the camera and per frame.
VMValue Scene_SetLayerScroll(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID, {&SceneLayer::RelativeY, &SceneLayer::ConstantY},
        FixedScroll);
}

// Scene.SetLayerSetParallaxLinesBegin(layer): opens a set-up, throwing
// away one that was never ended. It covers the layer's padded rows in
// pixel lines of the scene's tile height.
VMValue Scene_SetLayerSetParallaxLinesBegin(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    SceneLayer* layer = SceneArguments::LayerAt(index, threadID);
    if (!layer)
        return NULL_VAL;
    if (ScrollSetupOpen)
        THROW_ERROR("Did not end scroll line setup before beginning new one");

    uint64 lines = (uint64)std::max(layer->PaddedHeight, 0) * (uint64)std::max(Scene::TileHeight, 0);
    BufferedScrollLines.clear();
    BufferedScrollLines.shrink_to_fit();
    BufferedScrollLines.assign((size_t)std::min<uint64>(lines, INT32_MAX), 0);
    BufferedScrollInfos.clear();
    BufferedScrollSetupLayer = index;
    ScrollSetupOpen = true;
    return NULL_VAL;
}

// Scene.SetLayerSetParallaxLines(lineStart, lineEnd, relative, constant,
// canDeform): lines lineStart to lineEnd - 1 of the open set-up take the
// band; equal bands share one record. Without an open set-up only the band
// is recorded (the next begin forgets it).
VMValue Scene_SetLayerSetParallaxLines(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    int32 lineStart = LOCAL::GetInteger(args, 0, threadID);
    int32 lineEnd = LOCAL::GetInteger(args, 1, threadID);
    float relative = LOCAL::GetDecimal(args, 2, threadID);
    float constant = LOCAL::GetDecimal(args, 3, threadID);
    int32 canDeform = LOCAL::GetInteger(args, 4, threadID);

    BufferedScrollInfo band = {(int16)FixedScroll(relative), (int16)FixedScroll(constant), canDeform};
    auto found = std::find(BufferedScrollInfos.begin(), BufferedScrollInfos.end(), band);
    size_t bandIndex = (size_t)(found - BufferedScrollInfos.begin());
    if (found == BufferedScrollInfos.end()) {
        if (BufferedScrollInfos.size() >= MAX_SCROLL_BANDS) {
            THROW_ERROR("Scroll line setup cannot hold more than %d bands.", (int)MAX_SCROLL_BANDS);
            return NULL_VAL;
        }
        BufferedScrollInfos.push_back(band);
    }

    int64 end = std::min<int64>(lineEnd, (int64)BufferedScrollLines.size());
    for (int64 line = std::max(lineStart, 0); line < end; line++)
        BufferedScrollLines[(size_t)line] = (uint8)bandIndex;
    return NULL_VAL;
}

// Scene.SetLayerSetParallaxLinesEnd(): the set-up's bands and line table
// become the layer's, and the set-up closes.
VMValue Scene_SetLayerSetParallaxLinesEnd(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (!ScrollSetupOpen) {
        THROW_ERROR("Did not start scroll line setup before ending.");
        return NULL_VAL;
    }
    // The scene may have changed since the begin; the set-up stays open.
    if (BufferedScrollSetupLayer < 0 || BufferedScrollSetupLayer >= (int32)Scene::Layers.size()) {
        THROW_ERROR("Invalid layer set in scroll line setup.");
        return NULL_VAL;
    }
    SceneLayer& layer = Scene::Layers[BufferedScrollSetupLayer];

    ScrollingInfo* infos = NULL;
    size_t count = BufferedScrollInfos.size();
    if (count) {
        infos = (ScrollingInfo*)Memory::TrackedCalloc("SceneLayer::ScrollInfos", count, sizeof(ScrollingInfo));
        if (!infos) {
            THROW_ERROR("Could not allocate %d scroll bands.", (int)count);
            return NULL_VAL;
        }
    }
    for (size_t i = 0; i < count; i++) {
        infos[i].RelativeParallax = BufferedScrollInfos[i].RelativeParallax;
        infos[i].ConstantParallax = BufferedScrollInfos[i].ConstantParallax;
        infos[i].CanDeform = (uint8)BufferedScrollInfos[i].CanDeform;
    }
    Memory::Free(layer.ScrollInfos);
    layer.ScrollInfos = infos;
    layer.ScrollInfoCount = (int32)count;

    // The layer's table holds 16 lines per padded tile row or column; with
    // tiles taller than 16 pixels the set-up has more lines than it holds.
    if (layer.ScrollIndexes) {
        size_t size = 16 * (size_t)layer.ScrollIndexCount;
        size_t copied = std::min(size, BufferedScrollLines.size());
        memset(layer.ScrollIndexes, 0, size);
        uint8 last = count ? (uint8)(count - 1) : 0;
        for (size_t line = 0; line < copied; line++)
            layer.ScrollIndexes[line] = std::min(BufferedScrollLines[line], last);
    }
    layer.UpdateScrollSplits();

    BufferedScrollInfos.clear();
    BufferedScrollLines.clear();
    BufferedScrollLines.shrink_to_fit();
    ScrollSetupOpen = false;
    return NULL_VAL;
}

// ---------------------------------------------------------------- deformation

// Scene.SetLayerTileDeforms(layer, line, deformA, deformB): the line wraps
// at the tables' 1024 entries.
VMValue Scene_SetLayerTileDeforms(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    int32 line = LOCAL::GetInteger(args, 1, threadID);
    float deformA = LOCAL::GetDecimal(args, 2, threadID);
    float deformB = LOCAL::GetDecimal(args, 3, threadID);
    if (layer) {
        int32 entry = line & (SceneLayer::DEFORM_LINES - 1);
        layer->DeformSetA[entry] = SaturateCast<int32>(deformA);
        layer->DeformSetB[entry] = SaturateCast<int32>(deformB);
    }
    return NULL_VAL;
}

// Scene.SetLayerTileDeformSplitLine(layer, line): the screen line where
// table B takes over.
VMValue Scene_SetLayerTileDeformSplitLine(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID, {&SceneLayer::DeformSplitLine});
}

// Scene.SetLayerTileDeformOffsets(layer, offsetA, offsetB): lines added
// when the tables are read.
VMValue Scene_SetLayerTileDeformOffsets(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID,
        {&SceneLayer::DeformOffsetA, &SceneLayer::DeformOffsetB});
}

VMValue Scene_SetLayerDeformOffsetA(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID, {&SceneLayer::DeformOffsetA});
}

VMValue Scene_SetLayerDeformOffsetB(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID, {&SceneLayer::DeformOffsetB});
}

VMValue Scene_GetLayerDeformSplitLine(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID,
        [](SceneLayer& layer) { return INTEGER_VAL(layer.DeformSplitLine); });
}

VMValue Scene_GetLayerDeformOffsetA(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID,
        [](SceneLayer& layer) { return INTEGER_VAL(layer.DeformOffsetA); });
}

VMValue Scene_GetLayerDeformOffsetB(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID,
        [](SceneLayer& layer) { return INTEGER_VAL(layer.DeformOffsetB); });
}

// ---------------------------------------------------------------- script functions of a layer

namespace {

// A plain function turns the layer's function on, null turns it off (the
// stored function stays); anything else is refused by the getter.
VMValue SetLayerFunction(int argCount, VMValue* args, uint32 threadID, bool SceneLayer::*used,
    ObjFunction* SceneLayer::*function) {
    CHECK_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    if (!layer)
        return NULL_VAL;
    if (IS_NULL(args[1])) {
        layer->*used = false;
        return NULL_VAL;
    }
    ObjFunction* given = LOCAL::GetFunction(args, 1, threadID);
    if (given) {
        layer->*function = given;
        layer->*used = true;
    }
    return NULL_VAL;
}

} // namespace

// Scene.SetLayerCustomScanlineFunction(layer, function): run before a
// custom-scan-line layer is drawn by the software renderer, to fill the
// tile scan lines.
VMValue Scene_SetLayerCustomScanlineFunction(int argCount, VMValue* args, uint32 threadID) {
    return SetLayerFunction(argCount, args, threadID, &SceneLayer::UsingCustomScanlineFunction,
        &SceneLayer::CustomScanlineFunction);
}

// Scene.SetLayerCustomRenderFunction(layer, function): drawn in place of
// the layer.
VMValue Scene_SetLayerCustomRenderFunction(int argCount, VMValue* args, uint32 threadID) {
    return SetLayerFunction(argCount, args, threadID, &SceneLayer::UsingCustomRenderFunction,
        &SceneLayer::CustomRenderFunction);
}

// Scene.SetTileScanline(line, srcX, srcY, deltaX, deltaY [, opacity,
// maxHorizontalTiles, maxVerticalTiles]): one screen line of the software
// renderer's custom tile walk; positions and steps in layer pixels.
VMValue Scene_SetTileScanline(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(5);
    int32 line = LOCAL::GetInteger(args, 0, threadID);
    float values[4];
    for (int i = 0; i < 4; i++)
        values[i] = LOCAL::GetDecimal(args, 1 + i, threadID);
    float opacity = LOCAL::GetOptionalDecimal(args, argCount, 5, 1.0f, threadID);
    int32 maxHorizontal = LOCAL::GetOptionalInteger(args, argCount, 6, 0, threadID);
    int32 maxVertical = LOCAL::GetOptionalInteger(args, argCount, 7, 0, threadID);
    if (!LOCAL::CheckRange("Tile scan line", line, 0, SoftwareRenderer::MAX_ROWS - 1, threadID))
        return NULL_VAL;

    TileScanLine& scanLine = SoftwareRenderer::TileScanLineBuffer[line];
    // 16.16 fixed point.
    scanLine.SrcX = SaturateCast<int64>((double)values[0] * 65536.0);
    scanLine.SrcY = SaturateCast<int64>((double)values[1] * 65536.0);
    scanLine.DeltaX = SaturateCast<int64>((double)values[2] * 65536.0);
    scanLine.DeltaY = SaturateCast<int64>((double)values[3] * 65536.0);
    scanLine.Opacity = argCount < 6 ? 255 : (uint8)std::min(std::max(SaturateCast<int32>(opacity * 255.0f), 0), 255);
    scanLine.MaxHorizontalTiles = maxHorizontal;
    scanLine.MaxVerticalTiles = maxVertical;
    return NULL_VAL;
}
