// A view's size and its stencil buffer: one byte per pixel of its draw
// target, grown on demand and kept until the view lets it go.

#include <Engine/Scene/View.h>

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
    if (size > SIZE_MAX)
        return;
    uint8* buffer = (uint8*)Memory::Realloc(StencilBuffer, (size_t)size);
    if (!buffer)
        return; // the old buffer and its size stay valid
    StencilBuffer = buffer;
    StencilBufferSize = size;
    memset(StencilBuffer, 0, (size_t)size);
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
