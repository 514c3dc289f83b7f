// The front end's texture operations: which side makes a texture, keeping
// the CPU copy and the back end's copy in step, the texture list, and the
// sprite-sheet cache.

#include <Engine/Graphics.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/TextureReference.h>

#include <algorithm>

// Textures are made in memory only while the software table draws or
// NoInternalTextures is set.
static bool CPUOnlyMode() {
    return Graphics::GfxFunctions != &Graphics::Internal || Graphics::NoInternalTextures;
}

// The table that keeps the texture's back-end copy: the hardware back end
// for a texture it made (which has driver data) whichever table is active,
// none for a CPU-only one, which no back end could take.
static GraphicsFunctions* OwnerOf(Texture* texture) {
    return texture && texture->DriverData ? &Graphics::Internal : NULL;
}

// Uploads the texture's own pixels to the back end that made it. 1 when
// that worked or there is none; every back end reports success as 0.
static int UploadOwnPixels(Texture* texture) {
    GraphicsFunctions* owner = OwnerOf(texture);
    if (!owner)
        return 1;
    // The real row length: a static texture's Pitch field is 0.
    return owner->UpdateTexture(texture, NULL, texture->Pixels, (int)(texture->Width * sizeof(uint32))) == 0;
}

Texture* Graphics::CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height) {
    Texture* texture;
    if (CPUOnlyMode()) {
        texture = Texture::New(format, access, width, height);
    }
    else {
        if (width > MaxTextureWidth || height > MaxTextureHeight) {
            Log::Print(Log::LOG_ERROR, "Texture of %u x %u pixels is larger than the renderer's largest, %u x %u!",
                width, height, MaxTextureWidth, MaxTextureHeight);
            return NULL;
        }
        texture = GfxFunctions->CreateTexture(format, access, width, height);
    }
    if (!texture)
        return NULL;

    texture->Prev = NULL;
    texture->Next = TextureHead;
    if (TextureHead)
        TextureHead->Prev = texture;
    TextureHead = texture;
    return texture;
}

Texture* Graphics::CreateTextureFromPixels(uint32 width, uint32 height, void* pixels, int pitch) {
    Texture* texture = CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
    if (texture)
        UpdateTexture(texture, NULL, pixels, pitch);
    return texture;
}

Texture* Graphics::CreateTextureFromSurface(SDL_Surface* surface) {
    if (!surface)
        return NULL;
    Texture* texture = CreateTexture(surface->format->format, SDL_TEXTUREACCESS_STATIC, surface->w, surface->h);
    GraphicsFunctions* owner = OwnerOf(texture);
    if (owner)
        owner->UpdateTexture(texture, NULL, surface->pixels, surface->pitch);
    return texture;
}

int Graphics::UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch) {
    if (!texture)
        return 0;
    if (pixels && pixels != texture->Pixels) {
        // The pixels hold the area only (the whole texture without one),
        // at the pitch given; the part of the area outside the texture is
        // passed over, never read past.
        int64 left = 0, top = 0, width = texture->Width, height = texture->Height;
        if (area) {
            left = area->x;
            top = area->y;
            width = area->w;
            height = area->h;
        }
        int64 x0 = std::max<int64>(left, 0), y0 = std::max<int64>(top, 0);
        int64 x1 = std::min<int64>(left + width, texture->Width), y1 = std::min<int64>(top + height, texture->Height);
        if (x0 < x1 && y0 < y1) {
            size_t areaRowBytes = (size_t)width * sizeof(uint32);
            size_t stride = pitch > 0 && (size_t)pitch > areaRowBytes ? (size_t)pitch : areaRowBytes;
            size_t rowBytes = (size_t)(x1 - x0) * sizeof(uint32);
            for (int64 y = y0; y < y1; y++) {
                const uint8* source = (const uint8*)pixels + (size_t)(y - top) * stride + (size_t)(x0 - left) * 4;
                memcpy(texture->Pixels + (size_t)y * texture->Width + (size_t)x0, source, rowBytes);
            }
        }
    }
    GraphicsFunctions* owner = OwnerOf(texture);
    if (!owner)
        return 1;
    return owner->UpdateTexture(texture, area, pixels, pitch);
}

int Graphics::LockTexture(Texture* texture, void** pixels, int* pitch) {
    GraphicsFunctions* owner = OwnerOf(texture);
    return owner ? owner->LockTexture(texture, pixels, pitch) : 1;
}

