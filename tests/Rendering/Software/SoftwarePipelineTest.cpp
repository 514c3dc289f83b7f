// The software renderer's tables, state setters, clip region and pixel
// pipeline: blend flags, every pixel and tint function, filters, the
// match compare, stencil and dot masks.

#include "SoftwareTestUtils.h"

#include <Engine/Bytecode/Types.h>

namespace {

using SR = SoftwareRenderer;

// A plain TEST has no fixture to set anything up, so SetGraphicsFunctions runs here before the
// tables are read. The checks sit at the ends of each range, where a change of scale or rounding
// shows first.
TEST(SoftwareTables, HoldTheirEdgeValues) {
    SR::SetGraphicsFunctions();
    // Full times full loses one: 255 * 255 = 65025, and shifted right by 8 that is 254. The
    // inverse table counts its row backwards, so its row 0 gives what row 255 gives in the plain
    // table.
    EXPECT_EQ(SR::MultTable[255 * 256 + 255], 254);
    EXPECT_EQ(SR::MultTableInv[0 * 256 + 255], 254);
    // Subtract amounts are negative and round away from zero: 255 * 255 / 256 = 254.004 is stored
    // as -255, 127.5 as -128, and 1 * 1 / 256 still takes off a whole 1. Row 0 has to be exactly
    // 0, or drawing at opacity 0 would darken the target.
    EXPECT_EQ(SR::MultSubTable[255 * 256 + 0], -255);
    EXPECT_EQ(SR::MultSubTable[128 * 256 + 0], -128);
    EXPECT_EQ(SR::MultSubTable[1 * 256 + 254], -1);
    for (int j = 0; j < 256; j++)
        EXPECT_EQ(SR::MultSubTable[j], 0) << j;
    // A full turn is 2048 entries and 1.0 is stored as 2048. Entry 512 is therefore a quarter
    // turn, and entry 256, at 45 degrees, holds 2048 * 0.7071 = 1448. One entry short of the full
    // turn the sine is -6.28, stored as -6.
    EXPECT_EQ(SR::SinTable[512], 2048);
    EXPECT_EQ(SR::CosTable[512], 0);
    EXPECT_EQ(SR::SinTable[256], 1448);
    EXPECT_EQ(SR::CosTable[256], 1448);
    EXPECT_EQ(SR::SinTable[2047], -6);
    EXPECT_EQ(SR::CosTable[1024], -2048);
    // A filter is indexed by a 15-bit colour, five bits a channel with red on top. Channel value
    // 31 stands for 31 * 8 = 248 = 0xF8, so white does not come back as 0xFF, and its inverse is
    // 255 - 248 = 7.
    EXPECT_EQ(SR::FilterBlackAndWhite[0x7FFF], 0xFFF8F8F8u);
    EXPECT_EQ(SR::FilterBlackAndWhite[31 << 10], 0xFF505050u);
    EXPECT_EQ(SR::FilterInvert[0x7FFF], 0xFF070707u);
    EXPECT_EQ(SR::FilterInvert[0], 0xFFFFFFFFu);
}

// The trailing underscore keeps the fixture's name apart from SoftwareState, whose dot mask fields
// the tests below read.
class SoftwareState_ : public SoftwareCanvas {};

TEST_F(SoftwareState_, SettersConvertAndClampTheirValues) {
    // The tint amount is scaled by 256 and the opacity by 255, so 0.5 gives 128 here but 127 below
    // (127.5 with its fraction dropped). Using one scale for both would shift the blends by a
    // step.
    Graphics::SetTintColor(1, 1, 1, 1);
    EXPECT_EQ(SR::GetBlendState().TintAmount, 256);
    Graphics::SetTintColor(1, 0, 0, 0.5f);
    EXPECT_EQ(SR::GetBlendState().TintAmount, 128);
    EXPECT_EQ(SR::GetBlendState().TintColor, 0x00FF0000u);
    Graphics::SetBlendColor(0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(SR::GetBlendState().Opacity, 127);
    // The colour reads back with alpha 0xFF although the opacity is 127: opacity is kept apart
    // from the colour word.
    EXPECT_EQ(SR::GetBlendColor(), 0xFF7F7F7Fu);
    // 2.0 * 255 = 510 = 0x1FE, of which 0xFE remains; the negative green comes out as 0.
    SR::SetBlendColor(2.0f, -1.0f, 0, 1); // low 8 bits of the unsigned value
    EXPECT_EQ(SR::GetBlendColor(), 0xFFFE0000u);

    SR::SetFilter(1);
    SR::SetFilter(3);
    EXPECT_EQ(SR::GetBlendState().Filter, SR::FilterBlackAndWhite);
    SR::SetFilter(0);
    EXPECT_EQ(SR::GetBlendState().Filter, nullptr);
    // Dot masks are clamped, not cut to their low byte: 300 & 255 would have given 44.
    SR::SetDotMaskH(300);
    EXPECT_EQ(SoftwareState::DotMaskH, 255);
    SR::SetDotMaskV(-4);
    EXPECT_EQ(SoftwareState::DotMaskV, 0);
}

TEST_F(SoftwareState_, UnderAnABGRBackEndColoursAreStoredInItsOrder) {
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    // Red 0xFF lands in the lowest byte and blue 0 in the third, with green 0x7F staying in the
    // middle. Three different channel values are used so that a missed swap cannot go unnoticed.
    Graphics::SetBlendColor(1, 0.5f, 0, 1);
    EXPECT_EQ(SR::GetColorRGB(), 0xFF007FFFu);
    EXPECT_EQ(SR::GetBlendColor(), 0xFFFF7F00u) << "the blend colour reads back as ARGB";
}

// A script array as the filter table.
struct ScriptArray {
    ObjArray Array;
    ArrayValues Values;
    // The object is built by hand on the stack, so its header is zeroed and given the array tag
    // itself. Array.Values points at the member beside it; a copied ScriptArray would still point
    // into the one it was copied from, so pass it by address.
    ScriptArray() {
        memset(&Array, 0, sizeof Array);
        Array.Object.Type = OBJ_ARRAY;
        Array.Values = &Values;
    }
};

TEST_F(SoftwareState_, UseShaderReadsEachElementOfAScriptArrayByItsTag) {
    // FilterCurrent is static and outlives a test. A known marker in all its entries lets the
    // check on entry 10 tell "left alone" from "written with something".
    for (int i = 0; i < SR::FILTER_SIZE; i++)
        SR::FilterCurrent[i] = 0xFF123456;
    ScriptArray filter;
    // Element 2 is 0x00020406 and reads back as 0xFF020406, since the alpha byte is filled in on
    // the way to the table.
    for (int i = 0; i < 10; i++)
        filter.Values.push_back(INTEGER_VAL(0x00010203 * i));
    int32 linked = 0x00ABCDEF;
    filter.Values[3] = LINKED_INTEGER_VAL(&linked);
    filter.Values[4] = DECIMAL_VAL(1.5f);
    SR::UseShader(&filter.Array);
    EXPECT_EQ(SR::GetBlendState().Filter, SR::FilterCurrent);
    EXPECT_EQ(SR::FilterCurrent[2], 0xFF020406u);
    EXPECT_EQ(SR::FilterCurrent[3], 0xFFABCDEFu) << "a linked integer is read through its variable";
    EXPECT_EQ(SR::FilterCurrent[4], 0xFF000000u) << "a decimal is no colour: black";
    EXPECT_EQ(SR::FilterCurrent[10], 0xFF123456u) << "entries past the array keep what they held";

    // Under ABGR the index's 5-bit fields and the value's bytes swap.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    // Two equal elements are enough: index 0 is the same in both orders, while index 1, the lowest
    // blue step, moves to the red field as 1 << 10. The value 0x112233 becomes 0x332211 in the
    // same call.
    filter.Values.assign(2, INTEGER_VAL(0x00112233));
    SR::UseShader(&filter.Array);
    EXPECT_EQ(SR::FilterCurrent[1 << 10], 0xFF332211u);

    SR::UseShader(NULL);
    EXPECT_EQ(SR::GetBlendState().Filter, nullptr);
}

TEST_F(SoftwareState_, ClipRegionStaysInsideTheTarget) {
    int x1, y1, x2, y2;
    SR::GetClipRegion(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{0, 0, WIDTH, HEIGHT}));
    // The right edge comes from the unclamped left one, -10 + 30 = 20, and not from 0 + 30. The
    // top 5.5 drops its fraction, and the bottom 105.5 is cut to the target's height.
    Graphics::CurrentClip = {true, -10.0f, 5.5f, 30.0f, 100.0f};
    SR::GetClipRegion(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{0, 5, 20, HEIGHT}));
    // A region with equal edges is empty and one whose end lies before its start is reversed; both
    // are refused, so a caller can skip its loops.
    EXPECT_FALSE(SR::CheckClipRegion(5, 5, 5, 10));
    EXPECT_FALSE(SR::CheckClipRegion(0, 0, 10, -1));
}

