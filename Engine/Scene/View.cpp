// A view's size and its stencil buffer, one byte per draw-target pixel.

#include <Engine/Scene/View.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Math/Math.h>
#include <Engine/Rendering/Texture.h>

void View::SetSize(float width, float height) {
    Width = width;
    Height = height;
    Stride = Math::CeilPOT(SaturateCast<int>(width));
    if (UseStencil)
        ReallocStencil();
}

void View::ReallocStencil() {
    if (!DrawTarget)
        return;
    uint64 size = (uint64)DrawTarget->Width * DrawTarget->Height;
    if (StencilBuffer && StencilBufferSize >= size)
        return;
    if (size > SIZE_MAX) {
        Log::Print(Log::LOG_ERROR, "A stencil buffer of %llu bytes does not fit in memory!", (unsigned long long)size);
        return;
    }
    // Freed and made anew: the old bytes are cleared anyway.
    Memory::Free(StencilBuffer);
    StencilBuffer = (uint8*)Memory::TrackedCalloc("View::StencilBuffer", (size_t)size, 1);
    StencilBufferSize = StencilBuffer ? size : 0;
    if (!StencilBuffer && size)
        Log::Print(Log::LOG_ERROR, "Could not allocate a stencil buffer of %llu bytes!", (unsigned long long)size);
}

void View::SetStencilEnabled(bool enabled) {
    UseStencil = enabled;
    if (enabled)
        ReallocStencil();
}

void View::ClearStencil() {
    if (StencilBuffer)
        memset(StencilBuffer, 0, (size_t)StencilBufferSize);
}

void View::DeleteStencil() {
    Memory::Free(StencilBuffer);
    StencilBuffer = NULL;
    StencilBufferSize = 0;
}
