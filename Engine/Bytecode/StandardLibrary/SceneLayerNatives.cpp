// Natives of the Scene class for tile layers, draw groups and the view
// masks: which layers show, in which draw group, with which offset,
// repeat, opacity, blending and draw behaviour. Every change is written
// into the scene's records and shows at the next drawing.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Bytecode/StandardLibrary/SceneArguments.h>
#include <Engine/Rendering/BlendState.h>
#include <Engine/Scene/DrawGroupList.h>

#include <algorithm>

namespace {

enum {
    LAYER_COLLIDABLE = 1,
    LAYER_REPEAT_X = 2,
    LAYER_REPEAT_Y = 4,
};

// A native that takes a layer and one integer, given to `write`.
template <typename F>
VMValue LayerSetter(int argCount, VMValue* args, uint32 threadID, F&& write) {
    CHECK_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    int32 value = LOCAL::GetInteger(args, 1, threadID);
    if (layer)
        write(*layer, value);
    return NULL_VAL;
}

void SetFlags(SceneLayer& layer, int32 bits, bool on) {
    if (on)
        layer.Flags |= bits;
    else
        layer.Flags &= ~bits;
}

VMValue FlagSetter(int argCount, VMValue* args, uint32 threadID, int32 bits) {
    return LayerSetter(argCount, args, threadID, [bits](SceneLayer& layer, int32 on) { SetFlags(layer, bits, on != 0); });
}

// A draw group number reduced to the groups there are. A negative number
// names no group, and the groups' array must never be indexed with it.
bool CheckDrawGroup(int32 group, uint32 threadID) {
    if (group >= 0)
        return true;
    THROW_ERROR("Draw group cannot be lower than 0.");
    return false;
}
DrawGroupList* DrawGroupAt(int32 group) {
    if (!Scene::PriorityLists || Scene::PriorityPerLayer <= 0)
        return NULL;
    return &Scene::PriorityLists[group % Scene::PriorityPerLayer];
}

} // namespace

// ---------------------------------------------------------------- layer queries

// Scene.GetLayerCount()
VMValue Scene_GetLayerCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, (int32)Scene::Layers.size());
}

// Scene.GetLayerIndex(name): the first layer of that name (case counts),
// or -1.
VMValue Scene_GetLayerIndex(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* name = LOCAL::GetString(args, 0, threadID);
    if (!name)
        return NULL_VAL;
    for (size_t i = 0; i < Scene::Layers.size(); i++) {
        if (strcmp(Scene::Layers[i].Name, name) == 0)
            return INTEGER_VAL((int32)i);
    }
    return INTEGER_VAL(-1);
}

// Scene.GetLayerExists(layer): true, or the layer index report and null.
VMValue Scene_GetLayerExists(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer&) { return INTEGER_VAL(1); });
}

VMValue Scene_GetLayerVisible(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer& layer) { return INTEGER_VAL(layer.Visible ? 1 : 0); });
}

VMValue Scene_GetLayerOpacity(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer& layer) { return DECIMAL_VAL(layer.Opacity); });
}

VMValue Scene_GetLayerUsePaletteIndexLines(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID,
        [](SceneLayer& layer) { return INTEGER_VAL(layer.UsePaletteIndexLines ? 1 : 0); });
}

VMValue Scene_GetLayerWidth(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer& layer) { return INTEGER_VAL(layer.Width); });
}

VMValue Scene_GetLayerHeight(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer& layer) { return INTEGER_VAL(layer.Height); });
}

VMValue Scene_GetLayerOffsetX(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer& layer) { return INTEGER_VAL(layer.OffsetX); });
}

VMValue Scene_GetLayerOffsetY(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer& layer) { return INTEGER_VAL(layer.OffsetY); });
}

VMValue Scene_GetLayerDrawGroup(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID, [](SceneLayer& layer) { return INTEGER_VAL(layer.DrawGroup); });
}

VMValue Scene_GetLayerHorizontalRepeat(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID,
        [](SceneLayer& layer) { return INTEGER_VAL((layer.Flags & LAYER_REPEAT_X) ? 1 : 0); });
}

VMValue Scene_GetLayerVerticalRepeat(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::QueryLayer(argCount, args, threadID,
        [](SceneLayer& layer) { return INTEGER_VAL((layer.Flags & LAYER_REPEAT_Y) ? 1 : 0); });
}

// Scene.GetLayerProperty(layer, name): the value, or null when the layer
// has none of that name.
VMValue Scene_GetLayerProperty(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!layer || !name)
        return NULL_VAL;
    return layer->PropertyGet(name);
}

