// The OpenGL back end drawing for real, in an X window under xvfb-run with
// Mesa's software rasteriser: read-back of shapes, textures, sprites and
// draw targets, the same frames as the SDL2 renderer's golden files, the
// number of draw calls a frame takes, 3D scenes, and translucent layers,
// sprites, images and shapes of a scene drawn as the software renderer
// draws them.
//
// The GLFrames, GLScenes and GLSceneLayers tests need that window:
// GLRealWindow runs them
// in a child on an Xvfb server of its own, and they skip in the headless
// run. A frame of
// its own golden file (gl_*.png) is made again with
//     ZAVEL_UPDATE_GOLDEN=1 ZAVEL_GL_WINDOW=1 SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 \
//         xvfb-run -a build/tests/engine_tests --gtest_filter='GLFrames.*'
// and looked at before committing.

#include "FaceBuilder.h"
#include "GoldenScenes.h"
#include "GLTestWindow.h"
#include "GraphicsTestUtils.h"
#include "Scene/SceneRenderTestUtils.h"
#include "XServer.h"

#include <Engine/Application.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/GL/GLRenderer.h>
#include <Engine/Rendering/GL/GLShader.h>
#include <Engine/Rendering/GL/GLShaderContainer.h>
#include <Engine/Rendering/GL/GLVertexBuffer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Scene.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene/View.h>

#include <array>
#include <functional>
#include <memory>

namespace {

using namespace GoldenScenes;

const int FrameWidth = 64;
const int FrameHeight = 48;

// Between ARGB and the back end's byte order R, G, B, A, keeping alpha
// (the front end's conversions make every word opaque).
void SwapRedAndBlue(uint32* pixels, size_t count) {
    for (size_t i = 0; i < count; i++) {
        uint32 c = pixels[i];
        pixels[i] = (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | ((c >> 16) & 0xFFu);
    }
}

// Counts the draw calls that reach the driver, the times blending is
// switched off and the texture storage asked for, through the back end's
// table of entry points.
struct DrawCallCounter {
    static int Arrays, Elements, BlendOffs, Storage;
    static void(APIENTRY* RealArrays)(GLenum, GLint, GLsizei);
    static void(APIENTRY* RealElements)(GLenum, GLsizei, GLenum, const void*);
    static void(APIENTRY* RealDisable)(GLenum);
    static void(APIENTRY* RealImage)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
    static void APIENTRY CountArrays(GLenum mode, GLint first, GLsizei count) {
        Arrays++;
        RealArrays(mode, first, count);
    }
    static void APIENTRY CountElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
        Elements++;
        RealElements(mode, count, type, indices);
    }
    static void APIENTRY CountDisable(GLenum cap) {
        if (cap == GL_BLEND)
            BlendOffs++;
        RealDisable(cap);
    }
    static void APIENTRY CountImage(GLenum target, GLint level, GLint internal, GLsizei width, GLsizei height,
        GLint border, GLenum format, GLenum type, const void* pixels) {
        Storage++;
        RealImage(target, level, internal, width, height, border, format, type, pixels);
    }
    DrawCallCounter() {
        Arrays = Elements = BlendOffs = Storage = 0;
        RealArrays = GLApi::Table.DrawArrays;
        RealElements = GLApi::Table.DrawElements;
        RealDisable = GLApi::Table.Disable;
        RealImage = GLApi::Table.TexImage2D;
        GLApi::Table.DrawArrays = CountArrays;
        GLApi::Table.DrawElements = CountElements;
        GLApi::Table.Disable = CountDisable;
        GLApi::Table.TexImage2D = CountImage;
    }
    ~DrawCallCounter() {
        GLApi::Table.DrawArrays = RealArrays;
        GLApi::Table.DrawElements = RealElements;
        GLApi::Table.Disable = RealDisable;
        GLApi::Table.TexImage2D = RealImage;
    }
    int Total() const { return Arrays + Elements; }
};
int DrawCallCounter::Arrays = 0;
int DrawCallCounter::Elements = 0;
int DrawCallCounter::BlendOffs = 0;
int DrawCallCounter::Storage = 0;
void(APIENTRY* DrawCallCounter::RealArrays)(GLenum, GLint, GLsizei) = NULL;
void(APIENTRY* DrawCallCounter::RealElements)(GLenum, GLsizei, GLenum, const void*) = NULL;
void(APIENTRY* DrawCallCounter::RealDisable)(GLenum) = NULL;
void(APIENTRY* DrawCallCounter::RealImage)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
    const void*) = NULL;

class GLFrames : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InGLWindow())
            GTEST_SKIP() << "drawn in an Xvfb window by GLRealWindow.FramesAreDrawnInAnXvfbWindow";
        Log.reset(new LogCapture());
        OpenGLTestWindow("frames", FrameWidth, FrameHeight);
        if (HasFatalFailure())
            return;
        Graphics::Clear();
        GLRenderer::FrameDrawCalls = 0;
    }
    void TearDown() override {
        if (!InGLWindow())
            return;
        CloseGLTestWindow();
        Graphics::UsePalettes = false;
        // No test may leave a GL error behind.
        std::string text = LogText();
        EXPECT_EQ(text.find("OpenGL error"), std::string::npos) << text;
        // The capture holds the failures' own messages too.
        if (HasFailure())
            fprintf(stderr, "%s", text.c_str());
    }

    // What was logged so far in this test.
    std::string LogText() {
        if (Log) {
            Logged += Log->Text();
            Log.reset();
        }
        return Logged;
    }

    // The window, or the bound draw target, as ARGB words.
    static ARGBImage ReadFrame(int width = FrameWidth, int height = FrameHeight) {
        ARGBImage frame;
        frame.Width = width;
        frame.Height = height;
        frame.Pixels.resize((size_t)width * height);
        Graphics::Internal.ReadFramebuffer(frame.Pixels.data(), width, height);
        SwapRedAndBlue(frame.Pixels.data(), frame.Pixels.size());
        return frame;
    }
    static uint32 PixelAt(const ARGBImage& frame, int x, int y) { return frame.Pixels[(size_t)y * frame.Width + x]; }

    // A texture of ARGB pixels: they go to the back end in its own order,
    // as the image loaders make them.
    static Texture* MakeTexture(std::vector<uint32> pixels, int width, int height, int pitch = 0) {
        SwapRedAndBlue(pixels.data(), pixels.size());
        return Graphics::CreateTextureFromPixels(width, height, pixels.data(), pitch ? pitch : width * 4);
    }

    // Every pixel of the rectangle is `color`, and the ring of pixels just
    // outside it is not.
    static void ExpectFilled(const ARGBImage& frame, int x, int y, int w, int h, uint32 color) {
        for (int row = 0; row < frame.Height; row++) {
            for (int column = 0; column < frame.Width; column++) {
                bool inside = column >= x && column < x + w && row >= y && row < y + h;
                bool ring = !inside && column >= x - 1 && column <= x + w && row >= y - 1 && row <= y + h;
                if (inside)
                    ASSERT_EQ(PixelAt(frame, column, row), color) << column << ", " << row;
                else if (ring)
                    ASSERT_NE(PixelAt(frame, column, row), color) << column << ", " << row;
            }
        }
    }

    std::unique_ptr<LogCapture> Log;
    std::string Logged;
};

