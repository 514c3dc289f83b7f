/*
 * Checks the 2D half of the graphics front end: what each call leaves in the static state of
 * Graphics, and which calls it passes to the back end. The recording back end turns each call it
 * gets into a line of text, and the tests compare those lines in order, so a changed order, a
 * doubled call or a missing one fails. Forget drops the lines of the preparation, so it has to
 * come after the set-up and before the step under test. Tests that need a back end without some
 * feature set its slot in Graphics::Internal to NULL. The software pass puts another function
 * table in front for a while, and its tests look at both sides of that change.
 */
#include "GraphicsTestUtils.h"

#include <Engine/Rendering/3D.h>
#include <Engine/Rendering/Software/SoftwarePixels.h>
#include <Engine/ResourceTypes/ISprite.h>

namespace {

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------
// Start-up and frames

TEST_F(RecordedGraphics, DefaultPalettesAreTheSameInEveryPaletteAndInTheBackEndsOrder) {
    // The index is the colour itself: three bits of red, two of green and three of blue, each
    // moved to the top of its byte. 0x5A is 010 11 010, so red is 2 * 32 = 0x40, green 3 * 64 =
    // 0xC0 and blue 2 * 32 = 0x40. Likewise 255 gives E0, C0, E0, not white.
    EXPECT_EQ(Graphics::PaletteColors[17][0x5A], 0xFF40C040u);
    EXPECT_EQ(Graphics::PaletteColors[0][0], 0xFF000000u) << "colour 0 is opaque black";
    EXPECT_EQ(Graphics::PaletteColors[3][255], 0xFFE0C0E0u);
    EXPECT_EQ(Graphics::PaletteColors[0][0xE0], 0xFFE00000u) << "pure red in ARGB";
    for (int p = 1; p < Graphics::PALETTE_COUNT; p++)
        ASSERT_EQ(memcmp(Graphics::PaletteColors[p], Graphics::PaletteColors[0], sizeof Graphics::PaletteColors[0]), 0)
            << "palette " << p;
    EXPECT_TRUE(Graphics::PaletteUpdated);

    // Under a back end that takes ABGR words the defaults are made in that
    // order: red lands in the low byte.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    // The format has to be set before the reset, since the palettes are made in whichever order is
    // preferred at that moment.
    Graphics::Reset();
    EXPECT_EQ(Graphics::PaletteColors[0][0xE0], 0xFF0000E0u);
    EXPECT_EQ(Graphics::PaletteColors[200][0xE0], 0xFF0000E0u);
}

TEST_F(RecordedGraphics, PresentCountsFramesAndClearDoesNot) {
    Graphics::Clear();
    Graphics::Present();
    Graphics::Clear();
    Graphics::Present();
    Graphics::Clear();
    // Three clears and two presents leave the count at 2, so a frame is counted when it is shown
    // and not when it is begun.
    EXPECT_EQ(Graphics::CurrentFrame, 2u);
    EXPECT_EQ(Calls(), (Strings{"Clear()", "Present()", "Clear()", "Present()", "Clear()"}));
}

TEST_F(RecordedGraphics, GlobalPaletteIsUploadedOnlyToABackEndThatTakesIt) {
    // Without the slot the front end must stop before it makes the texture; otherwise it would
    // hold a palette texture that nothing uses.
    Graphics::Internal.UpdateGlobalPalette = NULL;
    Graphics::UpdateGlobalPalette();
    EXPECT_EQ(Graphics::PaletteTexture, nullptr);
    EXPECT_TRUE(Calls().empty());

    // Puts the full recording table back, with the slot removed above.
    RecordingBackend::Install();
    Graphics::PaletteColors[2][7] = 0xFF123456;
    Graphics::UpdateGlobalPalette();
    ASSERT_NE(Graphics::PaletteTexture, nullptr);
    EXPECT_EQ(Graphics::PaletteTexture->Width, 256u);
    // The texture has one row of 256 colours for each palette, so entry 7 of palette 2 is pixel 2
    // * 256 + 7 = 519.
    EXPECT_EQ(Graphics::PaletteTexture->Pixels[2 * 256 + 7], 0xFF123456u) << "palette p is row p";
    // The order matters: the texture exists and holds the colours before the back end is told to
    // use them. 1024 is the pitch of a row, 256 colours of 4 bytes.
    EXPECT_EQ(Calls(), (Strings{"CreateTexture(372645892, 0, 256, 256)", "UpdateTexture(T1, null, ptr, 1024)",
                           "UpdateGlobalPalette()"}));
    RecordingBackend::Forget();
    Graphics::UpdateGlobalPalette();
    EXPECT_EQ(RecordingBackend::CallsOf("CreateTexture").size(), 0u) << "the palette texture is kept";
}

// ---------------------------------------------------------------------------
// The software pass

// What the hardware back end hears at the end of a software pass, from a
// front end in its start state: the blend and tint state as it stands.
const Strings StartStateSent = {"SetBlendMode(4, 5, 4, 5)", "SetBlendColor(1, 1, 1, 1)", "SetTintEnabled(false)",
    "SetTintMode(0)", "SetTintColor(1, 1, 1, 1)"};

// The first list is taken by value, so it can be a temporary and is extended in place; the shared
// list passed as the second stays as it is.
Strings Then(Strings calls, const Strings& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

TEST_F(RecordedGraphics, SoftwarePassSwapsTablesAndUploadsTheTargetWithItsRealPitch) {
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 64, 8);
    Graphics::SetRenderTarget(target);
    // The texture's creation and the binding are preparation. Without this they would stand in the
    // list that has to be empty during the pass.
    RecordingBackend::Forget();

    Graphics::SoftwareStart();
    EXPECT_EQ(Graphics::GfxFunctions, &SoftwareRenderer::BackendFunctions);
    // The same entry is opaque black, 0xFF000000, outside a pass. Index 1 keeps its usual colour,
    // so only entry 0 is changed.
    EXPECT_EQ(Graphics::PaletteColors[9][0], 0x00000000u) << "index 0 is transparent during the pass";
    EXPECT_EQ(Graphics::PaletteColors[9][1], 0xFF000020u);
    // A mark in the target's memory. If it is gone after the clear, the software table did the
    // work, and the empty call list shows that it did it alone.
    target->Pixels[5] = 0xFFAABBCC;
    Graphics::Clear();
    EXPECT_EQ(target->Pixels[5], 0u) << "the software table clears the target's own pixels";
    EXPECT_TRUE(Calls().empty()) << "the hardware back end saw none of it:\n" << RecordingBackend::Text();

    Graphics::SoftwareEnd();
    EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal);
    // The pixels are uploaded first and the state follows. The pitch is that of the target, 64
    // pixels * 4 bytes = 256, whatever the window's width.
    EXPECT_EQ(Calls(), Then({"UpdateTexture(T1, null, ptr, 256)"}, StartStateSent));
}

