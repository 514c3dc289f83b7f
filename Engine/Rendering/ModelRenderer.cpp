// The model walk: meshes of vertex-animated models, the node tree of
// skeletal ones, each indexed vertex transformed into the output buffer
// and each face clipped and committed.

#include <Engine/Rendering/ModelRenderer.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/FaceInfo.h>
#include <Engine/Rendering/ModelMatrix.h>
#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/Utilities/ColorUtils.h>

// Turns a model into vertices and faces appended to a VertexBuffer. DrawModel settles the
// animation and armature, DrawModelInternal builds the matrix and picks the mesh or node walk, and
// both walks end in the DrawMesh overload that takes vertex arrays. There each face passes through
// ReserveFace, ClipFace and AddFace in that order. The cursors mark where the next face goes;
// vertices written past the buffer's VertexCount stay provisional until AddFace raises the count.
// Matrices must be set before drawing.
ModelRenderer::ModelRenderer(PolygonRenderer* polygonRenderer) {
    PolyRenderer = polygonRenderer;
    Buffer = polygonRenderer ? polygonRenderer->VertexBuf : NULL;
    Matrix4x4::Identity(&MVPMatrix);
    Init();
}

ModelRenderer::ModelRenderer(VertexBuffer* buffer) {
    Buffer = buffer;
    Matrix4x4::Identity(&MVPMatrix);
    Init();
}

// Runs after Buffer is assigned, because Rebase derives the cursors from it.
void ModelRenderer::Init() {
    Rebase();
    ClipFaces = false;
    DrawArmature = NULL;
}

// Points the cursors at the first free face and vertex. It must follow anything that moves the
// buffer's arrays or changes its counts from outside. Without arrays the cursors become null, and
// DrawMesh takes a null FaceCursor as the sign to draw nothing.
void ModelRenderer::Rebase() {
    if (!Buffer || !Buffer->Vertices || !Buffer->Faces) {
        FaceCursor = NULL;
        VertexCursor = FaceStartVertex = NULL;
        return;
    }
    FaceCursor = Buffer->Faces + Buffer->FaceCount;
    VertexCursor = FaceStartVertex = Buffer->Vertices + Buffer->VertexCount;
}

// Keeps the pointers, not copies, so the matrices must outlive the draws that use them.
void ModelRenderer::SetMatrices(Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection, Matrix4x4* normal) {
    ModelMatrix = model;
    ViewMatrix = view;
    ProjectionMatrix = projection;
    NormalMatrix = normal;
}

void ModelRenderer::DrawModel(IModel* model, uint16 animation, uint32 frame) {
    if (!model || !Buffer)
        return;
    uint16 count = (uint16)model->Animations.size();
    // An index past the end falls back to the last animation: 7 of 3 becomes 2.
    if (count == 0)
        animation = 0;
    else if (animation >= count)
        animation = count - 1;

    if (!model->UseVertexAnimation) {
        // Nothing to walk: a skeletal model keeps its meshes on the nodes.
        if (!model->BaseArmature || !model->BaseArmature->RootNode)
            return;
        // An armature set beforehand is drawn in the pose it already has; only the model's own is
        // animated here, and only when the model has animations.
        if (!DrawArmature) {
            DrawArmature = model->BaseArmature;
            if (count)
                model->Animate(DrawArmature, model->Animations[animation], frame);
        }
    }
    DrawModelInternal(model, animation, frame);
}

// Relies on DrawModel's checks: for a skeletal model, BaseArmature, its RootNode and DrawArmature
// must all be set.
void ModelRenderer::DrawModelInternal(IModel* model, uint16 animation, uint32 frame) {
    if (DoProjection)
        Graphics::CalculateMVPMatrix(&MVPMatrix, ModelMatrix, ViewMatrix, ProjectionMatrix);
    else
        Graphics::CalculateMVPMatrix(&MVPMatrix, ModelMatrix, NULL, NULL);

    if (!model->UseVertexAnimation) {
        Matrix4x4 identity;
        Matrix4x4::Identity(&identity);
        DrawNode(model, model->BaseArmature->RootNode, &identity, 0);
        return;
    }
    for (Mesh* mesh : model->Meshes)
        DrawMesh(model, mesh, animation, frame, &MVPMatrix);
}