// ---------------------------------------------------------------------------
// Programs

TEST_F(GLFrames, EveryProgramCompilesAndLinks) {
    struct Set {
        const char* name;
        GLShaderContainer* container;
        int variants; // Base, Textured, PalettizedTextured
    } sets[] = {
        {"shape", GLRenderer::ShaderShape, 3},
        {"3D", GLRenderer::ShaderShape3D, 3},
        {"linear fog", GLRenderer::ShaderFogLinear, 3},
        {"exponential fog", GLRenderer::ShaderFogExp, 3},
    };
    // Until a draw needs one, no program of the 3D and video sets exists.
    EXPECT_EQ(GLRenderer::ShaderShape3D->Base, nullptr);
    EXPECT_EQ(GLRenderer::ShaderYUV->Textured, nullptr);
    for (const Set& set : sets) {
        GLShader* variants[3] = {set.container->Get(false), set.container->Get(true), set.container->Get(true, true)};
        for (GLShader* shader : variants) {
            ASSERT_NE(shader, nullptr) << set.name;
            GLint linked = GL_FALSE;
            GLApi::Table.GetProgramiv(shader->ProgramID, GL_LINK_STATUS, &linked);
            EXPECT_EQ(linked, GL_TRUE) << set.name;
            EXPECT_NE(shader->LocProjectionMatrix, -1) << set.name;
        }
        EXPECT_EQ(set.container->Textured->LocTexCoord, GLShader::ATTRIB_TEXCOORD) << set.name;
    }
    GLShader* yuv = GLRenderer::ShaderYUV->Get(true);
    ASSERT_NE(yuv, nullptr);
    EXPECT_EQ(GLRenderer::ShaderYUV->Get(false), nullptr);
    EXPECT_EQ(GLRenderer::ShaderYUV->Get(true, true), nullptr);
    GLint linked = GL_FALSE;
    GLApi::Table.GetProgramiv(yuv->ProgramID, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_NE(yuv->LocTextureV, -1);

    // The plain shape program reads only "u_color" and positions.
    GLShader* shape = GLRenderer::ShaderShape->Base;
    EXPECT_NE(shape->LocColor, -1);
    EXPECT_EQ(shape->LocTexCoord, -1);
    EXPECT_EQ(shape->LocVaryingColor, -1);
    EXPECT_EQ(shape->LocDiffuseColor, -1);
    EXPECT_NE(GLRenderer::ShaderFogExp->Base->LocFogDensity, -1);
    EXPECT_EQ(GLRenderer::ShaderFogExp->Base->LocFogLinearStart, -1);
    EXPECT_NE(GLRenderer::ShaderFogLinear->Textured->LocFogTable, -1);
    EXPECT_EQ(LogText().find("ERROR"), std::string::npos) << LogText();
}

// A program that does not compile looks nothing up: its locations stay -1
// (location 0 would be a real uniform of whatever program is in use).
TEST_F(GLFrames, AProgramThatDoesNotCompileHasNoLocations) {
    GLShader broken("void main() { this is not GLSL }", "void main() { gl_FragColor = vec4(1.0); }");
    int32 locations[] = {broken.LocProjectionMatrix, broken.LocModelViewMatrix, broken.LocPosition,
        broken.LocTexCoord, broken.LocTexture, broken.LocColor, broken.LocDiffuseColor, broken.LocVaryingColor,
        broken.LocFogTable};
    for (int32 location : locations)
        EXPECT_EQ(location, -1);
    EXPECT_FALSE(GLShader::IsMade(NULL));
    EXPECT_TRUE(GLShader::IsMade(&broken));
    EXPECT_NE(LogText().find("Unable to compile vertex shader"), std::string::npos);
}

TEST_F(GLFrames, ShadersThatAreNotTheBackEndsAreIgnored) {
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::FillRectangle(0, 0, 8, 8);
    std::vector<uint32> scriptArray(16, 0xDEADBEEF); // what a script hands Shader.Set
    Graphics::UseShader(scriptArray.data());
    Graphics::UseShader(NULL);
    Graphics::UseShader(GLRenderer::ShaderShape3D->Get()); // one of its own is taken
    Graphics::FillRectangle(8, 0, 8, 8);
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(PixelAt(frame, 2, 2), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(frame, 10, 2), 0xFFFF0000u);
}

// ---------------------------------------------------------------------------
// 2D drawing

TEST_F(GLFrames, RectanglesCoverExactlyTheirPixels) {
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::FillRectangle(4, 6, 10, 5);
    Graphics::SetBlendColor(0, 0, 1, 1);
    Graphics::FillRectangle(30, 20, 1, 1);
    ARGBImage frame = ReadFrame();
    ExpectFilled(frame, 4, 6, 10, 5, 0xFFFF0000);
    ExpectFilled(frame, 30, 20, 1, 1, 0xFF0000FF);
    EXPECT_EQ(PixelAt(frame, 40, 40), 0xFF000000u); // the clear colour, opaque in the window
}

TEST_F(GLFrames, TheModelViewMatrixMovesWhatIsDrawn) {
    Graphics::SetBlendColor(0, 1, 0, 1);
    Graphics::Save();
    Graphics::Translate(20, 10, 0);
    Graphics::Scale(2, 3, 1);
    Graphics::FillRectangle(1, 1, 4, 2); // (22, 13) to (30, 19)
    Graphics::Restore();
    Graphics::FillRectangle(0, 40, 3, 3);
    ARGBImage frame = ReadFrame();
    ExpectFilled(frame, 22, 13, 8, 6, 0xFF00FF00);
    ExpectFilled(frame, 0, 40, 3, 3, 0xFF00FF00);
}

TEST_F(GLFrames, ShapesMatchTheirGoldenFrame) {
    Graphics::SetBlendColor(1, 1, 1, 1);
    Graphics::FillCircle(10, 10, 7);
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::StrokeCircle(30, 10, 7, 5); // the thickness is not used
    Graphics::SetBlendColor(0, 1, 0, 1);
    Graphics::FillEllipse(42, 2, 20, 12);
    Graphics::SetBlendColor(0, 0, 1, 1);
    Graphics::StrokeEllipse(2, 22, 20, 10);
    Graphics::SetBlendColor(1, 1, 0, 1);
    Graphics::FillTriangle(26, 24, 40, 24, 33, 36);
    Graphics::SetBlendColor(0, 1, 1, 1);
    Graphics::StrokeRectangle(44.5f, 24.5f, 14, 10);
    Graphics::SetBlendColor(1, 0, 1, 1);
    Graphics::StrokeLine(2.5f, 44.5f, 60.5f, 38.5f);
    Graphics::SetBlendColor(1, 1, 1, 0.5f); // half over what is below
    Graphics::FillRectangle(0, 36, 64, 4);
    GoldenScenes::ExpectFrameMatchesGolden(ReadFrame(), "gl_shapes", 8, 12, true);
}

TEST_F(GLFrames, TexturesDrawOneToOne) {
    std::vector<uint32> pixels(12 * 7);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = 0xFF000000 | (uint32)(i * 0x030507);
    Texture* texture = MakeTexture(pixels, 12, 7);
    ASSERT_NE(texture, nullptr);
    Graphics::DrawTexture(texture, 0, 0, 12, 7, 5, 9, 12, 7);
    Graphics::DrawTexture(texture, -1, 0, 0, 0, 30, 9, 12, 7); // a negative x: the whole texture
    ARGBImage frame = ReadFrame();
    for (int y = 0; y < 7; y++) {
        for (int x = 0; x < 12; x++) {
            ASSERT_EQ(PixelAt(frame, 5 + x, 9 + y), pixels[y * 12 + x]) << x << ", " << y;
            ASSERT_EQ(PixelAt(frame, 30 + x, 9 + y), pixels[y * 12 + x]) << x << ", " << y;
        }
    }
}

TEST_F(GLFrames, PaddedRowsAreUploadedByTheirPitch) {
    // Rows of 3 pixels, 5 apart: read without the pitch they would shear.
    std::vector<uint32> padded = {R, G, B, 0, 0, W, Y, R, 0, 0};
    Texture* texture = MakeTexture(padded, 3, 2, 5 * 4);
    ASSERT_NE(texture, nullptr);
    Graphics::DrawTexture(texture, 0, 0, 3, 2, 0, 0, 3, 2);
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(std::vector<uint32>({PixelAt(frame, 0, 1), PixelAt(frame, 1, 1), PixelAt(frame, 2, 1)}),
        std::vector<uint32>({W, Y, R}));
}

TEST_F(GLFrames, TexturesSpritesAndPartsMatchTheSDL2Frame) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = MakeTexture(pixels, 8, 8);
    ASSERT_NE(quadrants, nullptr);
    TestSprite sprite(quadrants, -4, -4);
    DrawTexturesAndSprites(quadrants, &sprite.Sprite);
    GoldenScenes::ExpectFrameMatchesGolden(ReadFrame(), "sdl2_textures_and_sprites", 2, 0, false);
}

