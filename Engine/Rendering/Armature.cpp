// Armatures: copies that re-link bones to their own tree, re-skinning and
// reset to the bind pose.

#include <Engine/Rendering/Armature.h>
#include <Engine/Rendering/ModelNode.h>
#include <Engine/Rendering/Skeleton.h>

// Skeletons are deleted one by one before the array that holds them. Null slots are harmless,
// since delete ignores null.
Armature::~Armature() {
    delete RootNode;
    for (uint64 i = 0; i < NumSkeletons; i++)
        delete Skeletons[i];
    delete[] Skeletons;
}

Armature* Armature::Copy() {
    Armature* copy = new Armature();
    copy->RootNode = RootNode ? RootNode->Copy() : NULL;
    if (NumSkeletons) {
        copy->Skeletons = new Skeleton*[NumSkeletons]();
        copy->NumSkeletons = NumSkeletons;
    }
    // A null skeleton keeps its slot, so index s means the same skeleton in the source and the
    // copy.
    for (uint64 s = 0; s < NumSkeletons; s++) {
        Skeleton* skeleton = Skeletons[s] ? Skeletons[s]->Copy() : NULL;
        copy->Skeletons[s] = skeleton;
        if (!skeleton || !copy->RootNode)
            continue;
        for (uint64 b = 0; b < skeleton->NumBones; b++) {
            MeshBone* bone = skeleton->Bones[b];
            // Searching the new tree, not the source's, is what lets the copy be posed apart from
            // its source.
            ModelNode* node = bone ? copy->RootNode->Search(bone->Name) : NULL;
            if (node)
                bone->GlobalTransform = node->GlobalTransform;
        }
    }
    return copy;
}

void Armature::UpdateSkeletons() {
    for (uint64 i = 0; i < NumSkeletons; i++) {
        if (!Skeletons[i])
            continue;
        Skeletons[i]->CalculateBones();
        Skeletons[i]->Transform();
    }
}

void Armature::Reset() {
    // Nodes go first: skinning before them would leave the skeletons in the old pose.
    if (RootNode)
        RootNode->Reset();
    UpdateSkeletons();
}