TEST_F(RecordedGraphics, WhatAScriptReachesDuringASoftwarePassGoesToTheHardwareBackEnd) {
    // Made before the pass, so the hardware back end knows it. It is the T1 in the calls below,
    // unlike the texture made during the pass.
    Texture* hardware = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    ISprite sprite;
    uint32 pixels[16] = {0};
    RecordingBackend::Forget();

    Graphics::SoftwareStart();
    // From here to the conversion each call must reach the hardware back end at once, although the
    // software table is in front.
    Graphics::SetVSync(false);
    Graphics::SetDepthTesting(true);
    Graphics::DeleteFrameBufferID(&sprite);
    Graphics::SetViewport(1, 2, 3, 4);
    EXPECT_EQ(Graphics::UpdateTexture(hardware, NULL, pixels, 16), 0);
    // The conversion returns 1 here and uploads the texture again, which is the second of the two
    // equal UpdateTexture lines in the expected list.
    EXPECT_EQ(Graphics::ConvertTextureToRGBA(hardware), 1);

    // A texture made during the pass lives in memory only: no driver data and ID 0. The hardware
    // back end hears neither of its creation nor of its disposal.
    Texture* cpuOnly = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    ASSERT_NE(cpuOnly, nullptr);
    EXPECT_EQ(cpuOnly->DriverData, nullptr);
    EXPECT_EQ(cpuOnly->ID, 0u);
    EXPECT_EQ(Graphics::TextureHead, cpuOnly) << "a CPU-only texture is still listed";
    // The 1 tells the caller that nothing was uploaded, against the 0 for the hardware texture
    // above.
    EXPECT_EQ(Graphics::UpdateTexture(cpuOnly, NULL, pixels, 16), 1);

    Graphics::DisposeTexture(hardware);
    Graphics::DisposeTexture(cpuOnly);
    Graphics::SoftwareEnd();

    // One DisposeTexture for two disposals: the back end is asked to free only what it made. The
    // state lines come last, as they belong to the end of the pass.
    EXPECT_EQ(Calls(), Then({"SetVSync(false)", "SetDepthTesting(true)", "DeleteFrameBufferID(sprite)",
                                "UpdateViewport()", "UpdateTexture(T1, null, ptr, 16)",
                                "UpdateTexture(T1, null, ptr, 16)", "DisposeTexture(T1)"},
                           StartStateSent));
}

