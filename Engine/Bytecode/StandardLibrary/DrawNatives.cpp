// The natives of the Draw class that draw sprites, animators, tiles,
// images, script textures, videos, other views and tile layers: each reads
// its arguments, resolves its handles and makes one call of the graphics
// front end, which draws into the view being rendered (or the window).

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Bytecode/StandardLibrary/SpriteFrames.h>

#include <Engine/Bytecode/ScriptEntity.h>
#include <Engine/Graphics.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/Animator.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/Scene.h>

// Whole pixels for the front end's sprite calls, truncated toward zero.
static int32 Pixel(float value) {
    return SaturateCast<int32>(value);
}

static bool FlagAt(VMValue* args, int index, uint32 threadID) {
    return LOCAL::GetInteger(args, index, threadID) != 0;
}

// The rotation, in 512ths of a turn, snapped by the style of the sprite's
// animation and made radians; 0 for an animation the sprite does not have
// (the back end's range check reports that one and draws nothing).
static float StyledRotation(ISprite* sprite, int32 animation, float rotation) {
    Animation* anim = SpriteFrames::FindAnimation(sprite, animation);
    return anim ? SpriteFrames::SnapRotation(rotation, anim->RotationStyle) : 0.0f;
}

// ---------------------------------------------------------------- sprites

// A sprite argument: a negative handle names no sprite, quietly.
static ISprite* OptionalSprite(VMValue* args, int index, uint32 threadID) {
    int32 handle = LOCAL::GetInteger(args, index, threadID);
    return handle < 0 ? NULL : LOCAL::GetSpriteIndex(handle, threadID);
}

// What Draw.Sprite and Draw.SpritePart share after their positions: the
// optional scale, rotation, rotation style and palette.
struct SpriteLook {
    float ScaleX, ScaleY, Rotation;
    bool UseRotationStyle;
    int32 Palette;
};

static SpriteLook ReadSpriteLook(VMValue* args, int argCount, int at, uint32 threadID) {
    SpriteLook look;
    look.ScaleX = LOCAL::GetOptionalDecimal(args, argCount, at, 1.0f, threadID);
    look.ScaleY = LOCAL::GetOptionalDecimal(args, argCount, at + 1, 1.0f, threadID);
    look.Rotation = LOCAL::GetOptionalDecimal(args, argCount, at + 2, 0.0f, threadID);
    look.UseRotationStyle = LOCAL::GetOptionalInteger(args, argCount, at + 3, 0, threadID) != 0;
    look.Palette = LOCAL::GetOptionalInteger(args, argCount, at + 4, 0, threadID);
    return look;
}

// False when nothing is to be drawn: a palette outside 0 to 255 (after
// its report), no sprite, or a negative animation or frame.
static bool PrepareSprite(ISprite* sprite, int32 animation, int32 frame, SpriteLook& look, uint32 threadID) {
    if (!LOCAL::CheckRange(RANGE_PALETTE_INDEX, look.Palette, 0, 255, threadID))
        return false;
    if (!sprite || animation < 0 || frame < 0)
        return false;
    // Without the style, the rotation is already radians.
    if (look.UseRotationStyle)
        look.Rotation = StyledRotation(sprite, animation, look.Rotation);
    return true;
}

VMValue Draw_Sprite(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(7);
    ISprite* sprite = OptionalSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    int32 frame = LOCAL::GetInteger(args, 2, threadID);
    int32 x = Pixel(LOCAL::GetDecimal(args, 3, threadID));
    int32 y = Pixel(LOCAL::GetDecimal(args, 4, threadID));
    bool flipX = FlagAt(args, 5, threadID);
    bool flipY = FlagAt(args, 6, threadID);
    SpriteLook look = ReadSpriteLook(args, argCount, 7, threadID);
    if (PrepareSprite(sprite, animation, frame, look, threadID))
        Graphics::DrawSprite(sprite, animation, frame, x, y, flipX, flipY, look.ScaleX, look.ScaleY, look.Rotation,
            (uint32)look.Palette);
    return NULL_VAL;
}

