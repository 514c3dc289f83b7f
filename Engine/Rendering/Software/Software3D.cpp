// Software 3D: the adding slots handed to the software path's polygon
// renderer, the scene drawer (projection, face order, culling, lighting,
// fog and depth, and the choice of fill for each face) and the lighting
// function.
//
// Drawing a scene never changes it: colours are converted to the native
// order as they are read, the draw mode argument is combined per face, and
// the faces are sorted through an order of their own, so a scene drawn
// twice draws the same picture. The draw colour and blend state that
// polylines set are put back afterwards.

#include <Engine/Rendering/Software/SoftwarePixels.h>

#include <Engine/Graphics.h>
#include <Engine/Math/FixedPoint.h>
#include <Engine/Math/Math.h>
#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/Scene3D.h>
#include <Engine/Rendering/Software/PolygonRasterizer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Scene/View.h>

#include <algorithm>
#include <vector>

using SoftwareDraw::NativeColor;

using SR = SoftwareRenderer;
using namespace SoftwareState;

static PolygonRenderer polygonRenderer;

// ---------------------------------------------------------------------------
// Adding

bool SoftwareRenderer::SetupPolygonRenderer(Matrix4x4* modelMatrix, Matrix4x4* normalMatrix) {
    if (!polygonRenderer.SetBuffers())
        return false;
    Scene3D* scene = polygonRenderer.Scene;
    polygonRenderer.DrawMode = scene ? scene->DrawMode : 0;
    polygonRenderer.FaceCullMode = scene ? scene->FaceCullMode : 0;
    polygonRenderer.DoProjection = scene != NULL;
    polygonRenderer.DoClipping = scene != NULL;
    polygonRenderer.ModelMatrix = modelMatrix;
    polygonRenderer.NormalMatrix = normalMatrix;
    polygonRenderer.CurrentColor = GetBlendColor();
    return true;
}

void SoftwareRenderer::DrawPolygon3D(void* data, int vertexCount, int vertexFlags, Texture* texture,
    Matrix4x4* model, Matrix4x4* normal) {
    if (SetupPolygonRenderer(model, normal))
        polygonRenderer.DrawPolygon3D((VertexAttribute*)data, vertexCount, vertexFlags, texture);
}

void SoftwareRenderer::DrawSceneLayer3D(void* layer, int sx, int sy, int ex, int ey, Matrix4x4* model,
    Matrix4x4* normal) {
    if (SetupPolygonRenderer(model, normal))
        polygonRenderer.DrawSceneLayer3D((SceneLayer*)layer, sx, sy, ex, ey);
}

void SoftwareRenderer::DrawModel(void* model, uint16 animation, uint32 frame, Matrix4x4* modelMatrix,
    Matrix4x4* normal) {
    if (SetupPolygonRenderer(modelMatrix, normal))
        polygonRenderer.DrawModel((IModel*)model, animation, frame);
}

void SoftwareRenderer::DrawModelSkinned(void* model, uint16 armature, Matrix4x4* modelMatrix, Matrix4x4* normal) {
    if (SetupPolygonRenderer(modelMatrix, normal))
        polygonRenderer.DrawModelSkinned((IModel*)model, armature);
}

void SoftwareRenderer::DrawVertexBuffer(uint32 index, Matrix4x4* model, Matrix4x4* normal) {
    if (!polygonRenderer.SetVertexBufferSource(index))
        return;
    polygonRenderer.DoProjection = true;
    polygonRenderer.DoClipping = true;
    polygonRenderer.ModelMatrix = model;
    polygonRenderer.NormalMatrix = normal;
    polygonRenderer.CurrentColor = GetBlendColor();
    polygonRenderer.DrawVertexBuffer();
}

// The front end records the binding itself.
void SoftwareRenderer::BindVertexBuffer(uint32 index) {}
void SoftwareRenderer::UnbindVertexBuffer() {}