// Each table keeps a copy of the blend and tint state that only the table
// in front is told of; the one brought in front is told it as it stands.
TEST_F(RecordedGraphics, TheTableBroughtInFrontIsToldTheBlendAndTintState) {
    Graphics::SetBlendMode(BlendMode_ADD);
    // The software table keeps opacity as a byte, and the fraction is cut off: 0.5 * 255 = 127.5
    // becomes 127.
    Graphics::SetBlendColor(1, 1, 1, 0.5f);
    Graphics::SetTintEnabled(true);
    Graphics::SoftwareStart();
    EXPECT_EQ(SoftwareState::CurrentBlendState.Mode, BlendMode_ADD);
    EXPECT_EQ(SoftwareState::CurrentBlendState.Opacity, 127);
    EXPECT_TRUE(SoftwareState::CurrentBlendState.TintEnabled);

    // Changed while the software table is in front, so the hardware table's copy still says add
    // and tint on until the pass ends.
    Graphics::SetBlendMode(BlendMode_SUBTRACT);
    Graphics::SetBlendColor(1, 1, 1, 1);
    Graphics::SetTintEnabled(false);
    RecordingBackend::Forget();
    Graphics::SoftwareEnd();
    // The factors are those of subtract, the mode set during the pass, and not those of add that
    // was set before it. Without this step the hardware would go on blending with a stale mode.
    EXPECT_EQ(RecordingBackend::CallsOf("SetBlendMode"), (Strings{"SetBlendMode(0, 3, 4, 5)"}));
    EXPECT_EQ(RecordingBackend::CallsOf("SetTintEnabled"), (Strings{"SetTintEnabled(false)"}));
    Graphics::SetBlendMode(BlendMode_NORMAL);
}

// ---------------------------------------------------------------------------
// Blend, tint, stencil

TEST_F(RecordedGraphics, BlendModesSendTheirFactorQuadruples) {
    // The four numbers are BlendFactor values in the order of the arguments. Both match modes, and
    // numbers that name no mode, blend like the normal mode.
    struct Case {
        int mode;
        const char* factors;
    } cases[] = {
        {BlendMode_NORMAL, "SetBlendMode(4, 5, 4, 5)"},
        {BlendMode_ADD, "SetBlendMode(4, 1, 4, 1)"},
        {BlendMode_MAX, "SetBlendMode(4, 3, 4, 3)"},
        {BlendMode_SUBTRACT, "SetBlendMode(0, 3, 4, 5)"},
        {BlendMode_MATCH_EQUAL, "SetBlendMode(4, 5, 4, 5)"},
        {BlendMode_MATCH_NOT_EQUAL, "SetBlendMode(4, 5, 4, 5)"},
        {-1, "SetBlendMode(4, 5, 4, 5)"},
        {77, "SetBlendMode(4, 5, 4, 5)"},
    };
    for (const Case& c : cases) {
        RecordingBackend::Forget();
        Graphics::SetBlendMode(c.mode);
        // The mode is kept as given even when it is unknown, while the factors sent fall back to
        // the normal ones.
        EXPECT_EQ(Graphics::BlendMode, c.mode);
        EXPECT_EQ(Calls(), Strings{c.factors}) << "mode " << c.mode;
    }
    RecordingBackend::Forget();
    Graphics::SetBlendMode(BlendFactor_ONE, BlendFactor_ZERO, BlendFactor_DST_ALPHA, BlendFactor_INV_DST_COLOR);
    // 77 is what the last case of the table left behind, so a case added after it changes the
    // number expected here. A caller that sets factors directly cannot tell them from BlendMode
    // afterwards.
    EXPECT_EQ(Graphics::BlendMode, 77) << "the factor form leaves the mode";
    EXPECT_EQ(Calls(), Strings{"SetBlendMode(1, 0, 8, 7)"});
}

