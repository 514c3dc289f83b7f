// Software sprite and texture drawing: the three table slots and the two
// blitters they share, an axis-aligned copy with flips and a scaled and
// rotated copy, each compiled per pixel operation and texel kind.

#include <Engine/Rendering/Software/SoftwarePixels.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <algorithm>
#include <cmath>

using SR = SoftwareRenderer;

namespace {

// With palette index lines on, the target row alone picks the palette and paletteID is ignored.
// Otherwise the mask keeps the index within 0 to 255, so an ID of 0x102 reads palette 2.
const uint32* PaletteFor(uint32 paletteID, int row) {
    if (Graphics::UsePaletteIndexLines)
        return Graphics::PaletteColors[Graphics::PaletteIndexLines[row]];
    return Graphics::PaletteColors[paletteID & 0xFF];
}

using SoftwareDraw::SelectTexel;

// Must hold before the texture's size or pixels are read; a null or empty texture makes the draw
// calls return without drawing.
bool Drawable(Texture* texture) {
    return texture && texture->Pixels && texture->Width > 0 && texture->Height > 0;
}

// Needs both the global switch and the texture's own flag. When it is false the blitters run their
// unpaletted version, which never looks up a palette and passes NULL for it.
bool PalettedDrawing(Texture* texture) {
    return Graphics::UsePalettes && texture->Paletted;
}

// With texture blending off, textures are copied; tint and filter stay.
bool ConvertTextureState(BlendState& state) {
    if (!Graphics::TextureBlend) {
        state.Mode = BlendMode_NORMAL;
        state.Opacity = 255;
    }
    // A false result ends the draw in both callers before any pixel is written.
    return SR::AlterBlendState(state);
}

// Source span [first, first + size) of a texture axis of `limit` texels,
// drawn at `destination` forward or, flipped, backward: cut to the
// texture, moving the destination with what is cut from its start.
bool ClampSourceSpan(int64& first, int64& size, int64& destination, bool flipped, int64 limit) {
    // Texels cut from the start move the destination only when drawn forward. With first -3, size
    // 10 and destination 100 the span becomes first 0, size 7, destination 103; flipped, those
    // three texels would have been drawn last, so the destination stays at 100.
    if (first < 0) {
        int64 cut = -first;
        if (!flipped)
            destination += cut;
        size -= cut;
        first = 0;
    }
    // The mirror case: texels past the end come first on screen when flipped. With first 10, size
    // 10 and limit 16, four are cut, and a flipped span starts four pixels later.
    if (first + size > limit) {
        int64 cut = first + size - limit;
        if (flipped)
            destination += cut;
        size -= cut;
    }
    // A span wholly outside the texture ends with a size of zero or less, and the caller must then
    // drop the draw, since the other values no longer mean anything.
    return size > 0;
}

// Expects a rectangle already clipped to the target, because rows are not tested again. The column
// and row bounds are inclusive, and only the one matching the flip is used as the starting point.
template <bool Paletted, bool Deform, typename Op>
void BlitRows(Op& op, Texture* texture, int x1, int y1, int x2, int y2, int64 firstCol, int64 lastCol,
    int64 firstRow, int64 lastRow, int flip, uint32 paletteID, int clipLeft, int clipRight) {
    Texture* target = Graphics::CurrentRenderTarget;
    int step = (flip & 1) ? -1 : 1;
    int64 startCol = (flip & 1) ? lastCol : firstCol;
    for (int y = y1; y < y2; y++) {
        // Bit 1 of flip walks the rows upward from lastRow, as bit 0 does for columns with
        // startCol and step.
        int64 row = (flip & 2) ? lastRow - (y - y1) : firstRow + (y - y1);
        const uint32* source = texture->Pixels + (size_t)row * texture->Width + startCol;
        uint32* out = target->Pixels + (size_t)y * target->Width;
        const uint32* palette = Paletted ? PaletteFor(paletteID, y) : NULL;
        int shift = Deform ? SR::SpriteDeformBuffer[y] : 0;
        // The source pointer moves in the loop header, so a skipped texel still advances it and
        // the following pixels stay aligned.
        for (int x = x1; x < x2; x++, source += step) {
            uint32 color;
            if (!SelectTexel<Paletted>(*source, palette, color))
                continue;
            if (Deform) {
                // The deform shift can push a pixel past the clip the caller applied, so the
                // shifted column is tested again before it is used as an offset into the row.
                int64 column = (int64)x + shift;
                if (column < clipLeft || column >= clipRight)
                    continue;
                op(color, out + column);
            }
            else {
                op(color, out + x);
            }
        }
    }
}

// The w x h source rectangle at (sx, sy) copied to (x, y), unscaled.
void DrawSpriteImage(Texture* texture, int x, int y, int w, int h, int sx, int sy, int flip, uint32 paletteID,
    BlendState state) {
    if (flip < 0 || flip > 3 || !Drawable(texture))
        return;
    // Widened to 64 bits so that the sums of position and size below cannot overflow for
    // coordinates near the int limits.
    int64 dx = x, dy = y, width = w, height = h, srcX = sx, srcY = sy;
    if (!ClampSourceSpan(srcX, width, dx, flip & 1, texture->Width) ||
        !ClampSourceSpan(srcY, height, dy, flip & 2, texture->Height))
        return;
    if (!ConvertTextureState(state))
        return;

    int clipLeft, clipTop, clipRight, clipBottom;
    SR::GetClipRegion(clipLeft, clipTop, clipRight, clipBottom);
    if (!SR::CheckClipRegion(clipLeft, clipTop, clipRight, clipBottom))
        return;
    int64 x1 = dx, y1 = dy, x2 = dx + width, y2 = dy + height;
    int64 firstCol = srcX, lastCol = srcX + width - 1, firstRow = srcY, lastRow = srcY + height - 1;
    // Cutting the right or bottom edge needs no change to the source bounds, since the walk starts
    // at the left and top and just ends sooner.
    if (x2 > clipRight)
        x2 = clipRight;
    if (y2 > clipBottom)
        y2 = clipBottom;
    // Both source ends move inward because either may be the start. For 16 texels drawn at -4 with
    // the clip at 0, an unflipped row starts at texel 4 and a flipped one at texel 11, which is
    // the texel that falls on column 0.
    if (x1 < clipLeft) {
        int64 cut = clipLeft - x1;
        firstCol += cut;
        lastCol -= cut;
        x1 = clipLeft;
    }
    if (y1 < clipTop) {
        int64 cut = clipTop - y1;
        firstRow += cut;
        lastRow -= cut;
        y1 = clipTop;
    }
    if (x2 < 0 || y2 < 0 || x1 >= x2 || y1 >= y2)
        return;

    PixelSetup setup = SoftwarePipeline::Prepare(state);
    bool paletted = PalettedDrawing(texture);
    // The runtime choices become template arguments here, once per draw, so that the pixel loop
    // does not test them again.
    DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) {
        auto blit = [&](auto palettedTag, auto deformTag) {
            BlitRows<decltype(palettedTag)::value, decltype(deformTag)::value>(op, texture, (int)x1, (int)y1,
                (int)x2, (int)y2, firstCol, lastCol, firstRow, lastRow, flip, paletteID, clipLeft, clipRight);
        };
        if (paletted)
            SR::UseSpriteDeform ? blit(std::true_type{}, std::true_type{}) : blit(std::true_type{}, std::false_type{});
        else
            SR::UseSpriteDeform ? blit(std::false_type{}, std::true_type{})
                                : blit(std::false_type{}, std::false_type{});
    });
}