VMValue Draw_SpritePart(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(11);
    ISprite* sprite = OptionalSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    int32 frame = LOCAL::GetInteger(args, 2, threadID);
    int32 x = Pixel(LOCAL::GetDecimal(args, 3, threadID));
    int32 y = Pixel(LOCAL::GetDecimal(args, 4, threadID));
    int32 partX = Pixel(LOCAL::GetDecimal(args, 5, threadID));
    int32 partY = Pixel(LOCAL::GetDecimal(args, 6, threadID));
    int32 partW = Pixel(LOCAL::GetDecimal(args, 7, threadID));
    int32 partH = Pixel(LOCAL::GetDecimal(args, 8, threadID));
    bool flipX = FlagAt(args, 9, threadID);
    bool flipY = FlagAt(args, 10, threadID);
    SpriteLook look = ReadSpriteLook(args, argCount, 11, threadID);
    if (PrepareSprite(sprite, animation, frame, look, threadID))
        Graphics::DrawSpritePart(sprite, animation, frame, partX, partY, partW, partH, x, y, flipX, flipY,
            look.ScaleX, look.ScaleY, look.Rotation, (uint32)look.Palette);
    return NULL_VAL;
}

// A sprite frame drawn where an entity stands, as the entity faces: its
// Direction flips, its scale, and its Rotation snapped by the style of the
// animation.
static void DrawAtEntity(ISprite* sprite, int32 animation, int32 frame, const Entity* entity) {
    float rotation = StyledRotation(sprite, animation, entity->Rotation);
    Graphics::DrawSprite(sprite, animation, frame, Pixel(entity->X), Pixel(entity->Y), (entity->Direction & 1) != 0,
        (entity->Direction & 2) != 0, entity->ScaleX, entity->ScaleY, rotation);
}

VMValue Draw_SpriteBasic(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    ScriptEntity* entity = GetScriptEntity(args, 0, threadID);
    ISprite* sprite = NULL;
    if (argCount > 1)
        sprite = LOCAL::GetSprite(args, 1, threadID);
    else if (entity && entity->Sprite >= 0)
        sprite = LOCAL::GetSpriteIndex(entity->Sprite, threadID);
    if (!entity || !sprite || entity->CurrentAnimation < 0 || entity->CurrentFrame < 0)
        return NULL_VAL;
    DrawAtEntity(sprite, entity->CurrentAnimation, entity->CurrentFrame, entity);
    return NULL_VAL;
}

// ---------------------------------------------------------------- animators

// An animator that has something to show: frames copied, and a sprite,
// animation and frame that are not negative.
static bool AnimatorShows(const Animator* animator) {
    return animator && !animator->Frames.empty() && animator->Sprite >= 0 && animator->CurrentAnimation >= 0 &&
        animator->CurrentFrame >= 0;
}

VMValue Draw_Animator(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(5);
    int32 handle = LOCAL::GetInteger(args, 0, threadID);
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    int32 x = Pixel(LOCAL::GetDecimal(args, 1, threadID));
    int32 y = Pixel(LOCAL::GetDecimal(args, 2, threadID));
    bool flipX = FlagAt(args, 3, threadID);
    bool flipY = FlagAt(args, 4, threadID);
    float scaleX = LOCAL::GetOptionalDecimal(args, argCount, 5, 1.0f, threadID);
    float scaleY = LOCAL::GetOptionalDecimal(args, argCount, 6, 1.0f, threadID);
    float rotation = LOCAL::GetOptionalDecimal(args, argCount, 7, 0.0f, threadID);
    if (!AnimatorShows(animator))
        return NULL_VAL;
    ISprite* sprite = SpriteFrames::AnimatorSprite(handle, animator->Sprite, threadID);
    if (!sprite)
        return NULL_VAL;
    int32 animation = animator->CurrentAnimation;
    Graphics::DrawSprite(sprite, animation, animator->CurrentFrame, x, y, flipX, flipY, scaleX, scaleY,
        StyledRotation(sprite, animation, rotation));
    return NULL_VAL;
}

// The sprite argument stands in only for an animator whose own sprite is
// gone (an emptied slot), so it is not reported as stale then.
VMValue Draw_AnimatorBasic(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    int32 handle = LOCAL::GetInteger(args, 0, threadID);
    Animator* animator = LOCAL::GetAnimator(args, 0, threadID);
    ScriptEntity* entity = GetScriptEntity(args, 1, threadID);
    ISprite* fallback = argCount > 2 ? LOCAL::GetSprite(args, 2, threadID) : NULL;
    if (!entity || !AnimatorShows(animator))
        return NULL_VAL;
    ISprite* sprite = NULL;
    if (!StandardLibrary::SpriteAt || !StandardLibrary::SpriteAt(animator->Sprite, &sprite) || !sprite)
        sprite = fallback ? fallback : SpriteFrames::AnimatorSprite(handle, animator->Sprite, threadID);
    if (sprite)
        DrawAtEntity(sprite, animator->CurrentAnimation, animator->CurrentFrame, entity);
    return NULL_VAL;
}

