#ifndef ENGINE_RENDERING_SCENE3D_H
#define ENGINE_RENDERING_SCENE3D_H

// A 3D scene: one of the 32 slots of Graphics::Scene3Ds. Its buffer
// collects the faces of a frame's 3D adding calls; the rest are the
// settings that the back ends draw them with. A scene made anew
// (Graphics::CreateScene3D) starts from the constructor's settings; taking
// a slot again (Graphics::InitScene3D) resets only the view matrix,
// buffer, clipping, use mark and unload policy.

#include <Engine/Includes/Standard.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/3D.h>

class VertexBuffer;

struct Scene3DFog {
    int32 Equation = FogEquation_Linear;
    float Start = 0.0f;
    float End = 1.0f;
    float Density = 1.0f;
    float Smoothness = 1.0f;
};

class Scene3D {
public:
    VertexBuffer* Buffer = NULL; // owned through the back end that made it; null while the slot is free
    uint32 DrawMode = 0;         // given to models drawn into the scene
    int32 FaceCullMode = FaceCull_None;
    float FOV = 90.0f; // degrees
    float NearClippingPlane = 1.0f;
    float FarClippingPlane = 32768.0f;
    bool UseCustomProjectionMatrix = false;
    Matrix4x4 ProjectionMatrix;
    Matrix4x4 ViewMatrix;
    float AmbientLighting[3] = {0.0f, 0.0f, 0.0f}; // r, g, b, nominally 0..1
    float DiffuseLighting[3] = {0.0f, 0.0f, 0.0f};
    float SpecularLighting[3] = {0.0f, 0.0f, 0.0f};
    Scene3DFog Fog;
    float FogColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float PointSize = 1.0f; // pixels, for point faces
    bool ClipPolygons = false;
    bool Initialized = false; // the slot is in use
    int32 UnloadPolicy = 0;   // 0 or less: freed at the next scene load

    Scene3D();

    void SetViewMatrix(Matrix4x4* matrix);
    void SetProjectionMatrix(Matrix4x4* matrix);
    // Non-null: becomes the projection, the clipping planes are read from
    // it, and it is used from then on; null: the projection is built from
    // the field of view again.
    void SetCustomProjectionMatrix(Matrix4x4* matrix);
    // Near and far from elements 10 and 14 of the projection.
    void SetClippingPlanes();
    void SetAmbientLighting(float r, float g, float b);
    void SetDiffuseLighting(float r, float g, float b);
    void SetSpecularLighting(float r, float g, float b);
    void SetFogEquation(FogEquation equation);
    void SetFogStart(float start);
    void SetFogEnd(float end);
    void SetFogDensity(float density);
    void SetFogSmoothness(float smoothness);
    void SetFogColor(float r, float g, float b); // alpha unchanged
    // The lights and the fog back to a fresh slot's: no light, linear fog
    // from 0 to 1 in black, density and smoothness 1.
    void ResetLightsAndFog();
    // Empties the buffer, when there is one.
    void Clear();
};

#endif /* ENGINE_RENDERING_SCENE3D_H */