// The state of one scaled and rotated draw. X1 to Y2 are relative to the pivot in the sprite's
// unrotated space, while Left to Bottom are target pixels; both boxes exclude their far edge. EX
// and EY are the last source column and row, inclusive. W, H, SW and SH must be positive.
struct TransformedBlit {
    Texture* TextureIn;
    int64 X, Y;           // pivot
    int64 X1, Y1, X2, Y2; // unrotated rectangle about the pivot
    int64 W, H;
    int64 SX, SY, SW, SH, EX, EY;
    int Flip;
    int64 ICos, ISin;
    uint32 PaletteID;
    int Left, Top, Right, Bottom; // destination box, clipped
    int ClipLeft, ClipRight;
};

// Works backward from the target: each pixel in the box is turned by the inverse angle into the
// unrotated rectangle and scaled to a texel. Going from target to source leaves no holes when the
// sprite is enlarged or turned.
template <bool Paletted, typename Op>
void BlitTransformed(Op& op, const TransformedBlit& b) {
    Texture* target = Graphics::CurrentRenderTarget;
    Texture* texture = b.TextureIn;
    int64 texWidth = texture->Width, texHeight = texture->Height;
    for (int py = b.Top; py < b.Bottom; py++) {
        uint32* out = target->Pixels + (size_t)py * target->Width;
        const uint32* palette = Paletted ? PaletteFor(b.PaletteID, py) : NULL;
        int shift = SR::UseSpriteDeform ? SR::SpriteDeformBuffer[py] : 0;
        int64 dy = py - b.Y;
        for (int px = b.Left; px < b.Right; px++) {
            int64 dx = px - b.X;
            // The shift removes the 11 fraction bits of the table values and rounds down, for
            // negative positions too.
            int64 u = (dx * b.ICos - dy * b.ISin) >> 11;
            int64 v = (dx * b.ISin + dy * b.ICos) >> 11;
            if (u < b.X1 || u >= b.X2 || v < b.Y1 || v >= b.Y2)
                continue;
            // The test above keeps u - X1 within 0 to W - 1, so the result stays below SW. With SW
            // 16 and W 32, position 5 gives column 2 and position 31 gives column 15; flipped,
            // column 2 is counted back from EX.
            int64 col = ((u - b.X1) * b.SW) / b.W;
            int64 row = ((v - b.Y1) * b.SH) / b.H;
            col = (b.Flip & 1) ? b.EX - col : b.SX + col;
            row = (b.Flip & 2) ? b.EY - row : b.SY + row;
            // A source rectangle reaching past the texture shows nothing
            // there.
            if (col < 0 || col >= texWidth || row < 0 || row >= texHeight)
                continue;
            uint32 color;
            if (!SelectTexel<Paletted>(texture->Pixels[row * texWidth + col], palette, color))
                continue;
            int64 column = (int64)px + shift;
            if (column < b.ClipLeft || column >= b.ClipRight)
                continue;
            op(color, out + column);
        }
    }
}