TEST_F(GLFrames, DrawTargetsViewportsAndClipMatchTheSDL2Frame) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = MakeTexture(pixels, 8, 8);
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 16, 16);
    ASSERT_NE(target, nullptr);
    DrawTargetsViewportsAndClip(quadrants, target);
    GoldenScenes::ExpectFrameMatchesGolden(ReadFrame(), "sdl2_targets_viewport_clip", 2, 0, false);
}

// Into a draw target y counts up from GL's bottom row, which is the
// texture's first row: read back in GL's order, a target's rows come as
// drawn, top first, as they do from the window, whose rows are turned.
TEST_F(GLFrames, DrawTargetAndWindowRowsReadTopFirst) {
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
    ASSERT_NE(target, nullptr);
    Graphics::SetRenderTarget(target);
    Graphics::Clear();
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::FillRectangle(0, 0, 4, 1); // the target's top row
    Graphics::SetBlendColor(0, 0, 1, 1);
    Graphics::FillRectangle(0, 3, 4, 1); // its bottom row
    ARGBImage rows = ReadFrame(4, 4);
    EXPECT_EQ(PixelAt(rows, 0, 0), R);
    EXPECT_EQ(PixelAt(rows, 0, 1), 0u); // cleared to transparent
    EXPECT_EQ(PixelAt(rows, 0, 3), B);
    uint32 bottomFirst[4];
    GLApi::Table.ReadPixels(0, 0, 1, 4, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst);
    SwapRedAndBlue(bottomFirst, 4);
    EXPECT_EQ(bottomFirst[0], R); // GL's bottom row
    EXPECT_EQ(bottomFirst[3], B);

    Graphics::SetRenderTarget(NULL);
    Graphics::DrawTexture(target, 0, 0, 4, 4, 10, 10, 4, 4);
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(PixelAt(frame, 10, 10), R);
    EXPECT_EQ(PixelAt(frame, 10, 13), B);
    // A part of the window is its top-left corner.
    ARGBImage corner = ReadFrame(16, 16);
    EXPECT_EQ(PixelAt(corner, 10, 10), R);
    EXPECT_EQ(PixelAt(corner, 13, 13), B);
}

// A projection goes into the view being drawn when it has matrices, and
// into the back end's own otherwise: between frames the scene's current
// view is -1, which is never used as an index.
TEST_F(GLFrames, ProjectionsGoToTheCurrentViewOrOutsideViews) {
    Matrix4x4 base, projection;
    View& view = Scene::Views[3];
    view.BaseProjectionMatrix = &base;
    view.ProjectionMatrix = &projection;
    Scene::ViewCurrent = 3;
    Graphics::UpdateOrthoFlipped(32, 24); // the view's: every unit two pixels
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::FillRectangle(1, 1, 2, 2);
    Scene::ViewCurrent = -1;
    Graphics::SetClip(0, 0, 64, 48);
    Graphics::UpdateOrthoFlipped(64, 48);
    Graphics::SetBlendColor(0, 1, 0, 1);
    Graphics::FillRectangle(40, 40, 2, 2);
    Graphics::ClearClip();
    ARGBImage frame = ReadFrame();
    Scene::ViewCurrent = 0;
    view.BaseProjectionMatrix = view.ProjectionMatrix = NULL;
    ExpectFilled(frame, 2, 2, 4, 4, R);
    ExpectFilled(frame, 40, 40, 2, 2, G);
    EXPECT_EQ(base.Values[0], 2.0f / 32.0f);
    EXPECT_TRUE(Matrix4x4::Equals(&base, &projection));
}

TEST_F(GLFrames, OnlyDrawTargetsCanBeBound) {
    std::vector<uint32> pixels(16, R);
    Texture* plain = MakeTexture(pixels, 4, 4);
    Graphics::SetRenderTarget(plain);
    EXPECT_NE(LogText().find("Cannot render to non-framebuffer texture!"), std::string::npos);
    Graphics::SetRenderTarget(NULL);
    Graphics::SetBlendColor(0, 1, 0, 1);
    Graphics::FillRectangle(0, 0, 2, 2);
    EXPECT_EQ(PixelAt(ReadFrame(), 1, 1), 0xFF00FF00u); // still the window
}

TEST_F(GLFrames, AViewportOfDoubleDensityIsTwiceAsLarge) {
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 32, 16);
    GLRenderer::RetinaScale = 2.0f;
    Graphics::CurrentViewport = {10, 20, 100, 50};
    GLRenderer::UpdateViewport();
    GLint viewport[4];
    GLApi::Table.GetIntegerv(GL_VIEWPORT, viewport);
    // y from the bottom of the 48-point window, in drawable pixels.
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>({20, (48 - 20 - 50) * 2, 200, 100}));
    Graphics::CurrentRenderTarget = target;
    GLRenderer::UpdateViewport();
    GLApi::Table.GetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>({20, 40, 200, 100}));
    Graphics::CurrentRenderTarget = NULL;
    GLRenderer::RetinaScale = 1.0f;
    Graphics::ResetViewport();
}

