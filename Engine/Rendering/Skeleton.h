#ifndef ENGINE_RENDERING_SKELETON_H
#define ENGINE_RENDERING_SKELETON_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Math/VectorTypes.h>

#include <vector>

// One bone's influence on one vertex; Weight is 16.16.
struct BoneWeight {
    uint32 VertexID;
    int64 Weight;
};

// A bone of a skeleton. Owns its name, InverseBindMatrix (mesh space to
// bone space) and FinalTransform; borrows GlobalTransform, the posed matrix
// of the node of its name (null when the tree has none).
class MeshBone {
public:
    char* Name = NULL;
    Matrix4x4* InverseBindMatrix;
    Matrix4x4* GlobalTransform = NULL;
    Matrix4x4* FinalTransform;
    std::vector<BoneWeight> Weights;

    // Identity matrices, no name, no weights.
    MeshBone();
    ~MeshBone();
    MeshBone(const MeshBone&) = delete;
    MeshBone& operator=(const MeshBone&) = delete;

    // Same name, inverse bind matrix, node link and weights; a fresh
    // identity FinalTransform.
    MeshBone* Copy();
};

// The bones that skin one mesh. Borrows the mesh's position and normal
// buffers (frame 0) and the model's global inverse matrix; owns its bones,
// the per-vertex weight totals and the skinned output.
class Skeleton {
public:
    MeshBone** Bones = NULL;
    uint64 NumBones = 0;
    uint64 NumVertices = 0;
    // Per vertex the sum of every bone's 16.16 weight on it, saturating.
    uint32* VertexWeights = NULL;
    Vector3* InputPositions = NULL;
    Vector3* InputNormals = NULL; // may be null
    bool Prepared = false;
    Vector3* TransformedPositions = NULL;
    Vector3* TransformedNormals = NULL; // only with InputNormals
    Matrix4x4* GlobalInverseMatrix = NULL;

    Skeleton() = default;
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Bones (copied), totals and the borrowed links; output arrays of its
    // own when this one is prepared.
    Skeleton* Copy();

    // An array of count null bone slots and count zero weight totals for
    // the given number of vertices. False when memory runs out.
    bool Allocate(uint64 bones, uint64 vertices);
    // Adds a weight to a bone, skipping a zero weight and a vertex id past
    // NumVertices (false then), and counts it in the vertex's total.
    bool AddWeight(MeshBone* bone, uint32 vertex, int64 weight);

    // Sets Prepared and makes the output arrays when missing.
    void PrepareTransform();
    // Each bone's FinalTransform = GlobalInverseMatrix x its node's
    // GlobalTransform x InverseBindMatrix: a vertex goes from mesh space to
    // bone space, through the bone's pose to the root's space, and out of
    // the root node's own transform, so that a tree whose root turns the
    // axes (a Z-up file) skins as the library defines it. (The global
    // inverse applied first instead would conjugate every pose by the
    // root's transform.)
    void CalculateBones();
    // The skinned output: each vertex is the sum, over the bones that weigh
    // it, of its input transformed by the bone's FinalTransform, each
    // scaled by the bone's share of the vertex's total weight. A vertex of
    // total weight 0 lands at the origin. Bone matrices are applied with 30
    // fraction bits, so that bones of large scale skin precisely.
    void Transform();
    // v by the upper-left 3 x 3 block of m, elements taken as 16.16.
    static Vector3 MultiplyMatrix3x3(Vector3* v, Matrix4x4* m);

private:
    // Each weight's share of its vertex's total (16.16), bone by bone in
    // weight order: weights do not change once loaded, so the division is
    // made once, not every frame. Remade when AddWeight changes them.
    std::vector<int64> Shares;
    bool SharesValid = false;
    void MakeShares();
};

#endif /* ENGINE_RENDERING_SKELETON_H */
