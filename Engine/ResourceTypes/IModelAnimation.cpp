// Model animation: vertex-frame blending, key channels that pose a node
// tree, and the armature-wide pose and re-skin steps.

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Math/FixedPoint.h>
#include <Engine/Math/Vector.h>
#include <Engine/Rendering/ModelMatrix.h>
#include <Engine/ResourceTypes/IModel.h>

uint32 IModel::GetKeyFrame(uint32 frame) {
    return frame >> 8;
}

int64 IModel::GetInBetween(uint32 frame) {
    // A fraction of 255 is the whole step, so that the last sub-frame
    // position draws the next key frame exactly.
    int64 t = (int64)(((float)(frame & 0xFF) / 255.0f) * 65536.0f);
    return t < 0 ? 0 : (t > 65536 ? 65536 : t);
}

void IModel::DoVertexFrameInterpolation(Mesh* mesh, ModelAnim* animation, uint32 frame, Vector3** positions,
    Vector3** normals, Vector2** uvs) {
    uint32 frames = mesh->FrameCount ? mesh->FrameCount : 1;
    uint32 start = 0, span = frames;
    if (animation) {
        start = animation->StartFrame;
        span = animation->Length ? animation->Length : 1;
    }
    // An animation plays its own frames, kept within the mesh's: a start at
    // or past the mesh's last frame plays from frame 0, and a span that runs
    // past the end is cut there. (Meshes of one model may hold different
    // frame counts, so this is settled per mesh.)
    if (start >= frames)
        start = 0;
    if (span > frames - start)
        span = frames - start;

    uint32 k = GetKeyFrame(frame);
    uint32 frameA = start + k % span;
    uint32 frameB = start + (k + 1) % span;
    int64 t = GetInBetween(frame);
    size_t count = mesh->VertexCount;

    if (t == 65536)
        frameA = frameB;
    size_t base = (size_t)frameA * count;
    *positions = mesh->PositionBuffer ? mesh->PositionBuffer + base : NULL;
    *normals = mesh->NormalBuffer ? mesh->NormalBuffer + base : NULL;
    *uvs = mesh->UVBuffer ? mesh->UVBuffer + base : NULL;
    if (t == 0 || t == 65536 || frameA == frameB || !mesh->PositionBuffer)
        return;

    if (!mesh->TransformedPositions)
        mesh->TransformedPositions = (Vector3*)Memory::Calloc(count ? count : 1, sizeof(Vector3));
    if (mesh->NormalBuffer && !mesh->TransformedNormals)
        mesh->TransformedNormals = (Vector3*)Memory::Calloc(count ? count : 1, sizeof(Vector3));
    if (!mesh->TransformedPositions || (mesh->NormalBuffer && !mesh->TransformedNormals))
        return; // out of memory: frame A is drawn unblended

    const Vector3* a = mesh->PositionBuffer + base;
    const Vector3* b = mesh->PositionBuffer + (size_t)frameB * count;
    for (size_t i = 0; i < count; i++)
        mesh->TransformedPositions[i] = Vector::Interpolate(a[i], b[i], t);
    *positions = mesh->TransformedPositions;
    if (mesh->NormalBuffer) {
        a = mesh->NormalBuffer + base;
        b = mesh->NormalBuffer + (size_t)frameB * count;
        for (size_t i = 0; i < count; i++)
            mesh->TransformedNormals[i] = Vector::Interpolate(a[i], b[i], t);
        *normals = mesh->TransformedNormals;
    }
}

// The local matrix of a key: the quaternion's rotation block with row r
// scaled by the scale's component r, and the translation. The scale thus
// applies after the rotation (translation x scale x rotation), as the
// import library composes a node's pose from its keys; for the uniform
// scales of nearly every file the order makes no difference.
static void MakeChannelMatrix(Matrix4x4* out, Vector3 position, Vector4 rotation, Vector3 scale) {
    float x = rotation.X / 65536.0f, y = rotation.Y / 65536.0f, z = rotation.Z / 65536.0f;
    float w = rotation.W / 65536.0f;
    float sx = scale.X / 65536.0f, sy = scale.Y / 65536.0f, sz = scale.Z / 65536.0f;
    float* e = out->Values;
    e[0] = (1.0f - 2.0f * (y * y + z * z)) * sx;
    e[1] = 2.0f * (x * y - z * w) * sx;
    e[2] = 2.0f * (x * z + y * w) * sx;
    e[3] = position.X / 65536.0f;
    e[4] = 2.0f * (x * y + z * w) * sy;
    e[5] = (1.0f - 2.0f * (x * x + z * z)) * sy;
    e[6] = 2.0f * (y * z - x * w) * sy;
    e[7] = position.Y / 65536.0f;
    e[8] = 2.0f * (x * z - y * w) * sz;
    e[9] = 2.0f * (y * z + x * w) * sz;
    e[10] = (1.0f - 2.0f * (x * x + y * y)) * sz;
    e[11] = position.Z / 65536.0f;
    e[12] = e[13] = e[14] = 0.0f;
    e[15] = 1.0f;
}

