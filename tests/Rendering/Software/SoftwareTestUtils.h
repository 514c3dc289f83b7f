#ifndef TESTS_RENDERING_SOFTWARE_SOFTWARETESTUTILS_H
#define TESTS_RENDERING_SOFTWARE_SOFTWARETESTUTILS_H

// A software pass into a small CPU target, for the software renderer's
// tests: the front end on the recording back end, a view being drawn, the
// target bound and the software table active. Golden images live in
// tests/Rendering/golden; after a deliberate change of what is drawn,
// regenerate them and look at them before committing:
//     ZAVEL_UPDATE_GOLDEN=1 build/tests/engine_tests --gtest_filter='Software*'
// A frame that differs is written beside the test as NAME.actual.png.

#include "Rendering/GraphicsTestUtils.h"
#include "Rendering/PNGFile.h"

#include <Engine/Rendering/Software/PolygonRasterizer.h>
#include <Engine/Rendering/Software/SoftwarePixels.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>

#include <string>
#include <vector>

// Puts the software renderer's drawing state back to its start values.
static inline void ResetSoftwareState() {
    using namespace SoftwareState;
    SoftwareRenderer::SetGraphicsFunctions();
    CurrentBlendState = {255, 0, false, 0, 0, 0, NULL};
    ColR = ColG = ColB = 0;
    ColRGB = 0;
    UseStencil = false;
    StencilValue = 0;
    StencilMask = 0xFF;
    SoftwareRenderer::Init();
    SoftwareRenderer::CompareColor = 0xFF000000;
    memset(SoftwareRenderer::SpriteDeformBuffer, 0, sizeof SoftwareRenderer::SpriteDeformBuffer);
    PolygonRasterizer::SetUseDepthBuffer(false);
    PolygonRasterizer::SetUseFog(false);
    PolygonRasterizer::FreeDepthBuffer();
    PolygonRasterizer::SetFogEquation(FogEquation_Linear);
    PolygonRasterizer::SetFogStart(0.0f);
    PolygonRasterizer::SetFogEnd(1.0f);
    PolygonRasterizer::SetFogDensity(1.0f);
    PolygonRasterizer::SetFogSmoothness(1.0f);
    Graphics::UsePalettes = false;
    Graphics::UsePaletteIndexLines = false;
    Graphics::TextureBlend = false;
    Graphics::CurrentClip.Enabled = false;
}

class SoftwareCanvas : public RecordedGraphics {
protected:
    enum { WIDTH = 64, HEIGHT = 48 };

    Texture* Target = NULL;
    View CanvasView;
    std::vector<Texture*> Owned;

    void SetUp() override {
        RecordedGraphics::SetUp();
        ResetSoftwareState();
        Target = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, WIDTH, HEIGHT);
        ASSERT_NE(Target, nullptr);
        Bind(Target);
    }
    void TearDown() override {
        Graphics::SoftwareEnd();
        Graphics::CurrentRenderTarget = NULL;
        Graphics::CurrentView = NULL;
        Scene::ViewCurrent = 0;
        CanvasView.DeleteStencil();
        for (Texture* texture : Owned) {
            texture->Dispose();
            Memory::Free(texture);
        }
        Target->Dispose();
        Memory::Free(Target);
        ResetSoftwareState();
        RecordedGraphics::TearDown();
    }

    // A software pass into the texture, seen through CanvasView.
    void Bind(Texture* target) {
        CanvasView = View();
        CanvasView.Width = (float)target->Width;
        CanvasView.Height = (float)target->Height;
        CanvasView.DrawTarget = target;
        CanvasView.UseDrawTarget = true;
        Graphics::CurrentRenderTarget = target;
        Graphics::CurrentView = &CanvasView;
        Graphics::CurrentViewport = {0.0f, 0.0f, (float)target->Width, (float)target->Height};
        Graphics::SoftwareStart();
    }

    uint32 Pixel(int x, int y) const { return Target->Pixels[y * Target->Width + x]; }
    void Fill(uint32 color) {
        for (uint32 i = 0; i < Target->Width * Target->Height; i++)
            Target->Pixels[i] = color;
    }
    int CountPixels(uint32 color) const {
        int count = 0;
        for (uint32 i = 0; i < Target->Width * Target->Height; i++)
            count += Target->Pixels[i] == color;
        return count;
    }
    // The columns of row y holding the colour, as a string of '#' and '.'.
    std::string Row(int y, uint32 color, int from = 0, int to = -1) const {
        std::string row;
        for (int x = from; x < (to < 0 ? (int)Target->Width : to); x++)
            row += Pixel(x, y) == color ? '#' : '.';
        return row;
    }

    // An ARGB texture the test owns, CPU-only.
    Texture* MakeTexture(int width, int height, const std::vector<uint32>& pixels) {
        Texture* texture = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        memcpy(texture->Pixels, pixels.data(), (size_t)width * height * 4);
        Owned.push_back(texture);
        return texture;
    }

    // Opaque draw colour through the front end.
    static void SetColor(float r, float g, float b, float a = 1.0f) { Graphics::SetBlendColor(r, g, b, a); }

    void ExpectMatchesGolden(const std::string& name) {
        ARGBImage frame;
        frame.Width = (int)Target->Width;
        frame.Height = (int)Target->Height;
        frame.Pixels.assign(Target->Pixels, Target->Pixels + Target->Width * Target->Height);
        ExpectMatchesGoldenImage(name, frame, getenv("ZAVEL_UPDATE_GOLDEN") != NULL);
    }
};

// A sprite of one animation over a sheet the test owns.
struct SoftwareTestSprite {
    ISprite Sprite;
    char Name[8] = "Frame";
    explicit SoftwareTestSprite(Texture* sheet) {
        Sprite.Spritesheets.push_back(sheet);
        Sprite.Animations.resize(1);
        Sprite.Animations[0].Name = Name;
    }
    AnimFrame& AddFrame(int x, int y, int width, int height, int offsetX, int offsetY, int sheet = 0) {
        AnimFrame frame;
        frame.X = x;
        frame.Y = y;
        frame.Width = width;
        frame.Height = height;
        frame.OffsetX = offsetX;
        frame.OffsetY = offsetY;
        frame.SheetNumber = sheet;
        Sprite.Animations[0].Frames.push_back(frame);
        return Sprite.Animations[0].Frames.back();
    }
    ~SoftwareTestSprite() {
        Sprite.Animations.clear();
        Sprite.Spritesheets.clear();
    }
};

#endif /* TESTS_RENDERING_SOFTWARE_SOFTWARETESTUTILS_H */