void Graphics::UnlockTexture(Texture* texture) {
    GraphicsFunctions* owner = OwnerOf(texture);
    if (owner)
        owner->UnlockTexture(texture);
}

int Graphics::UpdateYUVTexture(Texture* texture, SDL_Rect* area, uint8* planeY, int pitchY, uint8* planeU,
    int pitchU, uint8* planeV, int pitchV) {
    GraphicsFunctions* owner = OwnerOf(texture);
    if (!owner)
        return GfxFunctions->UpdateTextureYUV ? 1 : 0;
    if (!owner->UpdateTextureYUV)
        return 0;
    return owner->UpdateTextureYUV(texture, area, planeY, pitchY, planeU, pitchU, planeV, pitchV);
}

int Graphics::SetTexturePalette(Texture* texture, void* colors, uint32 count) {
    if (!texture)
        return 0;
    texture->SetPalette((uint32*)colors, count);
    GraphicsFunctions* owner = OwnerOf(texture);
    // The texture's own array: padding may have moved the caller's.
    if (owner && owner->SetTexturePalette)
        return owner->SetTexturePalette(texture, texture->PaletteColors, texture->NumPaletteColors);
    return 1;
}

int Graphics::ConvertTextureToRGBA(Texture* texture) {
    if (!texture)
        return 0;
    texture->ConvertToRGBA();
    return UploadOwnPixels(texture);
}

int Graphics::ConvertTextureToPalette(Texture* texture, uint32 paletteNumber) {
    if (!texture || paletteNumber >= PALETTE_COUNT)
        return 0;
    uint32* colors = (uint32*)Memory::TrackedMalloc("Texture::Colors", PALETTE_SIZE * sizeof(uint32));
    if (!colors)
        return 0;
    memcpy(colors, PaletteColors[paletteNumber], PALETTE_SIZE * sizeof(uint32));
    texture->ConvertToPalette(colors, PALETTE_SIZE);
    texture->SetPalette(colors, PALETTE_SIZE);

    GraphicsFunctions* owner = OwnerOf(texture);
    if (!owner)
        return 1;
    int result = UploadOwnPixels(texture);
    if (!result)
        return 0;
    if (owner->SetTexturePalette)
        return result | owner->SetTexturePalette(texture, texture->PaletteColors, texture->NumPaletteColors);
    return result;
}

void Graphics::DisposeTexture(Texture* texture) {
    if (!texture)
        return;
    GraphicsFunctions* owner = OwnerOf(texture);
    if (owner)
        owner->DisposeTexture(texture);

    if (texture->Next)
        texture->Next->Prev = texture->Prev;
    if (texture->Prev)
        texture->Prev->Next = texture->Next;
    else if (TextureHead == texture)
        TextureHead = texture->Next;
    if (PaletteTexture == texture)
        PaletteTexture = NULL;

    texture->Dispose();
    Memory::Free(texture);
}

// ---------------------------------------------------------------------------
// The sprite-sheet cache

TextureReference* Graphics::GetSpriteSheet(const char* name) {
    if (!name)
        return NULL;
    auto found = SpriteSheetTextureMap.find(name);
    if (found == SpriteSheetTextureMap.end())
        return NULL;
    found->second->AddRef();
    return found->second;
}

TextureReference* Graphics::AddSpriteSheet(const char* name, Texture* texture) {
    if (!name)
        return NULL;
    if (SpriteSheetTextureMap.count(name))
        return GetSpriteSheet(name);
    TextureReference* reference = new TextureReference(texture);
    SpriteSheetTextureMap[name] = reference;
    return reference;
}

void Graphics::DisposeSpriteSheet(const char* name) {
    if (!name)
        return;
    auto found = SpriteSheetTextureMap.find(name);
    if (found == SpriteSheetTextureMap.end())
        return;
    TextureReference* reference = found->second;
    if (!reference->TakeRef())
        return;
    DisposeTexture(reference->SheetTexture);
    SpriteSheetTextureMap.erase(found);
    delete reference;
}

void Graphics::DeleteSpriteSheetMap() {
    for (auto& entry : SpriteSheetTextureMap) {
        DisposeTexture(entry.second->SheetTexture);
        delete entry.second;
    }
    SpriteSheetTextureMap.clear();
}
