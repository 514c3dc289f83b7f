/*
 * Exercises the life of a texture, from creation through uploads and palette conversions to shared
 * and script-held ownership. Cases on RecordedGraphics go through Graphics and check both the
 * engine's own record (the list at TextureHead, the pixels in memory) and the back-end calls,
 * logged as text. The TextureRecord cases use Texture alone, through LooseTexture. Back-end
 * textures are logged as T1, T2 and so on in creation order, so an extra creation in a case
 * renumbers those after it.
 */
#include "GraphicsTestUtils.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/Rendering/TextureReference.h>
#include <Engine/Rendering/ViewTexture.h>

namespace {

using Strings = std::vector<std::string>;

// Goes through the front end, so the result joins the texture list and must be released through
// Graphics. Under NoInternalTextures it has no back-end copy, despite the name.
Texture* MakeHardware(uint32 width = 4, uint32 height = 4) {
    return Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
}

// A CPU-only texture with the given pixels, not in the texture list.
struct LooseTexture {
    Texture* T;
    LooseTexture(uint32 width, uint32 height, std::vector<uint32> pixels = {}) {
        T = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        if (T && !pixels.empty())
            memcpy(T->Pixels, pixels.data(), std::min(pixels.size(), (size_t)width * height) * 4);
    }
    ~LooseTexture() {
        if (T) {
            T->Dispose();
            Memory::Free(T);
        }
    }
    std::vector<uint32> Pixels() const { return std::vector<uint32>(T->Pixels, T->Pixels + T->Width * T->Height); }
};

// Allocated with Memory::Malloc because the buffer is handed over to the texture: no caller here
// frees it.
uint32* PaletteOf(std::vector<uint32> colors) {
    uint32* palette = (uint32*)Memory::Malloc(colors.size() * sizeof(uint32));
    memcpy(palette, colors.data(), colors.size() * sizeof(uint32));
    return palette;
}

// ---------------------------------------------------------------------------
// The texture list

TEST_F(RecordedGraphics, TexturesAreListedNewestFirstAndUnlinkedWhenDisposed) {
    Texture* a = MakeHardware();
    Texture* b = MakeHardware();
    Texture* c = MakeHardware();
    EXPECT_EQ(Graphics::TextureHead, c);
    EXPECT_EQ(c->Next, b);
    EXPECT_EQ(b->Next, a);
    EXPECT_EQ(a->Prev, b);
    EXPECT_EQ(Graphics::TextureMap->Get(2), b) << "the back end puts its textures under their IDs";

    // b sits in the middle, so its neighbours must be joined to each other both ways; c is the
    // head, so its removal also has to move TextureHead and clear a's Prev.
    Graphics::DisposeTexture(b);
    EXPECT_EQ(c->Next, a);
    EXPECT_EQ(a->Prev, c);
    Graphics::DisposeTexture(c);
    EXPECT_EQ(Graphics::TextureHead, a);
    EXPECT_EQ(a->Prev, nullptr);
    EXPECT_EQ(Calls(), (Strings{"CreateTexture(372645892, 0, 4, 4)", "CreateTexture(372645892, 0, 4, 4)",
                           "CreateTexture(372645892, 0, 4, 4)", "DisposeTexture(T2)", "DisposeTexture(T3)"}));
    // a is left for Dispose, which frees what is still listed.
}

TEST_F(RecordedGraphics, TexturesMadeWithoutTheBackEndStayInMemory) {
    Graphics::NoInternalTextures = true;
    Texture* t = MakeHardware();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->DriverData, nullptr);
    EXPECT_EQ(t->ID, 0u);
    EXPECT_EQ(Graphics::TextureHead, t);
    uint32 pixels[16] = {7};
    // The answer 1 means only the copy in memory was written; with a back-end copy the result is 0
    // for success. The pitch is in bytes: 4 pixels of 4 bytes make 16.
    EXPECT_EQ(Graphics::UpdateTexture(t, NULL, pixels, 16), 1);
    EXPECT_EQ(t->Pixels[0], 7u);
    // Clearing the flag while t lives shows that the texture's own missing driver data decides,
    // not the flag's current value.
    Graphics::NoInternalTextures = false;
    EXPECT_EQ(Graphics::UpdateTexture(t, NULL, pixels, 16), 1) << "still no back-end copy to update";
    Graphics::DisposeTexture(t);
    EXPECT_TRUE(Calls().empty()) << RecordingBackend::Text();
    EXPECT_EQ(Graphics::TextureHead, nullptr);
}