static Vector4 InterpolateQuaternions(Vector4 a, Vector4 b, int64 t) {
    if (Vector::DotProduct(a, b) < 0)
        a = {WrapSub(0, a.X), WrapSub(0, a.Y), WrapSub(0, a.Z), WrapSub(0, a.W)};
    Vector4 blend = Vector::Interpolate(a, b, t);
    int64 length = Vector::Length(blend);
    if (length == 0)
        return {0, 0, 0, 65536};
    return {WrapDiv(WrapShift16(blend.X), length), WrapDiv(WrapShift16(blend.Y), length),
        WrapDiv(WrapShift16(blend.Z), length), WrapDiv(WrapShift16(blend.W), length)};
}

// Key k of a list, the list taken as a loop; the fallback for an empty list.
template <typename Key, typename Value>
static Value KeyAt(const std::vector<Key>& keys, uint32 k, Value fallback) {
    return keys.empty() ? fallback : keys[k % keys.size()].Value;
}

void IModel::UpdateChannel(Matrix4x4* out, NodeAnim* channel, uint32 frame) {
    // A channel without keys of a kind keeps that part neutral.
    const Vector3 noMove = {0, 0, 0}, noScale = {65536, 65536, 65536};
    const Vector4 noTurn = {0, 0, 0, 65536};
    uint32 k = GetKeyFrame(frame);
    int64 t = GetInBetween(frame);
    if (t == 65536) {
        k++;
        t = 0;
    }
    Vector3 position = KeyAt(channel->PositionKeys, k, noMove);
    Vector4 rotation = KeyAt(channel->RotationKeys, k, noTurn);
    Vector3 scale = KeyAt(channel->ScalingKeys, k, noScale);
    if (t != 0) {
        position = Vector::Interpolate(position, KeyAt(channel->PositionKeys, k + 1, noMove), t);
        rotation = InterpolateQuaternions(rotation, KeyAt(channel->RotationKeys, k + 1, noTurn), t);
        scale = Vector::Interpolate(scale, KeyAt(channel->ScalingKeys, k + 1, noScale), t);
    }
    MakeChannelMatrix(out, position, rotation, scale);
}

void IModel::AnimateNode(ModelNode* node, SkeletalAnim* animation, uint32 frame, Matrix4x4* parent) {
    NodeAnim* channel = animation->FindChannel(node->Name);
    if (channel)
        UpdateChannel(node->LocalTransform, channel, frame);
    MultiplyModelMatrices(node->GlobalTransform, parent, node->LocalTransform);
    for (ModelNode* child : node->Children)
        AnimateNode(child, animation, frame, node->GlobalTransform);
}

void IModel::Pose(Armature* armature, SkeletalAnim* animation, uint32 frame) {
    if (!armature || !armature->RootNode || !animation)
        return;
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    AnimateNode(armature->RootNode, animation, frame, &identity);
}

void IModel::Animate(Armature* armature, ModelAnim* animation, uint32 frame) {
    if (!animation || !animation->Skeletal)
        return;
    if (!armature)
        armature = BaseArmature;
    if (!armature)
        return;
    Pose(armature, animation->Skeletal, frame);
    armature->UpdateSkeletons();
}

void IModel::Animate(uint16 animation, uint32 frame) {
    if (Animations.empty())
        return;
    if (animation >= Animations.size())
        animation = (uint16)(Animations.size() - 1);
    Animate(NULL, Animations[animation], frame);
}

void IModel::Pose() {
    if (BaseArmature && BaseArmature->RootNode)
        BaseArmature->RootNode->Transform();
}
