// The drawings shared by the renderer tests, and the comparison of a
// frame with its golden PNG file.

#include "GoldenScenes.h"

#include "GraphicsTestUtils.h"

#include <Engine/Graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace GoldenScenes {

std::vector<uint32> Quadrants() {
    return QuadrantPixels();
}

// The sprite gets one animation with one 8 x 8 frame. Its name pointer leads into this object's
// own Name array, so the object must stay where it is while the sprite is in use. The sheet is
// only borrowed.
TestSprite::TestSprite(Texture* sheet, int offsetX, int offsetY) {
    Sprite.Spritesheets.push_back(sheet);
    Sprite.Animations.resize(1);
    Sprite.Animations[0].Name = Name;
    AnimFrame frame;
    frame.Width = 8;
    frame.Height = 8;
    frame.OffsetX = offsetX;
    frame.OffsetY = offsetY;
    Sprite.Animations[0].Frames.push_back(frame);
}

void DrawTexturesAndSprites(Texture* quadrants, ISprite* sprite) {
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 2, 2, 8, 8);
    // A negative size draws backwards from the given position: x 20 with width -8 ends at 12.
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 20, 2, -8, 8);  // mirrored, covering 12..20
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 22, 10, 8, -8); // upside down, covering 2..10
    Graphics::DrawTexture(quadrants, 0, 0, 4, 4, 32, 2, 8, 8);   // the red quarter, doubled
    Graphics::DrawSprite(sprite, 0, 0, 48, 6, false, false, 1, 1, 0);
    Graphics::DrawSprite(sprite, 0, 0, 58, 6, true, true, 3, 3, 1.5f); // scale and rotation not applied
    Graphics::DrawSpritePart(sprite, 0, 0, 4, 0, 10, 8, 10, 20, false, false, 1, 1, 0); // width cut to 4
    Graphics::DrawSpritePart(sprite, 0, 0, 0, 4, 8, 4, 20, 20, true, false, 1, 1, 0);
    Graphics::DrawSpritePart(sprite, 0, 0, 8, 0, 8, 8, 30, 20, false, false, 1, 1, 0); // nothing left

    // Tint is on for this one texture only and goes off again, so that later drawings keep their
    // colours.
    Graphics::SetTintEnabled(true);
    Graphics::SetTintColor(1, 0, 0, 1);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 40, 30, 8, 8);
    Graphics::SetTintEnabled(false);
}

void DrawTargetsViewportsAndClip(Texture* quadrants, Texture* target) {
    Graphics::SetRenderTarget(target);
    Graphics::Clear(); // transparent: the window shows through
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 4, 4, 8, 8);
    // The target has to be unbound before it can serve as the source of the next two draws.
    Graphics::SetRenderTarget(NULL);
    Graphics::DrawTexture(target, 0, 0, 16, 16, 2, 2, 16, 16);
    Graphics::DrawTexture(target, 4, 4, 8, 8, 20, 2, 16, 16); // the target's middle, doubled

    Graphics::SetViewport(40, 4, 20, 40);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 0, 0, 8, 8);
    // In the viewport's coordinates the texture covers x 0..8 and y 10..18. The clip keeps x 2..6
    // and y 12..16, the 4 x 4 middle where the four colours meet.
    Graphics::SetClip(2, 12, 4, 4);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 0, 10, 8, 8);
    Graphics::ClearClip();
    Graphics::ResetViewport();
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 2, 30, 8, 8);
}

void ExpectFrameMatchesGolden(const ARGBImage& frame, const std::string& name, int tolerance, int allowed,
    bool mayUpdate) {
    // The variable counts as set even when its value is empty, since only the pointer is tested. A
    // caller passing false for mayUpdate compares in either case.
    ExpectMatchesGoldenImage(name, frame, getenv("ZAVEL_UPDATE_GOLDEN") && mayUpdate, tolerance, allowed);
}

} // namespace GoldenScenes
