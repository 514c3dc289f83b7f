#ifndef TESTS_RENDERING_GOLDENSCENES_H
#define TESTS_RENDERING_GOLDENSCENES_H

// The drawings that the renderer tests compare with the PNG files in
// tests/Rendering/golden: each back end draws the same calls, and the
// frames of those that draw them alike are held to the same files.

#include "PNGFile.h"

#include <Engine/ResourceTypes/ISprite.h>

#include <string>
#include <vector>

struct Texture;

namespace GoldenScenes {

const uint32 R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, Y = 0xFFFFFF00, O = 0x00000000;

// 8 x 8 quadrants, red, green / blue, white, with a yellow corner at the
// top left and a transparent hole at the bottom right, so that every flip
// shows.
std::vector<uint32> Quadrants();

// A sprite of one 8 x 8 frame covering the sheet, drawn from its pivot.
struct TestSprite {
    ISprite Sprite;
    char Name[8] = "Frame";
    TestSprite(Texture* sheet, int offsetX, int offsetY);
    // The sheet and the name belong to the test, not to the sprite.
    ~TestSprite() {
        Sprite.Animations.clear();
        Sprite.Spritesheets.clear();
    }
};

// Textures 1:1, mirrored and doubled, sprites and sprite parts with their
// flips, and a tinted texture (tint, sprite scale and rotation are drawn by
// neither hardware back end).
void DrawTexturesAndSprites(Texture* quadrants, ISprite* sprite);
// A draw target drawn into and then shown, a viewport, a clip inside it.
void DrawTargetsViewportsAndClip(Texture* quadrants, Texture* target);

// Compares a frame with golden/NAME.png: a pixel differs when a channel is
// more than `tolerance` apart, and at most `allowed` pixels may differ.
// With ZAVEL_UPDATE_GOLDEN set (and `mayUpdate`) the file is written
// instead. A frame that fails is written beside the test as
// NAME.actual.png.
void ExpectFrameMatchesGolden(const ARGBImage& frame, const std::string& name, int tolerance, int allowed,
    bool mayUpdate);

} // namespace GoldenScenes

#endif /* TESTS_RENDERING_GOLDENSCENES_H */