// ---------------------------------------------------------------- tiles

// Tile frames have their pivot at their centre, so half the scene's tile
// size puts the tile's top-left corner at (x, y) whatever that size is.
VMValue Draw_Tile(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    uint32 tile = (uint32)LOCAL::GetInteger(args, 0, threadID);
    int32 x = Pixel(LOCAL::GetDecimal(args, 1, threadID));
    int32 y = Pixel(LOCAL::GetDecimal(args, 2, threadID));
    bool flipX = FlagAt(args, 3, threadID);
    bool flipY = FlagAt(args, 4, threadID);
    if (tile >= Scene::TileSpriteInfos.size())
        return NULL_VAL;
    const TileSpriteInfo& info = Scene::TileSpriteInfos[tile];
    if (!info.Sprite)
        return NULL_VAL;
    Graphics::DrawSprite(info.Sprite, info.AnimationIndex, info.FrameIndex, x + Scene::TileWidth / 2,
        y + Scene::TileHeight / 2, flipX, flipY, 1.0f, 1.0f, 0.0f);
    return NULL_VAL;
}

// ---------------------------------------------------------------- images, textures and videos

// The four forms of a texture drawing, by what follows the handle: the
// position; a part rectangle and the position; the position and a size;
// a part, the position and a size. The part is the whole texture and the
// size the part's unless given. Image, texture and video natives take the
// part before the position, the view natives after it.
enum TextureForm { WHOLE, PART, SIZED, PART_SIZED };

static const int TextureFormArgs[] = {3, 7, 5, 9};

// The form's numbers after the handle, all decimals.
struct FormNumbers {
    float Values[8];
    FormNumbers(TextureForm form, VMValue* args, uint32 threadID) {
        for (int i = 0; i < TextureFormArgs[form] - 1; i++)
            Values[i] = LOCAL::GetDecimal(args, i + 1, threadID);
    }
};

static void DrawTextureForm(Texture* texture, TextureForm form, const FormNumbers& numbers, bool partFirst) {
    if (!texture)
        return;
    bool hasPart = form == PART || form == PART_SIZED;
    const float* at = numbers.Values;
    const float* part = NULL;
    if (hasPart && partFirst) {
        part = at;
        at += 4;
    }
    const float* place = at;
    at += 2;
    if (hasPart && !partFirst) {
        part = at;
        at += 4;
    }
    float sx = 0.0f, sy = 0.0f, sw = (float)texture->Width, sh = (float)texture->Height;
    if (part)
        sx = part[0], sy = part[1], sw = part[2], sh = part[3];
    float w = sw, h = sh;
    if (form == SIZED || form == PART_SIZED)
        w = at[0], h = at[1];
    Graphics::DrawTexture(texture, sx, sy, sw, sh, place[0], place[1], w, h);
}

static Texture* ImageTexture(VMValue* args, uint32 threadID) {
    Image* image = LOCAL::GetImage(args, 0, threadID);
    return image ? image->ImageTexture : NULL;
}

static Texture* GameTextureTexture(VMValue* args, uint32 threadID) {
    GameTexture* texture = LOCAL::GetTexture(args, 0, threadID);
    return texture ? texture->GetTexture() : NULL;
}

// Nothing fills the video list (there is no video player), so a video
// handle is always refused by its getter and yields no texture.
static Texture* VideoTexture(VMValue* args, uint32 threadID) {
    LOCAL::GetVideo(args, 0, threadID);
    return NULL;
}

#define DRAW_TEXTURE_NATIVE(klass, suffix, form, source)                       \
    VMValue Draw_##klass##suffix(int argCount, VMValue* args, uint32 threadID) { \
        CHECK_ARGCOUNT(TextureFormArgs[form]);                                    \
        Texture* texture = source(args, threadID);                                \
        DrawTextureForm(texture, form, FormNumbers(form, args, threadID), true);  \
        return NULL_VAL;                                                          \
    }
#define DRAW_TEXTURE_NATIVES(klass, source)                       \
    DRAW_TEXTURE_NATIVE(klass, , WHOLE, source)                   \
    DRAW_TEXTURE_NATIVE(klass, Part, PART, source)                \
    DRAW_TEXTURE_NATIVE(klass, Sized, SIZED, source)

