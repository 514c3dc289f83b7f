// The model walk: faces of the model's face size, attribute sets, faces
// the visibility test rejects, skeletal poses of the base and of named
// armatures, the node tree's composition, and real model files drawn face
// for face.

#include "GraphicsTestUtils.h"
#include "Models/SkinnedFixture.h"
#include "Scenes3D.h"

#include <Engine/Rendering/Material.h>
#include <Engine/Rendering/ModelRenderer.h>
#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Utilities/StringUtils.h>

#include <array>
#include <memory>

namespace {

const int64 F = 65536; // 1.0 in 16.16

// A mesh of the given vertices (x, y, z in units), each face's indices
// listed in turn.
Mesh* MakeMesh(const std::vector<std::array<float, 3>>& points, const std::vector<int32>& indices, uint8 flag = 0) {
    Mesh* mesh = new Mesh();
    mesh->AllocateBuffers((uint32)points.size(), 1, flag);
    for (size_t i = 0; i < points.size(); i++) {
        mesh->PositionBuffer[i] = {(int64)(points[i][0] * F), (int64)(points[i][1] * F), (int64)(points[i][2] * F)};
        if (flag & Mesh::HAS_NORMALS)
            mesh->NormalBuffer[i] = {0, F, 0};
        if (flag & Mesh::HAS_UVS)
            mesh->UVBuffer[i] = {F / 2, F / 4};
        if (flag & Mesh::HAS_COLORS)
            mesh->ColorBuffer[i] = 0xFF00FF00;
    }
    mesh->AllocateIndices((uint32)indices.size());
    for (size_t i = 0; i < indices.size(); i++)
        mesh->VertexIndexBuffer[i] = indices[i];
    return mesh;
}

// A vertex-animated model of one frame holding the mesh.
IModel* MeshModel(Mesh* mesh, uint8 faceSize = 3) {
    IModel* model = new IModel();
    model->UseVertexAnimation = true;
    model->FaceVertexCount = faceSize;
    model->Meshes.push_back(mesh);
    model->VertexCount = mesh->VertexCount;
    model->VertexIndexCount = mesh->VertexIndexCount;
    return model;
}

class ModelDrawing : public RecordedGraphics {
protected:
    void SetUp() override {
        RecordedGraphics::SetUp();
        Renderer.VertexBuf = &Buffer;
        Renderer.CurrentColor = 0xFFFFFFFF;
        Matrix4x4::Identity(&Identity);
    }
    void TearDown() override {
        Models.Clear();
        RecordedGraphics::TearDown();
    }
    // Drawn through the visibility test: projection and view are the
    // identity, so the view is -1 .. 1 in x and y.
    void TestVisibility() {
        Renderer.DoProjection = true;
        Renderer.ViewMatrix = &Identity;
        Renderer.ProjectionMatrix = &Identity;
    }
    Vector4 At(uint32 vertex) const { return Buffer.Vertices[vertex].Position; }

    VertexBuffer Buffer{8};
    PolygonRenderer Renderer;
    Matrix4x4 Identity;
    Scenes3D::TestModels Models;
};

TEST_F(ModelDrawing, FacesHaveTheModelsFaceSize) {
    std::unique_ptr<IModel> model(
        MeshModel(MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}},
                      {0, 1, 2, 3, 4, 5, 6, 7}),
            4));
    Renderer.DrawModel(model.get(), 0, 0);
    ASSERT_EQ(Buffer.FaceCount, 2u);
    EXPECT_EQ(Buffer.Faces[0].NumVertices, 4u);
    EXPECT_EQ(Buffer.Faces[1].NumVertices, 4u);
    EXPECT_EQ(Buffer.VertexCount, 8u);
    EXPECT_EQ(At(6).X, 3 * F);
}