void ModelRenderer::DrawNode(IModel* model, ModelNode* node, Matrix4x4* parent, int depth) {
    // The root is depth 0, so nodes down to depth 512 are drawn and the walk stops at 513, which
    // bounds the recursion.
    if (!node || depth > ModelNode::MAX_DEPTH)
        return;
    // Parent first, then the node: the node's transform is relative to its
    // parent, as the pose of the tree composes it (ModelNode::Transform).
    Matrix4x4 m;
    // Built from TransformMatrix, so meshes without a skeleton are placed by the bind pose of the
    // tree, while skinned ones take their pose from DrawArmature.
    MultiplyModelMatrices(&m, parent, node->TransformMatrix);

    Matrix4x4 meshMatrix;
    bool haveMeshMatrix = false;
    for (Mesh* mesh : node->Meshes) {
        if (!mesh)
            continue;
        // Here -1 means not skinned. Any other index must name a skeleton of DrawArmature: with 2
        // skeletons, 0 and 1 draw and 2 is skipped.
        if (mesh->SkeletonIndex != -1) {
            // The skinned vertices carry the pose; no node matrix.
            if (mesh->SkeletonIndex >= 0 && (uint64)mesh->SkeletonIndex < DrawArmature->NumSkeletons)
                DrawMesh(model, mesh, DrawArmature->Skeletons[mesh->SkeletonIndex], &MVPMatrix);
            continue;
        }
        // Computed at most once per node, and not at all when the node has no unskinned mesh. The
        // node matrix applies first, then MVPMatrix.
        if (!haveMeshMatrix) {
            MultiplyModelMatrices(&meshMatrix, &MVPMatrix, &m);
            haveMeshMatrix = true;
        }
        DrawMesh(model, mesh, mesh->PositionBuffer, mesh->NormalBuffer, mesh->UVBuffer, &meshMatrix);
    }
    for (ModelNode* child : node->Children)
        DrawNode(model, child, &m, depth + 1);
}

void ModelRenderer::DrawMesh(IModel* model, Mesh* mesh, Skeleton* skeleton, Matrix4x4* matrix) {
    Vector3* positions = mesh->PositionBuffer;
    Vector3* normals = mesh->NormalBuffer;
    // A skeleton not yet skinned, or made for fewer vertices, draws the
    // mesh as loaded.
    if (skeleton && skeleton->TransformedPositions && skeleton->NumVertices >= mesh->VertexCount) {
        // Face indices are checked only against the mesh's VertexCount, so the skeleton's arrays
        // must be at least that long to be read in its place.
        positions = skeleton->TransformedPositions;
        normals = skeleton->TransformedNormals;
    }
    DrawMesh(model, mesh, positions, normals, mesh->UVBuffer, matrix);
}

void ModelRenderer::DrawMesh(IModel* model, Mesh* mesh, uint16 animation, uint32 frame, Matrix4x4* matrix) {
    Vector3* positions = mesh->PositionBuffer;
    Vector3* normals = mesh->NormalBuffer;
    Vector2* uvs = mesh->UVBuffer;
    if (model->UseVertexAnimation) {
        ModelAnim* anim = animation < model->Animations.size() ? model->Animations[animation] : NULL;
        // Receives the addresses of the three pointers and so can swap in other arrays; anim is
        // null when the model has no such animation.
        model->DoVertexFrameInterpolation(mesh, anim, frame, &positions, &normals, &uvs);
    }
    DrawMesh(model, mesh, positions, normals, uvs, matrix);
}

// Makes room for one more face of count vertices beyond the committed ones. DrawMesh and AddFace
// write through the cursors without bounds checks and depend on it.
bool ModelRenderer::ReserveFace(uint32 count) {
    // Summed in 64 bits: 4294967294 + 3 gives 4294967297 and is refused, where 32 bits would wrap
    // to 1 and seem to fit.
    uint64 vertices = (uint64)Buffer->VertexCount + count;
    bool moved = false;
    if (vertices > Buffer->Capacity) {
        if (vertices > UINT32_MAX || !Buffer->Resize((uint32)vertices))
            return false;
        moved = true;
    }
    if (Buffer->FaceCount + 1 > Buffer->FaceCapacity) {
        if (Buffer->FaceCount == UINT32_MAX || !Buffer->ReserveFaces(Buffer->FaceCount + 1))
            return false;
        moved = true;
    }
    // Growing may move the arrays, which would leave the cursors pointing into the old ones.
    // Rebase returns them to the committed end, so no provisional vertex may still be needed from
    // the buffer at this point.
    if (moved)
        Rebase();
    return true;
}