// The two sides differ on purpose of the check: red 2 is stored as 1 and blue -1 as 0, while the
// back end is handed 2 and -1. A back end that needs the range 0 to 1 must clamp for itself.
TEST_F(RecordedGraphics, ColoursAreStoredClampedAndPassedAsGiven) {
    Graphics::SetBlendColor(2.0f, 0.5f, -1.0f, 1.0f);
    Graphics::SetTintColor(-0.5f, 0.25f, 3.0f, 0.0f);
    EXPECT_EQ(std::vector<float>(Graphics::BlendColors, Graphics::BlendColors + 4),
        (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_EQ(std::vector<float>(Graphics::TintColors, Graphics::TintColors + 4),
        (std::vector<float>{0.0f, 0.25f, 1.0f, 0.0f}));
    EXPECT_EQ(Calls(), (Strings{"SetBlendColor(2, 0.5, -1, 1)", "SetTintColor(-0.5, 0.25, 3, 0)"}));
}

TEST_F(RecordedGraphics, BlendStateSnapshotsTheFrontEndState) {
    Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 0.5f);
    Graphics::SetTintColor(1.0f, 0.5f, 0.0f, 1.0f);
    Graphics::SetTintEnabled(true);
    Graphics::SetTintMode(TintMode_DST_BLEND);
    Graphics::SetBlendMode(BlendMode_SUBTRACT);
    BlendState state = Graphics::GetBlendState();
    // Opacity comes from the alpha of the blend colour, 0.5 * 255 cut to 127. The tint colour is
    // packed as ARGB in the same way: 1, 0.5, 0 becomes FF, 7F, 00 behind an alpha byte of FF.
    EXPECT_EQ(state.Opacity, 127);
    EXPECT_EQ(state.TintAmount, 255);
    EXPECT_EQ(state.TintColor, 0xFFFF7F00u);
    EXPECT_TRUE(state.TintEnabled);
    EXPECT_EQ(state.TintMode, TintMode_DST_BLEND);
    EXPECT_EQ(state.Mode, BlendMode_SUBTRACT);
    EXPECT_EQ(state.Filter, nullptr);
}

TEST_F(RecordedGraphics, StencilSettersStoreOnlyValidValuesAndClampTheRest) {
    Graphics::SetStencilTestFunc(StencilTest_Greater);
    // 8 and -1 lie outside the range of tests. Both are dropped without a call, so the earlier
    // choice stands, and the list below holds a single SetStencilTestFunc.
    Graphics::SetStencilTestFunc(8);
    Graphics::SetStencilTestFunc(-1);
    Graphics::SetStencilPassFunc(StencilOp_Invert);
    Graphics::SetStencilFailFunc(9);
    // Value and mask are treated differently from the functions: they are brought into a byte's
    // range and still sent, 300 as 255 and -4 as 0.
    Graphics::SetStencilValue(300);
    Graphics::SetStencilMask(-4);
    EXPECT_EQ(Graphics::StencilTest, StencilTest_Greater);
    EXPECT_EQ(Graphics::StencilOpPass, StencilOp_Invert);
    EXPECT_EQ(Graphics::StencilOpFail, StencilOp_Keep);
    EXPECT_EQ(Calls(), (Strings{"SetStencilTestFunc(5)", "SetStencilPassFunc(4)", "SetStencilValue(255)",
                           "SetStencilMask(0)"}));

    Graphics::SetStencilEnabled(true);
    EXPECT_TRUE(Graphics::GetStencilEnabled());
    // The stencil was switched on just before, so a false after this shows that the answer comes
    // from the back end's slot and not from a flag in the front end.
    Graphics::Internal.IsStencilEnabled = NULL;
    Graphics::Internal.SetStencilValue = NULL;
    RecordingBackend::Forget();
    EXPECT_FALSE(Graphics::GetStencilEnabled()) << "no slot reads as off";
    Graphics::SetStencilValue(3);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(RecordedGraphics, ShapesReachTheirSlotsAndATriangleOutlineIsThreeLines) {
    // Any address will do as a shader here, since the front end only stores the pointer and hands
    // it on.
    int shader = 0;
    Graphics::UseShader(&shader);
    Graphics::SetLineWidth(2.5f);
    // There is no slot call for the outline. The third line runs from the last corner back to the
    // first, which closes the shape.
    Graphics::StrokeTriangle(0, 0, 10, 0, 5, 8);
    Graphics::FillRectangle(1, 2, 3, 4);
    Graphics::StrokeCircle(5, 6, 7, 1);
    EXPECT_EQ(Graphics::CurrentShader, &shader);
    EXPECT_EQ(Calls(), (Strings{"UseShader(ptr)", "SetLineWidth(2.5)", "StrokeLine(0, 0, 10, 0)",
                           "StrokeLine(10, 0, 5, 8)", "StrokeLine(5, 8, 0, 0)", "FillRectangle(1, 2, 3, 4)",
                           "StrokeCircle(5, 6, 7, 1)"}));
}

TEST_F(RecordedGraphics, SpritesWithoutAPaletteArgumentUsePaletteZero) {
    // The sprite has no animations at all, yet the calls with animation 1 and frame 2 arrive. The
    // front end does no range check on this path, so that is left to the back end.
    ISprite sprite;
    Graphics::DrawSprite(&sprite, 1, 2, 3, 4, true, false, 1.0f, 2.0f, 0.5f);
    Graphics::DrawSpritePart(&sprite, 1, 2, 3, 4, 5, 6, 7, 8, false, true, 1.0f, 1.0f, 0.0f);
    // The palette is the last argument; 9 arrives as given, where the two calls above end in 0.
    Graphics::DrawSprite(&sprite, 0, 0, 0, 0, false, false, 1.0f, 1.0f, 0.0f, 9);
    EXPECT_EQ(Calls(), (Strings{"DrawSprite(sprite, 1, 2, 3, 4, true, false, 1, 2, 0.5, 0)",
                           "DrawSpritePart(sprite, 1, 2, 3, 4, 5, 6, 7, 8, false, true, 1, 1, 0, 0)",
                           "DrawSprite(sprite, 0, 0, 0, 0, false, false, 1, 1, 0, 9)"}));
}

// ---------------------------------------------------------------------------
// Draw targets, viewports, clip

TEST_F(RecordedGraphics, UnbindingTargetsRestoresTheWindowsViewportAndClip) {
    // The window's own viewport and clip, set while no target is bound. These are the values that
    // must come back at the end.
    Graphics::SetViewport(10, 20, 300, 200);
    Graphics::SetClip(1, 2, 3, 4);
    Texture* a = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320, 240);
    Texture* b = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 64, 32);
    RecordingBackend::Forget();

    Graphics::SetRenderTarget(a);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 320.0f);
    // Drops the clip while a target is bound, so a restored clip can only come from what was saved
    // when the first target was bound.
    Graphics::ClearClip();
    // Going from one target straight to another must not save again, or the window's values would
    // be replaced by those of the first target.
    Graphics::SetRenderTarget(b);
    EXPECT_EQ(Graphics::CurrentViewport.Height, 32.0f);
    Graphics::SetRenderTarget(NULL);

    EXPECT_EQ(Graphics::CurrentViewport.X, 10.0f);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 300.0f);
    EXPECT_TRUE(Graphics::CurrentClip.Enabled) << "the clip of before the first target";
    EXPECT_EQ(Graphics::CurrentClip.Width, 3.0f);
    EXPECT_EQ(Graphics::CurrentRenderTarget, nullptr);
    EXPECT_EQ(RecordingBackend::CallsOf("SetRenderTarget"),
        (Strings{"SetRenderTarget(T1)", "SetRenderTarget(T2)", "SetRenderTarget(null)"}));
    // The clip is sent after the target and the viewport have changed, so the back end works it
    // out against the window and not against the old target.
    EXPECT_EQ(Calls().back(), "UpdateClipRect()");
}

