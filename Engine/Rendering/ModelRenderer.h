#ifndef ENGINE_RENDERING_MODELRENDERER_H
#define ENGINE_RENDERING_MODELRENDERER_H

// Turns one model into transformed vertices and faces at the end of a
// vertex buffer, which the 3D back ends then draw like any other geometry.
// Short-lived: the polygon renderer makes one per model draw, sets its
// matrices and draw settings, calls DrawModel and drops it.
//
// Vertex-animated models draw their meshes at a frame position; skeletal
// models walk the base armature's node tree, each node's meshes drawn by
// the node's bind-pose transform composed with its parents' (parent x
// node, as the tree is posed), skinned meshes by the armature's skinned
// vertices. A skeletal model without a base armature draws nothing.
//
// A face is committed to the buffer (AddFace) only once it has passed the
// visibility test and the clipper, so a rejected face leaves no trace and
// the next one is written where it began.

#include <Engine/Includes/Standard.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Math/VectorTypes.h>

class Armature;
class IModel;
class Material;
class Mesh;
class ModelNode;
class PolygonRenderer;
class Skeleton;
class VertexBuffer;
struct FaceInfo;
struct VertexAttribute;

class ModelRenderer {
public:
    PolygonRenderer* PolyRenderer = NULL; // its ClipPolygons setting and clipper are used
    VertexBuffer* Buffer = NULL;
    VertexAttribute* FaceStartVertex = NULL; // first vertex of the face being built
    VertexAttribute* VertexCursor = NULL;    // next vertex to write
    FaceInfo* FaceCursor = NULL;             // next face record to write
    Matrix4x4* ModelMatrix = NULL;
    Matrix4x4* ViewMatrix = NULL; // view, projection and normal may be null
    Matrix4x4* ProjectionMatrix = NULL;
    Matrix4x4* NormalMatrix = NULL;
    Matrix4x4 MVPMatrix; // for meshes drawn without a node matrix
    bool DoProjection = false;
    bool ClipFaces = false;
    Armature* DrawArmature = NULL; // null: the model's base armature
    uint32 DrawMode = 0;
    uint8 FaceCullMode = 0;
    uint32 CurrentColor = 0; // ARGB, tinting mesh colours where a mesh has them

    // Appends to the polygon renderer's output buffer.
    explicit ModelRenderer(PolygonRenderer* polygonRenderer);
    // Appends to the buffer, without clipping.
    explicit ModelRenderer(VertexBuffer* buffer);

    // The cursors after what the buffer holds; no clipping, no armature.
    void Init();
    void SetMatrices(Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection, Matrix4x4* normal);
    // frame is a 24.8 frame position. An animation index past the last is
    // the last one. Without a named armature a skeletal model's base
    // armature is posed at the animation and frame first.
    void DrawModel(IModel* model, uint16 animation, uint32 frame);

private:
    void DrawModelInternal(IModel* model, uint16 animation, uint32 frame);
    void DrawNode(IModel* model, ModelNode* node, Matrix4x4* parent, int depth);
    void DrawMesh(IModel* model, Mesh* mesh, Skeleton* skeleton, Matrix4x4* matrix);
    void DrawMesh(IModel* model, Mesh* mesh, uint16 animation, uint32 frame, Matrix4x4* matrix);
    void DrawMesh(IModel* model, Mesh* mesh, Vector3* positions, Vector3* normals, Vector2* uvs,
        Matrix4x4* matrix);
    // The face just written through the visibility test and the clipper;
    // the vertex count to keep, 0 when the face is dropped.
    int ClipFace(int count);
    void AddFace(int count, Material* material);
    // Room for a face of count vertices; false when the buffer cannot grow.
    bool ReserveFace(uint32 count);
    // The cursors again from the buffer, after it moved.
    void Rebase();
};

#endif /* ENGINE_RENDERING_MODELRENDERER_H */