void SoftwareRenderer::BindScene3D(uint32 index) {
    if (index >= Graphics::MAX_3D_SCENES)
        return;
    Scene3D& scene = Graphics::Scene3Ds[index];
    polygonRenderer.ClipPolygons = scene.ClipPolygons;
    if (scene.ClipPolygons)
        polygonRenderer.BuildFrustumPlanes(scene.NearClippingPlane, scene.FarClippingPlane);
}

// ---------------------------------------------------------------------------
// Lighting

// log2 of the power of two at or above component x 256: 8 for 1.0, 7 for
// 0.5; 31 for a component below 1/256.
static int LightShift(float component) {
    int power = Math::CeilPOT(SaturateCast<int>(component * 256.0f));
    if (power <= 0)
        return 31;
    int shift = 0;
    while ((1 << shift) < power)
        shift++;
    return shift;
}

static int64 ClampChannel(int64 value) {
    return value < 0 ? 0 : value > 255 ? 255 : value;
}

uint32 CalcVertexColor(Scene3D* scene, const VertexAttribute* vertex, int light) {
    uint32 color = vertex->Color;
    int64 channels[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
    // The diffuse term takes the light itself: L is a 16.16 normal's y
    // shifted down by 8, so a unit normal facing up gives the full 256. It
    // never goes below none, so the ambient light is what a face turned
    // away keeps. In 64 bits, so that long normals saturate, not wrap.
    int64 L = light;
    int64 q = L > 0 ? L : 0;
    int64 s = ((L >> 2) * ((L < 0 ? -L : L) >> 2)) >> 6;
    uint32 out = 0;
    for (int k = 0; k < 3; k++) {
        int64 ambient = SaturateCast<uint32>(scene->AmbientLighting[k] * 256.0f);
        int diffuseShift = LightShift(scene->DiffuseLighting[k]);
        int specularShift = LightShift(scene->SpecularLighting[k]);
        int64 base = (channels[k] * (q + ambient)) >> diffuseShift;
        int64 specular = ClampChannel(s >> specularShift);
        out |= (uint32)ClampChannel(base + specular) << (16 - 8 * k);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Drawing a scene

namespace {

const int MAX_FACE_VERTICES = 16; // what one fill takes

// Where a scene lands in the current view.
struct ScreenSpace {
    int ViewX, ViewY;
    float Width, Height;
    int64 W16, H16, HalfW, HalfH; // 16.16
    bool Perspective;
    int TranslateX, TranslateY; // the model-view translation the line drawer adds

    // The vertex in target pixels, 16.16 as floats; false when in
    // perspective it lies nearer than 1.0.
    bool ProjectFloat(const Vector4& p, float& x, float& y) const {
        if (!Perspective) {
            x = (float)OrthographicX(p);
            y = (float)OrthographicY(p);
            return true;
        }
        int32 z = (int32)p.Z;
        if (z < 0x10000)
            return false;
        x = (float)p.X * Width * 65536.0f / (float)z - (float)((int64)ViewX * 65536) + (float)HalfW;
        y = (float)p.Y * Height * 65536.0f / (float)z - (float)((int64)ViewY * 65536) + (float)HalfH;
        return true;
    }
    // The same, orthographically in integers (the sums wrap, as far out as
    // a vertex may be).
    int64 OrthographicX(const Vector4& p) const { return WrapAdd(WrapSub(p.X, (int64)ViewX * 65536), HalfW); }
    int64 OrthographicY(const Vector4& p) const { return WrapAdd(WrapSub(p.Y, (int64)ViewY * 65536), HalfH); }
    bool Project(const Vector4& p, int64& x, int64& y) const {
        if (!Perspective) {
            x = OrthographicX(p);
            y = OrthographicY(p);
            return true;
        }
        float fx, fy;
        if (!ProjectFloat(p, fx, fy))
            return false;
        x = SaturateCast<int64>(fx);
        y = SaturateCast<int64>(fy);
        return true;
    }
    // In target pixels as floats, for the line drawer.
    bool ProjectLine(const Vector4& p, float& x, float& y) const {
        float fx, fy;
        if (!ProjectFloat(p, fx, fy))
            return false;
        x = fx / 65536.0f;
        y = fy / 65536.0f;
        return true;
    }
    // A segment in target pixels cut to the view (with a pixel to spare),
    // then moved so that the line drawer, which adds the model-view
    // translation less the view's origin, puts it there. A line the
    // projection sent far off the view thus costs no walk through pixels
    // it never draws. False when none of it is in the view.
    bool PlaceLine(float& x1, float& y1, float& x2, float& y2) const {
        const float low[2] = {-2.0f, -2.0f};
        const float high[2] = {(float)(W16 >> 16) + 2.0f, (float)(H16 >> 16) + 2.0f};
        float t0 = 0.0f, t1 = 1.0f;
        const float start[2] = {x1, y1}, delta[2] = {x2 - x1, y2 - y1};
        for (int axis = 0; axis < 2; axis++) {
            const float p[2] = {-delta[axis], delta[axis]};
            const float q[2] = {start[axis] - low[axis], high[axis] - start[axis]};
            for (int side = 0; side < 2; side++) {
                if (!(q[side] == q[side]) || !(p[side] == p[side]))
                    return false; // NaN
                if (p[side] == 0.0f) {
                    if (q[side] < 0.0f)
                        return false;
                    continue;
                }
                float t = q[side] / p[side];
                if (p[side] < 0.0f)
                    t0 = t > t0 ? t : t0;
                else
                    t1 = t < t1 ? t : t1;
            }
        }
        if (t0 > t1)
            return false;
        float shiftX = (float)ViewX - (float)TranslateX, shiftY = (float)ViewY - (float)TranslateY;
        float ax = start[0] + t0 * delta[0], ay = start[1] + t0 * delta[1];
        float bx = start[0] + t1 * delta[0], by = start[1] + t1 * delta[1];
        x1 = ax + shiftX;
        y1 = ay + shiftY;
        x2 = bx + shiftX;
        y2 = by + shiftY;
        return true;
    }
};

// The light of a face: the average of its normals' y, shifted down by 8.
int FaceLight(const VertexAttribute* vertices, uint32 count) {
    int64 sum = 0;
    for (uint32 i = 0; i < count; i++)
        sum += (int32)vertices[i].Normal.Y;
    return (int)((int64)SaturateCast<int32>((double)(sum / (int64)count)) >> 8);
}

int VertexLight(const VertexAttribute& vertex) {
    return (int32)vertex.Normal.Y >> 8;
}

void SetFaceFog(Scene3D* scene, uint32 flags) {
    if (!(flags & DrawMode_FOG)) {
        PolygonRasterizer::SetUseFog(false);
        return;
    }
    PolygonRasterizer::SetUseFog(true);
    PolygonRasterizer::SetFogColor(scene->FogColor[0], scene->FogColor[1], scene->FogColor[2]);
    PolygonRasterizer::SetFogSmoothness(scene->Fog.Smoothness);
    PolygonRasterizer::SetFogEquation(scene->Fog.Equation);
    if (scene->Fog.Equation == FogEquation_Linear) {
        PolygonRasterizer::SetFogStart(scene->Fog.Start);
        PolygonRasterizer::SetFogEnd(scene->Fog.End);
    }
    else if (scene->Fog.Equation == FogEquation_Exp) {
        PolygonRasterizer::SetFogDensity(scene->Fog.Density);
    }
}

// Twice the signed area of the projected polygon: positive when it runs
// clockwise on screen, which is the front of a face on both back ends.
double SignedArea(const Vector3* points, int count) {
    double area = 0.0;
    for (int i = 0; i < count; i++) {
        const Vector3& a = points[i];
        const Vector3& b = points[(i + 1) % count];
        area += (double)(a.X / 65536.0) * (double)(b.Y / 65536.0) - (double)(b.X / 65536.0) * (double)(a.Y / 65536.0);
    }
    return area;
}

bool IsCulled(int32 cullMode, double area) {
    if (cullMode == FaceCull_Back)
        return area < 0.0;
    if (cullMode == FaceCull_Front)
        return area > 0.0;
    return false;
}

// Everything one face's fills share.
struct FaceFill {
    Scene3D* Scene;
    const FaceInfo* Face;
    const VertexAttribute* Vertices; // the face's first vertex
    uint32 Flags;                    // the face's draw mode with the scene's argument
    BlendState State;                // converted
    bool UseDepth;
    Texture* TextureUsed; // null: untextured
    uint32 FlatColor;     // native; fill types 0 and 4
    const int32* Diffuse; // the material's diffuse colour, r, g, b out of 256; null without one
};

// A vertex's colour tinted by the face's material, as the OpenGL back end's
// shader tints it: a model whose colours are its materials' (and not its
// vertices') shows them here too. The alpha byte is kept.
uint32 SurfaceColor(const FaceFill& f, uint32 color) {
    if (!f.Diffuse)
        return color;
    uint32 out = color & 0xFF000000;
    for (int k = 0; k < 3; k++) {
        int shift = 16 - 8 * k;
        int64 scale = f.Diffuse[k] < 0 ? 0 : f.Diffuse[k] > 256 ? 256 : f.Diffuse[k];
        out |= (uint32)((((color >> shift) & 0xFF) * scale) >> 8) << shift;
    }
    return out;
}

// The lit colour of a vertex of the face.
uint32 LitColor(const FaceFill& f, const VertexAttribute& vertex, int light) {
    VertexAttribute surface = vertex;
    surface.Color = SurfaceColor(f, vertex.Color);
    return CalcVertexColor(f.Scene, &surface, light);
}

// One convex piece of at most 16 of the face's vertices, by index.
void FillPiece(const FaceFill& f, const ScreenSpace& screen, const uint32* indices, int count) {
    Vector3 points[MAX_FACE_VERTICES];
    Vector2 uvs[MAX_FACE_VERTICES];
    int colors[MAX_FACE_VERTICES];
    uint32 fillType = f.Flags & DrawMode_FillTypeMask;
    bool left = true, right = true, above = true, below = true;
    for (int i = 0; i < count; i++) {
        const VertexAttribute& v = f.Vertices[indices[i]];
        int64 x = 0, y = 0;
        screen.Project(v.Position, x, y); // the face was checked for near vertices
        points[i] = {x, y, (int64)(int32)v.Position.Z};
        uvs[i] = v.UV;
        if (fillType == DrawMode_POLYGONS_SMOOTH)
            colors[i] = (int)NativeColor(LitColor(f, v, VertexLight(v)));
        left = left && x < 0;
        right = right && x > screen.W16;
        above = above && y < 0;
        below = below && y > screen.H16;
    }
    // Only a piece wholly beyond one edge is off screen: one whose corners
    // lie around the view covers it.
    if (left || right || above || below)
        return;
    if (IsCulled(f.Face->CullMode, SignedArea(points, count)))
        return;

    bool perVertex = fillType == DrawMode_POLYGONS_SMOOTH;
    if (f.TextureUsed) {
        bool affine = (f.Flags & DrawMode_AFFINE) != 0;
        if (perVertex) {
            if (affine)
                PolygonRasterizer::DrawBlendAffine(f.TextureUsed, points, uvs, colors, count, f.State);
            else
                PolygonRasterizer::DrawBlendPerspective(f.TextureUsed, points, uvs, colors, count, f.State);
        }
        else {
            if (affine)
                PolygonRasterizer::DrawAffine(f.TextureUsed, points, uvs, f.FlatColor, count, f.State);
            else
                PolygonRasterizer::DrawPerspective(f.TextureUsed, points, uvs, f.FlatColor, count, f.State);
        }
        return;
    }
    if (perVertex) {
        if (f.UseDepth)
            PolygonRasterizer::DrawBlendDepth(points, colors, count, f.State);
        else
            PolygonRasterizer::DrawBlendShaded(points, colors, count, f.State);
    }
    else {
        if (f.UseDepth)
            PolygonRasterizer::DrawDepth(points, f.FlatColor, count, f.State);
        else
            PolygonRasterizer::DrawShaded(points, f.FlatColor, count, f.State);
    }
}

// A polygon face; one of more than 16 vertices is cut into a fan of pieces
// that share its first vertex, each within what one fill takes.
void FillPolygon(FaceFill& f, const ScreenSpace& screen) {
    uint32 n = f.Face->NumVertices;
    if (screen.Perspective) {
        for (uint32 i = 0; i < n; i++) {
            if ((int32)f.Vertices[i].Position.Z < 0x10000)
                return;
        }
    }
    uint32 fillType = f.Flags & DrawMode_FillTypeMask;
    if (fillType == DrawMode_POLYGONS_FLAT)
        f.FlatColor = NativeColor(LitColor(f, f.Vertices[0], FaceLight(f.Vertices, n)));
    else
        f.FlatColor = NativeColor(SurfaceColor(f, f.Vertices[0].Color));

    uint32 indices[MAX_FACE_VERTICES];
    if (n <= MAX_FACE_VERTICES) {
        for (uint32 i = 0; i < n; i++)
            indices[i] = i;
        FillPiece(f, screen, indices, (int)n);
        return;
    }
    for (uint32 start = 1; start + 1 < n; start += MAX_FACE_VERTICES - 2) {
        int count = 1;
        indices[0] = 0;
        for (uint32 i = start; i < n && count < MAX_FACE_VERTICES; i++)
            indices[count++] = i;
        FillPiece(f, screen, indices, count);
    }
}

// Opaque: a lit colour has no alpha, and a view's target is shown by it.
void SetLineColor(uint32 native) {
    ColRGB = native | 0xFF000000;
    ColR = (uint8)(native >> 16);
    ColG = (uint8)(native >> 8);
    ColB = (uint8)native;
}

// A closed polyline; in perspective a start vertex nearer than 1.0 ends it.
void StrokePolyline(const FaceFill& f, const ScreenSpace& screen, const BlendState& lineState) {
    CurrentBlendState = lineState;
    uint32 n = f.Face->NumVertices;
    uint32 fillType = f.Flags & DrawMode_FillTypeMask;
    bool lit = fillType != DrawMode_LINES;
    if (lit)
        SetLineColor(NativeColor(LitColor(f, f.Vertices[0], FaceLight(f.Vertices, n))));
    for (uint32 i = 0; i < n; i++) {
        const VertexAttribute& a = f.Vertices[i];
        const VertexAttribute& b = f.Vertices[(i + 1) % n];
        float x1, y1, x2, y2;
        if (!screen.ProjectLine(a.Position, x1, y1))
            return;
        if (!screen.ProjectLine(b.Position, x2, y2))
            continue;
        if (!lit)
            SetLineColor(NativeColor(SurfaceColor(f, a.Color)));
        if (screen.PlaceLine(x1, y1, x2, y2))
            SR::StrokeLine(x1, y1, x2, y2);
        if (n == 2)
            return; // one segment, not drawn there and back
    }
}

void DrawFace(Scene3D* scene, const FaceInfo& face, const VertexAttribute* vertices, uint32 drawMode,
    bool depthTest, const ScreenSpace& screen) {
    FaceFill f;
    f.Scene = scene;
    f.Face = &face;
    f.Vertices = vertices;
    f.Flags = face.DrawMode | drawMode;
    f.Diffuse = face.UseMaterial ? face.MaterialDiffuse : NULL;
    uint32 fillType = f.Flags & DrawMode_FillTypeMask;
    bool polygon = fillType == DrawMode_POLYGONS || fillType == DrawMode_POLYGONS_FLAT ||
        fillType == DrawMode_POLYGONS_SMOOTH;
    bool lines = fillType == DrawMode_LINES || fillType == DrawMode_LINES_FLAT || fillType == DrawMode_LINES_SMOOTH;
    if (!polygon && !lines)
        return;

    SetFaceFog(scene, f.Flags);
    BlendState state;
    if (Graphics::TextureBlend) {
        state = face.Blend;
        if (!Graphics::UseTinting)
            state.TintEnabled = false;
    }
    else {
        memset(&state, 0, sizeof state);
        state.Opacity = 255;
    }
    BlendState lineState = state;
    if (Graphics::TextureBlend && !SR::AlterBlendState(state))
        return;
    f.State = state;
    f.UseDepth = depthTest && (state.Mode & SR::BlendFlag_MODE_MASK) == SR::BlendFlag_OPAQUE;
    PolygonRasterizer::SetUseDepthBuffer(f.UseDepth);

    if (lines) {
        StrokePolyline(f, screen, lineState);
        return;
    }
    f.TextureUsed = (f.Flags & DrawMode_TEXTURED) && face.UseMaterial ? face.MaterialTexture : NULL;
    f.FlatColor = 0;
    FillPolygon(f, screen);
}

} // namespace

void SoftwareRenderer::DrawScene3D(uint32 index, uint32 drawMode) {
    if (index >= Graphics::MAX_3D_SCENES)
        return;
    Scene3D* scene = &Graphics::Scene3Ds[index];
    View* view = Graphics::CurrentView;
    VertexBuffer* buffer = scene->Buffer;
    if (!scene->Initialized || !buffer || !view || !Graphics::CurrentRenderTarget)
        return;

    ScreenSpace screen;
    screen.ViewX = SaturateCast<int>(floorf(view->X));
    screen.ViewY = SaturateCast<int>(floorf(view->Y));
    screen.Width = view->Width;
    screen.Height = view->Height;
    screen.W16 = (int64)SaturateCast<int>(view->Width) * 65536;
    screen.H16 = (int64)SaturateCast<int>(view->Height) * 65536;
    screen.HalfW = screen.W16 >> 1;
    screen.HalfH = screen.H16 >> 1;
    screen.Perspective = !(drawMode & DrawMode_ORTHOGRAPHIC);
    const float* modelView = Graphics::ModelViewMatrix ? Graphics::ModelViewMatrix->Values : NULL;
    screen.TranslateX = modelView ? SaturateCast<int>(modelView[12]) : 0;
    screen.TranslateY = modelView ? SaturateCast<int>(modelView[13]) : 0;
    bool depthTest = (drawMode & DrawMode_DEPTH_TEST) != 0;
    PolygonRasterizer::SetDepthTest(depthTest);

    uint32 faceCount = std::min(buffer->FaceCount, buffer->FaceCapacity);
    bool sort = (!depthTest && faceCount > 1) || Graphics::TextureBlend;
    static std::vector<uint32> order;
    order.resize(faceCount);
    uint64 start = 0;
    for (uint32 i = 0; i < faceCount; i++) {
        FaceInfo& face = buffer->Faces[i];
        face.VerticesStartIndex = (uint32)std::min<uint64>(start, UINT32_MAX);
        order[i] = i;
        bool inside = face.NumVertices && start + face.NumVertices <= buffer->VertexCount;
        if (sort) {
            int64 sum = 0;
            // The low 32 bits, the depth the projection divides by.
            for (uint32 v = 0; inside && v < face.NumVertices; v++)
                sum += (int32)buffer->Vertices[start + v].Position.Z;
            face.Depth = inside ? SaturateCast<int32>((double)(sum / (int64)face.NumVertices)) : 0;
        }
        start += face.NumVertices;
    }
    if (sort) {
        const FaceInfo* faces = buffer->Faces;
        std::stable_sort(order.begin(), order.end(),
            [faces](uint32 a, uint32 b) { return PolygonRenderer::FaceSortFunction(&faces[a], &faces[b]) < 0; });
    }

    // Polylines draw through the line drawer's colour and blend state.
    BlendState savedState = CurrentBlendState;
    uint32 savedRGB = ColRGB;
    uint8 savedR = ColR, savedG = ColG, savedB = ColB;
    for (uint32 i : order) {
        const FaceInfo& face = buffer->Faces[i];
        // A face whose vertices run past the buffer's is not drawn.
        if (!face.NumVertices || (uint64)face.VerticesStartIndex + face.NumVertices > buffer->VertexCount)
            continue;
        DrawFace(scene, face, buffer->Vertices + face.VerticesStartIndex, drawMode, depthTest, screen);
    }
    CurrentBlendState = savedState;
    ColRGB = savedRGB;
    ColR = savedR;
    ColG = savedG;
    ColB = savedB;
}
