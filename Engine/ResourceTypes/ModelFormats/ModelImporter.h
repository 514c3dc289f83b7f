#ifndef ENGINE_RESOURCETYPES_MODELFORMATS_MODELIMPORTER_H
#define ENGINE_RESOURCETYPES_MODELFORMATS_MODELIMPORTER_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Material.h>

#include <string>
#include <vector>

struct aiAnimation;
struct aiMaterial;
struct aiMesh;
struct aiNode;
struct aiScene;
class IModel;
class Mesh;
class ModelAnim;
class ModelNode;
class SkeletalAnim;
class Skeleton;
class Stream;

// Every model file that is not of the engine's own, MD3 or RSDK format goes
// through the model import library (assimp), which reads dozens of formats
// and post-processes them (left-handed axes, flipped texture coordinates
// and winding, triangulation, generated normals and texture coordinates,
// joined vertices, one primitive type per mesh). The result becomes a
// skeletal IModel: meshes of one frame in 16.16, materials, the node tree
// as the base armature, one skeleton per skinned mesh, and animations with
// per-node key channels.
//
// The library runs in a child process (Platforms/ChildProcess.h). Debian's
// build of it crashes outright on some malformed files of its own formats
// (a segmentation fault on an MD5 mesh whose triangles or vertices index
// past their lists, on an MD2 model of no vertices; an assertion that aborts
// on a few bytes handed in as glTF), and fuzzing finds more within seconds,
// in the formats games ship too. In the child such a file costs the child;
// the engine logs why the import failed and goes on. The child converts the
// library's scene with the steps below and sends the model back flat
// (ModelTransfer), which this process reads as untrusted bytes; a child that
// takes longer than its file's size allows (TimeLimitFor) is ended. A
// binary glTF whose chunk lengths pass the file's end never reaches the
// library, which would take them as they stand.
//
// Files the model names (a glTF's ".bin" buffers, an OBJ's material
// library, ...) are opened through the engine's resource streams, relative
// to the model's folder, so they are found in a pack as well as in the
// "Resources" folder, and never outside the game's data. The child asks this
// process for them by name. Texture images are loaded here, beside the model
// first (Material::LoadForModel); images embedded in the file are not read.
//
// Conversion faults the library lets through are mended on the way: faces
// other than triangles (points and lines) are skipped, as are faces whose
// indices lie outside their mesh; vertex colours are clamped to 0..1; bone
// weights on vertices outside the mesh and node references to meshes that
// do not exist are dropped, each with a warning.
class ModelImporter {
public:
    // The library's post-processing flags for every import.
    static const uint32 IMPORT_FLAGS = 0x184802F;

    static int TimeLimit; // seconds an import may take at most, 120 unless changed
    // Seconds an import may take beyond its first two, per mebibyte of the
    // model and of each file it asks for.
    static constexpr double SecondsPerMebibyte = 1.0;

    // Static state of one conversion (in the child): for each library mesh
    // its index among the meshes kept, -1 for one without positions.
    static std::vector<int32> MeshIDs;

    // Texture images are loaded by loadImage (Finish).
    static bool Convert(IModel* model, Stream* stream, const char* path, Material::ImageLoader loadImage);

    // Why the bytes, taken as a binary glTF by their magic whatever the
    // file's name, cannot be one: its header or a chunk claims more bytes
    // than there are. Null when they can, or are no binary glTF.
    static const char* BinaryGLTFFault(const uint8* data, size_t size);
    // Seconds an import of a model of this many bytes may take: two and
    // SecondsPerMebibyte more per mebibyte, at most TimeLimit.
    static int TimeLimitFor(uint64 bytes);

    // The conversion of a scene, as the child runs it: false for a scene
    // without a mesh of positions. Materials are made without script handles
    // and keep their texture names unloaded.
    static bool DoConversion(const aiScene* scene, IModel* model);
    static Mesh* LoadMesh(IModel* model, aiMesh* mesh);
    static Material* LoadMaterial(IModel* model, aiMaterial* material, uint32 index);
    static ModelNode* LoadNode(IModel* model, ModelNode* parent, const aiNode* node);
    static Skeleton* LoadBones(IModel* model, Mesh* mesh, aiMesh* libraryMesh);
    static SkeletalAnim* LoadAnimation(IModel* model, ModelAnim* parent, aiAnimation* animation);

    // What this process adds to a converted model: each material's images,
    // loaded by loadImage (a texture name that loads becomes the image's
    // file name, one that does not is dropped), bones linked to their
    // nodes, the global inverse matrix, and the bind pose posed and skinned.
    static void Finish(IModel* model, const char* parentDirectory, Material::ImageLoader loadImage);

    // The resource name for a file that an import asks for: relative to the
    // model's folder unless the library already put it there. Empty when
    // the name is empty.
    static std::string ResolveName(const char* folder, const char* name);

    static void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void LogWarn(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

#endif /* ENGINE_RESOURCETYPES_MODELFORMATS_MODELIMPORTER_H */
