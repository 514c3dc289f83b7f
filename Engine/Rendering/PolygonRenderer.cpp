// The shared 3D front end: output choice, frustum planes and the face
// order; the adding operations are still empty.

#include <Engine/Rendering/PolygonRenderer.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/FaceInfo.h>
#include <Engine/Rendering/Scene3D.h>
#include <Engine/Rendering/VertexBuffer.h>

bool PolygonRenderer::SetBuffers() {
    Scene = NULL;
    VertexBuf = NULL;
    ViewMatrix = NULL;
    ProjectionMatrix = NULL;

    if (Graphics::CurrentVertexBuffer != Graphics::NO_BINDING) {
        uint32 index = Graphics::CurrentVertexBuffer;
        if (index < Graphics::VertexBuffers.size())
            VertexBuf = Graphics::VertexBuffers[index];
        return VertexBuf != NULL;
    }
    uint32 scene = Graphics::CurrentScene3D;
    if (scene < Graphics::MAX_3D_SCENES && Graphics::Scene3Ds[scene].Initialized &&
        Graphics::Scene3Ds[scene].Buffer) {
        Scene = &Graphics::Scene3Ds[scene];
        VertexBuf = Scene->Buffer;
        ViewMatrix = &Scene->ViewMatrix;
        ProjectionMatrix = &Scene->ProjectionMatrix;
        return true;
    }
    return false;
}

void PolygonRenderer::BuildFrustumPlanes(float nearPlane, float farPlane) {
    Frustum[0].Point = {0, 0, SaturateCast<int64>(nearPlane * 65536.0f), 0};
    Frustum[0].Normal = {0, 0, 0x10000, 0};
    Frustum[1].Point = {0, 0, SaturateCast<int64>(farPlane * 65536.0f), 0};
    Frustum[1].Normal = {0, 0, -0x10000, 0};
    NumFrustumPlanes = 2;
}

void PolygonRenderer::DrawPolygon3D(VertexAttribute* vertices, int count, int vertexFlags, Texture* texture) {}
void PolygonRenderer::DrawSceneLayer3D(SceneLayer* layer, int sx, int sy, int ex, int ey) {}
void PolygonRenderer::DrawModel(IModel* model, uint16 animation, uint32 frame) {}
void PolygonRenderer::DrawModelSkinned(IModel* model, uint16 armature) {}
void PolygonRenderer::DrawVertexBuffer() {}

int PolygonRenderer::FaceSortFunction(const void* a, const void* b) {
    int32 depthA = ((const FaceInfo*)a)->Depth;
    int32 depthB = ((const FaceInfo*)b)->Depth;
    return (depthB > depthA) - (depthB < depthA);
}