void ModelRenderer::DrawMesh(IModel* model, Mesh* mesh, Vector3* positions, Vector3* normals, Vector2* uvs,
    Matrix4x4* matrix) {
    if (!positions || !mesh->VertexIndexBuffer || !FaceCursor)
        return;
    Material* material = NULL;
    if (mesh->MaterialIndex >= 0 && (size_t)mesh->MaterialIndex < model->Materials.size())
        material = model->Materials[mesh->MaterialIndex];

    // Meshes without normals draw with zero normals (they light as facing
    // sideways) rather than not at all.
    if (!(mesh->VertexFlag & Mesh::HAS_NORMALS))
        normals = NULL;
    // The mesh's flag decides, even when the caller passed an array.
    if (!(mesh->VertexFlag & Mesh::HAS_UVS))
        uvs = NULL;
    const uint32* colors = mesh->VertexFlag & Mesh::HAS_COLORS ? mesh->ColorBuffer : NULL;

    uint32 perFace = model->FaceVertexCount ? model->FaceVertexCount : 3;
    const int32* indices = mesh->VertexIndexBuffer;
    uint32 total = mesh->VertexIndexCount;
    // Steps by whole faces and drops a short remainder: 8 indices at 3 per face draw the faces at
    // 0 and 3, then stop as 6 + 3 exceeds 8. A -1 ends the list only at the start of a face;
    // inside one it makes that face invalid.
    for (uint32 at = 0; at + perFace <= total && indices[at] != -1; at += perFace) {
        if (!ReserveFace(perFace))
            return;
        bool valid = true;
        for (uint32 k = 0; k < perFace; k++) {
            int32 i = indices[at + k];
            if (i < 0 || (uint32)i >= mesh->VertexCount) {
                valid = false;
                break;
            }
            VertexAttribute& v = *VertexCursor++;
            const Vector3& p = positions[i];
            v.Position = PolygonRenderer::TransformPosition(matrix, p.X, p.Y, p.Z);
            if (normals)
                v.Normal = PolygonRenderer::TransformNormal(NormalMatrix, normals[i].X, normals[i].Y, normals[i].Z);
            else
                v.Normal = {0, 0, 0, 0};
            v.UV = uvs ? uvs[i] : Vector2{0, 0};
            v.Color = colors ? ColorUtils::Tint(colors[i], CurrentColor) : CurrentColor;
        }
        if (!valid) {
            // Drops the vertices already written for the bad face. With 8 vertices, face 4, 9, 2
            // writes vertex 4, stops at 9, and the next face overwrites it.
            VertexCursor = FaceStartVertex;
            continue;
        }
        int n = ClipFace((int)perFace);
        if (n != 0)
            AddFace(n, material);
    }
}

int ModelRenderer::ClipFace(int count) {
    if (!ClipFaces)
        return count;
    // Rewound before the tests, so a face rejected below leaves nothing behind and the next one
    // starts in the same place.
    VertexCursor = FaceStartVertex;
    if (!PolygonRenderer::CheckPolygonVisible(FaceStartVertex, count))
        return 0;
    if (PolyRenderer && PolyRenderer->ClipPolygons) {
        PolygonClipBuffer clipped;
        count = PolyRenderer->ClipPolygon(clipped, FaceStartVertex, count);
        if (count == 0)
            return 0;
        // Clipping can add points, so a triangle may come back with 5 and need more room than was
        // reserved. The result sits in the local clip buffer and survives a move of the vertex
        // array. With NumPoints at 0 the vertices already in place are kept.
        if (clipped.NumPoints != 0) {
            if (!ReserveFace((uint32)count))
                return 0;
            PolygonRenderer::CopyVertices(clipped.Buffer, VertexCursor, count);
        }
    }
    VertexCursor += count;
    FaceStartVertex = VertexCursor;
    return count;
}

void ModelRenderer::AddFace(int count, Material* material) {
    FaceInfo& face = *FaceCursor++;
    face.DrawMode = DrawMode;
    face.CullMode = FaceCullMode;
    face.NumVertices = (uint32)count;
    // Read before VertexCount grows: with 12 vertices committed, a face of 4 starts at 12 and the
    // count becomes 16. Being an index, it stays right when the vertex array moves.
    face.VerticesStartIndex = Buffer->VertexCount;
    face.Depth = 0;
    face.SetBlendState(Graphics::GetBlendState());
    if (material)
        face.SetMaterial(material);
    else
        face.UseMaterial = false;
    Buffer->FaceCount++;
    Buffer->VertexCount += (uint32)count;
    // Set from the new count, so both cursors agree whether or not ClipFace had already advanced
    // them.
    FaceStartVertex = VertexCursor = Buffer->Vertices + Buffer->VertexCount;
}