TEST_F(GLFrames, SpritePartsOutsideTheFrameAndMissingSheetsDrawNothing) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = MakeTexture(pixels, 8, 8);
    TestSprite sprite(quadrants, 0, 0);
    AnimFrame& frame = sprite.Sprite.Animations[0].Frames[0];
    struct Part {
        int sx, sy, sw, sh;
    } parts[] = {{9, 0, 4, 4}, {-2, 0, 4, 4}, {0, 12, 4, 4}, {0, -1, 4, 4}, {2, 2, 0, 4}, {2, 2, 4, -3}};
    for (const Part& p : parts)
        Graphics::DrawSpritePart(&sprite.Sprite, 0, 0, p.sx, p.sy, p.sw, p.sh, 20, 20, false, false, 1, 1, 0);
    for (int sheet : {1, -1, 1000}) {
        frame.SheetNumber = sheet;
        Graphics::DrawSprite(&sprite.Sprite, 0, 0, 20, 20, false, false, 1, 1, 0);
        Graphics::DrawSpritePart(&sprite.Sprite, 0, 0, 0, 0, 4, 4, 20, 20, false, false, 1, 1, 0);
    }
    Graphics::DrawTexture(NULL, 0, 0, 4, 4, 20, 20, 4, 4);
    ARGBImage frameRead = ReadFrame();
    for (uint32 pixel : frameRead.Pixels)
        ASSERT_EQ(pixel, 0xFF000000u);
}

TEST_F(GLFrames, SpriteFrameBuffersHoldABlockPerFrameWithASheet) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = MakeTexture(pixels, 8, 8);
    TestSprite sprite(quadrants, -4, -4);
    AnimFrame second = sprite.Sprite.Animations[0].Frames[0];
    second.SheetNumber = 3; // no such sheet: skipped, keeps its offset
    second.BufferOffset = 77;
    second.ID = 5;
    AnimFrame third = sprite.Sprite.Animations[0].Frames[0];
    third.X = 4;
    third.Width = 4;
    sprite.Sprite.Animations[0].Frames.push_back(second);
    sprite.Sprite.Animations[0].Frames.push_back(third);
    sprite.Sprite.FrameCount = 1; // too small: the buffer is sized by the frames there are
    Graphics::MakeFrameBufferID(&sprite.Sprite);
    ASSERT_NE(sprite.Sprite.ID, 0u);
    const std::vector<AnimFrame>& frames = sprite.Sprite.Animations[0].Frames;
    EXPECT_EQ(std::vector<int32>({frames[0].BufferOffset, frames[1].BufferOffset, frames[2].BufferOffset}),
        std::vector<int32>({0, 77, 256}));
    EXPECT_EQ(frames[1].ID, 5) << "the buffer offsets leave the frames' IDs alone";

    float stored[64], expected[64];
    GLApi::Table.BindBuffer(GL_ARRAY_BUFFER, sprite.Sprite.ID);
    GLApi::Table.GetBufferSubData(GL_ARRAY_BUFFER, 256, sizeof stored, stored);
    GLApi::Table.BindBuffer(GL_ARRAY_BUFFER, 0);
    GLRenderer::GL_MakeFrameBlock(frames[2], quadrants, expected);
    EXPECT_EQ(memcmp(stored, expected, sizeof stored), 0);

    Graphics::DeleteFrameBufferID(&sprite.Sprite);
    EXPECT_EQ(sprite.Sprite.ID, 0u);
}

