#ifndef FUZZ_MODELCHECK_H
#define FUZZ_MODELCHECK_H

// What every model a reader accepts must hold, and a walk that draws on it
// the way the renderer will: every index inside its mesh, whole faces, the
// terminator in place, every vertex frame of every animation reachable
// without leaving the buffers, and skeletal models posable and copyable.

#include "FuzzCheck.h"

#include <Engine/Bytecode/GarbageCollector.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/Rendering/Material.h>
#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/ResourceTypes/IModel.h>

// Draws the model through the polygon and model renderers, plainly and
// through the visibility test and clipper, named armature included:
// every face the buffer then holds lies within its vertices.
static inline void DrawModelChecked(IModel* model) {
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    for (int projected = 0; projected < 2; projected++) {
        VertexBuffer buffer(16);
        PolygonRenderer renderer;
        renderer.VertexBuf = &buffer;
        renderer.CurrentColor = 0xFFFFFFFF;
        renderer.DoProjection = renderer.DoClipping = renderer.ClipPolygons = projected != 0;
        renderer.ViewMatrix = renderer.ProjectionMatrix = projected ? &identity : NULL;
        renderer.BuildFrustumPlanes(0.0f, 0.5f);
        uint16 animations = (uint16)(model->Animations.size() < 3 ? model->Animations.size() : 3);
        for (uint16 a = 0; a <= animations; a++)
            renderer.DrawModel(model, a, 0x180);
        int armature = model->NewArmature();
        if (armature >= 0) {
            renderer.DrawModelSkinned(model, (uint16)armature);
            model->DeleteArmature((size_t)armature);
        }
        FUZZ_CHECK(buffer.FaceCount <= buffer.FaceCapacity && buffer.VertexCount <= buffer.Capacity);
        uint64 start = 0;
        for (uint32 f = 0; f < buffer.FaceCount; f++) {
            FUZZ_CHECK(buffer.Faces[f].NumVertices >= 3 && buffer.Faces[f].NumVertices <= 15);
            start += buffer.Faces[f].NumVertices;
        }
        FUZZ_CHECK(start == buffer.VertexCount);
    }
}

static inline void CheckModel(IModel* model) {
    FUZZ_CHECK(model->FaceVertexCount == 3 || model->FaceVertexCount == 4);
    uint64 indices = 0;
    for (Mesh* mesh : model->Meshes) {
        FUZZ_CHECK(mesh->PositionBuffer != NULL && mesh->VertexIndexBuffer != NULL);
        FUZZ_CHECK(mesh->IndicesInRange());
        FUZZ_CHECK(mesh->VertexIndexCount % model->FaceVertexCount == 0);
        FUZZ_CHECK(mesh->VertexIndexBuffer[mesh->VertexIndexCount] == -1);
        indices += mesh->VertexIndexCount;
        if (!model->UseVertexAnimation)
            continue;
        // No animation and the first few, at a few frame positions, blended
        // and not.
        size_t animations = model->Animations.size() < 4 ? model->Animations.size() : 4;
        for (size_t a = 0; a <= animations; a++) {
            ModelAnim* animation = a < animations ? model->Animations[a] : NULL;
            for (uint32 frame : {0u, 0x80u, 0x1FFu, 0x12345u, 0xFFFFFFFFu}) {
                Vector3 *positions, *normals;
                Vector2* uvs;
                model->DoVertexFrameInterpolation(mesh, animation, frame, &positions, &normals, &uvs);
                volatile uint64 sum = 0;
                for (uint32 v = 0; v < mesh->VertexCount; v++) {
                    sum += (uint64)positions[v].X;
                    if (normals)
                        sum += (uint64)normals[v].Y;
                    if (uvs)
                        sum += (uint64)uvs[v].X;
                }
            }
        }
    }
    FUZZ_CHECK(indices == model->VertexIndexCount);
    if (!model->UseVertexAnimation) {
        for (uint32 frame : {0u, 0x180u}) {
            for (size_t a = 0; a < model->Animations.size() && a < 4; a++)
                model->Animate((uint16)a, frame);
        }
        int copy = model->NewArmature();
        if (copy >= 0)
            model->DeleteArmature((size_t)copy);
    }
    DrawModelChecked(model);
}

// The script handles of the materials a run made and deleted, which
// nothing else would free across millions of runs.
static inline void ReleaseHandles() {
    GarbageCollector::Collect();
}

// Runs a reader over the bytes: what it accepts is checked, what it refuses
// must leave no meshes behind.
static inline void CheckReader(const uint8_t* data, size_t size, bool (*read)(IModel*, Stream*)) {
    static uint8_t none = 0;
    MemoryStream* stream = MemoryStream::New(size ? (void*)data : (void*)&none, size);
    IModel* model = new IModel();
    if (read(model, stream))
        CheckModel(model);
    else
        FUZZ_CHECK(model->Meshes.empty());
    stream->Close();
    delete model;
    ReleaseHandles();
}

// Quiet logging for a fuzz run (the messages are not what is tested). The
// readers are given no image loader, so texture names are not looked up.
static inline void QuietLog() {
    Log::Initialized = true;
    Log::LogLevel = Log::LOG_IMPORTANT + 1;
    Log::File = NULL;
}

#endif /* FUZZ_MODELCHECK_H */
