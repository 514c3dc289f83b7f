// Skeletons and bones: copies, weights, and skinning of a mesh's vertices
// from the posed node tree.

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Math/FixedPoint.h>
#include <Engine/Math/Vector.h>
#include <Engine/Rendering/ModelMatrix.h>
#include <Engine/Rendering/Skeleton.h>
#include <Engine/Utilities/StringUtils.h>

MeshBone::MeshBone() {
    InverseBindMatrix = Matrix4x4::Create();
    FinalTransform = Matrix4x4::Create();
}

MeshBone::~MeshBone() {
    Memory::Free(Name);
    delete InverseBindMatrix;
    delete FinalTransform;
}

MeshBone* MeshBone::Copy() {
    MeshBone* bone = new MeshBone();
    bone->Name = StringUtils::Duplicate(Name);
    Matrix4x4::Copy(bone->InverseBindMatrix, InverseBindMatrix);
    bone->GlobalTransform = GlobalTransform;
    bone->Weights = Weights;
    return bone;
}

Skeleton::~Skeleton() {
    for (uint64 i = 0; i < NumBones; i++)
        delete Bones[i];
    delete[] Bones;
    Memory::Free(VertexWeights);
    Memory::Free(TransformedPositions);
    Memory::Free(TransformedNormals);
}

bool Skeleton::Allocate(uint64 bones, uint64 vertices) {
    uint32* totals = (uint32*)Memory::Calloc(vertices ? (size_t)vertices : 1, sizeof(uint32));
    if (!totals)
        return false;
    Bones = new MeshBone*[bones ? bones : 1]();
    NumBones = bones;
    NumVertices = vertices;
    VertexWeights = totals;
    return true;
}

bool Skeleton::AddWeight(MeshBone* bone, uint32 vertex, int64 weight) {
    if (vertex >= NumVertices)
        return false;
    if (weight == 0)
        return true;
    bone->Weights.push_back({vertex, weight});
    SharesValid = false;
    uint64 total = (uint64)VertexWeights[vertex] + (uint64)(uint32)weight;
    VertexWeights[vertex] = total > UINT32_MAX ? UINT32_MAX : (uint32)total;
    return true;
}

Skeleton* Skeleton::Copy() {
    Skeleton* copy = new Skeleton();
    if (!copy->Allocate(NumBones, NumVertices)) {
        delete copy;
        return NULL;
    }
    for (uint64 i = 0; i < NumBones; i++)
        copy->Bones[i] = Bones[i] ? Bones[i]->Copy() : NULL;
    memcpy(copy->VertexWeights, VertexWeights, (size_t)NumVertices * sizeof(uint32));
    copy->InputPositions = InputPositions;
    copy->InputNormals = InputNormals;
    copy->GlobalInverseMatrix = GlobalInverseMatrix;
    if (Prepared)
        copy->PrepareTransform();
    return copy;
}

void Skeleton::PrepareTransform() {
    Prepared = true;
    size_t n = NumVertices ? (size_t)NumVertices : 1;
    if (!TransformedPositions)
        TransformedPositions = (Vector3*)Memory::Calloc(n, sizeof(Vector3));
    if (InputNormals && !TransformedNormals)
        TransformedNormals = (Vector3*)Memory::Calloc(n, sizeof(Vector3));
}

void Skeleton::CalculateBones() {
    for (uint64 i = 0; i < NumBones; i++) {
        MeshBone* bone = Bones[i];
        if (!bone)
            continue;
        Matrix4x4* final = bone->FinalTransform;
        if (bone->GlobalTransform)
            MultiplyModelMatrices(final, bone->GlobalTransform, bone->InverseBindMatrix);
        else
            Matrix4x4::Copy(final, bone->InverseBindMatrix);
        if (GlobalInverseMatrix)
            MultiplyModelMatrices(final, GlobalInverseMatrix, final);
    }
}

// out += v scaled by share / 65536, each component on its own.
static inline void AddShare(Vector3* out, Vector3 v, int64 share) {
    out->X = WrapAdd(out->X, FixedMul(v.X, share));
    out->Y = WrapAdd(out->Y, FixedMul(v.Y, share));
    out->Z = WrapAdd(out->Z, FixedMul(v.Z, share));
}