TEST_F(GLFrames, ATextureDrawnAfterAnotherIsMadeIsStillItself) {
    std::vector<uint32> red(16, R), green(16, G);
    Texture* first = MakeTexture(red, 4, 4);
    Graphics::DrawTexture(first, 0, 0, 4, 4, 0, 0, 4, 4);
    Graphics::Present(); // drawn: the back end now holds `first` as bound
    // Making a texture binds it and unbinds; a cache that missed that
    // would draw `first` with no texture at all.
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
    ASSERT_NE(target, nullptr);
    Graphics::Clear();
    Graphics::DrawTexture(first, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(PixelAt(ReadFrame(), 1, 1), R);

    // Binding a sampler for a script's uniform, likewise.
    Texture* second = MakeTexture(green, 4, 4);
    Graphics::DrawTexture(first, 0, 0, 4, 4, 0, 0, 4, 4);
    Graphics::Present();
    Graphics::Internal.SetUniformTexture(second, -1, 0);
    Graphics::Clear();
    Graphics::DrawTexture(first, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(PixelAt(ReadFrame(), 1, 1), R);
}

TEST_F(GLFrames, TextureBlendMultipliesAndTheColourComesBackAfterwards) {
    std::vector<uint32> white(16, W);
    Texture* texture = MakeTexture(white, 4, 4);
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::FillRectangle(0, 0, 4, 4);
    Graphics::DrawTexture(texture, 0, 0, 4, 4, 4, 0, 4, 4); // its own colours
    Graphics::FillRectangle(8, 0, 4, 4);                    // red again
    Graphics::TextureBlend = true;
    Graphics::SetBlendColor(0, 1, 0, 1);
    Graphics::DrawTexture(texture, 0, 0, 4, 4, 12, 0, 4, 4); // white times green
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(std::vector<uint32>({PixelAt(frame, 1, 1), PixelAt(frame, 5, 1), PixelAt(frame, 9, 1),
                  PixelAt(frame, 13, 1)}),
        std::vector<uint32>({R, W, R, G}));
}

TEST_F(GLFrames, PalettedTexturesTakeTheirColoursFromTheFirstPalette) {
    std::vector<uint32> pixels = {R, G, B, O};
    Texture* texture = MakeTexture(pixels, 2, 2);
    ASSERT_EQ(Graphics::ConvertTextureToPalette(texture, 0), 1);
    Graphics::UsePalettes = true;
    Graphics::UpdateGlobalPalette(); // makes the palette texture
    Graphics::DrawTexture(texture, 0, 0, 2, 2, 0, 0, 2, 2);
    ARGBImage frame = ReadFrame();
    // The nearest colours of the default palette; index 0 is transparent.
    EXPECT_EQ(std::vector<uint32>({PixelAt(frame, 0, 0), PixelAt(frame, 1, 0), PixelAt(frame, 0, 1),
                  PixelAt(frame, 1, 1)}),
        std::vector<uint32>({0xFFE00000, 0xFF00C000, 0xFF0000E0, 0xFF000000}));
}

// ---------------------------------------------------------------------------
// Batching

TEST_F(GLFrames, ConsecutiveDrawsThatAgreeAreOneDrawCall) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = MakeTexture(pixels, 8, 8);
    Texture* other = MakeTexture(pixels, 8, 8);
    TestSprite sprite(quadrants, -4, -4);

    DrawCallCounter counter;
    for (int i = 0; i < 1000; i++) {
        Graphics::Save();
        Graphics::Translate((float)(i % 60), (float)(i % 40), 0);
        Graphics::Rotate(0, 0, i * 0.01f);
        Graphics::DrawSprite(&sprite.Sprite, 0, 0, 0, 0, i % 2 == 0, i % 3 == 0, 1, 1, 0);
        Graphics::Restore();
    }
    Graphics::Present();
    EXPECT_EQ(counter.Total(), 1);
    EXPECT_EQ(GLRenderer::LastFrameDrawCalls, 1u);

    struct Run {
        const char* name;
        std::function<void(int)> draw;
        int expected;
    } runs[] = {
        {"textures in turn", [&](int i) { Graphics::DrawTexture(i % 2 ? quadrants : other, 0, 0, 8, 8, i, 0, 8, 8); },
            10},
        {"shapes of one colour", [&](int i) { i % 2 ? Graphics::FillRectangle(i, 0, 4, 4) : Graphics::FillCircle(i, 9, 3); },
            1},
        {"lines between fills", [&](int i) { i % 2 ? Graphics::StrokeLine(0, 0, i, 9) : Graphics::FillTriangle(0, 0, i, 0, 0, 9); },
            10},
        {"a colour each", [&](int i) {
             Graphics::SetBlendColor(i / 10.0f, 1, 1, 1);
             Graphics::FillRectangle(i, 0, 4, 4);
         },
            10},
        {"blend modes in turn", [&](int i) {
             Graphics::SetBlendMode(i % 2 ? BlendMode_ADD : BlendMode_NORMAL);
             Graphics::FillRectangle(i, 0, 4, 4);
         },
            10},
    };
    for (const Run& run : runs) {
        Graphics::SetBlendColor(1, 1, 1, 1);
        Graphics::SetBlendMode(BlendMode_NORMAL);
        Graphics::Present();
        counter.Arrays = counter.Elements = 0;
        for (int i = 0; i < 10; i++)
            run.draw(i);
        Graphics::Present();
        EXPECT_EQ(counter.Total(), run.expected) << run.name;
        EXPECT_EQ(GLRenderer::LastFrameDrawCalls, (uint32)run.expected) << run.name;
    }
}

TEST_F(GLFrames, BatchedDrawsKeepTheirOrderAcrossStateChanges) {
    std::vector<uint32> red(16, R);
    Texture* texture = MakeTexture(red, 4, 4);
    Graphics::SetBlendColor(0, 0, 1, 1);
    Graphics::FillRectangle(0, 0, 8, 8);
    Graphics::DrawTexture(texture, 0, 0, 4, 4, 2, 2, 4, 4); // over the blue
    Graphics::FillRectangle(3, 3, 2, 2);                    // over the red
    Graphics::SetClip(0, 0, 4, 4);
    Graphics::SetBlendColor(0, 1, 0, 1);
    Graphics::FillRectangle(0, 0, 8, 8); // only inside the clip
    Graphics::ClearClip();
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(PixelAt(frame, 1, 1), G);
    EXPECT_EQ(PixelAt(frame, 5, 5), R);
    EXPECT_EQ(PixelAt(frame, 4, 4), B);
    EXPECT_EQ(PixelAt(frame, 7, 7), B);
}

// Draws that write every kept pixel whole go to the driver with blending
// off; the frame must not show it.
TEST_F(GLFrames, OnlyDrawsThatWriteWholePixelsSkipBlending) {
    std::vector<uint32> cutOut = {R, O, O, R}, halfClear = {R, 0x80FF0000, O, R};
    Texture* sharp = MakeTexture(cutOut, 2, 2);
    Texture* soft = MakeTexture(halfClear, 2, 2);
    Graphics::SetTextureInterpolation(true);
    Texture* smoothed = MakeTexture(cutOut, 2, 2);
    Graphics::SetTextureInterpolation(false);
    // A part's texels come first in a block of the texture's size, which
    // the front end copies whole into its own pixels.
    auto updatePart = [](Texture* texture, SDL_Rect part, uint32 color) {
        std::vector<uint32> block(4, color);
        SwapRedAndBlue(block.data(), block.size());
        Graphics::UpdateTexture(texture, &part, block.data(), 4);
    };
    Texture* patched = MakeTexture(cutOut, 2, 2);
    updatePart(patched, {1, 1, 1, 1}, 0x80FF0000);
    Texture* softStill = MakeTexture(halfClear, 2, 2);
    updatePart(softStill, {0, 0, 1, 1}, R); // its alpha 128 texel stays
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 2, 2);

    struct Case {
        const char* name;
        std::function<void()> draw;
        bool unblended;
    } cases[] = {
        {"texels of alpha 0 or 255", [&] { Graphics::DrawTexture(sharp, 0, 0, 2, 2, 0, 0, 2, 2); }, true},
        {"a texel of alpha 128", [&] { Graphics::DrawTexture(soft, 0, 0, 2, 2, 0, 0, 2, 2); }, false},
        {"interpolated texels", [&] { Graphics::DrawTexture(smoothed, 0, 0, 2, 2, 0, 0, 2, 2); }, false},
        {"a part updated to alpha 128", [&] { Graphics::DrawTexture(patched, 0, 0, 2, 2, 0, 0, 2, 2); }, false},
        {"an opaque part over alpha 128", [&] { Graphics::DrawTexture(softStill, 0, 0, 2, 2, 0, 0, 2, 2); }, false},
        {"a draw target", [&] { Graphics::DrawTexture(target, 0, 0, 2, 2, 0, 0, 2, 2); }, false},
        {"a translucent texture colour", [&] {
             Graphics::TextureBlend = true;
             Graphics::SetBlendColor(1, 1, 1, 0.5f);
             Graphics::DrawTexture(sharp, 0, 0, 2, 2, 0, 0, 2, 2);
         },
            false},
        {"added blending", [&] {
             Graphics::SetBlendMode(BlendMode_ADD);
             Graphics::DrawTexture(sharp, 0, 0, 2, 2, 0, 0, 2, 2);
         },
            false},
        {"an opaque fill", [&] { Graphics::FillRectangle(0, 0, 4, 4); }, true},
        {"a translucent fill", [&] {
             Graphics::SetBlendColor(1, 0, 0, 0.5f);
             Graphics::FillRectangle(0, 0, 4, 4);
         },
            false},
        {"a smoothed fill", [&] {
             Graphics::SmoothFill = true;
             Graphics::FillRectangle(0, 0, 4, 4);
         },
            false},
        {"a line", [&] { Graphics::StrokeLine(0, 0, 4, 4); }, false},
    };
    for (const Case& c : cases) {
        DrawCallCounter counter;
        c.draw();
        Graphics::Present();
        EXPECT_EQ(counter.BlendOffs, c.unblended ? 1 : 0) << c.name;
        Graphics::TextureBlend = false;
        Graphics::SmoothFill = false;
        Graphics::SetBlendColor(1, 1, 1, 1);
        Graphics::SetBlendMode(BlendMode_NORMAL);
    }
}

TEST_F(GLFrames, TranslucentDrawsStillBlendAfterOpaqueOnes) {
    std::vector<uint32> cutOut(16, G), halfBlue(16, 0x800000FF);
    cutOut[0] = O;
    Texture* sharp = MakeTexture(cutOut, 4, 4);
    Texture* soft = MakeTexture(halfBlue, 4, 4);
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::FillRectangle(0, 0, 8, 4);
    Graphics::DrawTexture(sharp, 0, 0, 4, 4, 0, 0, 4, 4);
    Graphics::DrawTexture(soft, 0, 0, 4, 4, 4, 0, 4, 4);
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(PixelAt(frame, 0, 0), R); // the clear texel keeps the fill
    EXPECT_EQ(PixelAt(frame, 1, 1), G);
    uint32 mixed = PixelAt(frame, 5, 1);
    EXPECT_NEAR((int)(mixed >> 16 & 0xFF), 0x7F, 1) << std::hex << mixed;
    EXPECT_NEAR((int)(mixed & 0xFF), 0x80, 1) << std::hex << mixed;
}

