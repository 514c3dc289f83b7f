// The front end's 3D slots: vertex buffers and 3D scenes, their binding,
// and the 3D adding calls handed to the back end.

#include <Engine/Graphics.h>

#include <Engine/Diagnostics/Log.h>
#include <Engine/Math/Math.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Scene/View.h>

std::vector<VertexBuffer*> Graphics::VertexBuffers;
Scene3D Graphics::Scene3Ds[MAX_3D_SCENES];
uint32 Graphics::CurrentVertexBuffer = Graphics::NO_BINDING;
uint32 Graphics::CurrentScene3D = Graphics::NO_BINDING;

// The hardware back end makes the buffers when it keeps a record of its
// own in them (OpenGL); otherwise they are plain.
static VertexBuffer* MakeVertexBuffer(uint32 maxVertices) {
    if (Graphics::Internal.CreateVertexBuffer)
        return (VertexBuffer*)Graphics::Internal.CreateVertexBuffer(maxVertices);
    return new VertexBuffer(maxVertices);
}

static void FreeVertexBuffer(VertexBuffer* buffer) {
    if (!buffer)
        return;
    if (Graphics::Internal.DeleteVertexBuffer)
        Graphics::Internal.DeleteVertexBuffer(buffer);
    else
        delete buffer;
}

int32 Graphics::CreateVertexBuffer(uint32 maxVertices, int unloadPolicy) {
    size_t index = 0;
    while (index < VertexBuffers.size() && VertexBuffers[index])
        index++;
    if (index >= MAX_VERTEX_BUFFERS)
        return -1;

    VertexBuffer* buffer = MakeVertexBuffer(maxVertices);
    if (!buffer)
        return -1;
    buffer->UnloadPolicy = (uint32)unloadPolicy;
    if (index == VertexBuffers.size())
        VertexBuffers.push_back(buffer);
    else
        VertexBuffers[index] = buffer;
    return (int32)index;
}

void Graphics::DeleteVertexBuffer(uint32 index) {
    if (index >= VertexBuffers.size() || !VertexBuffers[index])
        return;
    FreeVertexBuffer(VertexBuffers[index]);
    VertexBuffers[index] = NULL;
}

void Graphics::BindVertexBuffer(uint32 index) {
    if (index >= MAX_VERTEX_BUFFERS) {
        UnbindVertexBuffer();
        return;
    }
    if (GfxFunctions->BindVertexBuffer)
        GfxFunctions->BindVertexBuffer(index);
    CurrentVertexBuffer = index;
}

void Graphics::UnbindVertexBuffer() {
    if (GfxFunctions->UnbindVertexBuffer)
        GfxFunctions->UnbindVertexBuffer();
    CurrentVertexBuffer = NO_BINDING;
}

int32 Graphics::CreateScene3D(int unloadPolicy) {
    for (uint32 i = 0; i < MAX_3D_SCENES; i++) {
        if (Scene3Ds[i].Initialized)
            continue;
        InitScene3D(i, 0);
        if (!Scene3Ds[i].Initialized)
            return -1;
        // A new user of the slot gets none of the last one's lights and
        // fog: a lit, fogged scene would otherwise leak into an unlit one.
        // The camera settings (field of view, planes, modes) carry over.
        Scene3Ds[i].ResetLightsAndFog();
        Scene3Ds[i].UnloadPolicy = unloadPolicy;
        return (int32)i;
    }
    return -1;
}

void Graphics::InitScene3D(uint32 index, uint32 maxVertices) {
    if (index >= MAX_3D_SCENES)
        return;
    Scene3D& scene = Scene3Ds[index];
    // Taken again while in use: the old buffer would otherwise be lost.
    FreeVertexBuffer(scene.Buffer);
    scene.Buffer = NULL;
    scene.Initialized = false;

    Matrix4x4::Identity(&scene.ViewMatrix);
    scene.Buffer = MakeVertexBuffer(maxVertices ? maxVertices : (uint32)VertexBuffer::DEFAULT_CAPACITY);
    if (!scene.Buffer)
        return;
    scene.ClipPolygons = true;
    scene.Initialized = true;
    scene.UnloadPolicy = 1;
    scene.Clear();
}