TEST_F(RecordedGraphics, NegativeViewportXSelectsTheWholeTarget) {
    // Only the sign of x counts here. The other three numbers are ignored and the viewport starts
    // at 0, 0.
    Graphics::SetViewport(-5, 10, 10, 10);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 848.0f) << "the window's size without a target";
    EXPECT_EQ(Graphics::CurrentViewport.Height, 480.0f);
    Texture* target = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320, 240);
    Graphics::SetRenderTarget(target);
    // Binding the target has already set the viewport to its full size. A small one is set in
    // between, so that the result below must come from the negative x.
    Graphics::SetViewport(7, 8, 9, 10);
    Graphics::SetViewport(-5, 10, 10, 10);
    EXPECT_EQ(Graphics::CurrentViewport.X, 0.0f);
    EXPECT_EQ(Graphics::CurrentViewport.Y, 0.0f);
    EXPECT_EQ(Graphics::CurrentViewport.Width, 320.0f);
    EXPECT_EQ(Graphics::CurrentViewport.Height, 240.0f);
    Graphics::SetRenderTarget(NULL);
}

TEST_F(RecordedGraphics, ProjectionsReachTheBackEndAsOrthoRectangles) {
    // The arguments arrive as left, top, right and bottom. The flipped form swaps 0 and 240, which
    // turns the y axis over.
    Graphics::UpdateOrtho(424, 240);
    Graphics::UpdateOrthoFlipped(424, 240);
    Graphics::UpdatePerspective(1.0f, 2.0f, 3.0f, 4.0f);
    Graphics::Resize(640, 360);
    EXPECT_EQ(Calls(), (Strings{"UpdateOrtho(0, 0, 424, 240)", "UpdateOrtho(0, 240, 424, 0)",
                           "UpdatePerspective(1, 2, 3, 4)", "UpdateWindowSize(640, 360)"}));
}

// ---------------------------------------------------------------------------
// Read-back. The recording back end "reads" 0xFF000000 | y << 12 | x.

uint32 ReadPixel(int x, int y) {
    // Each pixel carries its own position, so a copied pixel tells where it was read. The pixel at
    // x 10, y 2 is 0xFF00200A. Both coordinates have to stay below 4096, or they would run into
    // each other or into the alpha byte.
    return 0xFF000000u | (uint32)y << 12 | (uint32)x;
}