TEST_F(GLFrames, DrawTargetsGetTheirStorageAtTheirFirstUse) {
    DrawCallCounter counter;
    Texture* drawnFirst = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
    Texture* boundFirst = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 4, 4);
    ASSERT_NE(drawnFirst, nullptr);
    ASSERT_NE(boundFirst, nullptr);
    EXPECT_EQ(counter.Storage, 0);

    // Never drawn into, it is clear: without storage it would read black.
    Graphics::SetBlendColor(1, 0, 0, 1);
    Graphics::FillRectangle(0, 0, 8, 8);
    Graphics::DrawTexture(drawnFirst, 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(PixelAt(ReadFrame(), 1, 1), R);
    EXPECT_EQ(counter.Storage, 1);

    Graphics::SetRenderTarget(boundFirst);
    Graphics::SetBlendColor(0, 1, 0, 1);
    Graphics::FillRectangle(0, 0, 4, 4);
    EXPECT_EQ(PixelAt(ReadFrame(4, 4), 1, 1), G);
    Graphics::SetRenderTarget(NULL);
    Graphics::SetRenderTarget(boundFirst);
    Graphics::SetRenderTarget(NULL);
    EXPECT_EQ(counter.Storage, 2);
}

// ---------------------------------------------------------------------------
// 3D

class GLScenes : public GLFrames {
protected:
    void SetUp() override {
        GLFrames::SetUp();
        if (IsSkipped())
            return;
        SceneView.Width = FrameWidth;
        SceneView.Height = FrameHeight;
        Graphics::CurrentView = &SceneView;
        Index = Graphics::CreateScene3D(1);
        ASSERT_GE(Index, 0);
        Scene = &Graphics::Scene3Ds[Index];
        // The camera at the origin looking down -z: a point at depth d and
        // x, y in [-d, d] lands on the window.
        Graphics::BindScene3D(Index);
        Graphics::ClearScene3D(Index);
    }

    // A face of the given corners (x, y, z in scene units) and colour.
    void AddFace(uint32 drawMode, const FaceCorners& corners, uint32 color, int opacity = 255,
        int blendMode = BlendMode_NORMAL, int cull = FaceCull_None) {
        ASSERT_TRUE(AppendFace(Scene->Buffer, drawMode, corners, color, opacity, blendMode, cull));
        ((GL_VertexBuffer*)Scene->Buffer->DriverData)->Changed = true;
    }
    void AddQuad(float x, float y, float w, float h, float z, uint32 color, int opacity = 255) {
        AddFace(DrawMode_POLYGONS, {{x, y, z}, {x + w, y, z}, {x + w, y + h, z}, {x, y + h, z}}, color, opacity);
    }

    View SceneView;
    int32 Index = -1;
    Scene3D* Scene = NULL;
};

TEST_F(GLScenes, AQuadInFrontOfTheCameraIsDrawnInItsColour) {
    AddQuad(-1, -1, 2, 2, 4, 0xFFFF0000);
    Graphics::DrawScene3D(Index, 0);
    ARGBImage frame = ReadFrame();
    // 2 units at depth 4 with the back end's focal factor of 2: 24 pixels
    // across the 48-pixel height, centred.
    ExpectFilled(frame, 20, 12, 24, 24, R);
}

TEST_F(GLScenes, NothingIsDrawnWithoutAViewOrAScene) {
    AddQuad(-1, -1, 2, 2, 4, 0xFFFF0000);
    Graphics::CurrentView = NULL;
    Graphics::DrawScene3D(Index, 0);
    Graphics::CurrentView = &SceneView;
    Graphics::DrawScene3D(Graphics::MAX_3D_SCENES, 0);
    Graphics::DrawScene3D(Index + 1, 0); // not in use
    for (uint32 pixel : ReadFrame().Pixels)
        ASSERT_EQ(pixel, 0xFF000000u);
}

TEST_F(GLScenes, EachChunkIsDrawnWithItsOwnIndices) {
    // 23,334 triangles: 21,845 fill the first chunk, the rest the second.
    // Those of the second chunk cover the right half, which only its own
    // index list draws.
    for (int i = 0; i < 21845; i++)
        AddFace(DrawMode_POLYGONS, {{-2, -2, 4}, {0, -2, 4}, {0, 2, 4}}, 0xFFFF0000);
    for (int i = 0; i < 1489; i++)
        AddFace(DrawMode_POLYGONS, {{0, -2, 4}, {2, -2, 4}, {2, 2, 4}}, 0xFF00FF00);
    DrawCallCounter counter;
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(counter.Elements, 2);
    // Drawn again without a change: the same lists, the same picture.
    Graphics::Clear();
    Graphics::DrawScene3D(Index, 0);
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(PixelAt(frame, 28, 30), R);
    EXPECT_EQ(PixelAt(frame, 48, 40), G);
    EXPECT_EQ(counter.Elements, 4);
}

TEST_F(GLScenes, LinesAndPointsAreDrawnByTheirOwnVertices) {
    Scene->PointSize = 3;
    AddFace(DrawMode_LINES, {{-2, -1, 4}, {2, -1, 4}}, 0xFFFFFFFF);
    AddFace(DrawMode_POINTS, {{0, 1, 4}}, 0xFF00FF00);
    Graphics::DrawScene3D(Index, 0);
    ARGBImage frame = ReadFrame();
    // y points up the window: the line runs 12 rows below the centre from
    // x = 8 to 56, the point 12 rows above it.
    int lit = 0;
    for (int x = 10; x < 54; x++)
        lit += PixelAt(frame, x, 36) != 0xFF000000u || PixelAt(frame, x, 35) != 0xFF000000u;
    EXPECT_GT(lit, 40);
    int green = 0;
    for (uint32 pixel : frame.Pixels)
        green += pixel == G;
    EXPECT_EQ(green, 9);
    EXPECT_EQ(PixelAt(frame, 32, 12), G);
}

TEST_F(GLScenes, PolygonsOfMoreThanFourVerticesAreFilledWhole) {
    // A hexagon: drawn as the fan from its first vertex, with no hole.
    std::vector<std::array<float, 3>> hexagon;
    for (int i = 0; i < 6; i++)
        hexagon.push_back({2.0f * cosf(i * (float)M_PI / 3), 2.0f * sinf(i * (float)M_PI / 3), 4});
    AddFace(DrawMode_POLYGONS, hexagon, 0xFF0000FF);
    Graphics::DrawScene3D(Index, 0);
    ARGBImage frame = ReadFrame();
    for (int x = 22; x < 42; x++)
        ASSERT_EQ(PixelAt(frame, x, 24), B) << x;
}