// Bone matrices are applied with 30 fraction bits rather than 16: a rig
// whose bones carry a large scale (a centimetre file's bones scaled by 100)
// multiplies a 16.16 element's rounding by every coordinate, which moved
// vertices by several 1/10000 units; with 2^-30 the rounding stays far
// below what a 16.16 position can show. Products are taken in 128 bits.
static const int BONE_FRACTION_BITS = 30;

struct BoneMatrix {
    int64 E[12]; // row by row; elements 3, 7 and 11 (the translation) in 16.16, the rest in 2.30
};

static void ToBoneMatrix(const Matrix4x4* m, BoneMatrix* out, bool translate) {
    for (int i = 0; i < 12; i++) {
        bool translation = i == 3 || i == 7 || i == 11;
        if (translation)
            out->E[i] = translate ? SaturateCast<int64>(m->Values[i] * 65536.0f) : 0;
        else
            out->E[i] = SaturateCast<int64>((double)m->Values[i] * (double)((int64)1 << BONE_FRACTION_BITS));
    }
}

// Rounded down rather than toward zero: a difference of 2^-30 that no
// 16.16 result shows, for a shift in place of a division.
static inline int64 BoneProduct(int64 element, int64 value) {
    return (int64)(((__int128)element * value) >> BONE_FRACTION_BITS);
}

static inline Vector3 ApplyBone(const BoneMatrix& m, Vector3 v) {
    const int64* e = m.E;
    Vector3 r;
    r.X = WrapAdd(WrapAdd(WrapAdd(BoneProduct(e[0], v.X), BoneProduct(e[1], v.Y)), BoneProduct(e[2], v.Z)), e[3]);
    r.Y = WrapAdd(WrapAdd(WrapAdd(BoneProduct(e[4], v.X), BoneProduct(e[5], v.Y)), BoneProduct(e[6], v.Z)), e[7]);
    r.Z = WrapAdd(WrapAdd(WrapAdd(BoneProduct(e[8], v.X), BoneProduct(e[9], v.Y)), BoneProduct(e[10], v.Z)), e[11]);
    return r;
}

void Skeleton::MakeShares() {
    Shares.clear();
    for (uint64 b = 0; b < NumBones; b++) {
        if (!Bones[b])
            continue;
        for (const BoneWeight& weight : Bones[b]->Weights) {
            uint32 total = weight.VertexID < NumVertices ? VertexWeights[weight.VertexID] : 0;
            Shares.push_back(total ? WrapShift16(weight.Weight) / (int64)total : 0);
        }
    }
    SharesValid = true;
}

void Skeleton::Transform() {
    // Without output arrays (memory ran out in PrepareTransform) there is
    // nothing to write.
    if (!TransformedPositions || !InputPositions)
        return;
    bool normals = InputNormals && TransformedNormals;
    memset(TransformedPositions, 0, (size_t)NumVertices * sizeof(Vector3));
    if (normals)
        memset(TransformedNormals, 0, (size_t)NumVertices * sizeof(Vector3));

    // A bone's weights edited in place would leave the shares behind.
    size_t weights = 0;
    for (uint64 b = 0; b < NumBones; b++)
        weights += Bones[b] ? Bones[b]->Weights.size() : 0;
    if (!SharesValid || weights != Shares.size())
        MakeShares();
    const int64* share = Shares.data();
    for (uint64 b = 0; b < NumBones; b++) {
        MeshBone* bone = Bones[b];
        if (!bone)
            continue;
        // Converted once per bone, not per vertex.
        BoneMatrix position, rotation;
        ToBoneMatrix(bone->FinalTransform, &position, true);
        ToBoneMatrix(bone->FinalTransform, &rotation, false);
        for (const BoneWeight& weight : bone->Weights) {
            uint32 v = weight.VertexID;
            int64 s = *share++;
            if (v >= NumVertices)
                continue;
            AddShare(&TransformedPositions[v], ApplyBone(position, InputPositions[v]), s);
            if (normals)
                AddShare(&TransformedNormals[v], ApplyBone(rotation, InputNormals[v]), s);
        }
    }
}

Vector3 Skeleton::MultiplyMatrix3x3(Vector3* v, Matrix4x4* m) {
    int64 e[12];
    Vector::ToFixed(m, e);
    e[3] = e[7] = e[11] = 0;
    return FixedTransform(e, *v);
}
