#ifndef ENGINE_RENDERING_MODELNODE_H
#define ENGINE_RENDERING_MODELNODE_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/Matrix4x4.h>

#include <vector>

class Mesh;

// One node of a skeletal model's tree. TransformMatrix is the node's bind
// pose relative to its parent as loaded; LocalTransform the current pose
// relative to the parent; GlobalTransform the current pose relative to the
// root (matrices in the row-by-row reading of Rendering/ModelMatrix.h).
// Owns its name, three matrices and children; borrows its meshes.
class ModelNode {
public:
    // Readers refuse trees deeper than this, so that the recursive walks
    // below stay well within the stack.
    static const int MAX_DEPTH = 512;

    char* Name = NULL;
    ModelNode* Parent = NULL;
    std::vector<ModelNode*> Children;
    Matrix4x4* TransformMatrix;
    Matrix4x4* LocalTransform;
    Matrix4x4* GlobalTransform;
    std::vector<Mesh*> Meshes;

    // Three identity matrices, no name.
    ModelNode();
    ~ModelNode();
    ModelNode(const ModelNode&) = delete;
    ModelNode& operator=(const ModelNode&) = delete;

    // A copy of the name and of the subtree in the bind pose: TransformMatrix
    // and LocalTransform both the source's TransformMatrix, GlobalTransform
    // the identity. Meshes are not copied.
    ModelNode* Copy();
    // This node when its name is exactly name, else the first match of a
    // depth-first walk of the children in order; null when none.
    ModelNode* Search(const char* name);

    // GlobalTransform = parent x LocalTransform, then every child with it.
    void Transform();
    void Transform(Matrix4x4* parent);
    // LocalTransform back to TransformMatrix, then as Transform.
    void Reset();
    void Reset(Matrix4x4* parent);

private:
    ModelNode* Copy(ModelNode* parent);
};

#endif /* ENGINE_RENDERING_MODELNODE_H */
