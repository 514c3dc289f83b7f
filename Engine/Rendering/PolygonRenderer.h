#ifndef ENGINE_RENDERING_POLYGONRENDERER_H
#define ENGINE_RENDERING_POLYGONRENDERER_H

// The CPU 3D front end that the 3D back ends share: pointed at an output
// buffer (SetBuffers) and configured per call, it transforms the vertices
// of a polygon, a rectangle of tile-layer quads, a model or a stored vertex
// buffer to 16.16 and appends them, with one face per polygon, to the
// buffer; the back end's DrawScene3D later sorts the faces
// (FaceSortFunction) and draws them.
//
// Matrices are read row by row for column vectors (translation in
// elements 3, 7 and 11), as model code reads them (Rendering/ModelMatrix.h).
// With DoProjection the transformed z is the depth the software back end
// divides by, and w bounds the view in x and y (|x| <= w is on screen).

#include <Engine/Includes/Standard.h>
#include <Engine/Math/Clipper.h>
#include <Engine/Math/VectorTypes.h>

class Armature;
class IModel;
class Matrix4x4;
class Scene3D;
class VertexBuffer;
struct SceneLayer;
struct Texture;
struct VertexAttribute;

typedef Frustum FrustumPlane;

class PolygonRenderer {
public:
    // Vertex flags of DrawPolygon3D: what the input vertices carry.
    enum {
        VertexFlag_NORMALS = 1,
        VertexFlag_UVS = 2,
        VertexFlag_COLORS = 4,
    };

    Scene3D* Scene = NULL;         // the bound scene (output when no vertex buffer is bound)
    VertexBuffer* VertexBuf = NULL; // output; for DrawVertexBuffer the source
    Matrix4x4* ModelMatrix = NULL;
    Matrix4x4* NormalMatrix = NULL; // may be null
    Matrix4x4* ViewMatrix = NULL;   // the scene's, or null
    Matrix4x4* ProjectionMatrix = NULL;
    uint32 DrawMode = 0;
    int32 FaceCullMode = 0;
    uint32 CurrentColor = 0; // ARGB
    bool DoProjection = false;
    bool DoClipping = false;
    bool ClipPolygons = false;
    int32 NumFrustumPlanes = 0;
    FrustumPlane Frustum[2];

    // The output: the bound vertex buffer when one is bound (false when its
    // entry is empty or past the array), else the bound scene when it is in
    // use, with its matrices; false otherwise.
    bool SetBuffers();
    // The near and far planes, in 16.16.
    void BuildFrustumPlanes(float nearPlane, float farPlane);

    // vertexFlags: VertexFlag_* bits. Nothing for fewer than one vertex.
    void DrawPolygon3D(VertexAttribute* vertices, int count, int vertexFlags, Texture* texture);
    // Columns sx .. ex - 1 and rows sy .. ey - 1 of the layer, cut to the
    // layer's size, as quads in the XZ plane.
    void DrawSceneLayer3D(SceneLayer* layer, int sx, int sy, int ex, int ey);
    void DrawModel(IModel* model, uint16 animation, uint32 frame);
    void DrawModelSkinned(IModel* model, uint16 armature);
    // Appends the faces of VertexBuf, transformed, to Scene's buffer.
    void DrawVertexBuffer();
    // For DrawVertexBuffer: the bound scene as the output (with its
    // matrices, draw mode and cull mode) and vertex buffer `index` as the
    // source; false, changing nothing, unless a scene in use is bound and
    // the buffer exists and holds faces and vertices.
    bool SetVertexBufferSource(uint32 index);

    // False when every vertex lies beyond the same side of the view (x or
    // y past w on one side) or at z <= 0. A polygon that spans the view
    // with its corners outside on both sides is visible.
    static bool CheckPolygonVisible(VertexAttribute* vertices, int count);
    // The polygon clipped against the frustum planes into out; its vertex
    // count, or 0 when fewer than 3 or more than 15 remain. A polygon
    // wholly inside the planes is left where it is and keeps its count
    // (out.NumPoints is then 0, and n after a clip), so that one of many
    // vertices that needs no clipping is not refused.
    int ClipPolygon(PolygonClipBuffer& out, VertexAttribute* vertices, int count);
    // Position, normal (w set to 0), colour and UV of each vertex.
    static void CopyVertices(VertexAttribute* source, VertexAttribute* destination, int count);

    // The shared vertex transforms. A position: each product of a 16.16
    // coordinate and an element truncated to 32 bits, the translation term
    // to 64 bits. A normal the same way by the normal matrix; without one
    // its x, y and z unchanged and w 0.
    static Vector4 TransformPosition(const Matrix4x4* m, int64 x, int64 y, int64 z);
    static Vector4 TransformNormal(const Matrix4x4* n, int64 x, int64 y, int64 z);

    // qsort order of FaceInfo records: larger Depth first. Compares rather
    // than subtracts, so keys of opposite sign far apart cannot wrap.
    static int FaceSortFunction(const void* a, const void* b);

private:
    // Room for `vertices` more vertices and `faces` more faces in buf;
    // false when the counts would pass 32 bits or memory runs out.
    static bool Reserve(VertexBuffer* buf, uint64 vertices, uint64 faces);
    // Visibility test and clipping of the count vertices just written at
    // the end of buf; the count to keep (0 drops the polygon).
    int ClipWritten(VertexBuffer* buf, int count);
    void MakeMVP(Matrix4x4* out);
    // A model renderer on this one's settings, drawing the model with the
    // armature (null: its base armature).
    void DrawModelWith(IModel* model, uint16 animation, uint32 frame, Armature* armature);
};

#endif /* ENGINE_RENDERING_POLYGONRENDERER_H */