TEST_F(RecordedGraphics, TextureSizesAreCheckedBeforeAnythingIsMade) {
    struct Case {
        bool cpuOnly;
        uint32 width, height;
        const char* message;
    } cases[] = {
        {false, 4097, 1, "Texture of 4097 x 1 pixels is larger than the renderer's largest, 4096 x 4096!"},
        {false, 16, 5000, "Texture of 16 x 5000 pixels is larger than the renderer's largest, 4096 x 4096!"},
        {false, 0, 16, "Cannot make a texture of 0 x 16 pixels!"},
        // 2^64 words: a 32-bit product would be 1, a 64-bit one overflows.
        {true, 0xFFFFFFFF, 0xFFFFFFFF, "Cannot make a texture of 4294967295 x 4294967295 pixels!"},
        {true, 0x80000000, 0x80000000, "Cannot make a texture of 2147483648 x 2147483648 pixels!"},
    };
    // The renderer's limit binds only textures with a back-end copy; CPU-only ones are refused
    // when their size overflows. In the last case 2^31 x 2^31 is 2^62 pixels, and at 4 bytes each
    // that is 2^64 bytes, which wraps to 0 in 64 bits.
    for (const Case& c : cases) {
        Graphics::NoInternalTextures = c.cpuOnly;
        LogCapture log;
        EXPECT_EQ(MakeHardware(c.width, c.height), nullptr) << c.width << " x " << c.height;
        EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    }
    EXPECT_EQ(Graphics::TextureHead, nullptr);
    EXPECT_EQ(Calls(), Strings{"CreateTexture(372645892, 0, 0, 16)"}) << "only sizes within the maximum reach it";
    Graphics::NoInternalTextures = false;
    // The limit is inclusive: 4096 itself is accepted.
    Texture* largest = MakeHardware(4096, 1);
    EXPECT_NE(largest, nullptr);
}

TEST_F(RecordedGraphics, UpdatesCopyRowsByThePitchGivenAndAnAreaOnlyItsOwnPixels) {
    Texture* t = MakeHardware(2, 2);
    // Rows of 3 words, of which the texture takes 2.
    uint32 pixels[6] = {1, 2, 99, 3, 4, 99};
    // The source advances 12 bytes a row and the texture 8, so a copy that ignored the pitch would
    // let a 99 in.
    EXPECT_EQ(Graphics::UpdateTexture(t, NULL, pixels, 12), 0);
    EXPECT_EQ(std::vector<uint32>(t->Pixels, t->Pixels + 4), (std::vector<uint32>{1, 2, 3, 4}));
    EXPECT_EQ(Calls().back(), "UpdateTexture(T1, null, ptr, 12)");

    // An area's pixels are the area's only: a buffer of just its size is
    // read, never past its end, and the rest of the texture stays.
    Texture* area = MakeHardware(4, 3);
    std::vector<uint32> block = {5, 6, 7, 8};
    // In a texture 4 wide, the area's rows start at index 1 x 4 + 1 = 5 and 2 x 4 + 1 = 9, so the
    // block's first row fills indices 5 and 6 and its second 9 and 10.
    SDL_Rect part = {1, 1, 2, 2};
    EXPECT_EQ(Graphics::UpdateTexture(area, &part, block.data(), 8), 0);
    EXPECT_EQ(std::vector<uint32>(area->Pixels, area->Pixels + 12),
        (std::vector<uint32>{0, 0, 0, 0, 0, 5, 6, 0, 0, 7, 8, 0}));
    // An area that hangs off the texture's corner: only the part inside.
    std::vector<uint32> corner = {1, 2, 3, 4};
    // Of the area's four pixels only column 0, row 2 lies inside, at index 8. It takes the
    // source's second word, so clipping the left edge must also skip a source column; index 9
    // keeps the 7 written before.
    SDL_Rect off = {-1, 2, 2, 2};
    EXPECT_EQ(Graphics::UpdateTexture(area, &off, corner.data(), 8), 0);
    EXPECT_EQ(area->Pixels[8], 2u);
    EXPECT_EQ(area->Pixels[9], 7u);

    Texture* made = Graphics::CreateTextureFromPixels(2, 1, pixels, 8);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Pixels[1], 2u);
    EXPECT_EQ(Calls().back(), "UpdateTexture(T3, null, ptr, 8)");
}

