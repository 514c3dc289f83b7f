#ifndef ENGINE_RENDERING_SDL2_SDL2RENDERER_H
#define ENGINE_RENDERING_SDL2_SDL2RENDERER_H

// The back end that draws through SDL2's 2D renderer. It draws textures,
// sprites and sprite parts, nothing else: shapes and lines draw nothing,
// tint, scale, rotation, shaders, 3D and stencil are not applied, and the
// clear colour stays transparent black. Positions are viewport pixels
// times RenderScale; the model-view matrix and projections do not apply.
//
// Each GRAPHICS_OPERATION fills its slot of the back-end table
// (SetGraphicsFunctions).

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/GraphicsFunctions.h>

#include <SDL.h>

class ISprite;
class Matrix4x4;
struct Texture;

class SDL2Renderer {
public:
    static float RenderScale; // output pixels per window point

    static void SetGraphicsFunctions();

    GRAPHICS_OPERATION(Init);
    GRAPHICS_OPERATION(GetWindowFlags);
    GRAPHICS_OPERATION(SetVSync);
    GRAPHICS_OPERATION(Dispose);

    GRAPHICS_OPERATION(CreateTexture);
    GRAPHICS_OPERATION(LockTexture);
    GRAPHICS_OPERATION(UpdateTexture);
    GRAPHICS_OPERATION(UpdateTextureYUV);
    GRAPHICS_OPERATION(UnlockTexture);
    GRAPHICS_OPERATION(DisposeTexture);

    GRAPHICS_OPERATION(UseShader);
    GRAPHICS_OPERATION(SetUniformTexture);
    GRAPHICS_OPERATION(SetUniformF);
    GRAPHICS_OPERATION(SetUniformI);

    GRAPHICS_OPERATION(UpdateViewport);
    GRAPHICS_OPERATION(UpdateClipRect);
    GRAPHICS_OPERATION(UpdateOrtho);
    GRAPHICS_OPERATION(UpdatePerspective);
    GRAPHICS_OPERATION(UpdateProjectionMatrix);
    GRAPHICS_OPERATION(MakePerspectiveMatrix);

    GRAPHICS_OPERATION(Clear);
    GRAPHICS_OPERATION(Present);
    GRAPHICS_OPERATION(SetRenderTarget);
    GRAPHICS_OPERATION(UpdateWindowSize);

    GRAPHICS_OPERATION(SetBlendColor);
    GRAPHICS_OPERATION(SetBlendMode);
    // Factor numbers outside 0..9 count as ZERO.
    static SDL_BlendMode GetCustomBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
    GRAPHICS_OPERATION(SetTintColor);
    GRAPHICS_OPERATION(SetTintMode);
    GRAPHICS_OPERATION(SetTintEnabled);
    GRAPHICS_OPERATION(SetLineWidth);

    GRAPHICS_OPERATION(StrokeLine);
    GRAPHICS_OPERATION(StrokeCircle);
    GRAPHICS_OPERATION(StrokeEllipse);
    GRAPHICS_OPERATION(StrokeRectangle);
    GRAPHICS_OPERATION(FillCircle);
    GRAPHICS_OPERATION(FillEllipse);
    GRAPHICS_OPERATION(FillTriangle);
    GRAPHICS_OPERATION(FillRectangle);

    // A negative destination width or height mirrors the texture and
    // covers the same pixels as the positive size from x + w (or y + h).
    GRAPHICS_OPERATION(DrawTexture);
    GRAPHICS_OPERATION(DrawSprite);
    GRAPHICS_OPERATION(DrawSpritePart);
    GRAPHICS_OPERATION(MakeFrameBufferID);

    // Not slots. CopyScreen reads width x height pixels of the current
    // target from its top-left corner in Graphics::PreferredPixelFormat;
    // GetMetalSize gives the renderer's output size.
    static void CopyScreen(void* pixels, int width, int height);
    static void GetMetalSize(int* width, int* height);
};

#endif /* ENGINE_RENDERING_SDL2_SDL2RENDERER_H */
