// Skinning a model of 10,000 vertices on 64 bones, four bones to a vertex,
// one frame per iteration: the engine's pose (64 key channels) plus skin in
// 16.16, its skin step alone, and beside them a plain float skinning loop
// over the same weights (vertex by vertex, 3 x 4 float matrices), the
// usual way to skin on the CPU, as the reference the engine is held to.

#include <Engine/Rendering/ModelMatrix.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/Utilities/StringUtils.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Influences must match the share table in MakeRig and the four slots per vertex in the float
// loop; Keys is also the animation's length.
const int Vertices = 10000, Bones = 64, Influences = 4, Keys = 30;

// Returns a fresh copy on each call, so a node, its bone and its channel carry equal names without
// sharing one buffer.
char* Name(const char* prefix, int i) {
    char text[32];
    snprintf(text, sizeof text, "%s%d", prefix, i);
    return StringUtils::Duplicate(text);
}

// A chain of 64 nodes one unit apart along y; vertex v sits near bone
// v * 64 / 10000 and is weighed by it and the three after it.
IModel* MakeRig() {
    // The fixed seed gives all three benchmarks the same vertices.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    IModel* model = new IModel();
    Mesh* mesh = new Mesh();
    mesh->Name = StringUtils::Duplicate("Body");
    mesh->AllocateBuffers(Vertices, 1, Mesh::HAS_NORMALS);
    for (int v = 0; v < Vertices; v++) {
        // Spreads the vertices evenly up the chain: vertex 5000 gets y = 32.0, stored as 32 *
        // 65536 = 2097152 in 16.16.
        float y = (float)v * Bones / Vertices;
        mesh->PositionBuffer[v] = {(int64)(jitter(random) * 65536), (int64)(y * 65536), (int64)(jitter(random) * 65536)};
        mesh->NormalBuffer[v] = {0, 0, 65536};
    }
    mesh->AllocateIndices(0);
    mesh->SkeletonIndex = 0;
    model->Meshes.push_back(mesh);
    model->VertexCount = Vertices;

    Armature* armature = new Armature();
    model->BaseArmature = armature;
    model->GlobalInverseMatrix = Matrix4x4::Create();
    std::vector<ModelNode*> nodes;
    for (int b = 0; b < Bones; b++) {
        ModelNode* node = new ModelNode();
        node->Name = Name("Bone", b);
        // Values[7] is the y translation of a row-major matrix. The root stays at 0 and every
        // other node sits one unit above its parent.
        for (Matrix4x4* m : {node->TransformMatrix, node->LocalTransform})
            m->Values[7] = b ? 1.0f : 0.0f;
        if (b) {
            // nodes.back() is still the previous bone here, so the link has to be made before this
            // node is pushed.
            node->Parent = nodes.back();
            nodes.back()->Children.push_back(node);
        }
        nodes.push_back(node);
    }
    armature->RootNode = nodes[0];
    // Works out the global transforms at rest. It must come before the skeleton loop, which
    // inverts them as bind matrices.
    model->Pose();

    Skeleton* skeleton = new Skeleton();
    skeleton->Allocate(Bones, Vertices);
    skeleton->InputPositions = mesh->PositionBuffer;
    skeleton->InputNormals = mesh->NormalBuffer;
    skeleton->GlobalInverseMatrix = model->GlobalInverseMatrix;
    for (int b = 0; b < Bones; b++) {
        MeshBone* bone = new MeshBone();
        bone->Name = Name("Bone", b);
        Matrix4x4::Invert(bone->InverseBindMatrix, nodes[b]->GlobalTransform);
        // The bone refers to the node's own matrix, so a later pose reaches the skin step without
        // a copy.
        bone->GlobalTransform = nodes[b]->GlobalTransform;
        skeleton->Bones[b] = bone;
    }
    // 16.16 shares of 0.5, 0.25, 0.15 and 0.1, which add up to exactly 65536.
    static const int64 share[Influences] = {32768, 16384, 9830, 6554};
    for (int v = 0; v < Vertices; v++) {
        // Vertex 5000 gives 5000 * 64 / 10000 = 32 and takes bones 32 to 35. Near the top the
        // modulo wraps: vertex 9999 takes 63, 0, 1 and 2, so every vertex keeps four influences.
        int first = v * Bones / Vertices;
        for (int i = 0; i < Influences; i++)
            skeleton->AddWeight(skeleton->Bones[(first + i) % Bones], v, share[i]);
    }
    armature->Skeletons = new Skeleton*[1];
    armature->Skeletons[0] = skeleton;
    armature->NumSkeletons = 1;
    skeleton->PrepareTransform();

    ModelAnim* animation = new ModelAnim();
    animation->Name = StringUtils::Duplicate("Bend");
    animation->Length = Keys;
    animation->Skeletal = new SkeletalAnim();
    for (int b = 0; b < Bones; b++) {
        NodeAnim* channel = new NodeAnim();
        channel->NodeName = Name("Bone", b);
        for (int k = 0; k < Keys; k++) {
            // Bones bend at five different rates. The steepest, where b % 5 is 4, reaches 0.02 *
            // 29 * 5 = 2.9 radians at the last key.
            float angle = 0.02f * k * (b % 5 + 1);
            // A quaternion in x, y, z, w order for a turn about z, built from the half angle and
            // scaled to 16.16.
            channel->RotationKeys.push_back(
                {(double)k, {0, 0, (int64)(sinf(angle / 2) * 65536), (int64)(cosf(angle / 2) * 65536)}});
        }
        // The single position key repeats the node's rest offset, so the animation turns the bones
        // without stretching the chain.
        channel->PositionKeys.push_back({0, {0, b ? 65536 : 0, 0}});
        channel->ScalingKeys.push_back({0, {65536, 65536, 65536}});
        // The counts are kept beside the key vectors and have to agree with them.
        channel->NumPositionKeys = channel->NumScalingKeys = 1;
        channel->NumRotationKeys = Keys;
        animation->Skeletal->AddChannel(channel);
    }
    model->Animations.push_back(animation);
    return model;
}

