// The drawings shared by the renderer tests, and the comparison of a
// frame with its golden PNG file.

#include "GoldenScenes.h"

#include <Engine/Graphics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace GoldenScenes {

std::vector<uint32> Quadrants() {
    std::vector<uint32> pixels(64);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            pixels[y * 8 + x] = y < 4 ? (x < 4 ? R : G) : (x < 4 ? B : W);
    pixels[0] = Y;
    pixels[63] = O;
    return pixels;
}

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
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 20, 2, -8, 8);  // mirrored, covering 12..20
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 22, 10, 8, -8); // upside down, covering 2..10
    Graphics::DrawTexture(quadrants, 0, 0, 4, 4, 32, 2, 8, 8);   // the red quarter, doubled
    Graphics::DrawSprite(sprite, 0, 0, 48, 6, false, false, 1, 1, 0);
    Graphics::DrawSprite(sprite, 0, 0, 58, 6, true, true, 3, 3, 1.5f); // scale and rotation not applied
    Graphics::DrawSpritePart(sprite, 0, 0, 4, 0, 10, 8, 10, 20, false, false, 1, 1, 0); // width cut to 4
    Graphics::DrawSpritePart(sprite, 0, 0, 0, 4, 8, 4, 20, 20, true, false, 1, 1, 0);
    Graphics::DrawSpritePart(sprite, 0, 0, 8, 0, 8, 8, 30, 20, false, false, 1, 1, 0); // nothing left

    Graphics::SetTintEnabled(true);
    Graphics::SetTintColor(1, 0, 0, 1);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 40, 30, 8, 8);
    Graphics::SetTintEnabled(false);
}

void DrawTargetsViewportsAndClip(Texture* quadrants, Texture* target) {
    Graphics::SetRenderTarget(target);
    Graphics::Clear(); // transparent: the window shows through
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 4, 4, 8, 8);
    Graphics::SetRenderTarget(NULL);
    Graphics::DrawTexture(target, 0, 0, 16, 16, 2, 2, 16, 16);
    Graphics::DrawTexture(target, 4, 4, 8, 8, 20, 2, 16, 16); // the target's middle, doubled

    Graphics::SetViewport(40, 4, 20, 40);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 0, 0, 8, 8);
    Graphics::SetClip(2, 12, 4, 4);
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 0, 10, 8, 8);
    Graphics::ClearClip();
    Graphics::ResetViewport();
    Graphics::DrawTexture(quadrants, 0, 0, 8, 8, 2, 30, 8, 8);
}

std::string GoldenPath(const std::string& name) {
    return std::string(ZAVEL_SOURCE_DIR) + "/tests/Rendering/golden/" + name + ".png";
}

static bool ChannelsWithin(uint32 a, uint32 b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = (int)((a >> shift) & 0xFF), cb = (int)((b >> shift) & 0xFF);
        if (abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

void ExpectFrameMatchesGolden(const ARGBImage& frame, const std::string& name, int tolerance, int allowed,
    bool mayUpdate) {
    std::string path = GoldenPath(name);
    if (getenv("ZAVEL_UPDATE_GOLDEN") && mayUpdate) {
        ASSERT_TRUE(WritePNG(path, frame)) << path;
        return;
    }
    ARGBImage golden;
    ASSERT_TRUE(ReadPNG(path, &golden)) << path << " is missing; make it with ZAVEL_UPDATE_GOLDEN=1";
    ASSERT_EQ(golden.Width, frame.Width);
    ASSERT_EQ(golden.Height, frame.Height);
    int differing = 0, first = -1;
    for (size_t i = 0; i < frame.Pixels.size(); i++) {
        if (!ChannelsWithin(frame.Pixels[i], golden.Pixels[i], tolerance)) {
            if (first < 0)
                first = (int)i;
            differing++;
        }
    }
    if (differing > allowed) {
        WritePNG(name + ".actual.png", frame);
        ADD_FAILURE() << differing << " pixels differ from " << path << " (" << allowed << " may); the first at ("
                      << first % frame.Width << ", " << first / frame.Width << "): 0x" << std::hex
                      << frame.Pixels[first] << " for 0x" << golden.Pixels[first] << std::dec << "; the frame is in "
                      << name << ".actual.png";
    }
}

} // namespace GoldenScenes
