// The drawing-state natives of the Draw class: blend and tint colours and
// modes, the software renderer's filter, compare colour, dot masks and
// sprite deformation, the stencil, the clip, the transform stack, render
// targets, depth testing, and clearing and copying the screen.
//
// The state is global: it holds from one call to the next, across
// entities, views and frames, until changed. The filter, compare colour,
// dot-mask and sprite-deform natives set the software renderer's own state
// and so change only what it draws.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Scene.h>
#include <Engine/Scene/View.h>

// A native of one integer in a range: outside it, the range's report and
// no change.
static VMValue SetInRange(int argCount, VMValue* args, uint32 threadID, const char* what, int32 min, int32 max,
    void (*set)(int)) {
    CHECK_ARGCOUNT(1);
    int32 value = LOCAL::GetInteger(args, 0, threadID);
    if (LOCAL::CheckRange(what, value, min, max, threadID))
        set(value);
    return NULL_VAL;
}

// A native that hands its first integer to a setter; more arguments are
// ignored.
static VMValue SetFirstInteger(int argCount, VMValue* args, uint32 threadID, void (*set)(int)) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    set(LOCAL::GetInteger(args, 0, threadID));
    return NULL_VAL;
}

// ---------------------------------------------------------------- blend, tint, filter

// A colour given as 0xRRGGBB and an alpha, or as four fractions; any other
// count reports the nearer of the two forms.
static bool ReadColor(int argCount, VMValue* args, float color[4], uint32 threadID) {
    if (argCount == 2) {
        int32 rgb = LOCAL::GetInteger(args, 0, threadID);
        color[0] = (float)((rgb >> 16) & 0xFF) / 255.0f;
        color[1] = (float)((rgb >> 8) & 0xFF) / 255.0f;
        color[2] = (float)(rgb & 0xFF) / 255.0f;
        color[3] = LOCAL::GetDecimal(args, 1, threadID);
        return true;
    }
    if (argCount == 4) {
        for (int i = 0; i < 4; i++)
            color[i] = LOCAL::GetDecimal(args, i, threadID);
        return true;
    }
    return LOCAL::CheckArgCount(argCount, argCount < 2 ? 2 : 4, threadID);
}

VMValue Draw_SetBlendColor(int argCount, VMValue* args, uint32 threadID) {
    float color[4];
    if (ReadColor(argCount, args, color, threadID))
        Graphics::SetBlendColor(color[0], color[1], color[2], color[3]);
    return NULL_VAL;
}

VMValue Draw_SetTintColor(int argCount, VMValue* args, uint32 threadID) {
    float color[4];
    if (ReadColor(argCount, args, color, threadID))
        Graphics::SetTintColor(color[0], color[1], color[2], color[3]);
    return NULL_VAL;
}

VMValue Draw_SetBlendMode(int argCount, VMValue* args, uint32 threadID) {
    return SetInRange(argCount, args, threadID, "Blend mode", BlendMode_NORMAL, BlendMode_MATCH_NOT_EQUAL,
        static_cast<void (*)(int)>(&Graphics::SetBlendMode));
}

// Two factors (source and destination, for colour and alpha alike) or
// four. The back ends index tables by factor, so every one is checked
// against the BlendFactor_ values before any is set.
static VMValue SetBlendFactors(int argCount, VMValue* args, int count, uint32 threadID) {
    CHECK_ARGCOUNT(count);
    int32 factors[4];
    for (int i = 0; i < count; i++)
        factors[i] = LOCAL::GetInteger(args, i, threadID);
    for (int i = 0; i < count; i++) {
        if (!LOCAL::CheckRange("Blend factor", factors[i], BlendFactor_ZERO, BlendFactor_INV_DST_ALPHA, threadID))
            return NULL_VAL;
    }
    if (count == 2) {
        factors[2] = factors[0];
        factors[3] = factors[1];
    }
    Graphics::SetBlendMode(factors[0], factors[1], factors[2], factors[3]);
    return NULL_VAL;
}

VMValue Draw_SetBlendFactor(int argCount, VMValue* args, uint32 threadID) {
    return SetBlendFactors(argCount, args, 2, threadID);
}

VMValue Draw_SetBlendFactorExtended(int argCount, VMValue* args, uint32 threadID) {
    return SetBlendFactors(argCount, args, 4, threadID);
}

VMValue Draw_SetTextureBlend(int argCount, VMValue* args, uint32 threadID) {
    LOCAL::GetFlagArgument(argCount, args, &Graphics::TextureBlend, threadID);
    return NULL_VAL;
}

