#ifndef ENGINE_RENDERING_GL_GLRENDERER_H
#define ENGINE_RENDERING_GL_GLRENDERER_H

// The OpenGL back end, in its least form: it makes the context, follows
// the window size, clears and presents, and sets vsync. Textures are kept
// on the CPU side only, and every drawing, projection, shader and 3D
// operation does nothing yet; the full back end fills in the rest of the
// table's slots.

#include <Engine/Includes/Standard.h>

#include <SDL.h>

class ISprite;
class Matrix4x4;
struct Texture;

class GLRenderer {
public:
    static SDL_GLContext Context;

    static void SetGraphicsFunctions();

    static void Init();
    static uint32 GetWindowFlags();
    static void SetVSync(bool enabled);
    static void Dispose();

    static Texture* CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height);
    static int LockTexture(Texture* texture, void** pixels, int* pitch);
    static int UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch);
    static void UnlockTexture(Texture* texture);
    static void DisposeTexture(Texture* texture);
    static void UseShader(void* shader);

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
    static void DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
        float h);
    static void DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
        float scaleW, float scaleH, float rotation, uint32 paletteID);
    static void DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
        int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID);
};

#endif /* ENGINE_RENDERING_GL_GLRENDERER_H */
