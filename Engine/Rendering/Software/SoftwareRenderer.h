#ifndef ENGINE_RENDERING_SOFTWARE_SOFTWARERENDERER_H
#define ENGINE_RENDERING_SOFTWARE_SOFTWARERENDERER_H

// The back end that draws with the processor into the CPU pixels of
// Graphics::CurrentRenderTarget, in the hardware back end's native order.
// Graphics::SoftwareStart swaps its table in for one view and
// Graphics::SoftwareEnd swaps it out and uploads the target.
//
// It is never the window's back end: the window, viewport, projection and
// vsync stay the hardware back end's, and the slots for them hand the call
// on to Graphics::Internal. So do the slots a script can reach during a
// software pass that would otherwise be empty here (vsync, depth testing,
// a 3D scene's clear, a sprite's frame data), so the hardware back end's
// state never falls behind.
//
// For now the table holds its full set of slots, but the pixel work is
// not done yet: the blend and tint setters, shapes, sprites and textures,
// 3D drawing and the stencil draw or record nothing. Clear, the forwarding
// slots and the pass bracket work.

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/GraphicsFunctions.h>

struct SDL_Rect;
struct SceneLayer;
struct View;

class SoftwareRenderer {
public:
    static GraphicsFunctions BackendFunctions;

    static void SetGraphicsFunctions();
    // Index 0 of every palette becomes transparent for the pass, so that
    // paletted drawing skips it.
    static void RenderStart();
    static void RenderEnd();

    static void Init();
    static uint32 GetWindowFlags();
    static void SetVSync(bool enabled);
    static void Dispose();

    // During a software pass the front end makes CPU-only textures itself.
    static Texture* CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height);
    static int LockTexture(Texture* texture, void** pixels, int* pitch);
    static int UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch);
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
    static void ReadFramebuffer(void* pixels, int width, int height);
    static void UpdateWindowSize(int width, int height);

    // Zeroes every pixel of the draw target, alpha included.
    static void Clear();
    static void Present();
    static void SetRenderTarget(Texture* texture);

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
    // Not a slot: the front end's DrawTile calls it by name.
    static void DrawTile(int tile, int x, int y, bool flipX, bool flipY);
    // Not a slot: the front end hands it every tile layer of a software
    // view. Draws nothing yet.
    static void DrawSceneLayer(SceneLayer* layer, View* view, int layerIndex, bool useCustomFunctions);

    static void DrawPolygon3D(void* data, int vertexCount, int vertexFlags, Texture* texture, Matrix4x4* model,
        Matrix4x4* normal);
    static void DrawSceneLayer3D(void* layer, int sx, int sy, int ex, int ey, Matrix4x4* model, Matrix4x4* normal);
    static void DrawModel(void* model, uint16 animation, uint32 frame, Matrix4x4* modelMatrix, Matrix4x4* normal);
    static void DrawModelSkinned(void* model, uint16 armature, Matrix4x4* modelMatrix, Matrix4x4* normal);
    static void DrawVertexBuffer(uint32 index, Matrix4x4* model, Matrix4x4* normal);
    static void BindVertexBuffer(uint32 index);
    static void UnbindVertexBuffer();
    static void BindScene3D(uint32 index);
    static void ClearScene3D(uint32 index);
    static void DrawScene3D(uint32 index, uint32 drawMode);

    static void MakeFrameBufferID(ISprite* sprite);
    static void DeleteFrameBufferID(ISprite* sprite);

    static void SetStencilEnabled(bool enabled);
    static bool IsStencilEnabled();
    static void SetStencilTestFunc(int test);
    static void SetStencilPassFunc(int op);
    static void SetStencilFailFunc(int op);
    static void SetStencilValue(int value);
    static void SetStencilMask(int mask);
    static void ClearStencil();
    static void SetDepthTesting(bool enabled);
};

#endif /* ENGINE_RENDERING_SOFTWARE_SOFTWARERENDERER_H */