VMValue Draw_SetTintMode(int argCount, VMValue* args, uint32 threadID) {
    return SetInRange(argCount, args, threadID, "Tint mode", TintMode_SRC_NORMAL, TintMode_DST_BLEND,
        Graphics::SetTintMode);
}

VMValue Draw_UseTinting(int argCount, VMValue* args, uint32 threadID) {
    bool enabled;
    if (LOCAL::GetFlagArgument(argCount, args, &enabled, threadID))
        Graphics::SetTintEnabled(enabled);
    return NULL_VAL;
}

VMValue Draw_SetFilter(int argCount, VMValue* args, uint32 threadID) {
    return SetInRange(argCount, args, threadID, "Filter", Filter_NONE, Filter_INVERT, SoftwareRenderer::SetFilter);
}

VMValue Draw_SetCompareColor(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    SoftwareRenderer::CompareColor = ((uint32)LOCAL::GetInteger(args, 0, threadID) & 0xFFFFFF) | 0xFF000000;
    return NULL_VAL;
}

// ---------------------------------------------------------------- dot masks

VMValue Draw_SetDotMask(int argCount, VMValue* args, uint32 threadID) {
    return SetFirstInteger(argCount, args, threadID, SoftwareRenderer::SetDotMask);
}

VMValue Draw_SetHorizontalDotMask(int argCount, VMValue* args, uint32 threadID) {
    return SetFirstInteger(argCount, args, threadID, SoftwareRenderer::SetDotMaskH);
}

VMValue Draw_SetVerticalDotMask(int argCount, VMValue* args, uint32 threadID) {
    return SetFirstInteger(argCount, args, threadID, SoftwareRenderer::SetDotMaskV);
}

VMValue Draw_SetHorizontalDotMaskOffset(int argCount, VMValue* args, uint32 threadID) {
    return SetFirstInteger(argCount, args, threadID, SoftwareRenderer::SetDotMaskOffsetH);
}

VMValue Draw_SetVerticalDotMaskOffset(int argCount, VMValue* args, uint32 threadID) {
    return SetFirstInteger(argCount, args, threadID, SoftwareRenderer::SetDotMaskOffsetV);
}

// ---------------------------------------------------------------- stencil

VMValue Draw_UseStencil(int argCount, VMValue* args, uint32 threadID) {
    bool enabled;
    if (LOCAL::GetFlagArgument(argCount, args, &enabled, threadID))
        Graphics::SetStencilEnabled(enabled);
    return NULL_VAL;
}

VMValue Draw_SetStencilTestFunction(int argCount, VMValue* args, uint32 threadID) {
    return SetInRange(argCount, args, threadID, "Stencil test function", StencilTest_Never, StencilTest_GEqual,
        Graphics::SetStencilTestFunc);
}

VMValue Draw_SetStencilPassOperation(int argCount, VMValue* args, uint32 threadID) {
    return SetInRange(argCount, args, threadID, "Stencil operation", StencilOp_Keep, StencilOp_DecrWrap,
        Graphics::SetStencilPassFunc);
}

VMValue Draw_SetStencilFailOperation(int argCount, VMValue* args, uint32 threadID) {
    return SetInRange(argCount, args, threadID, "Stencil operation", StencilOp_Keep, StencilOp_DecrWrap,
        Graphics::SetStencilFailFunc);
}

VMValue Draw_SetStencilValue(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Graphics::SetStencilValue(LOCAL::GetInteger(args, 0, threadID));
    return NULL_VAL;
}

VMValue Draw_SetStencilMask(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Graphics::SetStencilMask(LOCAL::GetInteger(args, 0, threadID));
    return NULL_VAL;
}

VMValue Draw_ClearStencil(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Graphics::ClearStencil();
    return NULL_VAL;
}

// ---------------------------------------------------------------- clip and transform

VMValue Draw_SetClip(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    int clip[4];
    for (int i = 0; i < 4; i++)
        clip[i] = SaturateCast<int>(LOCAL::GetDecimal(args, i, threadID));
    Graphics::SetClip(clip[0], clip[1], clip[2], clip[3]);
    return NULL_VAL;
}

VMValue Draw_ClearClip(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Graphics::ClearClip();
    return NULL_VAL;
}