// The source rectangle scaled to w x h with its corner at (offX, offY)
// from the pivot, turned about the pivot by the rotation index.
void DrawSpriteImageTransformed(Texture* texture, int x, int y, int offX, int offY, int w, int h, int sx, int sy,
    int sw, int sh, int flip, int rotation, uint32 paletteID, BlendState state) {
    if (flip < 0 || flip > 3 || !Drawable(texture) || sw <= 0 || sh <= 0)
        return;
    TransformedBlit b;
    b.TextureIn = texture;
    b.X = x;
    b.Y = y;
    b.W = w;
    b.H = h;
    b.SX = sx;
    b.SY = sy;
    b.SW = sw;
    b.SH = sh;
    b.EX = (int64)sx + sw - 1;
    b.EY = (int64)sy + sh - 1;
    b.Flip = flip;
    b.PaletteID = paletteID;
    // A full turn is 2048 steps, so the mask wraps any index, negative ones included, into the
    // tables' range.
    rotation &= 0x7FF;
    int64 cosine = SR::CosTable[rotation], sine = SR::SinTable[rotation];
    // The index of the opposite turn: 512 gives 1536, and 0 gives 4096, which the mask brings back
    // to 0.
    int inverse = (2048 - rotation + 2048) & 0x7FF;
    b.ICos = SR::CosTable[inverse];
    b.ISin = SR::SinTable[inverse];

    b.X1 = offX;
    b.Y1 = offY;
    b.X2 = (int64)offX + w;
    b.Y2 = (int64)offY + h;
    // Flipping mirrors the rectangle about the pivot, not about its own middle: offset -8 with
    // width 20 spans -8 to 12, and flipped it spans -12 to 8. The blitter then reverses the texels
    // inside it.
    if (flip & 1) {
        b.X1 = -(int64)offX - w;
        b.X2 = -(int64)offX;
    }
    if (flip & 2) {
        b.Y1 = -(int64)offY - h;
        b.Y2 = -(int64)offY;
    }
    // Also rejects a zero or negative w or h, which protects the divisions by W and H in the
    // blitter.
    if (b.X2 <= b.X1 || b.Y2 <= b.Y1)
        return;
    if (!ConvertTextureState(state))
        return;

    // Turns the four corners forward to find the box of target pixels to visit. The box may be
    // larger than the sprite, as the blitter rejects pixels that map outside the rectangle.
    int64 minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    const int64 corners[4][2] = {{b.X1, b.Y1}, {b.X2, b.Y1}, {b.X1, b.Y2}, {b.X2, b.Y2}};
    for (const auto& corner : corners) {
        int64 rx = corner[0] * cosine - corner[1] * sine;
        int64 ry = corner[0] * sine + corner[1] * cosine;
        minX = std::min(minX, rx);
        maxX = std::max(maxX, rx);
        minY = std::min(minY, ry);
        maxY = std::max(maxY, ry);
    }
    int64 left = b.X + (minX >> 11), top = b.Y + (minY >> 11);
    // The shift rounds down and the far edges are exclusive, so one is added to keep the last
    // partly covered column and row.
    int64 right = b.X + (maxX >> 11) + 1, bottom = b.Y + (maxY >> 11) + 1;

    int clipLeft, clipTop, clipRight, clipBottom;
    SR::GetClipRegion(clipLeft, clipTop, clipRight, clipBottom);
    if (!SR::CheckClipRegion(clipLeft, clipTop, clipRight, clipBottom))
        return;
    left = std::max<int64>(left, clipLeft);
    top = std::max<int64>(top, clipTop);
    right = std::min<int64>(right, clipRight);
    bottom = std::min<int64>(bottom, clipBottom);
    if (right < 0 || bottom < 0 || left >= right || top >= bottom)
        return;
    // Clipping has brought the box within int range, so these casts lose nothing.
    b.Left = (int)left;
    b.Top = (int)top;
    b.Right = (int)right;
    b.Bottom = (int)bottom;
    b.ClipLeft = clipLeft;
    b.ClipRight = clipRight;

    PixelSetup setup = SoftwarePipeline::Prepare(state);
    bool paletted = PalettedDrawing(texture);
    DispatchPixelOp<PixelOps_ALL>(setup, [&](auto op) {
        if (paletted)
            BlitTransformed<true>(op, b);
        else
            BlitTransformed<false>(op, b);
    });
}

