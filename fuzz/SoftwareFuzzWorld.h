#ifndef FUZZ_SOFTWAREFUZZWORLD_H
#define FUZZ_SOFTWAREFUZZWORLD_H

// What the software renderer's fuzz targets draw with: the software table
// as the active back end, a quiet log, an identity transform, a small
// target whose neighbours the address sanitizer watches, and a sheet of
// opaque and transparent texels to draw from.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>

struct SoftwareFuzzWorld {
    Texture* Target;
    Texture* Sheet;

    SoftwareFuzzWorld() {
        Log::SetLogLevel(Log::LOG_ERROR + 1);
        SoftwareRenderer::SetGraphicsFunctions();
        Graphics::ModelViewMatrix = Matrix4x4::Create();
        Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
        Target = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 40, 30);
        Sheet = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 32, 16);
        for (uint32 i = 0; i < 32 * 16; i++)
            Sheet->Pixels[i] = i % 5 ? 0xFF000000 | i * 977 : 0;
        Graphics::CurrentRenderTarget = Target;
    }
};

#endif