// Every attribute set draws: a mesh without normals draws with none.
TEST_F(ModelDrawing, EveryAttributeSetDraws) {
    for (uint8 flag = 0; flag < 8; flag++) {
        Buffer.Clear();
        std::unique_ptr<IModel> model(MeshModel(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, flag)));
        Renderer.CurrentColor = 0xFF808080;
        Renderer.DrawModel(model.get(), 0, 0);
        ASSERT_EQ(Buffer.FaceCount, 1u) << (int)flag;
        const VertexAttribute& v = Buffer.Vertices[1];
        EXPECT_EQ(v.Normal.Y, flag & Mesh::HAS_NORMALS ? F : 0) << (int)flag;
        EXPECT_EQ(v.Normal.W, 0) << "no normal matrix: w is 0";
        EXPECT_EQ(v.UV.X, flag & Mesh::HAS_UVS ? F / 2 : 0) << (int)flag;
        // Mesh colours tinted by the renderer's (alpha 0), else its own.
        EXPECT_EQ(v.Color, flag & Mesh::HAS_COLORS ? 0x008000u : 0xFF808080u) << (int)flag;
    }
}

TEST_F(ModelDrawing, RejectedFacesLeaveNoTrace) {
    // Left of the view's edge... inside, wholly right of it, a face with an
    // index past the mesh, inside again.
    std::unique_ptr<IModel> model(MeshModel(MakeMesh(
        {{0, 0, 2}, {0.5f, 0, 2}, {0, 0.5f, 2}, {2, 0, 2}, {3, 0, 2}, {2, 1, 2}, {-0.5f, 0, 2}, {0, -0.5f, 2}},
        {0, 1, 2, 3, 4, 5, 0, 1, 99, 6, 7, 0})));
    TestVisibility();
    Renderer.DrawModel(model.get(), 0, 0);
    ASSERT_EQ(Buffer.FaceCount, 2u);
    EXPECT_EQ(Buffer.VertexCount, 6u);
    EXPECT_EQ(At(3).X, -F / 2) << "the last face starts where the rejected ones did";
    EXPECT_EQ(Buffer.Faces[1].NumVertices, 3u);
}

TEST_F(ModelDrawing, SkeletalModelsPoseTheirBaseArmatureUnlessOneIsNamed) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    // Key frame 1 moves the bone by (2, 0, 0): vertex 0 follows it whole,
    // vertex 1 (its only bone) too, vertex 2 has no weight.
    Renderer.DrawModel(model.get(), 0, 1 << 8);
    ASSERT_EQ(Buffer.FaceCount, 1u);
    EXPECT_EQ(At(0).X, 3 * F);
    EXPECT_EQ(At(1).X, 2 * F);
    EXPECT_EQ(At(1).Y, F);
    EXPECT_EQ(At(2).X, 0);
    Vector3 posed = model->BaseArmature->Skeletons[0]->TransformedPositions[0];

    // A named armature draws in its own pose, here the bind pose, and the
    // base armature keeps the pose it had.
    int armature = model->NewArmature();
    ASSERT_GE(armature, 0);
    Renderer.DrawModelSkinned(model.get(), (uint16)armature);
    ASSERT_EQ(Buffer.FaceCount, 2u);
    EXPECT_EQ(At(3).X, F);
    EXPECT_EQ(At(4).Y, F);
    EXPECT_EQ(model->BaseArmature->Skeletons[0]->TransformedPositions[0].X, posed.X);
}

TEST_F(ModelDrawing, ModelsWithoutTheirNodeTreeDrawNothing) {
    std::unique_ptr<IModel> model(MeshModel(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2})));
    model->UseVertexAnimation = false; // skeletal, but without a base armature
    Renderer.DrawModel(model.get(), 0, 0);
    EXPECT_EQ(Buffer.FaceCount, 0u);
    EXPECT_EQ(Buffer.VertexCount, 0u);
}