DRAW_TEXTURE_NATIVES(Image, ImageTexture)
DRAW_TEXTURE_NATIVE(Image, PartSized, PART_SIZED, ImageTexture)
DRAW_TEXTURE_NATIVES(Texture, GameTextureTexture)
DRAW_TEXTURE_NATIVES(Video, VideoTexture)
DRAW_TEXTURE_NATIVE(Video, PartSized, PART_SIZED, VideoTexture)

// ---------------------------------------------------------------- views

// Views whose render a Draw.View call has interrupted, bit i for view i.
// Rendering one of them again from inside the view it interrupted for
// (A draws B, B draws A) would nest without end.
static uint32 InterruptedViews = 0;

// What a nested view render takes over and the interrupted view needs
// back: its place as the current view, its draw target (or the window),
// and its software pass.
struct InterruptedView {
    int32 Index;
    View* Current;
    Texture* Target;
    bool Software;
};

static InterruptedView Interrupt() {
    InterruptedView saved = {Scene::ViewCurrent, Graphics::CurrentView, Graphics::CurrentRenderTarget,
        Graphics::GfxFunctions != &Graphics::Internal};
    if (saved.Index >= 0 && saved.Index < Scene::MAX_SCENE_VIEWS)
        InterruptedViews |= 1u << saved.Index;
    // Uploads what the interrupted software view drew so far; its pixels
    // stay as they are.
    if (saved.Software)
        Graphics::SoftwareEnd();
    return saved;
}

// The interrupted view's target is bound again as it was, not cleared, so
// what the view drew before the nested render stays; its projection lives
// in the view and comes back with it.
static void Resume(const InterruptedView& saved) {
    Graphics::SetRenderTarget(saved.Target);
    Graphics::CurrentView = saved.Current;
    Scene::ViewCurrent = saved.Index;
    Graphics::UpdateProjectionMatrix();
    if (saved.Software)
        Graphics::SoftwareStart();
    if (saved.Index >= 0 && saved.Index < Scene::MAX_SCENE_VIEWS)
        InterruptedViews &= ~(1u << saved.Index);
}

// Renders the view whole into its draw target and gives the target, or
// null after the report: a view outside 0 to 7, the view being rendered,
// one whose render this one interrupted, or one without a draw target.
static Texture* RenderViewToDraw(int32 index, uint32 threadID) {
    if (!LOCAL::CheckRange(RANGE_VIEW_INDEX, index, 0, Scene::MAX_SCENE_VIEWS - 1, threadID))
        return NULL;
    if (index == Scene::ViewCurrent) {
        THROW_ERROR("Cannot draw current view!");
        return NULL;
    }
    if (InterruptedViews & (1u << index)) {
        THROW_ERROR("Cannot draw view %d while it is being rendered!", index);
        return NULL;
    }
    View* view = &Scene::Views[index];
    if (!view->UseDrawTarget || !view->DrawTarget) {
        THROW_ERROR("Cannot draw view %d if it lacks a draw target!", index);
        return NULL;
    }
    Graphics::PushState();
    InterruptedView saved = Interrupt();
    Scene::RenderView(index, false);
    Resume(saved);
    Graphics::PopState();
    // The render may have made the target anew, at the view's new size.
    return view->DrawTarget;
}

// The numbers are read before the view renders, which runs scripts.
static void DrawViewForm(TextureForm form, VMValue* args, uint32 threadID) {
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    FormNumbers numbers(form, args, threadID);
    DrawTextureForm(RenderViewToDraw(index, threadID), form, numbers, false);
}

#define DRAW_VIEW_NATIVE(suffix, form)                                            \
    VMValue Draw_View##suffix(int argCount, VMValue* args, uint32 threadID) {    \
        CHECK_ARGCOUNT(TextureFormArgs[form]);                                    \
        DrawViewForm(form, args, threadID);                                       \
        return NULL_VAL;                                                          \
    }
DRAW_VIEW_NATIVE(, WHOLE)
DRAW_VIEW_NATIVE(Part, PART)
DRAW_VIEW_NATIVE(Sized, SIZED)
DRAW_VIEW_NATIVE(PartSized, PART_SIZED)

// ---------------------------------------------------------------- layers

// Only while a view is being rendered: the layer is drawn into it.
VMValue Draw_Layer(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    if (!LOCAL::CheckRange(RANGE_LAYER_INDEX, index, 0, (int32)Scene::Layers.size() - 1, threadID))
        return NULL_VAL;
    if (Graphics::CurrentView)
        Graphics::DrawSceneLayer(&Scene::Layers[index], Graphics::CurrentView, index, false);
    return NULL_VAL;
}