// Scene.LayerPropertyExists(layer, name)
VMValue Scene_LayerPropertyExists(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!layer || !name)
        return NULL_VAL;
    return INTEGER_VAL(layer->PropertyExists(name) ? 1 : 0);
}

// ---------------------------------------------------------------- layer setters

VMValue Scene_SetLayerVisible(int argCount, VMValue* args, uint32 threadID) {
    return LayerSetter(argCount, args, threadID, [](SceneLayer& layer, int32 visible) { layer.Visible = visible != 0; });
}

VMValue Scene_SetLayerCollidable(int argCount, VMValue* args, uint32 threadID) {
    return FlagSetter(argCount, args, threadID, LAYER_COLLIDABLE);
}

VMValue Scene_SetLayerRepeat(int argCount, VMValue* args, uint32 threadID) {
    return FlagSetter(argCount, args, threadID, LAYER_REPEAT_X | LAYER_REPEAT_Y);
}

VMValue Scene_SetLayerHorizontalRepeat(int argCount, VMValue* args, uint32 threadID) {
    return FlagSetter(argCount, args, threadID, LAYER_REPEAT_X);
}

VMValue Scene_SetLayerVerticalRepeat(int argCount, VMValue* args, uint32 threadID) {
    return FlagSetter(argCount, args, threadID, LAYER_REPEAT_Y);
}

VMValue Scene_SetLayerUsePaletteIndexLines(int argCount, VMValue* args, uint32 threadID) {
    return LayerSetter(argCount, args, threadID, [](SceneLayer& layer, int32 use) { layer.UsePaletteIndexLines = use != 0; });
}

// Scene.SetLayerInternalSize(layer, width, height): the size drawing and
// the tile natives use; 0 or less keeps that dimension. The tile buffers
// keep the padded size the layer was made with, so the size is held to it:
// no reader of the cells may go past them.
VMValue Scene_SetLayerInternalSize(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    int32 width = LOCAL::GetInteger(args, 1, threadID);
    int32 height = LOCAL::GetInteger(args, 2, threadID);
    if (!layer)
        return NULL_VAL;
    if (width > 0)
        layer->Width = std::min(width, layer->PaddedWidth);
    if (height > 0)
        layer->Height = std::min(height, layer->PaddedHeight);
    layer->UpdateScrollSplits();
    return NULL_VAL;
}

// Scene.SetLayerOffsetPosition(layer, x, y): pixels, truncated toward
// zero, as the two single ones.
VMValue Scene_SetLayerOffsetPosition(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID, {&SceneLayer::OffsetX, &SceneLayer::OffsetY});
}

VMValue Scene_SetLayerOffsetX(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID, {&SceneLayer::OffsetX});
}

VMValue Scene_SetLayerOffsetY(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::StoreLayerDecimals(argCount, args, threadID, {&SceneLayer::OffsetY});
}

// Scene.SetLayerDrawGroup(layer, group): the group is taken modulo the
// draw group count (35 of 32 groups is group 3); a negative one is
// refused.
VMValue Scene_SetLayerDrawGroup(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    int32 group = LOCAL::GetInteger(args, 1, threadID);
    if (!layer || !CheckDrawGroup(group, threadID))
        return NULL_VAL;
    layer->DrawGroup = Scene::PriorityPerLayer > 0 ? group % Scene::PriorityPerLayer : group;
    return NULL_VAL;
}

// Scene.SetLayerDrawBehavior(layer, behavior): one of the DrawBehavior_
// constants.
VMValue Scene_SetLayerDrawBehavior(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    int32 behavior = LOCAL::GetInteger(args, 1, threadID);
    if (!layer ||
        !LOCAL::CheckRange("Draw behavior", behavior, DrawBehavior_HorizontalParallax,
            DrawBehavior_CustomTileScanLines, threadID))
        return NULL_VAL;
    layer->DrawBehavior = (uint8)behavior;
    // The strip table runs along rows or along columns by the behaviour.
    layer->UpdateScrollSplits();
    return NULL_VAL;
}

// Scene.SetLayerBlend(layer, enabled [, blendMode = BlendMode_NORMAL]):
// the layer is checked before the rest is read.
VMValue Scene_SetLayerBlend(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    if (!layer)
        return NULL_VAL;
    bool enabled = LOCAL::GetInteger(args, 1, threadID) != 0;
    int32 mode = LOCAL::GetOptionalInteger(args, argCount, 2, BlendMode_NORMAL, threadID);
    if (!LOCAL::CheckRange("Blend mode", mode, BlendMode_NORMAL, BlendMode_MATCH_NOT_EQUAL, threadID))
        return NULL_VAL;
    layer->Blending = enabled;
    layer->BlendMode = (uint8)mode;
    return NULL_VAL;
}

