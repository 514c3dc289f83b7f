// A 3D scene slot's settings.

#include <Engine/Rendering/Scene3D.h>

#include <Engine/Rendering/VertexBuffer.h>

// Only the matrices need setting here, to identity; the other fields take their starting values
// from the initialisers in the class.
Scene3D::Scene3D() {
    Matrix4x4::Identity(&ProjectionMatrix);
    Matrix4x4::Identity(&ViewMatrix);
}

void Scene3D::SetViewMatrix(Matrix4x4* matrix) {
    if (matrix)
        Matrix4x4::Copy(&ViewMatrix, matrix);
}

// Copies the matrix, ignoring null; the clipping planes and UseCustomProjectionMatrix stay as they
// were.
void Scene3D::SetProjectionMatrix(Matrix4x4* matrix) {
    if (matrix)
        Matrix4x4::Copy(&ProjectionMatrix, matrix);
}

void Scene3D::SetCustomProjectionMatrix(Matrix4x4* matrix) {
    if (!matrix) {
        // Only the flag drops: ProjectionMatrix and both clipping planes keep the last custom
        // values.
        UseCustomProjectionMatrix = false;
        return;
    }
    SetProjectionMatrix(matrix);
    // Must follow the copy, since it reads elements 10 and 14 from the stored ProjectionMatrix,
    // not from the argument.
    SetClippingPlanes();
    UseCustomProjectionMatrix = true;
}

void Scene3D::SetClippingPlanes() {
    float m10 = ProjectionMatrix.Values[10];
    float m14 = ProjectionMatrix.Values[14];
    NearClippingPlane = m14 / (m10 + 1.0f);
    FarClippingPlane = m14 / (m10 - 1.0f);
}

// Writes elements 0 to 2 without clamping, so FogColor's fourth element, the alpha, survives every
// call.
static void Store3(float out[3], float r, float g, float b) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
}

void Scene3D::SetAmbientLighting(float r, float g, float b) {
    Store3(AmbientLighting, r, g, b);
}

void Scene3D::SetDiffuseLighting(float r, float g, float b) {
    Store3(DiffuseLighting, r, g, b);
}

void Scene3D::SetSpecularLighting(float r, float g, float b) {
    Store3(SpecularLighting, r, g, b);
}

void Scene3D::SetFogEquation(FogEquation equation) {
    Fog.Equation = equation;
}

void Scene3D::SetFogStart(float start) {
    Fog.Start = start;
}

void Scene3D::SetFogEnd(float end) {
    Fog.End = end;
}

void Scene3D::SetFogDensity(float density) {
    Fog.Density = density;
}

void Scene3D::SetFogSmoothness(float smoothness) {
    Fog.Smoothness = smoothness;
}

void Scene3D::SetFogColor(float r, float g, float b) {
    Store3(FogColor, r, g, b);
}

void Scene3D::ResetLightsAndFog() {
    Store3(AmbientLighting, 0.0f, 0.0f, 0.0f);
    Store3(DiffuseLighting, 0.0f, 0.0f, 0.0f);
    Store3(SpecularLighting, 0.0f, 0.0f, 0.0f);
    // Assigning a fresh struct takes the defaults from Scene3DFog's initialisers, so a default
    // changed there applies here too.
    Fog = Scene3DFog();
    Store3(FogColor, 0.0f, 0.0f, 0.0f);
}

// The buffer object stays attached and the settings are kept; a free slot's null buffer is
// skipped.
void Scene3D::Clear() {
    if (Buffer)
        Buffer->Clear();
}