// The drawing position moved by the model-view translation and the
// floored view position; false without a current view.
bool PlaceSprite(int& x, int& y) {
    int cx, cy;
    if (!SoftwareDraw::ViewOrigin(cx, cy) || !Graphics::CurrentRenderTarget)
        return false;
    // Without a matrix the translation counts as zero. Only elements 12 and 13 are used, so scale
    // or rotation in the matrix does not affect sprites.
    const float* m = Graphics::ModelViewMatrix ? Graphics::ModelViewMatrix->Values : NULL;
    // In 64 bits: a far translation less the view's origin can pass the
    // int range, and such a sprite must land off the target, not wrap.
    x = (int)std::clamp<int64>((int64)SaturateCast<int>((float)x + (m ? m[12] : 0.0f)) - cx, INT32_MIN, INT32_MAX);
    y = (int)std::clamp<int64>((int64)SaturateCast<int>((float)y + (m ? m[13] : 0.0f)) - cy, INT32_MIN, INT32_MAX);
    return true;
}

// The frame's sheet, or null when its sheet number names none.
Texture* FrameSheet(ISprite* sprite, const AnimFrame& frame) {
    return sprite->GetSheet(frame);
}

// Converts radians to table steps: half a turn gives 1024, and a full turn, 2048, wraps to 0.
int RotationIndex(float rotation) {
    return SaturateCast<int>((double)(rotation * 1024.0f) / M_PI) & 0x7FF;
}

} // namespace

