#ifndef ENGINE_RENDERING_SDL2_SDL2RENDERER_H
#define ENGINE_RENDERING_SDL2_SDL2RENDERER_H

// The back end that draws through SDL2's 2D renderer. It draws textures,
// sprites and sprite parts, nothing else: shapes and lines draw nothing,
// tint, scale, rotation, shaders, 3D and stencil are not applied, and the
// clear colour stays transparent black. Positions are viewport pixels
// times RenderScale; the model-view matrix and projections do not apply.
//
// Each static function whose name is a slot of the back-end table fills
// that slot (SetGraphicsFunctions).

#include <Engine/Includes/Standard.h>

#include <SDL.h>

class ISprite;
class Matrix4x4;
struct Texture;

class SDL2Renderer {
public:
    static float RenderScale; // output pixels per window point

    static void SetGraphicsFunctions();

    static void Init();
    static uint32 GetWindowFlags();
    static void SetVSync(bool enabled);
    static void Dispose();

    static Texture* CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height);
    static int LockTexture(Texture* texture, void** pixels, int* pitch);
    static int UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch);
    static int UpdateTextureYUV(Texture* texture, SDL_Rect* area, uint8* planeY, int pitchY, uint8* planeU,
        int pitchU, uint8* planeV, int pitchV);
    static void UnlockTexture(Texture* texture);
    static void DisposeTexture(Texture* texture);

    static void UseShader(void* shader);
    static void SetUniformTexture(Texture* texture, int location, int unit);
    static void SetUniformF(int location, int count, float* values);
    static void SetUniformI(int location, int count, int* values);

    static void UpdateViewport();
    static void UpdateClipRect();
    static void UpdateOrtho(float left, float top, float right, float bottom);
    static void UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane);
    static void UpdateProjectionMatrix();
    static void MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect);

    static void Clear();
    static void Present();
    static void SetRenderTarget(Texture* texture);
    static void UpdateWindowSize(int width, int height);

    static void SetBlendColor(float r, float g, float b, float a);
    static void SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
    // Factor numbers outside 0..9 count as ZERO.
    static SDL_BlendMode GetCustomBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
    static void SetTintColor(float r, float g, float b, float a);
    static void SetTintMode(int mode);
    static void SetTintEnabled(bool enabled);
    static void SetLineWidth(float width);

    static void StrokeLine(float x1, float y1, float x2, float y2);
    static void StrokeCircle(float x, float y, float radius, float thickness);
    static void StrokeEllipse(float x, float y, float width, float height);
    static void StrokeRectangle(float x, float y, float width, float height);
    static void FillCircle(float x, float y, float radius);
    static void FillEllipse(float x, float y, float width, float height);
    static void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    static void FillRectangle(float x, float y, float width, float height);

    // A negative destination width or height mirrors the texture and
    // covers the same pixels as the positive size from x + w (or y + h).
    static void DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
        float h);
    static void DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
        float scaleW, float scaleH, float rotation, uint32 paletteID);
    static void DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
        int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID);
    static void MakeFrameBufferID(ISprite* sprite);

    // Not slots. CopyScreen reads width x height pixels of the current
    // target from its top-left corner in Graphics::PreferredPixelFormat;
    // GetMetalSize gives the renderer's output size.
    static void CopyScreen(void* pixels, int width, int height);
    static void GetMetalSize(int* width, int* height);
};

#endif /* ENGINE_RENDERING_SDL2_SDL2RENDERER_H */
