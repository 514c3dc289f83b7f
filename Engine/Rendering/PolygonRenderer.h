#ifndef ENGINE_RENDERING_POLYGONRENDERER_H
#define ENGINE_RENDERING_POLYGONRENDERER_H

// The CPU 3D front end that the 3D back ends share: pointed at an output
// buffer (SetBuffers) and configured per call, it transforms the vertices
// of a polygon, a rectangle of tile-layer quads, a model or a stored vertex
// buffer to 16.16 and appends them, with one face per polygon, to the
// buffer; the back end's DrawScene3D later sorts the faces
// (FaceSortFunction) and draws them.
//
// So far it chooses its output and sorts; the adding operations arrive
// with the polygon renderer itself and add nothing until then.

#include <Engine/Includes/Standard.h>
#include <Engine/Math/VectorTypes.h>

class IModel;
class Matrix4x4;
class Scene3D;
class VertexBuffer;
struct SceneLayer;
struct Texture;
struct VertexAttribute;

struct FrustumPlane {
    Vector4 Point; // 16.16
    Vector4 Normal;
};

class PolygonRenderer {
public:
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

    void DrawPolygon3D(VertexAttribute* vertices, int count, int vertexFlags, Texture* texture);
    void DrawSceneLayer3D(SceneLayer* layer, int sx, int sy, int ex, int ey);
    void DrawModel(IModel* model, uint16 animation, uint32 frame);
    void DrawModelSkinned(IModel* model, uint16 armature);
    void DrawVertexBuffer();

    // qsort order of FaceInfo records: larger Depth first. Compares rather
    // than subtracts, so keys of opposite sign far apart cannot wrap.
    static int FaceSortFunction(const void* a, const void* b);
};

#endif /* ENGINE_RENDERING_POLYGONRENDERER_H */