TEST_F(SoftwareState_, ClearZeroesEveryPixelAlphaIncluded) {
    Fill(0xFFABCDEF);
    Graphics::Clear();
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT);
}

// ---------------------------------------------------------------------------
// Blend flags

TEST(SoftwareBlendFlags, FollowModeAndOpacity) {
    // The last two fields are the results: whether to draw at all, and the flags. Values 0 to 5
    // choose the pixel function, 8 marks the tinted path, and a filter sets 0x18, which includes
    // that 8. Normal at opacity 0 is refused with its mode unchanged, max at 0 counts as opaque,
    // and an unknown mode such as 99 is treated as normal.
    struct Case {
        int mode, opacity;
        bool tint;
        const uint32* filter;
        bool draws;
        int flags;
    } cases[] = {
        {BlendMode_NORMAL, 0, false, NULL, false, BlendMode_NORMAL},
        {BlendMode_NORMAL, 128, false, NULL, true, 1},
        {BlendMode_NORMAL, 255, false, NULL, true, 0},
        {BlendMode_MAX, 255, false, NULL, true, 0},
        {BlendMode_MAX, 0, false, NULL, true, 0},
        {BlendMode_MAX, 128, false, NULL, true, 1},
        {BlendMode_ADD, 0, false, NULL, true, 2},
        {BlendMode_SUBTRACT, 200, true, NULL, true, 3 | 8},
        {BlendMode_MATCH_EQUAL, 255, false, NULL, true, 4},
        {BlendMode_MATCH_NOT_EQUAL, 10, false, SR::FilterInvert, true, 5 | 0x18},
        {99, 128, false, NULL, true, 1},
    };
    for (const Case& c : cases) {
        // AlterBlendState rewrites Mode in place, from a blend mode to flags, so a fresh state is
        // built for each row; passing one through twice would read flags as a mode.
        BlendState state = {c.opacity, c.mode, c.tint, 0, 0, 0, c.filter};
        EXPECT_EQ(SR::AlterBlendState(state), c.draws) << c.mode << " at " << c.opacity;
        EXPECT_EQ(state.Mode, c.flags) << c.mode << " at " << c.opacity;
    }
}

