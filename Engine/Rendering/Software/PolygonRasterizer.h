#ifndef ENGINE_RENDERING_SOFTWARE_POLYGONRASTERIZER_H
#define ENGINE_RENDERING_SOFTWARE_POLYGONRASTERIZER_H

// Fills convex polygons into the current render target for the software
// renderer, row by row from the spans the edge walker leaves, with one of
// ten variants by what the polygon carries: one colour or one per vertex,
// depth, and a texture mapped affinely or perspective-correct. Around
// them: the depth buffer and the fog settings.
//
// Points are 16.16 in the low 32 bits of each field (x, y in target
// pixels, z the depth), texture coordinates 16.16 with 1.0 spanning the
// texture once, colours in the native order. The state's Mode already
// holds blend flags (SoftwareRenderer::AlterBlendState). Rows of the
// lowest vertex and columns at a span's right end are never filled.

#include <Engine/Includes/Standard.h>
#include <Engine/Math/VectorTypes.h>
#include <Engine/Rendering/3D.h>
#include <Engine/Rendering/BlendState.h>

struct Texture;

class PolygonRasterizer {
public:
    // One depth per pixel of the target that SetDepthTest(true) prepared
    // last (row x width + column); smaller is nearer. Used only while the
    // current target has those dimensions.
    static uint32* DepthBuffer;
    static uint64 DepthBufferSize; // entries allocated
    static uint32 DepthBufferWidth;
    static uint32 DepthBufferHeight;
    static bool UseDepthBuffer; // the textured variants test and write depth
    static bool UseFog;         // every variant but the two 2D ones
    static float FogStart;
    static float FogEnd;
    static float FogDensity;
    static uint32 FogColor;      // native order
    static uint16 FogTable[257]; // fog amount 0..256 to blend amount 0..256

    static void DrawBasic(Vector2* points, uint32 color, int count, BlendState state);
    static void DrawBasicBlend(Vector2* points, int* colors, int count, BlendState state);
    static void DrawShaded(Vector3* points, uint32 color, int count, BlendState state);
    static void DrawBlendShaded(Vector3* points, int* colors, int count, BlendState state);
    static void DrawDepth(Vector3* points, uint32 color, int count, BlendState state);
    static void DrawBlendDepth(Vector3* points, int* colors, int count, BlendState state);
    static void DrawAffine(Texture* texture, Vector3* points, Vector2* uvs, uint32 color, int count,
        BlendState state);
    static void DrawBlendAffine(Texture* texture, Vector3* points, Vector2* uvs, int* colors, int count,
        BlendState state);
    static void DrawPerspective(Texture* texture, Vector3* points, Vector2* uvs, uint32 color, int count,
        BlendState state);
    static void DrawBlendPerspective(Texture* texture, Vector3* points, Vector2* uvs, int* colors, int count,
        BlendState state);

    // Prepares and clears the depth buffer for the current target. When it
    // cannot grow, depth testing is off until a later call succeeds.
    static void SetDepthTest(bool on);
    static void FreeDepthBuffer();
    static void SetUseDepthBuffer(bool use);
    static void SetUseFog(bool use);
    static void SetFogEquation(int equation);
    static void SetFogStart(float start);
    static void SetFogEnd(float end);
    static void SetFogDensity(float density);
    static void SetFogColor(float r, float g, float b);
    static void SetFogSmoothness(float smoothness);

    // The fog amount 0..256 of the current equation at a distance.
    static int GetFogAmount(float distance);
    // The colour fogged at a depth (in whole units), alpha 0xFF.
    static uint32 DoFogLighting(uint32 color, float z);
};

#endif /* ENGINE_RENDERING_SOFTWARE_POLYGONRASTERIZER_H */
