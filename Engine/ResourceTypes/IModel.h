#ifndef ENGINE_RESOURCETYPES_IMODEL_H
#define ENGINE_RESOURCETYPES_IMODEL_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Armature.h>
#include <Engine/Rendering/Material.h>
#include <Engine/Rendering/Mesh.h>
#include <Engine/Rendering/ModelAnim.h>
#include <Engine/Rendering/ModelNode.h>
#include <Engine/Rendering/Skeleton.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Stream;

// The engine's in-memory 3D model, whatever file it came from: meshes in
// 16.16 fixed point, materials, named animations and, for skeletal models,
// the node tree with its skeletons (the base armature) plus the armatures
// that scripts make as independent poses.
//
// A model animates one way, chosen by UseVertexAnimation: by vertex frames
// (every mesh stores all frames; drawing blends two) or by skeleton (key
// channels pose the node tree, skeletons skin the meshes from it). A
// skeletal model without a base armature has nothing to pose or draw.
//
// Ownership: the model owns its meshes, animations, armatures, base armature
// and global inverse matrix, and the materials in its list: its readers make
// them for it and no other model shares one. Disposing the model deletes
// them, which takes them off Material::List; a script that still holds one's
// handle is told that the material is no longer valid.
class IModel {
public:
    // Readers refuse files of more materials: a model never needs more,
    // and each must get a name of its own.
    static const size_t MAX_MATERIALS = 1024;

    std::vector<Mesh*> Meshes;
    uint64 VertexCount = 0;      // all meshes, one frame
    uint64 VertexIndexCount = 0; // all meshes
    uint8 FaceVertexCount = 3;   // 3, or 4 for RSDK models that store quads
    std::vector<Material*> Materials;
    std::vector<ModelAnim*> Animations;
    std::vector<Armature*> ArmatureList; // a null entry is a free slot
    bool UseVertexAnimation = false;
    Armature* BaseArmature = NULL;
    Matrix4x4* GlobalInverseMatrix = NULL; // skeletal models only

    IModel();
    // Loads the resource at path when it opens, its images through
    // Material::LoadImage.
    explicit IModel(const char* path);
    ~IModel();
    IModel(const IModel&) = delete;
    IModel& operator=(const IModel&) = delete;

    // Fills the empty model from the stream, choosing the reader by the
    // first four bytes. The path names the file in messages and locates the
    // files it names; the images its materials name are loaded by
    // loadImage (none when it is null). False (after the reader's message
    // and "Could not load model") when the reader fails. With
    // saveEngineCopy, a model read from another format is also written in
    // the engine's own beside the game's resources (a development setting
    // the caller passes on).
    bool Load(Stream* stream, const char* path, Material::ImageLoader loadImage, bool saveEngineCopy = false);

    // -1 for a null name or none of that name.
    int32 FindMaterial(const char* name);
    // Replaces (and deletes) the material of the same name, or appends; the
    // model takes the material over. Returns its index.
    size_t AddMaterial(Material* material);
    // Renames the material with "_copy" until its name is unique, appends it
    // and takes it over; returns its index. Every reader adds through this.
    size_t AddUniqueMaterial(Material* material);
    bool HasMaterials();
    bool HasBones();

    int GetAnimationIndex(const char* name);

    // A copy of the base armature in the bind pose, fully skinned, in the
    // first free slot of ArmatureList or appended; its index, or -1 for a
    // model without a base armature.
    int NewArmature();
    // Frees the armature in the slot and leaves the slot free; an index past
    // the end does nothing.
    void DeleteArmature(size_t index);

    // Animation (IModelAnimation.cpp). A frame position is 24.8 fixed point:
    // the key frame is frame >> 8, the fraction towards the next frame & 255.
    static uint32 GetKeyFrame(uint32 frame);
    static int64 GetInBetween(uint32 frame);
    // The arrays to draw a vertex-animated mesh with at a frame position
    // (animation may be null); uvs and normals may be handed out null.
    void DoVertexFrameInterpolation(Mesh* mesh, ModelAnim* animation, uint32 frame, Vector3** positions,
        Vector3** normals, Vector2** uvs);
    // A node's local matrix from its channel at a frame position.
    void UpdateChannel(Matrix4x4* out, NodeAnim* channel, uint32 frame);
    void AnimateNode(ModelNode* node, SkeletalAnim* animation, uint32 frame, Matrix4x4* parent);
    void Pose(Armature* armature, SkeletalAnim* animation, uint32 frame);
    // Poses the armature (null: the base armature) with the animation's
    // channels and re-skins it; nothing for an animation without channels.
    void Animate(Armature* armature, ModelAnim* animation, uint32 frame);
    // The base armature at an animation index (clamped to the last one);
    // nothing without animations.
    void Animate(uint16 animation, uint32 frame);
    // The base armature's global transforms from its current local ones.
    void Pose();

    // Destroys the meshes and zeroes the counts, as a reader that fails
    // part-way leaves the model; materials and animations stay.
    void ClearMeshes();
    void Dispose();

private:
    // The names of Materials, and for each name added by AddUniqueMaterial
    // how many "_copy" suffixes its last copy needed: names are only ever
    // added, so the search for a free one starts there instead of from
    // nothing (which would take time cubic in the copies of one name).
    std::unordered_set<std::string> MaterialNames;
    std::unordered_map<std::string, uint32> CopySuffixes;
};

#endif /* ENGINE_RESOURCETYPES_IMODEL_H */
