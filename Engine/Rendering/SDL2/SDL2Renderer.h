#ifndef ENGINE_RENDERING_SDL2_SDL2RENDERER_H
#define ENGINE_RENDERING_SDL2_SDL2RENDERER_H

// The back end that draws through SDL2's 2D renderer. It draws textures,
// sprites and sprite parts, nothing else: shapes and lines draw nothing,
// tint, scale, rotation, shaders, 3D and stencil are not applied, and the
// clear colour stays transparent black. Positions are viewport pixels
// times RenderScale; the model-view matrix and projections do not apply.
//
// SetGraphicsFunctions fills the back-end table with its operations.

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

    // The operations of the back-end table. DrawTexture with a negative
    // destination width or height mirrors the texture and covers the same
    // pixels as the positive size from x + w (or y + h).
    GRAPHICS_OPERATIONS
    // The slots it leaves empty: texture palettes, the global palette,
    // reading the frame back, 3D, freeing a sprite's frame data, the
    // stencil and depth testing.
    static constexpr GraphicsSlotIndex EmptySlots[] = {GraphicsSlot_SetTexturePalette,
        GraphicsSlot_UpdateGlobalPalette, GraphicsSlot_ReadFramebuffer, GraphicsSlot_DrawPolygon3D,
        GraphicsSlot_DrawSceneLayer3D, GraphicsSlot_DrawModel, GraphicsSlot_DrawModelSkinned,
        GraphicsSlot_DrawVertexBuffer, GraphicsSlot_BindVertexBuffer, GraphicsSlot_UnbindVertexBuffer,
        GraphicsSlot_BindScene3D, GraphicsSlot_ClearScene3D, GraphicsSlot_DrawScene3D,
        GraphicsSlot_CreateVertexBuffer, GraphicsSlot_DeleteVertexBuffer, GraphicsSlot_DeleteFrameBufferID,
        GraphicsSlot_SetStencilEnabled, GraphicsSlot_IsStencilEnabled, GraphicsSlot_SetStencilTestFunc,
        GraphicsSlot_SetStencilPassFunc, GraphicsSlot_SetStencilFailFunc, GraphicsSlot_SetStencilValue,
        GraphicsSlot_SetStencilMask, GraphicsSlot_ClearStencil, GraphicsSlot_SetDepthTesting};

    // Factor numbers outside 0..9 count as ZERO.
    static SDL_BlendMode GetCustomBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);

    // Not slots. CopyScreen reads width x height pixels of the current
    // target from its top-left corner in Graphics::PreferredPixelFormat;
    // GetMetalSize gives the renderer's output size.
    static void CopyScreen(void* pixels, int width, int height);
    static void GetMetalSize(int* width, int* height);
};

#endif /* ENGINE_RENDERING_SDL2_SDL2RENDERER_H */