TEST_F(RecordedGraphics, CopyScreenSamplesEverySecondPixelWhenHalving) {
    // With this set, making the texture sends nothing to the back end, so the read is the only
    // call in the list below.
    Graphics::NoInternalTextures = true;
    Texture* t = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 320, 240);
    Graphics::CopyScreen(0, 0, 640, 480, 0, 0, 320, 240, t);
    EXPECT_EQ(Calls(), Strings{"ReadFramebuffer(ptr, 640, 480)"});
    EXPECT_EQ(t->Pixels[0], ReadPixel(0, 0));
    EXPECT_EQ(t->Pixels[1], ReadPixel(2, 0));
    // Pixel 5 of row 1 comes from x 5 * 2 = 10 and y 1 * 2 = 2. The last one, 319 of row 239,
    // comes from 638 and 478, still inside the 640 x 480 read.
    EXPECT_EQ(t->Pixels[320 + 5], ReadPixel(10, 2));
    EXPECT_EQ(t->Pixels[239 * 320 + 319], ReadPixel(638, 478));
    // The read-back buffer stays allocated after the copy, with 4 bytes for each pixel of the area
    // read.
    EXPECT_EQ(Graphics::FramebufferSize, 640u * 480u * 4u);
}

TEST_F(RecordedGraphics, CopyScreenOfTheTexturesOwnSizeReadsStraightIntoIt) {
    Graphics::NoInternalTextures = true;
    Texture* t = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 16, 8);
    // Source, destination and texture all have the same size and start at 0, so the texture's own
    // memory can take the read and no copy is needed.
    Graphics::CopyScreen(0, 0, 16, 8, 0, 0, 16, 8, t);
    EXPECT_EQ(t->Pixels[7 * 16 + 15], ReadPixel(15, 7));
    EXPECT_EQ(Graphics::FramebufferPixels, nullptr) << "no read-back buffer";
}

TEST_F(RecordedGraphics, CopyScreenStaysInsideTheDestinationTexture) {
    Graphics::NoInternalTextures = true;
    Texture* t = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 3);
    // The same size as read, but larger than the texture: no straight read,
    // and only the texture's 4 x 3 pixels are written.
    Graphics::CopyScreen(0, 0, 8, 8, 0, 0, 8, 8, t);
    EXPECT_EQ(t->Pixels[0], ReadPixel(0, 0));
    EXPECT_EQ(t->Pixels[2 * 4 + 3], ReadPixel(3, 2));
    // Negative positions skip what falls outside.
    memset(t->Pixels, 0, 4 * 3 * 4);
    // One column of the copy is 8 / 4 = 2 source columns, counted from -2 at column -1. Column 0
    // therefore reads -2 + 2 = 0, column 1 reads 2 and column 3 reads 6. Rows step by 8 / 3, so
    // row 0, one step after row -1, reads 2.67 cut to 2.
    Graphics::CopyScreen(-2, 0, 8, 8, -1, -1, 4, 3, t);
    // Halving and more: row -1 and column -1 fall outside and are skipped,
    // and source columns left of 0 are never read.
    EXPECT_EQ(t->Pixels[0], ReadPixel(0, 2));
    EXPECT_EQ(t->Pixels[1], ReadPixel(2, 2));
    EXPECT_EQ(t->Pixels[2 * 4 + 3], ReadPixel(6, 7));
}

TEST_F(RecordedGraphics, CopyScreenOfAnEmptySizeDoesNothing) {
    Graphics::NoInternalTextures = true;
    Texture* t = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
    // Source width and height, then destination width and height. Each row makes one of them zero
    // or negative, and all must be turned away before the back end is asked to read.
    int sizes[][4] = {{0, 4, 4, 4}, {4, 0, 4, 4}, {4, 4, 0, 4}, {4, 4, 4, -1}};
    for (auto& s : sizes)
        Graphics::CopyScreen(0, 0, s[0], s[1], 1, 0, s[2], s[3], t);
    EXPECT_TRUE(Calls().empty()) << RecordingBackend::Text();

    // The sizes are valid this time, so only the missing slot can stop the copy. The texture keeps
    // the zeros it was made with.
    Graphics::Internal.ReadFramebuffer = NULL;
    Graphics::CopyScreen(0, 0, 4, 4, 0, 0, 4, 4, t);
    EXPECT_EQ(t->Pixels[0], 0u) << "a back end without read-back copies nothing";
}

// ---------------------------------------------------------------------------
// The stacks