void SoftwareRenderer::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y,
    float w, float h) {
    int cx, cy;
    if (!Drawable(texture) || !SoftwareDraw::ViewOrigin(cx, cy) || !Graphics::CurrentRenderTarget)
        return;
    const float* m = Graphics::ModelViewMatrix ? Graphics::ModelViewMatrix->Values : NULL;
    x = x + (m ? m[12] : 0.0f) - (float)cx;
    y = y + (m ? m[13] : 0.0f) - (float)cy;
    // Limits the source to what lies right of sx: a 64 texel wide texture with sx 48 leaves at
    // most 16.
    if (sw > (float)texture->Width - sx)
        sw = (float)texture->Width - sx;
    if (sh > (float)texture->Height - sy)
        sh = (float)texture->Height - sy;
    BlendState state = GetBlendState();
    if (w == (float)texture->Width && h == (float)texture->Height) {
        DrawSpriteImage(texture, SaturateCast<int>(x), SaturateCast<int>(y), SaturateCast<int>(sw),
            SaturateCast<int>(sh), SaturateCast<int>(sx), SaturateCast<int>(sy), 0, 0, state);
        return;
    }
    // Zero offsets put the pivot at the top left corner, so the image grows right and down from
    // (x, y).
    DrawSpriteImageTransformed(texture, SaturateCast<int>(x), SaturateCast<int>(y), 0, 0, SaturateCast<int>(w),
        SaturateCast<int>(h), SaturateCast<int>(sx), SaturateCast<int>(sy), SaturateCast<int>(sw),
        SaturateCast<int>(sh), 0, 0, 0, state);
}

// The frame to draw and its sheet, the drawing position placed; false
// when the sprite fails its range check or the frame has no sheet.
static bool BeginSprite(ISprite* sprite, int animation, int frame, int& x, int& y, const AnimFrame*& f,
    Texture*& texture) {
    // A true result from the range check means the indices are bad, so it has to run before they
    // are used below. On success x and y have been changed in the caller.
    if (Graphics::SpriteRangeCheck(sprite, animation, frame) || !PlaceSprite(x, y))
        return false;
    // Points into the sprite's own frame list, so it holds only as long as that list is left
    // alone.
    f = &sprite->Animations[animation].Frames[frame];
    texture = FrameSheet(sprite, *f);
    return texture != NULL;
}

void SoftwareRenderer::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
    float scaleW, float scaleH, float rotation, uint32 paletteID) {
    // The largest int stands for "all of it"; DrawSpritePart cuts it down to the frame's size.
    DrawSpritePart(sprite, animation, frame, 0, 0, INT32_MAX, INT32_MAX, x, y, flipX, flipY, scaleW, scaleH,
        rotation, paletteID);
}

// The whole frame is the part (0, 0) of at most its own size.
void SoftwareRenderer::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh,
    int x, int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID) {
    const AnimFrame* frameRecord;
    Texture* texture;
    if (!BeginSprite(sprite, animation, frame, x, y, frameRecord, texture))
        return;
    const AnimFrame& f = *frameRecord;
    // A part starting at or past the frame's edge leaves a size of zero or less, which both
    // blitting functions refuse.
    if (sw > f.Width - sx)
        sw = f.Width - sx;
    if (sh > f.Height - sy)
        sh = f.Height - sy;
    BlendState state = GetBlendState();
    // Bit 0 is the horizontal flip and bit 1 the vertical one, the layout both blitting functions
    // test.
    int flip = (int)flipX | (int)flipY << 1;
    if (rotation == 0.0f && scaleW == 1.0f && scaleH == 1.0f) {
        // Mirrored about the pivot.
        int dx = flipX ? x - f.OffsetX - sw - sx : x + f.OffsetX + sx;
        // With y 100, offset -20 and height 32 the sprite covers rows 80 to 111; flipped it starts
        // at 100 + 20 - 32 = 88 and covers 88 to 119.
        int dy = flipY ? y - f.OffsetY - sh - sy : y + f.OffsetY + sy;
        DrawSpriteImage(texture, dx, dy, sw, sh, f.X + sx, f.Y + sy, flip, paletteID, state);
        return;
    }
    // The part's own start is scaled together with the frame offset, so a part lands where it
    // would lie in the whole scaled frame. The offsets are passed unflipped, because the callee
    // does the mirroring.
    DrawSpriteImageTransformed(texture, x, y, SaturateCast<int>((f.OffsetX + sx) * scaleW),
        SaturateCast<int>((f.OffsetY + sy) * scaleH), SaturateCast<int>(sw * scaleW), SaturateCast<int>(sh * scaleH),
        f.X + sx, f.Y + sy, sw, sh, flip, RotationIndex(rotation), paletteID, state);
}
