// The node tree of skeletal models: copies, name search and the walks that
// turn local poses into global ones.

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/ModelMatrix.h>
#include <Engine/Rendering/ModelNode.h>
#include <Engine/Utilities/StringUtils.h>

// Builds and poses a tree by recursion from parent to child. Transform and Reset compute a node's
// GlobalTransform before visiting its children, which take it as their parent matrix. After a
// change to any LocalTransform, the global matrices are stale until one of these walks runs again.
ModelNode::ModelNode() {
    TransformMatrix = Matrix4x4::Create();
    LocalTransform = Matrix4x4::Create();
    GlobalTransform = Matrix4x4::Create();
}

// Deletes the whole subtree but leaves the parent's Children alone, so a node deleted by itself
// must be taken off that list first.
ModelNode::~ModelNode() {
    for (ModelNode* child : Children)
        delete child;
    Memory::Free(Name);
    delete TransformMatrix;
    delete LocalTransform;
    delete GlobalTransform;
}

ModelNode* ModelNode::Copy() {
    return Copy(NULL);
}

ModelNode* ModelNode::Copy(ModelNode* parent) {
    ModelNode* node = new ModelNode();
    node->Name = StringUtils::Duplicate(Name);
    node->Parent = parent;
    Matrix4x4::Copy(node->TransformMatrix, TransformMatrix);
    // Taken from TransformMatrix, not from the source's LocalTransform, so a copy of a posed tree
    // starts unposed.
    Matrix4x4::Copy(node->LocalTransform, TransformMatrix);
    node->Children.reserve(Children.size());
    for (ModelNode* child : Children)
        node->Children.push_back(child->Copy(node));
    return node;
}

ModelNode* ModelNode::Search(const char* name) {
    if (!name)
        return NULL;
    if (Name && strcmp(Name, name) == 0)
        return this;
    for (ModelNode* child : Children) {
        ModelNode* found = child->Search(name);
        if (found)
            return found;
    }
    return NULL;
}

void ModelNode::Transform() {
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    Transform(&identity);
}

void ModelNode::Transform(Matrix4x4* parent) {
    // The local pose applies first, then the parent's: a child moved 5 along X under a root moved
    // 10 ends at 15.
    MultiplyModelMatrices(GlobalTransform, parent, LocalTransform);
    for (ModelNode* child : Children)
        child->Transform(GlobalTransform);
}

void ModelNode::Reset() {
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    Reset(&identity);
}

void ModelNode::Reset(Matrix4x4* parent) {
    Matrix4x4::Copy(LocalTransform, TransformMatrix);
    MultiplyModelMatrices(GlobalTransform, parent, LocalTransform);
    for (ModelNode* child : Children)
        child->Reset(GlobalTransform);
}
