// The software renderer's table, its pass bracket and the operations that
// hand on to the hardware back end. The pixel work is not here yet.

#include <Engine/Rendering/Software/SoftwareRenderer.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>

GraphicsFunctions SoftwareRenderer::BackendFunctions;

void SoftwareRenderer::SetGraphicsFunctions() {
    FillGraphicsFunctions<SoftwareRenderer>(&BackendFunctions);
}

void SoftwareRenderer::RenderStart() {
    for (int p = 0; p < Graphics::PALETTE_COUNT; p++)
        Graphics::PaletteColors[p][0] &= 0x00FFFFFF;
}

void SoftwareRenderer::RenderEnd() {}

void SoftwareRenderer::Init() {}

// ---------------------------------------------------------------------------
// Handed on to the hardware back end, which keeps the window, viewport,
// projection and vsync while software drawing runs.

uint32 SoftwareRenderer::GetWindowFlags() {
    return Graphics::Internal.GetWindowFlags ? Graphics::Internal.GetWindowFlags() : 0;
}

void SoftwareRenderer::SetVSync(bool enabled) {
    if (Graphics::Internal.SetVSync)
        Graphics::Internal.SetVSync(enabled);
}

void SoftwareRenderer::UpdateViewport() {
    Graphics::Internal.UpdateViewport();
}

void SoftwareRenderer::UpdateClipRect() {
    Graphics::Internal.UpdateClipRect();
}

void SoftwareRenderer::UpdateOrtho(float left, float top, float right, float bottom) {
    Graphics::Internal.UpdateOrtho(left, top, right, bottom);
}

void SoftwareRenderer::UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {
    Graphics::Internal.UpdatePerspective(fov, aspect, nearPlane, farPlane);
}

void SoftwareRenderer::UpdateProjectionMatrix() {
    Graphics::Internal.UpdateProjectionMatrix();
}

void SoftwareRenderer::ReadFramebuffer(void* pixels, int width, int height) {
    if (Graphics::Internal.ReadFramebuffer)
        Graphics::Internal.ReadFramebuffer(pixels, width, height);
}

void SoftwareRenderer::UpdateWindowSize(int width, int height) {
    Graphics::Internal.UpdateWindowSize(width, height);
}

void SoftwareRenderer::ClearScene3D(uint32 index) {
    if (Graphics::Internal.ClearScene3D)
        Graphics::Internal.ClearScene3D(index);
}

void SoftwareRenderer::DeleteFrameBufferID(ISprite* sprite) {
    if (Graphics::Internal.DeleteFrameBufferID)
        Graphics::Internal.DeleteFrameBufferID(sprite);
}

void SoftwareRenderer::SetDepthTesting(bool enabled) {
    if (Graphics::Internal.SetDepthTesting)
        Graphics::Internal.SetDepthTesting(enabled);
}

// ---------------------------------------------------------------------------
// Its own

void SoftwareRenderer::Dispose() {}

Texture* SoftwareRenderer::CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height) {
    return NULL;
}

int SoftwareRenderer::LockTexture(Texture* texture, void** pixels, int* pitch) {
    return 0;
}

int SoftwareRenderer::UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch) {
    return 0;
}

void SoftwareRenderer::UnlockTexture(Texture* texture) {}
void SoftwareRenderer::DisposeTexture(Texture* texture) {}
void SoftwareRenderer::SetRenderTarget(Texture* texture) {}
void SoftwareRenderer::SetUniformTexture(Texture* texture, int location, int unit) {}
void SoftwareRenderer::SetUniformF(int location, int count, float* values) {}
void SoftwareRenderer::SetUniformI(int location, int count, int* values) {}

void SoftwareRenderer::MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane,
    float aspect) {
    float f = 1.0f / tanf(fov / 2.0f);
    float d = nearPlane - farPlane;
    memset(out->Values, 0, sizeof out->Values);
    out->Values[0] = f / aspect;
    out->Values[5] = -f;
    out->Values[10] = -(farPlane + nearPlane) / d;
    out->Values[11] = 1.0f;
    out->Values[14] = -(2.0f * farPlane * nearPlane) / d;
}