TEST_F(GLScenes, TranslucentFacesAreDrawnFarthestFirst) {
    Graphics::TextureBlend = true;
    AddQuad(-1, -1, 2, 2, 4, 0xFFFF0000, 128); // near, translucent, added first
    AddQuad(-2, -2, 4, 4, 8, 0xFF00FF00);      // far, opaque
    Graphics::DrawScene3D(Index, DrawMode_DEPTH_TEST);
    uint32 mixed = PixelAt(ReadFrame(), 32, 24);
    EXPECT_NEAR((int)((mixed >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR((int)((mixed >> 8) & 0xFF), 127, 2);
    EXPECT_EQ(mixed & 0xFF, 0u);
}

TEST_F(GLScenes, TransparentNormalFacesAreNotDrawnButAddedOnesAre) {
    Graphics::TextureBlend = true;
    AddQuad(-2, -2, 4, 4, 4, 0xFF0000FF);
    AddQuad(-1, -1, 1, 1, 4, 0xFFFF0000, 0);                 // not drawn at all
    AddFace(DrawMode_POLYGONS, {{0, 0, 4}, {1, 0, 4}, {1, 1, 4}, {0, 1, 4}}, 0xFFFF0000, 0, BlendMode_ADD);
    Graphics::DrawScene3D(Index, DrawMode_DEPTH_TEST);
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(PixelAt(frame, 28, 20), B);
    // Added with no opacity: the colour adds nothing, but the face is drawn
    // (it writes no depth either way).
    EXPECT_EQ(PixelAt(frame, 36, 28), B);
}

TEST_F(GLScenes, TheLastRunOfFacesIsDrawnAndTwoDBlendingComesBack) {
    Graphics::TextureBlend = true;
    AddQuad(-2, -2, 2, 4, 4, 0xFFFF0000);
    AddFace(DrawMode_POLYGONS, {{0, -2, 4}, {2, -2, 4}, {2, 2, 4}, {0, 2, 4}}, 0xFF00FF00, 255, BlendMode_ADD);
    Graphics::DrawScene3D(Index, 0);
    ARGBImage frame = ReadFrame();
    EXPECT_EQ(PixelAt(frame, 28, 24), R);
    EXPECT_EQ(PixelAt(frame, 36, 24), G); // the last face, in a run of its own
    // The 3D faces blended additively; 2D drawing is back to normal.
    Graphics::SetBlendColor(0, 0, 1, 0.5f);
    Graphics::FillRectangle(36, 24, 1, 1);
    uint32 blended = PixelAt(ReadFrame(), 36, 24);
    EXPECT_NEAR((int)((blended >> 8) & 0xFF), 127, 2);
    EXPECT_NEAR((int)(blended & 0xFF), 128, 2);
}

TEST_F(GLScenes, TexturedFacesShowTheirMaterialsTexture) {
    std::vector<uint32> pixels = Quadrants();
    Texture* quadrants = MakeTexture(pixels, 8, 8);
    AddQuad(-2, -2, 4, 4, 4, 0xFFFFFFFF);
    FaceInfo& face = Scene->Buffer->Faces[0];
    face.SetMaterial(quadrants);
    face.DrawMode |= DrawMode_TEXTURED;
    const int64 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++)
        Scene->Buffer->Vertices[i].UV = {uv[i][0] << 16, uv[i][1] << 16};
    Graphics::DrawScene3D(Index, 0);
    ARGBImage frame = ReadFrame();
    // y points up: the first vertex, with the texture's first row, is at
    // the bottom left.
    // The quad covers columns 8 to 56 and every row.
    EXPECT_EQ(PixelAt(frame, 9, 46), Y);
    EXPECT_EQ(PixelAt(frame, 20, 30), R);
    EXPECT_EQ(PixelAt(frame, 44, 30), G);
    EXPECT_EQ(PixelAt(frame, 20, 10), B);
    EXPECT_EQ(PixelAt(frame, 44, 10), W);
    EXPECT_EQ(PixelAt(frame, 55, 1), 0xFF000000u); // the transparent texel is not drawn
}

TEST_F(GLScenes, FogTurnsFarFacesToTheFogColour) {
    Scene->SetFogColor(1, 1, 1);
    Scene->SetFogEnd(0.2f);
    AddQuad(-200, -200, 400, 400, 384, 0xFF0000FF); // fog value below 0: all fog
    Scene->Buffer->Faces[0].DrawMode |= DrawMode_FOG;
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(PixelAt(ReadFrame(), 32, 24), W);

    Graphics::Clear();
    Graphics::ClearScene3D(Index);
    Scene->SetFogEquation(FogEquation_Exp);
    Scene->SetFogDensity(10); // squared: exp(-100 x 4 / 192) of the way
    AddQuad(-1, -1, 2, 2, 4, 0xFF0000FF);
    Scene->Buffer->Faces[0].DrawMode |= DrawMode_FOG;
    Graphics::DrawScene3D(Index, 0);
    uint32 foggy = PixelAt(ReadFrame(), 32, 24);
    EXPECT_NE(foggy, B);
    EXPECT_NE(foggy, W);
    EXPECT_GT((foggy >> 16) & 0xFF, 0x80u); // mostly fog
}

TEST_F(GLScenes, AClearAfterDepthTestedFacesClearsTheirDepth) {
    for (int frame = 0; frame < 3; frame++) {
        // Near in one frame, far in the next: a depth left from the frame
        // before would hide the far quad.
        float depth = frame % 2 ? 8.0f : 2.0f;
        Graphics::Clear();
        Graphics::ClearScene3D(Index);
        AddQuad(-depth / 2, -depth / 2, depth, depth, depth, frame % 2 ? 0xFF00FF00 : 0xFFFF0000);
        Graphics::DrawScene3D(Index, DrawMode_DEPTH_TEST);
        EXPECT_EQ(PixelAt(ReadFrame(), 32, 24), frame % 2 ? G : R) << frame;
        Graphics::Present();
    }
}

// Into a view's draw target the scene is turned in y and the front face
// turned with it, so the target shows what the window shows.
TEST_F(GLScenes, DrawTargetsShowWhatTheWindowShowsCullingIncluded) {
    auto draw = [&] {
        Graphics::ClearScene3D(Index);
        AddFace(DrawMode_POLYGONS, {{-2, -2, 4}, {2, -2, 4}, {2, 0, 4}}, 0xFFFF0000, 255, BlendMode_NORMAL,
            FaceCull_Back);
        AddFace(DrawMode_POLYGONS, {{-2, 2, 4}, {2, 2, 4}, {2, 0, 4}}, 0xFF00FF00, 255, BlendMode_NORMAL,
            FaceCull_Back);
        Graphics::DrawScene3D(Index, 0);
    };
    draw();
    ARGBImage window = ReadFrame();

    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, FrameWidth,
        FrameHeight);
    SceneView.UseDrawTarget = true;
    SceneView.DrawTarget = target;
    Graphics::SetRenderTarget(target);
    Graphics::Clear();
    draw();
    ARGBImage drawn = ReadFrame();
    Graphics::SetRenderTarget(NULL);
    SceneView.UseDrawTarget = false;
    SceneView.DrawTarget = NULL;

    int lit = 0;
    for (size_t i = 0; i < window.Pixels.size(); i++) {
        uint32 expected = window.Pixels[i] == 0xFF000000u ? 0u : window.Pixels[i]; // the target's clear is transparent
        ASSERT_EQ(drawn.Pixels[i], expected) << i % FrameWidth << ", " << i / FrameWidth;
        lit += expected != 0;
    }
    // One of the two windings faces the camera and is drawn.
    EXPECT_GT(lit, 100);
}

} // namespace

// ---------------------------------------------------------------------------
// Scenes through their views

// Tile layers, entities and images of one draw group through view 0 (which
// draws into its target and then shows it), drawn by OpenGL and again by
// the software renderer in the same window.
class GLSceneLayers : public GLFrames, public SceneDrawing {
protected:
    void SetUp() override {
        GLFrames::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        StartScene();
    }
    void TearDown() override {
        if (InGLWindow()) {
            ResetSceneDrawing();
            Entities.clear();
            Tiles.reset();
            Sprite.reset();
            Graphics::TextureBlend = false;
            Graphics::SetBlendColor(1, 1, 1, 1);
            Graphics::SetBlendMode(BlendMode_NORMAL);
        }
        GLFrames::TearDown();
    }