// Scene.SetLayerOpacity(layer, opacity): a value outside 0.0 to 1.0 is
// reported and then held to that range.
VMValue Scene_SetLayerOpacity(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    SceneLayer* layer = SceneArguments::Layer(args, 0, threadID);
    float opacity = LOCAL::GetDecimal(args, 1, threadID);
    if (!layer)
        return NULL_VAL;
    // NaN counts as below the range.
    if (!(opacity >= 0.0f)) {
        THROW_ERROR("Opacity cannot be lower than 0.0.");
        opacity = 0.0f;
    }
    else if (opacity > 1.0f) {
        THROW_ERROR("Opacity cannot be higher than 1.0.");
        opacity = 1.0f;
    }
    layer->Opacity = opacity;
    return NULL_VAL;
}

// ---------------------------------------------------------------- draw groups

// Scene.GetDrawGroupCount()
VMValue Scene_GetDrawGroupCount(int argCount, VMValue* args, uint32 threadID) {
    return SceneArguments::IntegerResult(argCount, threadID, Scene::PriorityPerLayer);
}

// Scene.SetDrawGroupCount(count): held to 1 to 256.
VMValue Scene_SetDrawGroupCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 count = LOCAL::GetInteger(args, 0, threadID);
    if (count <= 0) {
        THROW_ERROR("Draw group count cannot be lower than 1.");
        return NULL_VAL;
    }
    Scene::SetPriorityPerLayer(count);
    return NULL_VAL;
}

// Scene.GetDrawGroupEntityDepthSorting(group): false while the scene has
// no draw groups.
VMValue Scene_GetDrawGroupEntityDepthSorting(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 group = LOCAL::GetInteger(args, 0, threadID);
    if (!CheckDrawGroup(group, threadID))
        return NULL_VAL;
    DrawGroupList* list = DrawGroupAt(group);
    return INTEGER_VAL(list && list->EntityDepthSortingEnabled ? 1 : 0);
}

// Scene.SetDrawGroupEntityDepthSorting(group, sorting): turning sorting on
// sorts the group before its next drawing.
VMValue Scene_SetDrawGroupEntityDepthSorting(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 group = LOCAL::GetInteger(args, 0, threadID);
    bool sorting = LOCAL::GetInteger(args, 1, threadID) != 0;
    if (!CheckDrawGroup(group, threadID))
        return NULL_VAL;
    DrawGroupList* list = DrawGroupAt(group);
    if (!list)
        return NULL_VAL;
    if (!list->EntityDepthSortingEnabled && sorting)
        list->NeedsSorting = true;
    list->EntityDepthSortingEnabled = sorting;
    return NULL_VAL;
}

// ---------------------------------------------------------------- view masks

namespace {

// Bit `view` of the mask, cleared by exactly 0 (read as a decimal, so an
// integer or a decimal will do) and set by anything else.
VMValue SetViewBit(int argCount, VMValue* args, uint32 threadID, int* mask) {
    CHECK_ARGCOUNT(2);
    int32 view = LOCAL::GetInteger(args, 0, threadID);
    float enabled = LOCAL::GetDecimal(args, 1, threadID);
    if (!LOCAL::CheckRange(RANGE_VIEW_INDEX, view, 0, Scene::MAX_SCENE_VIEWS - 1, threadID))
        return NULL_VAL;
    if (enabled == 0.0f)
        *mask &= ~(1 << view);
    else
        *mask |= 1 << view;
    return NULL_VAL;
}

} // namespace

// Scene.SetObjectViewRender(view, enabled): whether entities are drawn in
// the view (an entity's ViewOverrideFlag can still draw it there). Every
// restart turns all views on again.
VMValue Scene_SetObjectViewRender(int argCount, VMValue* args, uint32 threadID) {
    return SetViewBit(argCount, args, threadID, &Scene::ObjectViewRenderFlag);
}

// Scene.SetTileViewRender(view, enabled): the same for tile layers.
VMValue Scene_SetTileViewRender(int argCount, VMValue* args, uint32 threadID) {
    return SetViewBit(argCount, args, threadID, &Scene::TileViewRenderFlag);
}