TEST_F(RecordedGraphics, PoppedStateRestoresTheMatrixAndReappliesTheDrawingState) {
    // A copy of the values, not the pointer: ModelViewMatrix points to the top of the stack and
    // moves with each push and pop.
    Matrix4x4 before = *Graphics::ModelViewMatrix;
    Graphics::SetBlendMode(BlendMode_ADD);
    Graphics::SetBlendColor(0.5f, 0.25f, 1.0f, 1.0f);
    Graphics::SetClip(1, 2, 3, 4);
    Graphics::UsePalettes = true;
    Graphics::PushState();

    // Everything that was pushed is changed, and in each case to something other than the saved
    // value, so a field that the pop forgets shows up below.
    Graphics::Translate(5, 6, 7);
    Graphics::SetBlendMode(BlendMode_SUBTRACT);
    Graphics::SetBlendColor(0, 0, 0, 0);
    Graphics::SetTintEnabled(true);
    Graphics::SetViewport(1, 1, 2, 2);
    Graphics::ClearClip();
    Graphics::UsePalettes = false;
    Graphics::UseDepthTesting = true;
    RecordingBackend::Forget();

    Graphics::PopState();
    EXPECT_TRUE(Matrix4x4::Equals(Graphics::ModelViewMatrix, &before));
    EXPECT_EQ(Graphics::MatrixStack.size(), 1u);
    EXPECT_EQ(Graphics::BlendMode, BlendMode_ADD);
    EXPECT_EQ(Graphics::BlendColors[1], 0.25f);
    EXPECT_FALSE(Graphics::UseTinting);
    EXPECT_TRUE(Graphics::CurrentClip.Enabled);
    // The viewport was not set before the push, so this is the window's full width again and not
    // the 2 set in between.
    EXPECT_EQ(Graphics::CurrentViewport.Width, 848.0f);
    EXPECT_TRUE(Graphics::UsePalettes);
    EXPECT_FALSE(Graphics::UseDepthTesting);
    // The drawing state is sent again in full, even values like the tint mode that never changed.
    // The palette switch is restored in the front end alone and causes no call.
    EXPECT_EQ(Calls(), (Strings{"SetBlendMode(4, 1, 4, 1)", "SetBlendColor(0.5, 0.25, 1, 1)",
                           "SetTintEnabled(false)", "SetTintMode(0)", "SetTintColor(1, 1, 1, 1)",
                           "SetDepthTesting(false)", "UpdateViewport()", "UpdateClipRect()"}));

    // The stacks are now as they were at the start. One more pop and one more restore must do
    // nothing, as ModelViewMatrix has to point to a matrix at all times.
    RecordingBackend::Forget();
    Graphics::PopState();
    Graphics::Restore();
    EXPECT_TRUE(Calls().empty()) << "nothing to pop";
    EXPECT_EQ(Graphics::MatrixStack.size(), 1u) << "the base matrix stays";
}

TEST_F(RecordedGraphics, FullMatrixStackRefusesTheSaveAndGoesOn) {
    // With the base matrix already there, 255 saves fill the stack to its limit of 256.
    for (int i = 0; i < 255; i++)
        Graphics::Save();
    ASSERT_EQ(Graphics::MatrixStack.size(), 256u);
    Matrix4x4* top = Graphics::ModelViewMatrix;
    {
        // The capture lasts for this block only, so the error counted in the next block is not
        // mixed with this one.
        LogCapture log;
        Graphics::Save();
        EXPECT_TRUE(log.Contains("    ERROR: Draw.Save stack too big!\n"));
    }
    EXPECT_EQ(Graphics::MatrixStack.size(), 256u);
    // The refused save leaves the current matrix as the top, so drawing goes on with it. A caller
    // that restores afterwards takes off a matrix saved earlier.
    EXPECT_EQ(Graphics::ModelViewMatrix, top);

    // A state push needs room on both stacks, so its pop stays paired.
    {
        LogCapture log;
        Graphics::PushState();
        EXPECT_EQ(log.Errors(), 1);
    }
    EXPECT_TRUE(Graphics::StateStack.empty());
    // Taking one matrix off works from the full stack as usual, down to 255.
    Graphics::Restore();
    EXPECT_EQ(Graphics::MatrixStack.size(), 255u);
}

TEST_F(RecordedGraphics, FullStateStackRefusesThePush) {
    // Each push puts one entry on both stacks, and the matrix stack starts with one. The push
    // numbered 256 is therefore refused, and 255 pops bring everything back.
    for (int i = 0; i < 256; i++)
        Graphics::PushState();
    // The matrix stack filled first: 255 pushes fit beside the base matrix.
    EXPECT_EQ(Graphics::StateStack.size(), 255u);
    for (int i = 0; i < 255; i++)
        Graphics::PopState();
    EXPECT_EQ(Graphics::MatrixStack.size(), 1u);

    // With room for matrices, the state stack's own limit holds.
    std::vector<GraphicsState> states(256);
    // The entries are put in directly, since ordinary pushes fill the matrix stack first and would
    // never get the state stack to its own limit of 256.
    Graphics::StateStack = states;
    LogCapture log;
    Graphics::PushState();
    EXPECT_TRUE(log.Contains("    ERROR: Graphics::PushState stack too big!\n"));
    EXPECT_EQ(Graphics::StateStack.size(), 256u);
    // The refusal must leave both stacks alone; a matrix saved without its state would never be
    // taken off again.
    EXPECT_EQ(Graphics::MatrixStack.size(), 1u);
    // These states have no saved matrices beside them, so they are cleared and not popped.
    Graphics::StateStack.clear();
}