    // Tile 1 is all `base`, tile 2 all `over`, and Image and Sprite are an
    // 8 x 8 square of `over`.
    void MakeTiles(uint32 base, uint32 over) {
        std::vector<uint32> pixels(24 * 8);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                pixels[y * 24 + 8 + x] = base;
                pixels[y * 24 + 16 + x] = over;
            }
        }
        SwapRedAndBlue(pixels.data(), pixels.size());
        Tiles.reset(new TestTileSheet(3, 1, pixels));
        std::vector<uint32> square(64, over);
        Image = MakeTexture(square, 8, 8);
        Sprite.reset(new TestSprite(Image, 0, 0));
    }
    // A layer of draw group 0 (the ground) or 1 (what goes over it), as
    // large as the frame, with w x h tiles of one kind at its top left.
    static SceneLayer* AddLayer(int group, int w, int h, uint32 tile) {
        const int columns = FrameWidth / 8, rows = FrameHeight / 8;
        std::vector<uint32> tiles((size_t)(columns * rows), 0);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++)
                tiles[(size_t)(y * columns + x)] = tile;
        }
        return AddTestLayer(columns, rows, group, tiles);
    }
    // A scene of nothing yet, tiles of 8 x 8, views made anew: a software
    // view's target is not cleared between frames.
    void StartScene() {
        Entities.clear();
        StartSceneFrames(FrameWidth, FrameHeight);
        Scene::Views[0].SetSize(FrameWidth, FrameHeight);
        MakeDrawGroups(2);
        Scene::TileWidth = Scene::TileHeight = 8;
    }
    // An entity over the ground that draws a texture with texture blending
    // at half opacity.
    void AtHalf(std::function<void()> draw) {
        AddEntity(1)->OnRender = [draw](DrawingEntity*, int, int) {
            Graphics::TextureBlend = true;
            Graphics::SetBlendColor(1, 1, 1, 0.5f);
            draw();
            Graphics::TextureBlend = false;
            Graphics::SetBlendColor(1, 1, 1, 1);
        };
    }
    ARGBImage Draw(bool software) {
        Scene::Views[0].Software = software;
        Graphics::Clear();
        Scene::Render();
        return ReadFrame();
    }

    std::unique_ptr<TestTileSheet> Tiles;
    std::unique_ptr<TestSprite> Sprite;
    Texture* Image = NULL;
};

// A channel of a at most `tolerance` from that of b: the software
// renderer's blends work in whole steps of 1/256 and round down.
bool Near(uint32 a, uint32 b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// A layer at half opacity over opaque pixels of its own colour leaves them
// as they are: the target keeps its alpha at 1 and shows them unchanged.
TEST_F(GLSceneLayers, AHalfLayerOverItsOwnColourLeavesItUnchanged) {
    const uint32 Green = 0xFF3F744D;
    MakeTiles(Green, Green);
    AddLayer(0, 8, 6, 1);
    SceneLayer* top = AddLayer(1, 8, 6, 2);
    top->Blending = true;
    top->Opacity = 0.5f;
    ARGBImage frame = Draw(false);
    EXPECT_EQ(PixelAt(frame, 10, 10), Green);
    EXPECT_EQ(PixelAt(frame, 63, 47), Green);
}

TEST_F(GLSceneLayers, TranslucentDrawsLookAsTheSoftwareRendererDrawsThem) {
    const uint32 Blue = 0xFF2040C0, Red = 0xFFE02010;
    auto halfLayer = []() {
        SceneLayer* top = AddLayer(1, 6, 4, 2);
        top->Blending = true;
        top->Opacity = 0.5f;
    };
    // Each draws over a ground layer of 4 x 3 tiles in the top left, so
    // that its own pixels lie over the ground (at OverGround) and over
    // nothing (at OverNothing).
    struct Point {
        int X, Y;
    };
    struct {
        const char* Name;
        std::function<void()> Add;
        Point OverGround, OverNothing;
    } cases[] = {
        {"a layer at half", halfLayer, {20, 12}, {36, 20}},
        {"a layer at a quarter, added",
            []() {
                SceneLayer* top = AddLayer(1, 6, 4, 2);
                top->Blending = true;
                top->Opacity = 0.25f;
                top->BlendMode = BlendMode_ADD;
            },
            {20, 12}, {36, 20}},
        {"a sprite at half",
            [this]() {
                AtHalf([this]() { Graphics::DrawSprite(&Sprite->Sprite, 0, 0, 28, 20, false, false, 1, 1, 0); });
            },
            {30, 21}, {34, 26}},
        {"an image at half, stretched",
            [this]() { AtHalf([this]() { Graphics::DrawTexture(Image, 0, 0, 8, 8, 20, 4, 24, 32); }); }, {24, 10},
            {40, 30}},
        {"a rectangle at half",
            [this]() {
                AddEntity(1)->OnRender = [](DrawingEntity*, int, int) {
                    Graphics::SetBlendColor(0.9f, 0.1f, 0.05f, 0.5f);
                    Graphics::FillRectangle(12, 8, 40, 24);
                    Graphics::SetBlendColor(1, 1, 1, 1);
                };
            },
            {20, 12}, {40, 28}},
    };
    for (const auto& c : cases) {
        StartScene();
        MakeTiles(Blue, Red);
        AddLayer(0, 4, 3, 1);
        c.Add();
        ARGBImage gl = Draw(false), software = Draw(true);
        int differing = 0, first = -1;
        for (size_t i = 0; i < gl.Pixels.size(); i++) {
            if (Near(gl.Pixels[i], software.Pixels[i], 3))
                continue;
            if (first < 0)
                first = (int)i;
            differing++;
        }
        EXPECT_EQ(differing, 0) << c.Name << ": the first at (" << first % FrameWidth << ", " << first / FrameWidth
                                << ") is 0x" << std::hex << (first < 0 ? 0 : gl.Pixels[first]) << " for 0x"
                                << (first < 0 ? 0 : software.Pixels[first]);
        // Over the ground and over nothing the draw shows.
        EXPECT_NE(PixelAt(gl, c.OverGround.X, c.OverGround.Y), Blue) << c.Name;
        EXPECT_NE(PixelAt(gl, c.OverNothing.X, c.OverNothing.Y), 0xFF000000) << c.Name;
    }
}

// ---------------------------------------------------------------------------
// The window the GLFrames tests need

TEST(GLRealWindow, FramesAreDrawnInAnXvfbWindow) {
    if (InGLWindow())
        GTEST_SKIP() << "already in the window";
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); the OpenGL renderer's frames are not checked";
    WindowRun run = RunGLTestsOnXvfb("GLFrames.*:GLScenes.*:GLSceneLayers.*");
    ASSERT_TRUE(run.Started) << run.Output;
    EXPECT_EQ(run.Status, 0) << run.Output;
    EXPECT_EQ(run.Output.find("[  SKIPPED ]"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("[  PASSED  ]"), std::string::npos) << run.Output;
}
