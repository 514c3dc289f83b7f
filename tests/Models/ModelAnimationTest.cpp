#include "Models/ModelTestUtils.h"
#include "Models/SkinnedFixture.h"

#include <assimp/scene.h>

namespace {

TEST(FramePositions, SplitIntoKeyFrameAndFraction) {
    struct Case {
        uint32 Frame;
        uint32 Key;
        int64 Fraction;
    };
    const Case cases[] = {
        {0, 0, 0}, {0x100, 1, 0}, {0x180, 1, 32896}, {0x1FF, 1, 65536}, {0x201, 2, 257},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IModel::GetKeyFrame(c.Frame), c.Key) << c.Frame;
        EXPECT_EQ(IModel::GetInBetween(c.Frame), c.Fraction) << c.Frame;
    }
}

// A mesh of one vertex over `frames` frames: frame f sits at x = f.
std::unique_ptr<Mesh> FrameMesh(uint32 frames, bool normals) {
    std::unique_ptr<Mesh> mesh(new Mesh());
    mesh->AllocateBuffers(1, frames, normals ? Mesh::HAS_NORMALS | Mesh::HAS_UVS : 0);
    for (uint32 f = 0; f < frames; f++) {
        mesh->PositionBuffer[f] = {(int64)f * 65536, 0, 0};
        if (normals)
            mesh->NormalBuffer[f] = {0, (int64)f * 65536, 0};
    }
    return mesh;
}

// Where the vertex is drawn at a frame position.
double DrawnX(IModel& model, Mesh* mesh, ModelAnim* animation, uint32 frame) {
    Vector3 *positions, *normals;
    Vector2* uvs;
    model.DoVertexFrameInterpolation(mesh, animation, frame, &positions, &normals, &uvs);
    return positions[0].X / 65536.0;
}

TEST(VertexFrames, WholeFramesAreHandedOutWithoutBlending) {
    IModel model;
    std::unique_ptr<Mesh> mesh = FrameMesh(4, true);
    Vector3 *positions, *normals;
    Vector2* uvs;
    model.DoVertexFrameInterpolation(mesh.get(), NULL, 2 << 8, &positions, &normals, &uvs);
    EXPECT_EQ(positions, mesh->PositionBuffer + 2);
    EXPECT_EQ(normals, mesh->NormalBuffer + 2);
    EXPECT_EQ(uvs, mesh->UVBuffer + 2);
    EXPECT_EQ(mesh->TransformedPositions, nullptr);
    // A fraction of 255 is the next frame itself.
    model.DoVertexFrameInterpolation(mesh.get(), NULL, (1 << 8) | 0xFF, &positions, &normals, &uvs);
    EXPECT_EQ(positions, mesh->PositionBuffer + 2);
    EXPECT_EQ(mesh->TransformedPositions, nullptr);
    // In between: blended into the mesh's own arrays, normals too.
    model.DoVertexFrameInterpolation(mesh.get(), NULL, (1 << 8) | 0x80, &positions, &normals, &uvs);
    EXPECT_EQ(positions, mesh->TransformedPositions);
    EXPECT_EQ(positions[0].X, 65536 + 32896);
    EXPECT_EQ(normals[0].Y, 65536 + 32896);
    EXPECT_EQ(uvs, mesh->UVBuffer + 1); // texture coordinates are not blended
}

TEST(VertexFrames, AMeshWithoutNormalsBlendsPositionsOnly) {
    IModel model;
    std::unique_ptr<Mesh> mesh = FrameMesh(2, false);
    Vector3 *positions, *normals;
    Vector2* uvs;
    model.DoVertexFrameInterpolation(mesh.get(), NULL, 0x80, &positions, &normals, &uvs);
    EXPECT_EQ(normals, nullptr);
    EXPECT_EQ(uvs, nullptr);
    EXPECT_EQ(mesh->TransformedNormals, nullptr);
    EXPECT_EQ(positions[0].X, 32896);
}

TEST(VertexFrames, AnimationsPlayTheirOwnFramesWithinTheMesh) {
    IModel model;
    std::unique_ptr<Mesh> mesh = FrameMesh(6, false);
    ModelAnim animation;
    struct Case {
        uint32 Start, Length;
        std::vector<double> Frames; // drawn at key frames 0, 1, 2, ...
    };
    const Case cases[] = {
        {0, 3, {0, 1, 2, 0}},
        {0, 0, {0, 0}},          // no length: one frame
        {2, 2, {2, 3, 2, 3}},    // a second animation in the same frames
        {4, 5, {4, 5, 4}},       // runs past the end: cut at the last frame
        {9, 2, {0, 1, 0}},       // starts past the end: from frame 0
        {0, 100, {0, 1, 2, 3, 4, 5, 0}},
    };
    for (const Case& c : cases) {
        animation.StartFrame = c.Start;
        animation.Length = c.Length;
        for (size_t k = 0; k < c.Frames.size(); k++)
            EXPECT_EQ(DrawnX(model, mesh.get(), &animation, (uint32)k << 8), c.Frames[k])
                << "start " << c.Start << " length " << c.Length << " key " << k;
    }
    // The last key frame of a loop blends towards the loop's first.
    animation.StartFrame = 2;
    animation.Length = 2;
    EXPECT_EQ(DrawnX(model, mesh.get(), &animation, (1 << 8) | 0x80), 3.0 - 32896 / 65536.0);
}

