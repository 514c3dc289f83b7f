// Reads outside bytes as a sprite animation file, beside a 16 x 16 sheet
// "Sprites/Sheet.png" that names may point at. A sprite that loads must
// keep the invariants drawing relies on (every sheet number names a slot,
// every frame on a loaded sheet lies inside it, every frame has the file's
// hitboxes) and must save again; one that fails must hold nothing, and
// every sheet must be given back when it goes.

#include "FuzzPack.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Graphics.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/ImageFormats/ImageFormat.h>

// An 8-bit grey 16 x 16 PNG, every pixel 0x80.
static std::string SheetPNG() {
    static const uint8 png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x98, 0xA0,
        0xBD, 0x00, 0x00, 0x00, 0x0F, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0x68, 0x40, 0x03, 0x0C, 0x23, 0x5B,
        0x00, 0x00, 0x05, 0x0C, 0x80, 0x01, 0xE3, 0x33, 0x59, 0x8A, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44,
        0xAE, 0x42, 0x60, 0x82};
    return std::string((const char*)png, sizeof png);
}

static void CheckLoaded(ISprite* sprite) {
    FUZZ_CHECK(sprite->Spritesheets.size() == sprite->SpritesheetFilenames.size());
    // A text of 255 bytes without a zero, or a sheet name that grew by its
    // folder, is longer than a length byte can count with its zero.
    bool writable = true;
    for (const char* name : sprite->SpritesheetFilenames)
        writable = writable && strlen(name) <= 254;
    int32 frames = 0;
    for (const Animation& animation : sprite->Animations) {
        FUZZ_CHECK(animation.Name != NULL);
        writable = writable && strlen(animation.Name) <= 254;
        FUZZ_CHECK(animation.FrameCount == (int32)animation.Frames.size());
        for (const AnimFrame& frame : animation.Frames) {
            FUZZ_CHECK(frame.SheetNumber >= 0 && (size_t)frame.SheetNumber < sprite->Spritesheets.size());
            Texture* sheet = sprite->GetSheet(frame);
            if (sheet) {
                FUZZ_CHECK(frame.X + frame.Width <= (int32)sheet->Width);
                FUZZ_CHECK(frame.Y + frame.Height <= (int32)sheet->Height);
            }
            FUZZ_CHECK(frame.BoxCount == sprite->CollisionBoxCount);
            FUZZ_CHECK(frame.BoxCount == 0 || frame.Boxes != NULL);
        }
        frames += (int32)animation.Frames.size();
    }
    FUZZ_CHECK(frames == sprite->FrameCount);
    // Whatever else was read from the file's fields fits them again.
    FUZZ_CHECK(sprite->SaveAnimation("/dev/null") == writable);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Log::LogLevel = 3; // the reader's error lines would flood the output
    ImageFormat::MaxPixels = 1 << 16;
    // Sheets become textures on the CPU only: no back end is started.
    Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
    UsePack({{"Sprites/Fuzz.bin", std::string((const char*)data, size)}, {"Sprites/Sheet.png", SheetPNG()}});

    ISprite* sprite = new ISprite("Sprites/Fuzz.bin");
    if (sprite->LoadFailed) {
        FUZZ_CHECK(sprite->Animations.empty() && sprite->Spritesheets.empty() && sprite->FrameCount == 0);
        FUZZ_CHECK(Graphics::SpriteSheetTextureMap.empty());
    }
    else
        CheckLoaded(sprite);
    delete sprite;
    FUZZ_CHECK(Graphics::SpriteSheetTextureMap.empty());
    FUZZ_CHECK(Graphics::TextureHead == NULL);

    ResourceManager::Dispose();
    return 0;
}