// A push onto a full stack is refused, and the script is told: the
// transform it meant to save is not saved.
VMValue Draw_Save(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (Graphics::MatrixStack.size() >= Graphics::MAX_MATRIX_STACK) {
        THROW_ERROR("Draw.Save stack too big!");
        return NULL_VAL;
    }
    Graphics::Save();
    return NULL_VAL;
}

VMValue Draw_Restore(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Graphics::Restore();
    return NULL_VAL;
}

// x, y and, only with exactly three arguments, z; else `z`.
static void ReadVector(int argCount, VMValue* args, float z, float out[3], uint32 threadID) {
    out[0] = LOCAL::GetDecimal(args, 0, threadID);
    out[1] = LOCAL::GetDecimal(args, 1, threadID);
    out[2] = argCount == 3 ? LOCAL::GetDecimal(args, 2, threadID) : z;
}

VMValue Draw_Translate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    float v[3];
    ReadVector(argCount, args, 0.0f, v, threadID);
    Graphics::Translate(v[0], v[1], v[2]);
    return NULL_VAL;
}

VMValue Draw_Scale(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    float v[3];
    ReadVector(argCount, args, 1.0f, v, threadID);
    Graphics::Scale(v[0], v[1], v[2]);
    return NULL_VAL;
}

VMValue Draw_Rotate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    if (argCount == 3) {
        float v[3];
        ReadVector(argCount, args, 0.0f, v, threadID);
        Graphics::Rotate(v[0], v[1], v[2]);
    }
    else
        Graphics::Rotate(0.0f, 0.0f, LOCAL::GetDecimal(args, 0, threadID));
    return NULL_VAL;
}

// ---------------------------------------------------------------- targets, depth, utilities

static Texture* TextureOf(VMValue* args, int index, uint32 threadID) {
    GameTexture* texture = LOCAL::GetTexture(args, index, threadID);
    return texture ? texture->GetTexture() : NULL;
}

// The draw target of the view being rendered, when it draws into one.
static Texture* CurrentViewTarget() {
    View* view = Graphics::CurrentView;
    return view && view->UseDrawTarget ? view->DrawTarget : NULL;
}

VMValue Draw_SetTextureTarget(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Texture* texture = TextureOf(args, 0, threadID);
    if (texture)
        Graphics::SetRenderTarget(texture);
    return NULL_VAL;
}

VMValue Draw_ResetTextureTarget(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    if (!Graphics::CurrentView)
        return NULL_VAL;
    Graphics::SetRenderTarget(CurrentViewTarget());
    Graphics::UpdateProjectionMatrix();
    return NULL_VAL;
}

VMValue Draw_Clear(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Graphics::Clear();
    return NULL_VAL;
}

// What has been drawn, the whole viewport (or the view's size, in its own
// target), scaled into the whole texture.
VMValue Draw_CopyScreen(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Texture* texture = TextureOf(args, 0, threadID);
    if (!texture)
        return NULL_VAL;
    int width = SaturateCast<int>(Graphics::CurrentViewport.Width);
    int height = SaturateCast<int>(Graphics::CurrentViewport.Height);
    if (CurrentViewTarget()) {
        width = SaturateCast<int>(Graphics::CurrentView->Width);
        height = SaturateCast<int>(Graphics::CurrentView->Height);
    }
    Graphics::CopyScreen(0, 0, width, height, 0, 0, (int)texture->Width, (int)texture->Height, texture);
    return NULL_VAL;
}

VMValue Draw_UseDepthTesting(int argCount, VMValue* args, uint32 threadID) {
    if (LOCAL::GetFlagArgument(argCount, args, &Graphics::UseDepthTesting, threadID))
        Graphics::SetDepthTesting(Graphics::UseDepthTesting);
    return NULL_VAL;
}

VMValue Draw_UseSpriteDeform(int argCount, VMValue* args, uint32 threadID) {
    LOCAL::GetFlagArgument(argCount, args, &SoftwareRenderer::UseSpriteDeform, threadID);
    return NULL_VAL;
}

VMValue Draw_SetSpriteDeformLine(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 line = LOCAL::GetInteger(args, 0, threadID);
    float offset = LOCAL::GetDecimal(args, 1, threadID);
    if (LOCAL::CheckRange("Sprite deform line", line, 0, SoftwareRenderer::MAX_ROWS - 1, threadID))
        SoftwareRenderer::SpriteDeformBuffer[line] = SaturateCast<int32>(offset);
    return NULL_VAL;
}

VMValue Draw_GetCurrentDrawGroup(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(Scene::CurrentDrawGroup);
}