// ---------------------------------------------------------------------------
// Palettes and conversions

TEST(TextureRecord, ConvertToRGBALooksIndicesUpInsideThePalette) {
    LooseTexture plain(2, 1, {5, 6});
    EXPECT_FALSE(plain.T->ConvertToRGBA()) << "not paletted";
    EXPECT_EQ(plain.Pixels(), (std::vector<uint32>{5, 6}));

    // Indices 0 (stays transparent), inside the 3 colours, past them within
    // the 256 padded entries, and past 256 altogether.
    LooseTexture t(5, 1, {0, 1, 2, 200, 70000});
    t.T->SetPalette(PaletteOf({0xFF111111, 0xFF222222, 0xFF333333}), 3);
    EXPECT_TRUE(t.T->Paletted);
    EXPECT_EQ(t.T->NumPaletteColors, 3u);
    EXPECT_EQ(t.T->PaletteColors[255], 0u) << "padded to 256 entries";
    EXPECT_TRUE(t.T->ConvertToRGBA());
    EXPECT_EQ(t.Pixels(), (std::vector<uint32>{0, 0xFF222222, 0xFF333333, 0, 0}));
    EXPECT_FALSE(t.T->Paletted);
    EXPECT_EQ(t.T->PaletteColors, nullptr);
}

TEST(TextureRecord, ConvertToPaletteMapsTransparentPixelsToIndexZero) {
    uint32 palette[3] = {0xFF000000, 0xFFFF0000, 0xFF0000FF};
    // Alpha 0 alone decides transparency: 0x00FF0000 becomes 0 despite its red, while alpha 1 in
    // 0x01FE0101 is enough to be matched to the red entry. 0xFF0000F0 has no exact entry and takes
    // the nearest, blue.
    LooseTexture t(5, 1, {0x00FF0000, 0x01FE0101, 0xFF0000F0, 0xFFFF0000, 0x00000000});
    EXPECT_TRUE(t.T->ConvertToPalette(palette, 3));
    EXPECT_EQ(t.Pixels(), (std::vector<uint32>{0, 1, 2, 1, 0}));
    EXPECT_TRUE(t.T->Paletted);
    EXPECT_EQ(t.T->PaletteColors, nullptr) << "the palette is not stored";
}

