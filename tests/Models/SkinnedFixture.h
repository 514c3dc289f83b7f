/*
 * Builds in memory the small skinned model that the model tests share, so they need no file.
 * MakeSkinnedModel links mesh, node tree, skeleton and animation by hand, then poses and skins
 * once, so the model is returned in its bind pose. The caller owns the result. Positions, weights
 * and keys are fixed point with 65536 as one, while matrices hold floats.
 */
#ifndef TESTS_MODELS_SKINNEDFIXTURE_H
#define TESTS_MODELS_SKINNEDFIXTURE_H

#include <Engine/ResourceTypes/IModel.h>
#include <Engine/Utilities/StringUtils.h>

// A skeletal model made in memory: node "Root" with child "Bone" (bind pose
// one unit up), one mesh of three vertices on the bone's skeleton (vertex 0
// fully on the bone, vertex 1 half on it, vertex 2 without weight), and one
// animation "Move" whose channel on "Bone" moves it from (0, 1, 0) to
// (2, 1, 0) over two key frames.
static inline Matrix4x4 Translation(float x, float y, float z) {
    // The offsets go into the last column of a row-major matrix: elements 3, 7 and 11.
    Matrix4x4 m;
    Matrix4x4::Identity(&m);
    m.Values[3] = x;
    m.Values[7] = y;
    m.Values[11] = z;
    return m;
}

static inline IModel* MakeSkinnedModel() {
    IModel* model = new IModel();
    model->UseVertexAnimation = false;
    Mesh* mesh = new Mesh();
    mesh->Name = StringUtils::Duplicate("Body");
    mesh->AllocateBuffers(3, 1, Mesh::HAS_NORMALS);
    mesh->PositionBuffer[0] = {65536, 0, 0};
    mesh->PositionBuffer[1] = {0, 65536, 0};
    mesh->PositionBuffer[2] = {0, 0, 65536};
    for (int i = 0; i < 3; i++)
        mesh->NormalBuffer[i] = {0, 0, 65536};
    mesh->AllocateIndices(3);
    for (int i = 0; i < 3; i++)
        mesh->VertexIndexBuffer[i] = i;
    // Must match the skeleton's place in armature->Skeletons below.
    mesh->SkeletonIndex = 0;
    model->Meshes.push_back(mesh);
    model->VertexCount = 3;
    model->VertexIndexCount = 3;

    Armature* armature = new Armature();
    ModelNode* root = new ModelNode();
    root->Name = StringUtils::Duplicate("Root");
    ModelNode* bone = new ModelNode();
    bone->Name = StringUtils::Duplicate("Bone");
    bone->Parent = root;
    Matrix4x4 up = Translation(0, 1, 0);
    // TransformMatrix keeps the bind pose and LocalTransform the current one; they start out
    // equal.
    Matrix4x4::Copy(bone->TransformMatrix, &up);
    Matrix4x4::Copy(bone->LocalTransform, &up);
    root->Children.push_back(bone);
    root->Meshes.push_back(mesh);
    armature->RootNode = root;
    model->BaseArmature = armature;
    model->GlobalInverseMatrix = Matrix4x4::Create();

    Skeleton* skeleton = new Skeleton();
    skeleton->Allocate(1, 3);
    // Borrowed from the mesh, which must outlive the skeleton's use of them.
    skeleton->InputPositions = mesh->PositionBuffer;
    skeleton->InputNormals = mesh->NormalBuffer;
    skeleton->GlobalInverseMatrix = model->GlobalInverseMatrix;
    MeshBone* meshBone = new MeshBone();
    meshBone->Name = StringUtils::Duplicate("Bone");
    // Mesh space to bone space: one unit down.
    Matrix4x4 down = Translation(0, -1, 0);
    // Undoes the bone's bind offset, so the bind pose leaves vertices in place: (1, 0, 0) goes to
    // (1, -1, 0) and back.
    Matrix4x4::Copy(meshBone->InverseBindMatrix, &down);
    // Shares the node's matrix, so the bone follows the tree.
    meshBone->GlobalTransform = bone->GlobalTransform;
    skeleton->Bones[0] = meshBone;
    skeleton->AddWeight(meshBone, 0, 65536);
    skeleton->AddWeight(meshBone, 1, 32768);
    armature->Skeletons = new Skeleton*[1];
    armature->Skeletons[0] = skeleton;
    armature->NumSkeletons = 1;

    ModelAnim* animation = new ModelAnim();
    animation->Name = StringUtils::Duplicate("Move");
    animation->Length = 2;
    animation->Skeletal = new SkeletalAnim();
    animation->Skeletal->ParentAnim = animation;
    NodeAnim* channel = new NodeAnim();
    channel->NodeName = StringUtils::Duplicate("Bone");
    // At time 1.0 vertex 0 goes from (1, 0, 0) to (1, -1, 0) in bone space, then by (2, 1, 0) to
    // (3, 0, 0).
    channel->PositionKeys = {{0.0, {0, 65536, 0}}, {1.0, {2 * 65536, 65536, 0}}};
    channel->RotationKeys = {{0.0, {0, 0, 0, 65536}}};
    channel->ScalingKeys = {{0.0, {65536, 65536, 65536}}};
    // The counts are kept apart from the key lists and must agree with them.
    channel->NumPositionKeys = 2;
    channel->NumRotationKeys = 1;
    channel->NumScalingKeys = 1;
    animation->Skeletal->AddChannel(channel);
    model->Animations.push_back(animation);

    // The tree is posed first because skinning reads the global transforms. Tests read
    // TransformedPositions without animating first.
    model->Pose();
    skeleton->PrepareTransform();
    skeleton->CalculateBones();
    skeleton->Transform();
    return model;
}

#endif /* TESTS_MODELS_SKINNEDFIXTURE_H */