void BM_SkinnedFrame(benchmark::State& state) {
    std::unique_ptr<IModel> model(MakeRig());
    uint32 frame = 0;
    for (auto _ : state) {
        model->Animate(0, frame);
        // Frames carry 8 fraction bits, so the animation wraps at 30 * 256 = 7680. A step of 83 is
        // about a third of a key, and as it shares no factor with 7680 the poses repeat only after
        // all 7680 values, most of them between two keys.
        frame = (frame + 0x53) % (Keys << 8);
        benchmark::DoNotOptimize(model->BaseArmature->Skeletons[0]->TransformedPositions[Vertices / 2].X);
    }
    state.SetItemsProcessed(state.iterations() * Vertices);
}
BENCHMARK(BM_SkinnedFrame)->Unit(benchmark::kMicrosecond);

void BM_SkinOnly(benchmark::State& state) {
    std::unique_ptr<IModel> model(MakeRig());
    // 0x480 is frame 4.5, halfway between two keys. The pose is made once here, so the loop times
    // the skeleton update alone.
    model->Animate(0, 0x480);
    for (auto _ : state) {
        model->BaseArmature->UpdateSkeletons();
        benchmark::DoNotOptimize(model->BaseArmature->Skeletons[0]->TransformedPositions[Vertices / 2].X);
    }
    state.SetItemsProcessed(state.iterations() * Vertices);
}
BENCHMARK(BM_SkinOnly)->Unit(benchmark::kMicrosecond);

// The reference: float positions and normals, four (bone, weight) pairs per
// vertex with weights summing to 1, 3 x 4 float matrices, vertex-major.
void BM_FloatSkinReference(benchmark::State& state) {
    std::unique_ptr<IModel> model(MakeRig());
    model->Animate(0, 0x480);
    Skeleton* skeleton = model->BaseArmature->Skeletons[0];
    std::vector<float> positions(Vertices * 3), normals(Vertices * 3), out(Vertices * 6);
    std::vector<int> bones(Vertices * Influences);
    std::vector<float> weights(Vertices * Influences);
    // Counts the slots already used for each vertex while the weights are regrouped.
    std::vector<int> filled(Vertices, 0);
    for (int v = 0; v < Vertices; v++) {
        const Vector3& p = skeleton->InputPositions[v];
        positions[v * 3] = p.X / 65536.0f;
        positions[v * 3 + 1] = p.Y / 65536.0f;
        positions[v * 3 + 2] = p.Z / 65536.0f;
        normals[v * 3 + 2] = 1.0f;
    }
    for (uint64 b = 0; b < skeleton->NumBones; b++) {
        // Weights are stored by bone, but the loop below wants them by vertex. Vertex 5000 fills
        // slots 20000 to 20003 as bones 32 to 35 come round; a fifth weight would spill into the
        // next vertex's slots.
        for (const BoneWeight& w : skeleton->Bones[b]->Weights) {
            int slot = w.VertexID * Influences + filled[w.VertexID]++;
            bones[slot] = (int)b;
            // Dividing by the vertex's total turns the fixed-point share into a fraction: 32768 of
            // 65536 becomes 0.5.
            weights[slot] = (float)w.Weight / skeleton->VertexWeights[w.VertexID];
        }
    }
    std::vector<float> matrices(Bones * 12);
    for (auto _ : state) {
        // Kept inside the timed loop, so the reference also pays for its bone matrices. It has to
        // run before FinalTransform is copied.
        skeleton->CalculateBones();
        for (int b = 0; b < Bones; b++)
            memcpy(&matrices[b * 12], skeleton->Bones[b]->FinalTransform->Values, 12 * sizeof(float));
        for (int v = 0; v < Vertices; v++) {
            const float* p = &positions[v * 3];
            const float* n = &normals[v * 3];
            float* o = &out[v * 6];
            float px = 0, py = 0, pz = 0, nx = 0, ny = 0, nz = 0;
            for (int i = 0; i < Influences; i++) {
                const float* m = &matrices[bones[v * Influences + i] * 12];
                float w = weights[v * Influences + i];
                // Positions add the translation in m[3], m[7] and m[11]; the normals below leave
                // it out, since a direction must not move with the bone.
                px += w * (m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3]);
                py += w * (m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7]);
                pz += w * (m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]);
                nx += w * (m[0] * n[0] + m[1] * n[1] + m[2] * n[2]);
                ny += w * (m[4] * n[0] + m[5] * n[1] + m[6] * n[2]);
                nz += w * (m[8] * n[0] + m[9] * n[1] + m[10] * n[2]);
            }
            o[0] = px, o[1] = py, o[2] = pz, o[3] = nx, o[4] = ny, o[5] = nz;
        }
        benchmark::DoNotOptimize(out[Vertices / 2 * 6]);
    }
    state.SetItemsProcessed(state.iterations() * Vertices);
}
BENCHMARK(BM_FloatSkinReference)->Unit(benchmark::kMicrosecond);

} // namespace