TEST(TextureRecord, CopyWritesOnlyTheOverlap) {
    std::vector<uint32> source(8);
    for (int i = 0; i < 8; i++)
        source[i] = i + 1;
    LooseTexture small(4, 2, source);
    LooseTexture large(8, 8);
    // The copy is clipped to the smaller texture, and each side steps by its own width: the
    // source's second row starts at index 4 and lands at 8.
    large.T->Copy(small.T);
    std::vector<uint32> pixels = large.Pixels();
    EXPECT_EQ(std::vector<uint32>(pixels.begin(), pixels.begin() + 4), (std::vector<uint32>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint32>(pixels.begin() + 8, pixels.begin() + 12), (std::vector<uint32>{5, 6, 7, 8}));
    EXPECT_EQ(pixels[4], 0u);
    EXPECT_EQ(pixels[16], 0u);
    large.T->Pixels[8] = 42;
    small.T->Copy(large.T);
    EXPECT_EQ(small.Pixels()[4], 42u) << "the larger source's second row, at its own stride";
}

TEST_F(RecordedGraphics, ConversionsReportOneWhenTheUploadWorked) {
    Texture* t = MakeHardware(4, 2);
    t->Pixels[0] = 0xFFE00000;
    RecordingBackend::Forget();

    // These report success as 1, the reverse of UpdateTexture, whose 0 from the back end means it
    // worked. Going to a palette takes an upload of the indices and then the palette; going back
    // takes the upload alone.
    EXPECT_EQ(Graphics::ConvertTextureToPalette(t, 0), 1);
    EXPECT_EQ(t->Pixels[0], 0xE0u) << "nearest of the default palette";
    EXPECT_EQ(t->NumPaletteColors, 256u);
    EXPECT_EQ(Graphics::ConvertTextureToRGBA(t), 1);
    EXPECT_EQ(t->Pixels[0], 0xFFE00000u);
    // The real row length goes to the back end: the static texture's Pitch
    // field is 0.
    EXPECT_EQ(Calls(), (Strings{"UpdateTexture(T1, null, ptr, 16)", "SetTexturePalette(T1, ptr, 256)",
                           "UpdateTexture(T1, null, ptr, 16)"}));

    RecordingBackend::Results[GraphicsSlot_UpdateTexture] = -1;
    EXPECT_EQ(Graphics::ConvertTextureToPalette(t, 1), 0) << "a failed upload";
    EXPECT_EQ(Graphics::ConvertTextureToRGBA(t), 0);
    EXPECT_EQ(Graphics::ConvertTextureToPalette(t, 256), 0) << "no such palette";
    EXPECT_EQ(Graphics::ConvertTextureToPalette(NULL, 0), 0);

    // The forced -1 is still in place, yet both conversions succeed: without a back-end copy there
    // is no upload to fail.
    Graphics::NoInternalTextures = true;
    Texture* cpu = MakeHardware(1, 1);
    EXPECT_EQ(Graphics::ConvertTextureToPalette(cpu, 5), 1);
    EXPECT_EQ(Graphics::ConvertTextureToRGBA(cpu), 1);
}

TEST_F(RecordedGraphics, TexturePalettesStayWithTheTexture) {
    Texture* t = MakeHardware(1, 1);
    RecordingBackend::Forget();
    EXPECT_EQ(Graphics::SetTexturePalette(t, PaletteOf({1, 2}), 2), 0) << "the back end's answer";
    EXPECT_EQ(Calls(), Strings{"SetTexturePalette(T1, ptr, 2)"});
    EXPECT_EQ(t->PaletteColors[1], 2u);
    // With this slot empty the texture's own palette is still changed, and the answer is then 1. A
    // null palette of 0 colours ends the paletted state.
    Graphics::Internal.SetTexturePalette = NULL;
    EXPECT_EQ(Graphics::SetTexturePalette(t, NULL, 0), 1);
    EXPECT_FALSE(t->Paletted);
}

// ---------------------------------------------------------------------------
// The sprite-sheet cache

TEST_F(RecordedGraphics, SheetCacheCountsItsUsersAndFreesWithTheLast) {
    Texture* first = MakeHardware();
    Texture* second = MakeHardware();
    TextureReference* reference = Graphics::AddSpriteSheet("Sprites/Sheet.png", first);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->References, 1);
    // Adding a known name counts one more user and hands back the existing entry. The second
    // texture is not taken into the cache, so it stays on the list and outlives the sheet.
    EXPECT_EQ(Graphics::AddSpriteSheet("Sprites/Sheet.png", second), reference);
    EXPECT_EQ(reference->SheetTexture, first) << "the first texture is kept";
    EXPECT_EQ(reference->References, 2);
    // A lookup that finds the sheet also takes a reference, so it needs its own
    // DisposeSpriteSheet.
    EXPECT_EQ(Graphics::GetSpriteSheet("Sprites/Sheet.png"), reference);
    EXPECT_EQ(reference->References, 3);
    EXPECT_EQ(Graphics::GetSpriteSheet("Sprites/Other.png"), nullptr);
    RecordingBackend::Forget();

    Graphics::DisposeSpriteSheet("Sprites/Sheet.png");
    Graphics::DisposeSpriteSheet("Sprites/Sheet.png");
    Graphics::DisposeSpriteSheet("Sprites/Other.png");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Graphics::SpriteSheetTextureMap.size(), 1u);
    Graphics::DisposeSpriteSheet("Sprites/Sheet.png");
    EXPECT_EQ(Calls(), Strings{"DisposeTexture(T1)"});
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
    EXPECT_EQ(Graphics::TextureHead, second);
}