void Graphics::DeleteScene3D(uint32 index) {
    if (index >= MAX_3D_SCENES)
        return;
    Scene3D& scene = Scene3Ds[index];
    if (!scene.Initialized)
        return;
    // The slot keeps no pointer to the freed buffer: a cleared slot is
    // skipped by everything that reads scenes.
    FreeVertexBuffer(scene.Buffer);
    scene.Buffer = NULL;
    scene.Initialized = false;
}

void Graphics::BindScene3D(uint32 index) {
    if (index >= MAX_3D_SCENES)
        return;
    Scene3D& scene = Scene3Ds[index];
    if (!scene.UseCustomProjectionMatrix && CurrentView && CurrentView->Height != 0.0f) {
        MakePerspectiveMatrix(&scene.ProjectionMatrix, scene.FOV * (float)M_PI / 180.0f, scene.NearClippingPlane,
            scene.FarClippingPlane, CurrentView->Width / CurrentView->Height);
    }
    if (GfxFunctions->BindScene3D)
        GfxFunctions->BindScene3D(index);
    CurrentScene3D = index;
}

void Graphics::ClearScene3D(uint32 index) {
    if (index >= MAX_3D_SCENES || !Scene3Ds[index].Initialized || !Scene3Ds[index].Buffer)
        return;
    Scene3Ds[index].Clear();
    if (GfxFunctions->ClearScene3D)
        GfxFunctions->ClearScene3D(index);
}

void Graphics::DrawScene3D(uint32 index, uint32 drawMode) {
    if (GfxFunctions->DrawScene3D)
        GfxFunctions->DrawScene3D(index, drawMode);
}

void Graphics::DrawPolygon3D(void* vertices, int count, int vertexFlags, Texture* texture, Matrix4x4* model,
    Matrix4x4* normal) {
    if (GfxFunctions->DrawPolygon3D)
        GfxFunctions->DrawPolygon3D(vertices, count, vertexFlags, texture, model, normal);
}

void Graphics::DrawSceneLayer3D(void* layer, int sx, int sy, int ex, int ey, Matrix4x4* model,
    Matrix4x4* normal) {
    if (GfxFunctions->DrawSceneLayer3D)
        GfxFunctions->DrawSceneLayer3D(layer, sx, sy, ex, ey, model, normal);
}

void Graphics::DrawModel(void* model, uint16 animation, uint32 frame, Matrix4x4* modelMatrix, Matrix4x4* normal) {
    if (GfxFunctions->DrawModel)
        GfxFunctions->DrawModel(model, animation, frame, modelMatrix, normal);
}

void Graphics::DrawModelSkinned(void* model, uint16 armature, Matrix4x4* modelMatrix, Matrix4x4* normal) {
    if (GfxFunctions->DrawModelSkinned)
        GfxFunctions->DrawModelSkinned(model, armature, modelMatrix, normal);
}

void Graphics::DrawVertexBuffer(uint32 index, Matrix4x4* model, Matrix4x4* normal) {
    if (GfxFunctions->DrawVertexBuffer)
        GfxFunctions->DrawVertexBuffer(index, model, normal);
}

// Scene-scoped buffers and scenes go at a scene load: a buffer whose
// policy is 0, a scene whose policy is 0 or less.
void Graphics::UnloadSceneData() {
    for (uint32 i = 0; i < VertexBuffers.size(); i++) {
        if (VertexBuffers[i] && VertexBuffers[i]->UnloadPolicy == 0)
            DeleteVertexBuffer(i);
    }
    for (uint32 i = 0; i < MAX_3D_SCENES; i++) {
        if (Scene3Ds[i].Initialized && Scene3Ds[i].UnloadPolicy <= 0)
            DeleteScene3D(i);
    }
}

void Graphics::Dispose3D() {
    for (uint32 i = 0; i < VertexBuffers.size(); i++)
        DeleteVertexBuffer(i);
    VertexBuffers.clear();
    for (uint32 i = 0; i < MAX_3D_SCENES; i++)
        DeleteScene3D(i);
    CurrentVertexBuffer = NO_BINDING;
    CurrentScene3D = NO_BINDING;
}
