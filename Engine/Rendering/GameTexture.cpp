// Textures held by script objects.

#include <Engine/Rendering/GameTexture.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/Texture.h>

GameTexture::GameTexture() {}

GameTexture::GameTexture(uint32 width, uint32 height, int unloadPolicy) {
    HeldTexture = Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    UnloadPolicy = unloadPolicy;
}

GameTexture::~GameTexture() {
    if (Owned && HeldTexture)
        Graphics::DisposeTexture(HeldTexture);
}

Texture* GameTexture::GetTexture() {
    return HeldTexture;
}

uint32 GameTexture::GetID() {
    return HeldTexture ? HeldTexture->ID : 0;
}