TEST_F(RecordedGraphics, DeletingTheSheetMapDisposesEveryTexture) {
    Graphics::AddSpriteSheet("A", MakeHardware());
    Graphics::AddSpriteSheet("B", MakeHardware());
    // Raises B to two references, which DeleteSpriteSheetMap disregards: B's texture is disposed
    // once all the same.
    Graphics::GetSpriteSheet("B");
    RecordingBackend::Forget();
    Graphics::DeleteSpriteSheetMap();
    EXPECT_EQ(Calls(), (Strings{"DisposeTexture(T1)", "DisposeTexture(T2)"})) << "in name order";
    EXPECT_TRUE(Graphics::SpriteSheetTextureMap.empty());
    EXPECT_EQ(Graphics::TextureHead, nullptr);
}

TEST(TextureReferenceCount, ReleasingMoreThanWasTakenEndsTheProgram) {
    // A new reference already counts its creator: 1, then 2 after AddRef. TakeRef returns true
    // when it reaches 0, and the next call finds nothing left to give back.
    TextureReference reference(NULL);
    reference.AddRef();
    EXPECT_FALSE(reference.TakeRef());
    EXPECT_TRUE(reference.TakeRef());
    // The reason is logged on standard output.
    EXPECT_EXIT(reference.TakeRef(), testing::ExitedWithCode(255), "");
}

// ---------------------------------------------------------------------------
// Script-held textures

TEST_F(RecordedGraphics, GameTexturesOwnADrawTargetAndViewTexturesNothing) {
    {
        // The inner block ends the object's life before the calls are compared, since its
        // destructor makes the DisposeTexture call.
        GameTexture held(32, 16, 1);
        ASSERT_NE(held.GetTexture(), nullptr);
        EXPECT_EQ(held.GetTexture()->Access, (uint32)SDL_TEXTUREACCESS_TARGET);
        EXPECT_EQ(held.GetID(), 1u);
        EXPECT_EQ(held.UnloadPolicy, 1);
    }
    EXPECT_EQ(Calls(), (Strings{"CreateTexture(372645892, 2, 32, 16)", "DisposeTexture(T1)"}));
    EXPECT_EQ(Graphics::TextureHead, nullptr);

    GameTexture empty;
    EXPECT_EQ(empty.GetID(), 0u);
    struct Case {
        int view;
        // A view's ID is 0xFFFFFFFF minus its index, so 3 gives 0xFFFFFFFC. Counting down from the
        // top keeps these IDs away from the back end's, which count up from 1.
        uint32 id;
    } cases[] = {{0, 0xFFFFFFFF}, {3, 0xFFFFFFFC}, {7, 0xFFFFFFF8}, {9, 0xFFFFFFF6}};
    for (const Case& c : cases) {
        GameTexture* view = new ViewTexture(c.view);
        EXPECT_EQ(view->GetID(), c.id);
        EXPECT_EQ(view->GetTexture(), nullptr);
        EXPECT_FALSE(view->Owned);
        delete view;
    }
}

} // namespace