// ---------------------------------------------------------------------------
// Sprites

TEST_F(RecordedGraphics, SpriteRangeCheckNamesWhatIsMissing) {
    ISprite sprite;
    // Plain arrays, because the sprite's text fields are pointers to writable characters.
    char file[] = "Sprites/Hero.bin";
    char name[] = "Walk";
    sprite.Filename = file;
    sprite.Animations.resize(1);
    sprite.Animations[0].Name = name;
    sprite.Animations[0].Frames.resize(2);

    struct Case {
        int animation, frame;
        bool skip;
        const char* message;
    } cases[] = {
        {0, 1, false, NULL},
        {-1, 0, true, "Animation -1 does not exist in sprite Sprites/Hero.bin!"},
        {1, 0, true, "Animation 1 does not exist in sprite Sprites/Hero.bin!"},
        {0, 2, true, "Frame 2 in animation \"Walk\" does not exist in sprite Sprites/Hero.bin!"},
        {0, -3, true, "Frame -3 in animation \"Walk\" does not exist in sprite Sprites/Hero.bin!"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a message is not found in the log of an earlier
        // one, and the valid case can be held to no errors at all.
        LogCapture log;
        EXPECT_EQ(Graphics::SpriteRangeCheck(&sprite, c.animation, c.frame), c.skip);
        if (c.message)
            EXPECT_TRUE(log.Contains(c.message)) << log.Text();
        else
            EXPECT_EQ(log.Errors(), 0);
    }
    LogCapture log;
    EXPECT_TRUE(Graphics::SpriteRangeCheck(NULL, 0, 0));
    EXPECT_EQ(log.Errors(), 0) << "no sprite is skipped silently";
    // The texts belong to the test, not to the sprite.
    sprite.Filename = NULL;
    // The animation's name points to a local array as well, so the sprite must let go of it before
    // it is destroyed.
    sprite.Animations.clear();
}

TEST_F(RecordedGraphics, SpritePolygonUVsAreFractionsOfTheTexture) {
    Graphics::NoInternalTextures = true;
    Texture* t = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 32);
    VertexAttribute quad[4];
    // Texture positions are 16.16 fractions, where 65536 is the whole side. The part starts at x
    // 16 and is 16 wide, so its right edge is 32 / 64 * 65536 = 32768 and its left edge 16384. Top
    // and bottom are 8 / 32 and 16 / 32.
    Graphics::MakeSpritePolygonUVs(quad, 1, 0, t, 16, 8, 16, 8);
    EXPECT_EQ(quad[0].UV.X, 32768) << "flipped: vertex 0 takes the right edge";
    EXPECT_EQ(quad[1].UV.X, 16384);
    EXPECT_EQ(quad[0].UV.Y, 16384);
    EXPECT_EQ(quad[3].UV.Y, 32768);

    // Positions are 16.16 numbers too: 1.5 becomes 98304, and the right edge is 1.5 + 8 * 2 =
    // 17.5. The lower vertices lie at 10 - 4 = 6. The scale applies to the position only, so the
    // texture edge stays at 8 / 64 * 65536 = 8192.
    Graphics::MakeSpritePolygon(quad, 1.5f, 10.0f, -2.0f, 0, 0, 2.0f, 1.0f, t, 0, 0, 8, 4);
    EXPECT_EQ(quad[0].Position.X, 98304);
    EXPECT_EQ(quad[1].Position.X, (1 + 16) * 65536 + 32768) << "width times scale";
    EXPECT_EQ(quad[2].Position.Y, 6 * 65536) << "y grows downward by the height";
    EXPECT_EQ(quad[3].Position.Z, -2 * 65536);
    EXPECT_EQ(quad[1].UV.X, 8192);

    VertexAttribute empty[4];
    // With no texture there is no size to divide by, so the coordinates are set to 0.
    Graphics::MakeSpritePolygonUVs(empty, 0, 0, NULL, 1, 1, 1, 1);
    EXPECT_EQ(empty[2].UV.X, 0) << "no texture size gives 0";
}

} // namespace