void SoftwareRenderer::Clear() {
    Texture* target = Graphics::CurrentRenderTarget;
    if (target && target->Pixels)
        memset(target->Pixels, 0, (size_t)target->Width * target->Height * sizeof(uint32));
}

void SoftwareRenderer::Present() {}

// Software lines are one pixel wide.
void SoftwareRenderer::SetLineWidth(float width) {}

void SoftwareRenderer::MakeFrameBufferID(ISprite* sprite) {
    if (sprite)
        sprite->ID = 0;
}

// ---------------------------------------------------------------------------
// The pixel work: nothing is drawn or recorded yet.

void SoftwareRenderer::UseShader(void* shader) {}
void SoftwareRenderer::SetBlendColor(float r, float g, float b, float a) {}
void SoftwareRenderer::SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {}
void SoftwareRenderer::SetTintColor(float r, float g, float b, float a) {}
void SoftwareRenderer::SetTintMode(int mode) {}
void SoftwareRenderer::SetTintEnabled(bool enabled) {}

void SoftwareRenderer::StrokeLine(float x1, float y1, float x2, float y2) {}
void SoftwareRenderer::StrokeCircle(float x, float y, float radius, float thickness) {}
void SoftwareRenderer::StrokeEllipse(float x, float y, float width, float height) {}
void SoftwareRenderer::StrokeRectangle(float x, float y, float width, float height) {}
void SoftwareRenderer::FillCircle(float x, float y, float radius) {}
void SoftwareRenderer::FillEllipse(float x, float y, float width, float height) {}
void SoftwareRenderer::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {}
void SoftwareRenderer::FillRectangle(float x, float y, float width, float height) {}
void SoftwareRenderer::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y,
    float w, float h) {}
void SoftwareRenderer::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
    float scaleW, float scaleH, float rotation, uint32 paletteID) {}
void SoftwareRenderer::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh,
    int x, int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID) {}
void SoftwareRenderer::DrawTile(int tile, int x, int y, bool flipX, bool flipY) {}
void SoftwareRenderer::DrawSceneLayer(SceneLayer* layer, View* view, int layerIndex, bool useCustomFunctions) {}

void SoftwareRenderer::DrawPolygon3D(void* data, int vertexCount, int vertexFlags, Texture* texture,
    Matrix4x4* model, Matrix4x4* normal) {}
void SoftwareRenderer::DrawSceneLayer3D(void* layer, int sx, int sy, int ex, int ey, Matrix4x4* model,
    Matrix4x4* normal) {}
void SoftwareRenderer::DrawModel(void* model, uint16 animation, uint32 frame, Matrix4x4* modelMatrix,
    Matrix4x4* normal) {}
void SoftwareRenderer::DrawModelSkinned(void* model, uint16 armature, Matrix4x4* modelMatrix, Matrix4x4* normal) {}
void SoftwareRenderer::DrawVertexBuffer(uint32 index, Matrix4x4* model, Matrix4x4* normal) {}
void SoftwareRenderer::BindVertexBuffer(uint32 index) {}
void SoftwareRenderer::UnbindVertexBuffer() {}
void SoftwareRenderer::BindScene3D(uint32 index) {}
void SoftwareRenderer::DrawScene3D(uint32 index, uint32 drawMode) {}

void SoftwareRenderer::SetStencilEnabled(bool enabled) {}
bool SoftwareRenderer::IsStencilEnabled() {
    return false;
}
void SoftwareRenderer::SetStencilTestFunc(int test) {}
void SoftwareRenderer::SetStencilPassFunc(int op) {}
void SoftwareRenderer::SetStencilFailFunc(int op) {}
void SoftwareRenderer::SetStencilValue(int value) {}
void SoftwareRenderer::SetStencilMask(int mask) {}
void SoftwareRenderer::ClearStencil() {}