// ---------------------------------------------------------------------------
// Pixels: one pixel drawn with FillRectangle over a known destination.

class SoftwarePixels : public SoftwareCanvas {
protected:
    // The destination is written straight into the target, past any blending, so the result
    // depends on nothing but the given word and the current draw state.
    uint32 DrawOver(uint32 destination) {
        Target->Pixels[0] = destination;
        Graphics::FillRectangle(0, 0, 1, 1);
        return Target->Pixels[0];
    }
};

TEST_F(SoftwarePixels, EveryBlendModeComputesItsChannels) {
    // Subtract takes away the complement of the colour, which is why black clears the pixel and
    // white leaves it. In the additive row red is (127 * 255) >> 8 = 126, plus 0x10 gives 0x8E.
    // The match rows set no compare colour and count on black: channel value 3 still matches it, 4
    // does not, and destination alpha plays no part.
    struct Case {
        const char* what;
        int mode;
        float r, g, b, a;
        uint32 destination, expected;
    } cases[] = {
        {"opaque copies the colour", BlendMode_NORMAL, 1, 0.5f, 0, 1, 0x00123456, 0xFFFF7F00},
        {"max at full opacity copies", BlendMode_MAX, 0, 0, 1, 1, 0x00123456, 0xFF0000FF},
        {"max at 0 still copies", BlendMode_MAX, 0, 0, 1, 0, 0x00123456, 0xFF0000FF},
        {"normal at 0 draws nothing", BlendMode_NORMAL, 1, 1, 1, 0, 0x00123456, 0x00123456},
        // 127/255 opacity: (127 x S) >> 8 + (128 x D) >> 8 per channel.
        {"transparent mixes", BlendMode_NORMAL, 1, 0, 0, 0.5f, 0xFF0000FF, 0xFF7E007F},
        {"max at half blends like normal", BlendMode_MAX, 1, 0, 0, 0.5f, 0xFF0000FF, 0xFF7E007F},
        {"additive saturates", BlendMode_ADD, 1, 1, 1, 1, 0xFFFFFFFF, 0xFFFEFEFE + 0x010101},
        {"additive adds the scaled colour", BlendMode_ADD, 0.5f, 0, 0, 1, 0xFF102030, 0xFF8E2030},
        {"additive at 0 only sets alpha", BlendMode_ADD, 1, 1, 1, 0, 0x00102030, 0xFF102030},
        {"subtract of black removes all", BlendMode_SUBTRACT, 0, 0, 0, 1, 0xFF808080, 0xFF000000},
        {"subtract of white removes nothing", BlendMode_SUBTRACT, 1, 1, 1, 1, 0x00808080, 0xFF808080},
        // 127 in red removes (255 x 128) / 256 = 127.5, rounded up.
        {"subtract rounds the amount up", BlendMode_SUBTRACT, 0.5f, 1, 1, 1, 0xFF808080, 0xFF008080},
        {"match equal writes over near-black", BlendMode_MATCH_EQUAL, 1, 0, 0, 1, 0x00030203, 0xFFFF0000},
        {"match equal leaves other colours", BlendMode_MATCH_EQUAL, 1, 0, 0, 1, 0xFF040000, 0xFF040000},
        {"match not equal leaves the compare colour", BlendMode_MATCH_NOT_EQUAL, 1, 0, 0, 1, 0xFF000000,
            0xFF000000},
        {"match not equal writes elsewhere", BlendMode_MATCH_NOT_EQUAL, 1, 0, 0, 1, 0xFF00FF00, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        Graphics::SetBlendMode(c.mode);
        SetColor(c.r, c.g, c.b, c.a);
        EXPECT_EQ(DrawOver(c.destination), c.expected) << c.what;
    }
}

TEST_F(SoftwarePixels, TintAndFilterFunctionsFollowTheTintMode) {
    Graphics::SetBlendMode(BlendMode_NORMAL);
    Graphics::SetTintEnabled(true);
    Graphics::SetTintColor(0, 0, 1, 0.5f); // blue, amount 128
    SetColor(1, 1, 1, 1);
    // The source is white throughout. In the destination modes it does not show at all, since the
    // pixel already there is tinted and written back: 0x80 red goes halfway to 0 and gives 0x40,
    // while 0x40 blue times full blue stays 0x40.
    struct Case {
        int tintMode;
        uint32 destination, expected;
    } cases[] = {
        // Tint: each channel times the tint's, blended halfway toward it.
        {TintMode_SRC_NORMAL, 0xFF000000, 0xFF7F7FFF},
        {TintMode_DST_NORMAL, 0xFF80FF40, 0xFF407F40},
        // Blend: halfway toward the tint colour.
        {TintMode_SRC_BLEND, 0xFF000000, 0xFF7F7FFF},
        {TintMode_DST_BLEND, 0xFF800000, 0xFF40007F},
    };
    for (const Case& c : cases) {
        Graphics::SetTintMode(c.tintMode);
        EXPECT_EQ(DrawOver(c.destination), c.expected) << c.tintMode;
    }

    // A filter takes the tinted path even with tint off; its source or
    // destination by the tint mode's low bit.
    Graphics::SetTintEnabled(false);
    SR::SetFilter(Filter_INVERT);
    Graphics::SetTintMode(TintMode_SRC_NORMAL);
    // Red is reduced to five bits before the lookup, so it counts as 0xF8 and inverts to 0x07,
    // while green and blue go from 0 to 0xFF.
    SetColor(1, 0, 0, 1);
    EXPECT_EQ(DrawOver(0xFF000000), 0xFF07FFFFu);
    Graphics::SetTintMode(TintMode_DST_NORMAL);
    EXPECT_EQ(DrawOver(0xFF000000), 0xFFFFFFFFu);
    SR::SetFilter(Filter_BLACK_AND_WHITE);
    // The tint mode is still the destination one, so the red already in the target is looked up
    // and the drawn colour is ignored.
    EXPECT_EQ(DrawOver(0xFFFF0000), 0xFF505050u);
}

TEST_F(SoftwarePixels, MatchComparesTheScriptColourInTheTargetsOwnOrder) {
    // Under OpenGL the target holds ABGR words; the script gives ARGB.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    SR::CompareColor = 0xFFFF0000; // red as the script writes it
    uint32 red = 0xFF0000FF;       // red in the target
    Graphics::SetBlendMode(BlendMode_MATCH_EQUAL);
    // Green is the same word in both byte orders, so the expected value depends on the comparison
    // alone.
    SetColor(0, 1, 0, 1);
    EXPECT_EQ(DrawOver(red), 0xFF00FF00u);
    EXPECT_EQ(DrawOver(0xFFFF0000), 0xFFFF0000u) << "blue in the target is not the red compared with";
    Graphics::SetTintEnabled(true); // the pointer path compares alike
    Graphics::SetBlendMode(BlendMode_MATCH_NOT_EQUAL);
    EXPECT_EQ(DrawOver(red), red);
}

// ---------------------------------------------------------------------------
// Stencil and dot masks

class SoftwareMasks : public SoftwareCanvas {
protected:
    // The base SetUp comes first because it provides Target, which the view then takes as its draw
    // target. View 0 is made the current one since the stencil is not enabled without a view being
    // rendered.
    void SetUp() override {
        SoftwareCanvas::SetUp();
        Scene::ViewCurrent = 0;
        Scene::Views[0].DrawTarget = Target;
    }
    // The stencil buffer must go before the view is overwritten: assigning a fresh View would lose
    // the only pointer to it held there. The base TearDown runs last, once the view no longer
    // refers to Target.
    void TearDown() override {
        Scene::Views[0].DeleteStencil();
        Scene::Views[0] = View();
        SoftwareCanvas::TearDown();
    }
};

TEST_F(SoftwareMasks, StencilReplaceThenEqualDrawsOnlyWhereReplaced) {
    Graphics::CurrentView = &Scene::Views[0];
    Graphics::SetStencilEnabled(true);
    ASSERT_TRUE(Graphics::GetStencilEnabled());
    ASSERT_NE(Scene::Views[0].StencilBuffer, nullptr);
    Graphics::SetStencilTestFunc(StencilTest_Always);
    Graphics::SetStencilPassFunc(StencilOp_Replace);
    Graphics::SetStencilValue(5);
    SetColor(1, 0, 0);
    // The 4 x 4 square marks 16 stencil entries with 5 and leaves the others at 0. An entry is
    // found at y * WIDTH + x, like a pixel.
    Graphics::FillRectangle(2, 2, 4, 4);
    EXPECT_EQ(Scene::Views[0].StencilBuffer[3 * WIDTH + 3], 5);
    EXPECT_EQ(Scene::Views[0].StencilBuffer[0], 0);

    Graphics::SetStencilTestFunc(StencilTest_Equal);
    Graphics::SetStencilPassFunc(StencilOp_Keep);
    // Of the 64 pixels filled next, 16 pass and keep their 5, and the 48 others fail and go from 0
    // to 1.
    Graphics::SetStencilFailFunc(StencilOp_Incr);
    SetColor(0, 1, 0);
    Graphics::FillRectangle(0, 0, 8, 8);
    EXPECT_EQ(CountPixels(0xFF00FF00), 16);
    EXPECT_EQ(Pixel(3, 3), 0xFF00FF00u);
    EXPECT_EQ(Scene::Views[0].StencilBuffer[0], 1) << "the failed pixels counted up";

    Graphics::ClearStencil();
    EXPECT_EQ(Scene::Views[0].StencilBuffer[3 * WIDTH + 3], 0);
}

TEST_F(SoftwareMasks, StencilTestsAndOperationsCompareMaskedValues) {
    // The reference is the left operand: Less with 5 against a stored 6 passes. The mask applies
    // to the comparison and not to the write: 0x15 & 0x0F = 5 equals the reference, yet Invert
    // flips the whole byte to 0xEA. Incr and Decr stop at 255 and 0, while the Wrap forms go
    // round.
    struct Case {
        int test, op;
        uint8 stored, reference, mask;
        bool drawn;
        uint8 after;
    } cases[] = {
        {StencilTest_Never, StencilOp_Keep, 0, 0, 0xFF, false, 0},
        {StencilTest_Less, StencilOp_Incr, 6, 5, 0xFF, true, 7},
        {StencilTest_Greater, StencilOp_Decr, 6, 5, 0xFF, false, 6},
        {StencilTest_LEqual, StencilOp_IncrWrap, 255, 5, 0x0F, true, 0},
        {StencilTest_GEqual, StencilOp_DecrWrap, 0, 5, 0xFF, true, 255},
        {StencilTest_NotEqual, StencilOp_Invert, 0x15, 5, 0x0F, false, 0x15},
        {StencilTest_Equal, StencilOp_Invert, 0x15, 5, 0x0F, true, 0xEA},
        {StencilTest_Always, StencilOp_Zero, 9, 5, 0xFF, true, 0},
        {StencilTest_Always, StencilOp_Incr, 255, 5, 0xFF, true, 255},
        {StencilTest_Always, StencilOp_Decr, 0, 5, 0xFF, true, 0},
    };
    Graphics::CurrentView = &Scene::Views[0];
    Graphics::SetStencilEnabled(true);
    for (const Case& c : cases) {
        // The entry is set directly, which relies on SetStencilEnabled having made the buffer
        // above. The fail operation is Keep, so a changed entry proves the pass operation ran.
        Scene::Views[0].StencilBuffer[0] = c.stored;
        Graphics::SetStencilTestFunc(c.test);
        Graphics::SetStencilPassFunc(c.op);
        Graphics::SetStencilFailFunc(StencilOp_Keep);
        Graphics::SetStencilValue(c.reference);
        Graphics::SetStencilMask(c.mask);
        Target->Pixels[0] = 0;
        SetColor(1, 1, 1);
        Graphics::FillRectangle(0, 0, 1, 1);
        EXPECT_EQ(Target->Pixels[0] != 0, c.drawn) << c.test << " " << c.op;
        EXPECT_EQ(Scene::Views[0].StencilBuffer[0], c.after) << c.test << " " << c.op;
    }
}

TEST_F(SoftwareMasks, AViewWithoutAStencilBufferPassesAndRecordsNothing) {
    Graphics::CurrentView = &Scene::Views[0];
    Graphics::SetStencilEnabled(true);
    Graphics::SetStencilTestFunc(StencilTest_Never);
    // Another view is drawn while the one flag is on: it has no buffer.
    Graphics::CurrentView = &CanvasView;
    SetColor(1, 0, 0);
    Graphics::FillRectangle(0, 0, 4, 4);
    EXPECT_EQ(CountPixels(0xFFFF0000), 16);

    // A buffer smaller than the target is indexed only within its size.
    Scene::Views[0].DeleteStencil();
    // The small buffer comes from the engine's allocator because TearDown hands it to
    // DeleteStencil. Both fields are set together, as the size is what bounds the index.
    Scene::Views[0].StencilBuffer = (uint8*)Memory::Calloc(1, 8);
    Scene::Views[0].StencilBufferSize = 8;
    Graphics::CurrentView = &Scene::Views[0];
    Fill(0);
    Graphics::FillRectangle(0, 0, WIDTH, HEIGHT);
    EXPECT_EQ(CountPixels(0xFFFF0000), WIDTH * HEIGHT - 8) << "the eight stencilled pixels fail the test";
}

TEST_F(SoftwareMasks, StencilWithoutAViewBeingRenderedChangesNothing) {
    // This undoes the fixture's choice of view 0. Enabling then has to leave both the flag and the
    // buffer alone.
    Scene::ViewCurrent = -1;
    Graphics::SetStencilEnabled(true);
    EXPECT_FALSE(Graphics::GetStencilEnabled());
    EXPECT_EQ(Scene::Views[0].StencilBuffer, nullptr);
}

TEST_F(SoftwareMasks, DotMasksSkipColumnsAndRowsAndCombineWithTheStencil) {
    SetColor(1, 1, 1);
    SR::SetDotMaskH(1);
    // With mask 1 and offset 1 a column is drawn where (x + 1) & 1 is 0, so the odd columns
    // remain.
    SR::SetDotMaskOffsetH(1);
    Graphics::FillRectangle(0, 0, 8, 1); // opaque: the span fill honours the mask too
    EXPECT_EQ(Row(0, 0xFFFFFFFF, 0, 8), ".#.#.#.#");

    SR::SetDotMaskH(0);
    SR::SetDotMaskV(3);
    SR::SetDotMaskOffsetV(0);
    Graphics::FillCircle(20, 20, 8);
    // Mask 3 keeps the rows where y & 3 is 0: 16, 20 and 24 in this range. The loop stays a row or
    // more inside the circle's top and bottom so that its outline does not affect the result.
    for (int y = 13; y < 28; y++)
        EXPECT_EQ(Pixel(20, y) == 0xFFFFFFFF, y % 4 == 0) << y;

    // A vertical mask alone leaves the stencil test in force.
    Graphics::CurrentView = &Scene::Views[0];
    // The row mask of 3 is still set from above. If the masked path skipped the stencil, red would
    // show in rows 0 and 4.
    Graphics::SetStencilEnabled(true);
    Graphics::SetStencilTestFunc(StencilTest_Never);
    SetColor(1, 0, 0);
    Graphics::FillRectangle(40, 0, 8, 8);
    EXPECT_EQ(CountPixels(0xFFFF0000), 0);
}

TEST_F(SoftwarePixels, BlendModesAndTintsDrawTheGoldenSwatches) {
    Fill(0xFF204060);
    // The channels are packed without clamping, so x * 4 and y * 5 must stay within a byte: a
    // WIDTH above 64 or a HEIGHT above 52 would carry into the next channel.
    for (int x = 0; x < WIDTH; x++)
        for (int y = 24; y < HEIGHT; y++)
            Target->Pixels[y * WIDTH + x] = 0xFF000000 | (uint32)(x * 4) << 16 | (uint32)(y * 5) << 8 | 0x80;
    const int modes[] = {BlendMode_NORMAL, BlendMode_ADD, BlendMode_MAX, BlendMode_SUBTRACT,
        BlendMode_MATCH_EQUAL, BlendMode_MATCH_NOT_EQUAL};
    // The compare colour is the flat upper background, so the two match modes draw opposite parts
    // of it, and the gradient below gives them other colours to test.
    SR::CompareColor = 0xFF204060;
    for (int m = 0; m < 6; m++) {
        Graphics::SetBlendMode(modes[m]);
        // Step 0 is untinted and steps 1 to 4 use tint modes 0 to 3, giving a grid of six columns
        // by five rows. The row at y = 20 to 26 lies across the border between flat colour and
        // gradient.
        for (int tint = 0; tint < 5; tint++) {
            Graphics::SetTintEnabled(tint > 0);
            Graphics::SetTintMode(tint > 0 ? tint - 1 : 0);
            Graphics::SetTintColor(0.2f, 1.0f, 0.4f, 0.75f);
            SetColor(0.9f, 0.3f, 0.1f, 0.6f);
            Graphics::FillRectangle((float)(m * 10 + 2), (float)(tint * 9 + 2), 8, 7);
        }
    }
    Graphics::SetTintEnabled(false);
    Graphics::SetBlendMode(BlendMode_NORMAL);
    // The strip keeps the loop's last colour, 0.6 opacity and tint mode 3, so reordering the loop
    // changes the golden image here as well.
    SR::SetFilter(Filter_BLACK_AND_WHITE);
    Graphics::FillRectangle(60, 2, 4, 44);
    ExpectMatchesGolden("software_blend_modes");
}

} // namespace