// The channel matrix against the library's own composition of the same
// key, including a scale that differs per axis under a rotation.
TEST(KeyChannels, MatchTheLibrarysNodeTransform) {
    IModel model;
    aiQuaternion q(aiVector3D(0.3f, 0.5f, 0.8f).Normalize(), 0.9f);
    aiVector3D scale(2.0f, 0.5f, 1.5f), position(1.0f, -2.0f, 3.0f);
    aiMatrix4x4 expected(scale, q, position);

    NodeAnim channel;
    channel.PositionKeys = {{0, {(int64)(position.x * 65536), (int64)(position.y * 65536), (int64)(position.z * 65536)}}};
    channel.RotationKeys = {{0, {(int64)(q.x * 65536), (int64)(q.y * 65536), (int64)(q.z * 65536), (int64)(q.w * 65536)}}};
    channel.ScalingKeys = {{0, {(int64)(scale.x * 65536), (int64)(scale.y * 65536), (int64)(scale.z * 65536)}}};
    Matrix4x4 out;
    model.UpdateChannel(&out, &channel, 0);
    const float* e = expected[0];
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(out.Values[i], e[i], 1e-4) << i;
}

TEST(KeyChannels, EmptyKeyListsStayNeutral) {
    IModel model;
    NodeAnim channel; // no keys of any kind
    Matrix4x4 out, identity;
    Matrix4x4::Identity(&identity);
    for (uint32 frame : {0u, 0x180u, 0x5FFu}) {
        model.UpdateChannel(&out, &channel, frame);
        EXPECT_TRUE(Matrix4x4::Equals(&out, &identity)) << frame;
    }
}

TEST(KeyChannels, QuaternionBlends) {
    IModel model;
    NodeAnim channel;
    Matrix4x4 out;
    // Opposite quaternions are one rotation: the blend stays the identity.
    channel.RotationKeys = {{0, {0, 0, 0, 65536}}, {1, {0, 0, 0, -65536}}};
    model.UpdateChannel(&out, &channel, 0x80);
    EXPECT_NEAR(out.Values[0], 1.0f, 1e-4);
    EXPECT_NEAR(out.Values[5], 1.0f, 1e-4);
    // A blend of zero length gives the identity rotation.
    channel.RotationKeys = {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 0}}};
    model.UpdateChannel(&out, &channel, 0x80);
    EXPECT_EQ(out.Values[0], 1.0f);
    EXPECT_EQ(out.Values[1], 0.0f);
    // Between no turn and a quarter turn about z: the normalised blend.
    float s = sqrtf(0.5f);
    channel.RotationKeys = {{0, {0, 0, 0, 65536}}, {1, {0, 0, (int64)(s * 65536), (int64)(s * 65536)}}};
    model.UpdateChannel(&out, &channel, 0x80);
    double t = 32896 / 65536.0, z = t * s, w = (1 - t) + t * s, length = sqrt(z * z + w * w);
    z /= length;
    w /= length;
    EXPECT_NEAR(out.Values[0], 1 - 2 * z * z, 1e-3);
    EXPECT_NEAR(out.Values[4], 2 * z * w, 1e-3);
}

TEST(Skinning, VerticesFollowTheirBonesByWeightShare) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    Skeleton* skeleton = model->BaseArmature->Skeletons[0];
    // Bind pose: every weighted vertex where it was, the unweighted one at
    // the origin.
    EXPECT_EQ(skeleton->TransformedPositions[0].X, 65536);
    EXPECT_EQ(skeleton->TransformedPositions[1].Y, 65536);
    EXPECT_EQ(skeleton->TransformedPositions[2].Z, 0);
    // Key frame 1 moves the bone two units along x.
    model->Animate(0, 1 << 8);
    EXPECT_EQ(skeleton->TransformedPositions[0].X, 3 * 65536);
    EXPECT_EQ(skeleton->TransformedPositions[1].X, 2 * 65536);
    EXPECT_EQ(skeleton->TransformedPositions[1].Y, 65536);
    EXPECT_EQ(skeleton->TransformedNormals[0].Z, 65536); // a move turns no normal
    // A reset puts the bind pose back.
    model->BaseArmature->Reset();
    EXPECT_EQ(skeleton->TransformedPositions[0].X, 65536);
}

TEST(Skinning, NodesWithoutAChannelKeepTheirPose) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    ModelNode* root = model->BaseArmature->RootNode;
    Matrix4x4 shifted = Translation(0, 0, 4);
    Matrix4x4::Copy(root->LocalTransform, &shifted); // "Root" has no channel
    model->Animate(0, 1 << 8);
    EXPECT_EQ(root->Children[0]->GlobalTransform->Values[11], 4.0f);
    EXPECT_EQ(root->Children[0]->GlobalTransform->Values[3], 2.0f);
}

} // namespace
