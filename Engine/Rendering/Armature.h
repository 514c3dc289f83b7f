#ifndef ENGINE_RENDERING_ARMATURE_H
#define ENGINE_RENDERING_ARMATURE_H

#include <Engine/Includes/Standard.h>

class ModelNode;
class Skeleton;

// One pose of a skeletal model: a node tree and one skeleton per skinned
// mesh. A model's base armature is the tree as loaded; scripts make further
// ones (IModel::NewArmature) that pose independently over the same meshes.
// Owns its tree and its skeletons.
class Armature {
public:
    ModelNode* RootNode = NULL;
    Skeleton** Skeletons = NULL;
    uint64 NumSkeletons = 0;

    Armature() = default;
    ~Armature();
    Armature(const Armature&) = delete;
    Armature& operator=(const Armature&) = delete;

    // A copy of the tree in the bind pose and of every skeleton, each copied
    // bone linked to the node of its name in the new tree (a bone whose node
    // the new tree lacks keeps the source's link).
    Armature* Copy();
    // Re-skins every skeleton from the tree's current global transforms.
    void UpdateSkeletons();
    // Every node back to the bind pose, then UpdateSkeletons.
    void Reset();
};

#endif /* ENGINE_RENDERING_ARMATURE_H */