// A node's transform is relative to its parent: the parent's applies after
// it, as when the tree is posed. Siblings each get the parent's alone.
TEST_F(ModelDrawing, NodesComposeTheirParentsTransformAfterTheirOwn) {
    IModel* model = new IModel();
    std::unique_ptr<IModel> owner(model);
    Mesh* first = MakeMesh({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {0, 1, 2});
    Mesh* second = MakeMesh({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {0, 1, 2});
    model->Meshes = {first, second};
    model->VertexIndexCount = 6;
    model->BaseArmature = new Armature();
    ModelNode* root = new ModelNode();
    model->BaseArmature->RootNode = root;
    // A quarter turn about z: x goes to y.
    Matrix4x4 turn;
    Matrix4x4::Identity(&turn);
    turn.Values[0] = 0;
    turn.Values[1] = -1;
    turn.Values[4] = 1;
    turn.Values[5] = 0;
    Matrix4x4::Copy(root->TransformMatrix, &turn);
    const Matrix4x4 moves[2] = {Translation(1, 0, 0), Translation(0, 0, 2)};
    for (int i = 0; i < 2; i++) {
        ModelNode* child = new ModelNode();
        child->Parent = root;
        Matrix4x4 move = moves[i];
        Matrix4x4::Copy(child->TransformMatrix, &move);
        child->Meshes.push_back(model->Meshes[i]);
        root->Children.push_back(child);
    }
    Renderer.DrawModel(model, 0, 0);
    ASSERT_EQ(Buffer.FaceCount, 2u);
    EXPECT_EQ(At(0).X, 0);
    EXPECT_EQ(At(0).Y, F) << "moved by (1, 0, 0), then turned";
    EXPECT_EQ(At(1).Y, F + F / 2);
    EXPECT_EQ(At(3).Z, 2 * F) << "the sibling only by its own move and the turn";
    EXPECT_EQ(At(3).Y, 0);
    EXPECT_EQ(At(4).Y, F / 2);
}

// ---------------------------------------------------------------------------
// Real files

TEST_F(ModelDrawing, ModelFilesDrawEveryFace) {
    SKIP_WITHOUT_TESTDATA("models");
    struct Case {
        const char* path;
        uint32 faces;
    } cases[] = {
        {"obj/box.obj", 12},
        {"obj/spider.obj", 1368},
        {"gltf2/BoxTextured-glTF/BoxTextured.gltf", 12},
        {"gltf2/simple_skin/simple_skin.gltf", 8},
        {"collada/duck.dae", 4212},
        {"collada/box_nested_animation.dae", 12},
        {"fbx/animation_with_skeleton.fbx", 2112},
        {"md3/assimp/watercan.md3", 78},
    };
    for (const Case& c : cases) {
        IModel* model = Models.Load(c.path);
        ASSERT_NE(model, nullptr) << c.path;
        Buffer.Clear();
        Renderer.DrawModel(model, 0, 0);
        EXPECT_EQ(Buffer.FaceCount, c.faces) << c.path;
        EXPECT_EQ(Buffer.VertexCount, c.faces * 3) << c.path;
        bool materials = false;
        for (uint32 f = 0; f < Buffer.FaceCount; f++)
            materials = materials || Buffer.Faces[f].UseMaterial;
        EXPECT_EQ(materials, model->HasMaterials()) << c.path;
    }
}

// A skinned file posed by its animation draws its skinned vertices.
TEST_F(ModelDrawing, SkinnedFilesDrawTheirPosedVertices) {
    SKIP_WITHOUT_TESTDATA("models");
    for (const char* path : {"gltf2/simple_skin/simple_skin.gltf", "fbx/animation_with_skeleton.fbx"}) {
        IModel* model = Models.Load(path);
        ASSERT_NE(model, nullptr) << path;
        Buffer.Clear();
        Renderer.DrawModel(model, 0, 3 << 8);
        Mesh* mesh = model->Meshes[0];
        ASSERT_GE(mesh->SkeletonIndex, 0) << path;
        Skeleton* skeleton = model->BaseArmature->Skeletons[mesh->SkeletonIndex];
        ASSERT_GE(Buffer.VertexCount, mesh->VertexIndexCount) << path;
        int moved = 0;
        for (uint32 i = 0; i < mesh->VertexIndexCount; i++) {
            const Vector3& skinned = skeleton->TransformedPositions[mesh->VertexIndexBuffer[i]];
            const Vector4& drawn = Buffer.Vertices[i].Position;
            // The transform multiplies in single precision.
            auto near = [](int64 a, int64 b) { return std::llabs(a - b) <= 1 + std::llabs(b) / (1 << 22); };
            ASSERT_TRUE(near(drawn.X, skinned.X) && near(drawn.Y, skinned.Y) && near(drawn.Z, skinned.Z))
                << path << " vertex " << i << ": " << drawn.X << ", " << drawn.Y << ", " << drawn.Z << " for "
                << skinned.X << ", " << skinned.Y << ", " << skinned.Z;
            const Vector3& bind = mesh->PositionBuffer[mesh->VertexIndexBuffer[i]];
            moved += bind.X != skinned.X || bind.Y != skinned.Y || bind.Z != skinned.Z;
        }
        EXPECT_GT(moved, 0) << path << ": the pose moved nothing";
    }
}

} // namespace
