// Model import through the model import library: the conversion of its
// scene (run in the import process), the file system it reads through, the
// import process itself, and what this process adds to the model it gets.

#include <Engine/Diagnostics/Clock.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/Platforms/ChildProcess.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ModelFormats/ModelImporter.h>
#include <Engine/ResourceTypes/ModelFormats/ModelTransfer.h>
#include <Engine/Utilities/StringUtils.h>

#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <csignal>
#include <cstdarg>
#include <map>
#include <memory>

// Imports a model in a separate process, so that a crash or hang in the import library does not
// take this one down. Convert starts the child, whose RunImport parses the file, builds a model
// with DoConversion and sends it back as bytes over a socket. Meanwhile Serve, on this side,
// answers the child's requests for further files and logs its messages, until a model or a refusal
// arrives or the deadline passes. ModelTransfer::Read then rebuilds the model here and Finish
// loads its images and restores the links between meshes, bones and nodes. The conversion keeps
// its working state in statics, so one process can run only one conversion at a time.
int ModelImporter::TimeLimit = 120;
// Maps a mesh's index in the scene to its index in model->Meshes, or to -1 for a mesh without
// vertices. Scene meshes with 8, 0 and 5 vertices give 0, -1, 1.
std::vector<int32> ModelImporter::MeshIDs;

// The import process's socket to this process, -1 outside it. In the
// child, messages go to this process to be logged, never to the log itself.
static int ChildSocket = -1;
// The model's name in messages during one conversion.
static const char* ImportLabel = "";

// Messages between the import process and this one: a type byte, a u64
// length, then that many bytes.
enum : uint8 {
    MESSAGE_FILE = 'F',  // the child asks for a file by name; answered with a u64 length
                         // (UINT64_MAX: not found) and the bytes
    MESSAGE_LOG = 'L',   // a level byte ('E' error, 'W' warning) and the text
    // This message or MESSAGE_NONE ends the exchange; file requests and log lines may come in any
    // number before it.
    MESSAGE_MODEL = 'M', // the converted model (ModelTransfer)
    MESSAGE_NONE = 'X',  // the conversion ended without a model
};
// Applies to file names and log texts. Report stays well below it: at most 1023 characters of
// text, 16 of prefix and the level byte make 1040.
static const uint64 MAX_MESSAGE_TEXT = 4096;
// 4 GiB. The cast comes before the shift because 4 << 30 does not fit a 32-bit int.
static const uint64 MAX_MODEL_BYTES = (uint64)4 << 30;

// The length goes out in the machine's own byte order, which suits two processes on one machine.
// With length 0 data is not touched and may be NULL. A failed write stops the ones after it.
static bool SendMessage(int socket, uint8 type, const void* data, uint64 length) {
    return ChildProcess::WriteTo(socket, &type, 1) && ChildProcess::WriteTo(socket, &length, 8)
        && (length == 0 || ChildProcess::WriteTo(socket, data, (size_t)length));
}

// Serves both processes: ChildSocket decides whether the text goes over the socket or to the log.
// In the child the level letter is put in front of the text, where Serve takes it off again to
// choose the log level. Text beyond 1023 characters is cut.
static void Report(char level, const char* format, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    if (ChildSocket >= 0) {
        std::string message = std::string(1, level) + "Model importer: " + text;
        SendMessage(ChildSocket, MESSAGE_LOG, message.data(), message.size());
    }
    else
        Log::Print(level == 'E' ? Log::LOG_ERROR : Log::LOG_WARN, "Model importer: %s", text);
}

void ModelImporter::LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report('E', format, args);
    va_end(args);
}

void ModelImporter::LogWarn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Report('W', format, args);
    va_end(args);
}

// ---- Conversion of the library's scene ----

static char* GetString(const aiString& text) {
    // Uses the length the aiString carries. The caller owns the copy.
    return StringUtils::Create((void*)text.data, text.length);
}

// Row by row, translation in the last column: the library's layout is the
// model code's, so nothing is transposed.
static void CopyMatrix(Matrix4x4* out, const aiMatrix4x4& m) {
    // The translation, a4, b4 and c4, lands at indices 3, 7 and 11. Going through a float array
    // keeps the memcpy right whatever type the library's matrix elements have.
    const float rows[16] = {m.a1, m.a2, m.a3, m.a4, m.b1, m.b2, m.b3, m.b4, m.c1, m.c2, m.c3, m.c4, m.d1, m.d2,
        m.d3, m.d4};
    memcpy(out->Values, rows, sizeof rows);
}

// To 16.16 fixed point: 1.5 becomes 98304. A value such as 40000.0 would need 2621440000, more
// than an int32 holds, hence the saturating cast.
static int64 ToFixed(float value) {
    return SaturateCast<int32>(value * 65536.0f);
}

// Maps 0..1 to 0..255 and clamps the rest: 2.0 gives 510 and becomes 255, a negative value becomes
// 0. Without the clamp an oversized channel would spill into its neighbour when LoadMesh packs the
// four into one word.
static uint32 ToChannel(float value) {
    int32 channel = SaturateCast<int32>(value * 255.0f);
    return channel < 0 ? 0 : (channel > 255 ? 255 : (uint32)channel);
}

// Copies the vertices, then the faces in two passes: one counts the usable triangles so that the
// index buffer is allocated at its exact size, the other fills it. Only the first texture
// coordinate set and the first colour set are taken. Returns NULL after an error message;
// otherwise the caller owns the mesh.
Mesh* ModelImporter::LoadMesh(IModel* model, aiMesh* source) {
    Mesh* mesh = new Mesh();
    mesh->Name = GetString(source->mName);
    // These flags ask AllocateBuffers for the optional buffers; the vertex loop then tests the
    // buffers, not the source arrays.
    uint8 flag = (source->mNormals ? Mesh::HAS_NORMALS : 0) | (source->mTextureCoords[0] ? Mesh::HAS_UVS : 0)
        | (source->mColors[0] ? Mesh::HAS_COLORS : 0);
    // One frame only: these models move by their skeletons and not by stored vertex frames.
    if (!mesh->AllocateBuffers(source->mNumVertices, 1, flag)) {
        LogError("Couldn't import %s: mesh \"%s\" is too large", ImportLabel, mesh->Name);
        delete mesh;
        return NULL;
    }
    // The scene's own index is kept, which works because DoConversion adds the materials in the
    // scene's order.
    mesh->MaterialIndex = (int32)source->mMaterialIndex;

    for (uint32 i = 0; i < source->mNumVertices; i++) {
        const aiVector3D& p = source->mVertices[i];
        mesh->PositionBuffer[i] = {ToFixed(p.x), ToFixed(p.y), ToFixed(p.z)};
        if (mesh->NormalBuffer) {
            const aiVector3D& n = source->mNormals[i];
            mesh->NormalBuffer[i] = {ToFixed(n.x), ToFixed(n.y), ToFixed(n.z)};
        }
        if (mesh->UVBuffer) {
            const aiVector3D& uv = source->mTextureCoords[0][i];
            mesh->UVBuffer[i] = {ToFixed(uv.x), ToFixed(uv.y)};
        }
        if (mesh->ColorBuffer) {
            const aiColor4D& c = source->mColors[0][i];
            // Packed as 0xAARRGGBB: opaque red is 0xFFFF0000.
            mesh->ColorBuffer[i] = ToChannel(c.a) << 24 | ToChannel(c.r) << 16 | ToChannel(c.g) << 8 | ToChannel(c.b);
        }
    }

    // Only triangles within the mesh are drawn: the primitive sort leaves
    // point and line meshes, and some files index past their vertices.
    uint32 kept = 0, otherShapes = 0, outside = 0;
    for (uint32 f = 0; f < source->mNumFaces; f++) {
        const aiFace& face = source->mFaces[f];
        if (face.mNumIndices != 3)
            otherShapes++;
        else if (face.mIndices[0] >= source->mNumVertices || face.mIndices[1] >= source->mNumVertices
            || face.mIndices[2] >= source->mNumVertices)
            outside++;
        else
            kept++;
    }
    // Skipped faces are counted and reported once per mesh, so a file full of them does not flood
    // the log.
    if (otherShapes)
        LogWarn("In mesh %s: %u faces that are not triangles skipped", mesh->Name, otherShapes);
    if (outside)
        LogWarn("In mesh %s: %u faces with vertex indices outside the mesh skipped", mesh->Name, outside);
    // The product is tested in 64 bits first, so that kept * 3 cannot wrap when it is passed on as
    // 32 bits.
    if ((uint64)kept * 3 > UINT32_MAX - 1 || !mesh->AllocateIndices(kept * 3)) {
        LogError("Couldn't import %s: mesh \"%s\" is too large", ImportLabel, mesh->Name);
        delete mesh;
        return NULL;
    }
    int32* out = mesh->VertexIndexBuffer;
    for (uint32 f = 0; f < source->mNumFaces; f++) {
        const aiFace& face = source->mFaces[f];
        // Must stay the same test as in the counting pass: the buffer has room for exactly kept *
        // 3 indices, and a face let through here but not counted there would be written past its
        // end.
        if (face.mNumIndices != 3 || face.mIndices[0] >= source->mNumVertices
            || face.mIndices[1] >= source->mNumVertices || face.mIndices[2] >= source->mNumVertices)
            continue;
        *out++ = (int32)face.mIndices[0];
        *out++ = (int32)face.mIndices[1];
        *out++ = (int32)face.mIndices[2];
    }
    model->VertexIndexCount += mesh->VertexIndexCount;
    return mesh;
}

// A texture path as the file gives it, with Windows separators made '/' so
// that the name means the same in a pack and in a folder.
static char* TextureName(aiMaterial* material, aiTextureType type) {
    // Only the first texture of the type is looked up. A material without one gives NULL, which
    // Finish takes as nothing to load.
    aiString path;
    if (aiGetMaterialTexture(material, type, 0, &path) != AI_SUCCESS || path.length == 0)
        return NULL;
    char* name = GetString(path);
    return name ? StringUtils::ReplacePathSeparatorsInPlace(name) : NULL;
}

// Writes four floats, or leaves out as it was when the material lacks the key, so the defaults set
// by Material's constructor remain.
static void CopyColor(aiMaterial* material, const char* key, float* out) {
    aiColor4D color;
    if (aiGetMaterialColor(material, key, 0, 0, &color) == AI_SUCCESS) {
        out[0] = color.r;
        out[1] = color.g;
        out[2] = color.b;
        out[3] = color.a;
    }
}

static void CopyFloat(aiMaterial* material, const char* key, float* out) {
    ai_real value;
    // Goes in as the room in value and comes back as the number of floats read. Anything but
    // exactly one leaves out unchanged.
    unsigned int max = 1;
    if (aiGetMaterialFloatArray(material, key, 0, 0, &value, &max) == AI_SUCCESS && max == 1)
        *out = (float)value;
}

Material* ModelImporter::LoadMaterial(IModel* model, aiMaterial* source, uint32 index) {
    aiString name;
    char* text;
    if (aiGetMaterialString(source, AI_MATKEY_NAME, &name) == AI_SUCCESS)
        text = GetString(name);
    else {
        // Exactly enough for the largest index: 9 characters for "Material ", 10 digits for
        // 4294967295 and the terminator.
        char buffer[20];
        snprintf(buffer, sizeof buffer, "Material %u", index);
        text = StringUtils::Duplicate(buffer);
    }
    // No script handle here: the import process only describes materials;
    // this process makes them (ModelTransfer::Read).
    Material* material = new Material(text);
    // Only names are recorded here. The images themselves are loaded by Finish, in the process
    // that receives the model.
    material->TextureDiffuseName = TextureName(source, aiTextureType_DIFFUSE);
    material->TextureSpecularName = TextureName(source, aiTextureType_SPECULAR);
    material->TextureAmbientName = TextureName(source, aiTextureType_AMBIENT);
    material->TextureEmissiveName = TextureName(source, aiTextureType_EMISSIVE);
    // The bare key strings stand for the library's AI_MATKEY macros, which expand to a key and two
    // zeros; the helpers pass those zeros themselves.
    CopyColor(source, "$clr.diffuse", material->ColorDiffuse);
    CopyColor(source, "$clr.specular", material->ColorSpecular);
    CopyColor(source, "$clr.ambient", material->ColorAmbient);
    CopyColor(source, "$clr.emissive", material->ColorEmissive);
    CopyFloat(source, "$mat.shininess", &material->Shininess);
    CopyFloat(source, "$mat.shinpercent", &material->ShininessStrength);
    CopyFloat(source, "$mat.opacity", &material->Opacity);
    return material;
}

// How many levels above the current node LoadNode has descended, 0 at the root. DoConversion
// resets it, with TreeTooDeep, before each tree.
static int NodeDepth = 0;
static bool TreeTooDeep = false;

// Builds the node and, by recursion, its children. The meshes must already be in the model,
// because nodes store pointers to them. A tree that is too deep still gives a node; the failure is
// told through TreeTooDeep, which the caller has to test.
ModelNode* ModelImporter::LoadNode(IModel* model, ModelNode* parent, const aiNode* source) {
    ModelNode* node = new ModelNode();
    node->Name = GetString(source->mName);
    node->Parent = parent;
    CopyMatrix(node->TransformMatrix, source->mTransformation);
    // Both matrices start out as the transform given in the file.
    Matrix4x4::Copy(node->LocalTransform, node->TransformMatrix);
    for (uint32 i = 0; i < source->mNumMeshes; i++) {
        uint32 index = source->mMeshes[i];
        if (index >= MeshIDs.size()) {
            LogWarn("Node %s names mesh %u, which does not exist", node->Name, index);
            continue;
        }
        // A mesh left out for having no vertices is passed over without a warning; only an index
        // beyond the scene's meshes is worth one.
        if (MeshIDs[index] >= 0)
            node->Meshes.push_back(model->Meshes[MeshIDs[index]]);
    }
    // Stops the recursion before the file can decide how much stack it uses. Children below this
    // level are not visited.
    if (NodeDepth >= ModelNode::MAX_DEPTH) {
        TreeTooDeep = true;
        return node;
    }
    // Raised around the whole loop and lowered after it, so that siblings are all read at the same
    // depth.
    NodeDepth++;
    for (uint32 i = 0; i < source->mNumChildren; i++)
        node->Children.push_back(LoadNode(model, node, source->mChildren[i]));
    NodeDepth--;
    return node;
}

// Needs the node tree and GlobalInverseMatrix to be in the model already, since bones are matched
// to nodes by name and the skeleton keeps the matrix pointer. Returns NULL when the skeleton
// cannot be allocated.
Skeleton* ModelImporter::LoadBones(IModel* model, Mesh* mesh, aiMesh* source) {
    Skeleton* skeleton = new Skeleton();
    if (!skeleton->Allocate(source->mNumBones, mesh->VertexCount)) {
        delete skeleton;
        return NULL;
    }
    // The skeleton shares the mesh's buffers and does not copy them. Pointers like these mean
    // nothing in another process, so Finish sets them again on the other side.
    skeleton->InputPositions = mesh->PositionBuffer;
    skeleton->InputNormals = mesh->NormalBuffer;
    skeleton->GlobalInverseMatrix = model->GlobalInverseMatrix;
    ModelNode* root = model->BaseArmature->RootNode;
    for (uint32 b = 0; b < source->mNumBones; b++) {
        const aiBone* from = source->mBones[b];
        MeshBone* bone = new MeshBone();
        // Stored at once, so the skeleton holds the bone before the rest of it is filled in.
        skeleton->Bones[b] = bone;
        bone->Name = GetString(from->mName);
        // The library's offset matrix takes a vertex from mesh space to the bone's space in the
        // bind pose.
        CopyMatrix(bone->InverseBindMatrix, from->mOffsetMatrix);
        uint32 outside = 0;
        for (uint32 w = 0; w < from->mNumWeights; w++) {
            // Weights are 16.16 as well: 0.25 becomes 16384.
            uint32 weight = SaturateCast<uint32>(from->mWeights[w].mWeight * 65536.0f);
            if (!skeleton->AddWeight(bone, from->mWeights[w].mVertexId, weight))
                outside++;
        }
        if (outside)
            LogWarn("In mesh %s: bone %s weighs %u vertices outside the mesh; those weights are dropped",
                mesh->Name, bone->Name, outside);
        // The bone gets a pointer to the node's matrix, not a copy, so it sees later changes to
        // the node's pose. A bone without a node is kept, with a warning.
        ModelNode* node = root ? root->Search(bone->Name) : NULL;
        if (node)
            bone->GlobalTransform = node->GlobalTransform;
        else
            LogWarn("In mesh %s: Couldn't find node for bone %s", mesh->Name, bone->Name);
    }
    return skeleton;
}

// The numbers this model format uses for what happens outside a channel's keys: 1 holds, 2
// extrapolates, 3 repeats. Any other state, the library's default included, gives 0.
static int32 ConvertPrePostState(aiAnimBehaviour state) {
    switch (state) {
    case aiAnimBehaviour_CONSTANT:
        return 1;
    case aiAnimBehaviour_LINEAR:
        return 2;
    case aiAnimBehaviour_REPEAT:
        return 3;
    default:
        return 0;
    }
}

// The time stays a double in ticks; only the value becomes fixed point.
static AnimVectorKey GetVectorKey(const aiVectorKey& key) {
    return {key.mTime, {ToFixed(key.mValue.x), ToFixed(key.mValue.y), ToFixed(key.mValue.z)}};
}

// Stored as x, y, z, w, while the library's quaternion declares w first, so the members are named
// one by one.
static AnimQuaternionKey GetQuatKey(const aiQuatKey& key) {
    const aiQuaternion& q = key.mValue;
    return {key.mTime, {ToFixed(q.x), ToFixed(q.y), ToFixed(q.z), ToFixed(q.w)}};
}

// Fills in both the returned animation and its parent's frame range. Only node channels are
// converted. For example, 47 ticks at 24 per second give 48 frames and a Duration of 48 / 24 * 60
// = 120, in sixtieths of a second.
SkeletalAnim* ModelImporter::LoadAnimation(IModel* model, ModelAnim* parent, aiAnimation* source) {
    SkeletalAnim* animation = new SkeletalAnim();
    animation->ParentAnim = parent;
    // One is added because the last tick is a frame too: ticks 0 to 47 are 48 frames.
    double frames = ceil(source->mDuration + 1.0);
    // The library reports 0 when the file gives no rate. Taking 24 then also keeps the division
    // below from dividing by zero.
    double ticksPerSecond = source->mTicksPerSecond != 0.0 ? source->mTicksPerSecond : 24.0;
    animation->Duration = SaturateCast<int32>(frames / ticksPerSecond * 60.0);
    animation->DurationInTicks = frames;
    animation->TicksPerSecond = ticksPerSecond;
    parent->StartFrame = 0;
    parent->Length = SaturateCast<uint32>(frames);

    for (uint32 c = 0; c < source->mNumChannels; c++) {
        const aiNodeAnim* from = source->mChannels[c];
        NodeAnim* channel = new NodeAnim();
        channel->NodeName = GetString(from->mNodeName);
        channel->PostState = ConvertPrePostState(from->mPostState);
        channel->PreState = ConvertPrePostState(from->mPreState);
        for (uint32 k = 0; k < from->mNumPositionKeys; k++)
            channel->PositionKeys.push_back(GetVectorKey(from->mPositionKeys[k]));
        for (uint32 k = 0; k < from->mNumRotationKeys; k++)
            channel->RotationKeys.push_back(GetQuatKey(from->mRotationKeys[k]));
        for (uint32 k = 0; k < from->mNumScalingKeys; k++)
            channel->ScalingKeys.push_back(GetVectorKey(from->mScalingKeys[k]));
        // The counts are kept beside the vectors, so they are taken after the last key has been
        // added.
        channel->NumPositionKeys = channel->PositionKeys.size();
        channel->NumRotationKeys = channel->RotationKeys.size();
        channel->NumScalingKeys = channel->ScalingKeys.size();
        animation->AddChannel(channel);
    }
    return animation;
}

// Runs in the import process, in an order its steps depend on: mesh numbers, materials, meshes,
// the nodes that point to meshes, the inverse root matrix, the skeletons that need both nodes and
// matrix, then animations. On false the model is left partly filled and RunImport does not send
// it.
bool ModelImporter::DoConversion(const aiScene* scene, IModel* model) {
    if (!scene->mNumMeshes)
        return false;
    MeshIDs.clear();
    // Summed in 64 bits, as several meshes with 32-bit counts could pass the 32-bit range
    // together.
    uint64 vertices = 0;
    int32 kept = 0;
    for (uint32 i = 0; i < scene->mNumMeshes; i++) {
        aiMesh* mesh = scene->mMeshes[i];
        if (mesh->mVertices && mesh->mNumVertices) {
            // Numbers are handed out before the meshes are loaded. They stay right because the
            // loading loop skips the same meshes and gives up altogether if one fails.
            MeshIDs.push_back(kept++);
            vertices += mesh->mNumVertices;
        }
        else
            MeshIDs.push_back(-1);
    }
    if (!kept)
        return false;
    // Checked before any material is created.
    if (scene->mNumMaterials > IModel::MAX_MATERIALS) {
        LogError("Couldn't import %s: it has %u materials (at most %d)", ImportLabel, scene->mNumMaterials,
            (int)IModel::MAX_MATERIALS);
        return false;
    }
    model->VertexCount = vertices;
    model->FaceVertexCount = 3;
    model->UseVertexAnimation = false;

    for (uint32 i = 0; i < scene->mNumMaterials; i++)
        model->AddUniqueMaterial(LoadMaterial(model, scene->mMaterials[i], i));

    for (uint32 i = 0; i < scene->mNumMeshes; i++) {
        if (MeshIDs[i] < 0)
            continue;
        Mesh* mesh = LoadMesh(model, scene->mMeshes[i]);
        if (!mesh)
            return false;
        model->Meshes.push_back(mesh);
    }

    model->BaseArmature = new Armature();
    NodeDepth = 0;
    TreeTooDeep = false;
    // RunImport has already refused scenes without a root node, so mRootNode is not tested here.
    model->BaseArmature->RootNode = LoadNode(model, NULL, scene->mRootNode);
    if (TreeTooDeep) {
        LogError("Couldn't import %s: its node tree is deeper than %d levels", ImportLabel, ModelNode::MAX_DEPTH);
        return false;
    }
    // Has to exist before LoadBones runs, which stores this pointer in each skeleton.
    model->GlobalInverseMatrix = new Matrix4x4();
    Matrix4x4::Invert(model->GlobalInverseMatrix, model->BaseArmature->RootNode->TransformMatrix);

    // Collected here first because the number of meshes with bones is not known yet. SkeletonIndex
    // counts skeletons, not meshes: if only meshes 0 and 2 have bones, they get 0 and 1.
    std::vector<Skeleton*> skeletons;
    for (uint32 i = 0; i < scene->mNumMeshes; i++) {
        if (MeshIDs[i] < 0 || !scene->mMeshes[i]->mNumBones)
            continue;
        Mesh* mesh = model->Meshes[MeshIDs[i]];
        Skeleton* skeleton = LoadBones(model, mesh, scene->mMeshes[i]);
        if (!skeleton)
            return false;
        mesh->SkeletonIndex = (int32)skeletons.size();
        skeletons.push_back(skeleton);
    }
    if (!skeletons.empty()) {
        model->BaseArmature->Skeletons = new Skeleton*[skeletons.size()];
        model->BaseArmature->NumSkeletons = skeletons.size();
        for (size_t i = 0; i < skeletons.size(); i++)
            model->BaseArmature->Skeletons[i] = skeletons[i];
    }

    for (uint32 i = 0; i < scene->mNumAnimations; i++) {
        ModelAnim* animation = new ModelAnim();
        animation->Name = GetString(scene->mAnimations[i]->mName);
        // The model takes the animation before its channels are converted; LoadAnimation then sets
        // its frame range through the parent pointer.
        model->Animations.push_back(animation);
        animation->Skeletal = LoadAnimation(model, animation, scene->mAnimations[i]);
    }
    return true;
}

// ---- What this process adds ----

void ModelImporter::Finish(IModel* model, const char* parentDirectory, Material::ImageLoader loadImage) {
    // Does what has to happen in the receiving process: loads the images the materials only name,
    // reconnects the pointers inside the armature and puts the model into its first pose. Expects
    // the model to be complete otherwise.
    for (Material* material : model->Materials) {
        // Pairs each name field with its image field by address, so that one loop can update all
        // four textures.
        struct {
            char** Name;
            Image** Slot;
        } channels[4] = {
            {&material->TextureDiffuseName, &material->TextureDiffuse},
            {&material->TextureSpecularName, &material->TextureSpecular},
            {&material->TextureAmbientName, &material->TextureAmbient},
            {&material->TextureEmissiveName, &material->TextureEmissive},
        };
        for (auto& channel : channels) {
            if (!*channel.Name)
                continue;
            // Loaded before the name is freed, since the loader still reads it.
            Image* image = Material::LoadForModel(*channel.Name, parentDirectory, loadImage);
            Memory::Free(*channel.Name);
            *channel.Name = NULL;
            Material::ReleaseImage(*channel.Slot);
            *channel.Slot = image;
            // From here on the name is that of the loaded image. If loading failed it stays NULL.
            if (image)
                *channel.Name = StringUtils::Duplicate(image->Filename);
        }
    }

    // A model without a node tree needs nothing beyond its images.
    Armature* armature = model->BaseArmature;
    if (!armature || !armature->RootNode)
        return;
    if (!model->GlobalInverseMatrix)
        model->GlobalInverseMatrix = new Matrix4x4();
    Matrix4x4::Invert(model->GlobalInverseMatrix, armature->RootNode->TransformMatrix);
    for (Mesh* mesh : model->Meshes) {
        // A mesh without a skeleton has a negative index. The upper bound matters because the
        // index arrived with the transferred data.
        if (mesh->SkeletonIndex < 0 || (uint64)mesh->SkeletonIndex >= armature->NumSkeletons)
            continue;
        Skeleton* skeleton = armature->Skeletons[mesh->SkeletonIndex];
        skeleton->InputPositions = mesh->PositionBuffer;
        skeleton->InputNormals = mesh->NormalBuffer;
        skeleton->GlobalInverseMatrix = model->GlobalInverseMatrix;
        for (uint64 b = 0; b < skeleton->NumBones; b++) {
            ModelNode* node = armature->RootNode->Search(skeleton->Bones[b]->Name);
            // NULL marks a bone whose name matches no node.
            skeleton->Bones[b]->GlobalTransform = node ? node->GlobalTransform : NULL;
        }
    }
    // Comes after the relinking, as the bones reach their nodes' matrices through the pointers
    // just set. Each skeleton is then prepared, its bones calculated and its vertices transformed,
    // in that order.
    model->Pose();
    for (uint64 s = 0; s < armature->NumSkeletons; s++) {
        Skeleton* skeleton = armature->Skeletons[s];
        skeleton->PrepareTransform();
        skeleton->CalculateBones();
        skeleton->Transform();
    }
}

// Turns a name from the library into a resource name. With folder "Models/Cube", both ".\tex.png"
// and "Models/Cube/tex.png" become "Models/Cube/tex.png". Without a folder the name is only
// cleaned up; NULL or a name with nothing left gives an empty string, which SendFile treats as not
// found.
std::string ModelImporter::ResolveName(const char* folder, const char* name) {
    if (!name)
        return "";
    std::string file = name;
    for (char& c : file) {
        if (c == '\\')
            c = '/';
    }
    // A leading "./" or "/" is where the library joined an empty folder.
    while (file.compare(0, 2, "./") == 0)
        file.erase(0, 2);
    while (!file.empty() && file[0] == '/')
        file.erase(0, 1);
    if (file.empty() || !folder || !*folder)
        return file;
    // The separator is part of the prefix, so folder "Models/Cub" is not taken to be already in
    // front of "Models/Cube/a.png".
    std::string prefix = std::string(folder) + "/";
    if (file.compare(0, prefix.size(), prefix) == 0)
        return file;
    return prefix + file;
}

// ---- The import process ----

namespace {

// The library's file system in the import process: the model's own bytes
// under its path, every other name asked of this process, which opens it
// through the resource streams. Answers are kept, so that a file the
// library opens several times is sent once.
class ImportFileSystem : public Assimp::IOSystem {
public:
    // The model's bytes are borrowed and must outlive this object; Find copies them on first use.
    ImportFileSystem(const std::string& path, const uint8* data, size_t size)
        : Path(path), ModelData(data), ModelSize(size) {}

    // Fetches the whole file to answer, which costs nothing extra when Open follows, as Find has
    // kept it.
    bool Exists(const char* name) const override { return Find(name) != NULL; }
    char getOsSeparator() const override { return '/'; }

    Assimp::IOStream* Open(const char* name, const char* mode) override {
        if (!mode || strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'))
            return NULL; // the import only reads
        const std::vector<uint8>* file = Find(name);
        if (!file)
            return NULL;
        // An empty vector may have a null data pointer, so an empty file gets the address of this
        // byte with length 0. The final false tells the stream that it does not own the memory,
        // which stays in Files.
        static const uint8 none = 0;
        return new Assimp::MemoryIOStream(file->empty() ? &none : file->data(), file->size(), false);
    }
    void Close(Assimp::IOStream* stream) override { delete stream; }

private:
    // NULL means no such file. Missing files are remembered too, as null entries, so they are not
    // asked for twice. Path is compared exactly; the model's file under any other spelling is
    // requested like any other file.
    const std::vector<uint8>* Find(const char* name) const {
        if (!name)
            return NULL;
        auto known = Files.find(name);
        if (known != Files.end())
            return known->second.get();
        std::unique_ptr<std::vector<uint8>> file;
        if (Path == name)
            file.reset(new std::vector<uint8>(ModelData, ModelData + ModelSize));
        else
            file = Ask(name);
        // Taken before the move, which empties file. It stays valid afterwards, because the map
        // holds a pointer to the vector and not the vector itself.
        const std::vector<uint8>* found = file.get();
        Files[name] = std::move(file);
        return found;
    }

    // One request, then one answer: a length and that many bytes. UINT64_MAX stands for a missing
    // file, so that a length of 0 can mean an empty one. A broken connection also counts as
    // missing.
    static std::unique_ptr<std::vector<uint8>> Ask(const char* name) {
        uint64 length;
        if (!SendMessage(ChildSocket, MESSAGE_FILE, name, strlen(name))
            || !ChildProcess::ReadFrom(ChildSocket, &length, 8) || length == UINT64_MAX)
            return NULL;
        std::unique_ptr<std::vector<uint8>> file(new std::vector<uint8>());
        file->resize((size_t)length);
        if (length && !ChildProcess::ReadFrom(ChildSocket, file->data(), (size_t)length))
            return NULL;
        return file;
    }

    std::string Path;
    const uint8* ModelData;
    size_t ModelSize;
    // Mutable because the library's Exists is const and yet has to record what Find fetched.
    mutable std::map<std::string, std::unique_ptr<std::vector<uint8>>> Files;
};

// Data is borrowed from the MemoryStream in Convert, which is closed only after the child has
// finished.
struct ImportJob {
    const uint8* Data;
    size_t Size;
    std::string Path; // '/' separators
};

// The import process's whole life: import, convert, send.
int RunImport(int socket, void* data) {
    ImportJob* job = (ImportJob*)data;
    // Another thread of the parent may have held the tracking lock when
    // the process was copied; the child's blocks need no record anyway.
    Memory::IsTracking = false;
    // From here on LogError and LogWarn write to the socket, so this comes before anything that
    // may report.
    ChildSocket = socket;
    ImportLabel = job->Path.c_str();

    Assimp::Importer importer;
    // The importer takes ownership of the file system and deletes it. It owns the scene as well,
    // and so has to live until the conversion is over.
    importer.SetIOHandler(new ImportFileSystem(job->Path, job->Data, job->Size));
    const aiScene* scene = importer.ReadFile(job->Path, ModelImporter::IMPORT_FLAGS);
    bool ok = false;
    if (!scene) {
        const char* error = importer.GetErrorString();
        if (error && *error)
            ModelImporter::LogError("Couldn't import %s: %s", ImportLabel, error);
        else
            ModelImporter::LogError("Couldn't import %s", ImportLabel);
    }
    else if (!scene->mRootNode)
        ModelImporter::LogError("Couldn't import %s: No root node", ImportLabel);
    else if (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)
        ModelImporter::LogError("Couldn't import %s: Scene is incomplete", ImportLabel);
    else {
        // The model is never freed: the process ends right after sending it.
        IModel* model = new IModel();
        ok = ModelImporter::DoConversion(scene, model);
        if (ok) {
            std::vector<uint8> bytes;
            ModelTransfer::Write(model, &bytes);
            SendMessage(socket, MESSAGE_MODEL, bytes.data(), bytes.size());
        }
    }
    // Sends the closing message when no model could be made. Without it Serve would keep waiting
    // for more.
    if (!ok)
        SendMessage(socket, MESSAGE_NONE, NULL, 0);
    // Zero after a failed import too: the outcome is told by the last message, not by the exit
    // status.
    return 0;
}

// Answers one request for a file; *bytes gets its size (0 when none).
bool SendFile(ChildProcess* child, const char* folder, const std::string& name, uint64* bytes) {
    *bytes = 0;
    // The model's folder is tried first, so a texture beside the model wins over one of the same
    // name at the resource root.
    std::string resource = ModelImporter::ResolveName(folder, name.c_str());
    ResourceStream* stream = resource.empty() ? NULL : ResourceStream::New(resource.c_str());
    if (!stream && folder && *folder) {
        // A name the library did not join to the model's folder may still
        // be one from the resource root.
        std::string plain = ModelImporter::ResolveName(NULL, name.c_str());
        if (plain != resource && !plain.empty())
            stream = ResourceStream::New(plain.c_str());
    }
    if (!stream) {
        // A missing file is a normal answer: the result is false only when writing to the child
        // fails.
        uint64 none = UINT64_MAX;
        return child->Write(&none, 8);
    }
    uint64 length = stream->Size;
    *bytes = length;
    // The child waits for exactly as many bytes as the length announces.
    bool sent = child->Write(&length, 8) && child->Write(stream->PointerStart, (size_t)length);
    stream->Close();
    return sent;
}

// Reads what the child sends until it is done; the model's bytes when it
// sent one. False when the child broke the protocol, went quiet past the
// deadline or died. Each file the child asks for moves the deadline on by
// the time its size allows.
bool Serve(ChildProcess* child, const char* folder, double deadline, std::vector<uint8>* model, bool* sent) {
    *sent = false;
    for (;;) {
        uint8 type;
        uint64 length;
        if (!child->Read(&type, 1, deadline) || !child->Read(&length, 8, deadline))
            return false;
        switch (type) {
        case MESSAGE_FILE:
        case MESSAGE_LOG: {
            // Tested before the string is sized from it. A log message needs at least its level
            // byte, which is read as text[0] below.
            if (length > MAX_MESSAGE_TEXT || (type == MESSAGE_LOG && length < 1))
                return false;
            std::string text((size_t)length, '\0');
            if (length && !child->Read(&text[0], (size_t)length, deadline))
                return false;
            if (type == MESSAGE_FILE) {
                uint64 bytes;
                if (!SendFile(child, folder, text, &bytes))
                    return false;
                // The deadline is in milliseconds, hence the factor 1000. A 2 MiB file adds twice
                // SecondsPerMebibyte in seconds; a missing one adds nothing.
                deadline += ModelImporter::SecondsPerMebibyte * 1000.0 * (double)bytes / (1 << 20);
            }
            else
                Log::Print(text[0] == 'E' ? Log::LOG_ERROR : Log::LOG_WARN, "%s", text.c_str() + 1);
            break;
        }
        case MESSAGE_MODEL: {
            if (length > MAX_MODEL_BYTES)
                return false;
            // Grown as the bytes arrive, so that a length the child lies
            // about sizes nothing.
            const size_t chunk = 1 << 20;
            // A model of 2.5 MiB is read as 1, 1 and 0.5 MiB.
            for (uint64 done = 0; done < length;) {
                size_t n = (size_t)(length - done < chunk ? length - done : chunk);
                model->resize((size_t)done + n);
                if (!child->Read(model->data() + done, n, deadline))
                    return false;
                done += n;
            }
            *sent = true;
            return true;
        }
        case MESSAGE_NONE:
            // A proper end without a model: the result is true while *sent stays false, which lets
            // Convert tell it from a child that broke off.
            return true;
        default:
            return false;
        }
    }
}

} // namespace

// Compares the lengths a binary glTF file claims with the bytes it really has, before the library
// sees it. Returns NULL for a file that is not binary glTF or has nothing to object to, otherwise
// a phrase that completes the error message.
const char* ModelImporter::BinaryGLTFFault(const uint8* data, size_t size) {
    ByteCursor in(data, size);
    if (!in.Match("glTF", 4))
        return NULL;
    uint32 version = in.U32();
    uint32 length = in.U32();
    if (in.Failed())
        return "its binary glTF header is cut short";
    if (length > size)
        return "its binary glTF header claims more bytes than the file holds";
    // Version 1 has no chunks: two more header fields follow and then a single scene block, whose
    // length is tested against what remains.
    if (version == 1) {
        uint32 content = in.U32();
        in.U32(); // the content's format
        if (in.Failed() || !in.Fits(content, 1))
            return "its binary glTF scene passes the end of the file";
        return NULL;
    }
    // The three header fields read so far take 12 bytes. A length of 40 therefore leaves 28 for
    // chunks: one chunk with 8 bytes of header and 20 of data ends exactly there. Bytes beyond the
    // claimed length are not examined.
    ByteCursor chunks = in.Part(length >= 12 ? length - 12 : in.Remaining());
    while (!chunks.AtEnd()) {
        uint32 bytes = chunks.U32();
        chunks.U32(); // the chunk's type
        if (chunks.Failed() || !chunks.Skip(bytes))
            return "a binary glTF chunk passes the end of the file";
    }
    return NULL;
}

// Two seconds plus a share for the file's size, capped at TimeLimit. The comparison is made in
// double, so a huge size is not cast to int.
int ModelImporter::TimeLimitFor(uint64 bytes) {
    double seconds = 2 + SecondsPerMebibyte * (double)bytes / (1 << 20);
    return seconds < TimeLimit ? (int)seconds : TimeLimit;
}

// Returns true only when a model came back and could be read. The whole file is held in memory
// because both the header check and the child need its bytes.
bool ModelImporter::Convert(IModel* model, Stream* stream, const char* path, Material::ImageLoader loadImage) {
    MemoryStream* bytes = MemoryStream::New(stream);
    if (!bytes) {
        Log::Print(Log::LOG_ERROR, "Out of memory importing model %s!", path);
        return false;
    }
    if (const char* fault = BinaryGLTFFault(bytes->PointerStart, (size_t)bytes->Size)) {
        LogError("Couldn't import %s: %s", path, fault);
        bytes->Close();
        return false;
    }
    ImportJob job;
    job.Data = bytes->PointerStart;
    job.Size = (size_t)bytes->Size;
    job.Path = path;
    // The library's file system compares names with this path and uses '/' as its separator, so
    // both have to use the same one.
    for (char& c : job.Path) {
        if (c == '\\')
            c = '/';
    }
    char* folder = StringUtils::GetPath(job.Path.c_str());

    bool loaded = false;
    ChildProcess* child = ChildProcess::Start(RunImport, &job);
    if (!child)
        LogError("Couldn't import %s: the import process could not be started", path);
    else {
        std::vector<uint8> transfer;
        bool sent = false;
        int limit = TimeLimitFor(job.Size);
        double deadline = Clock::GetTicks() + limit * 1000.0;
        bool spoke = Serve(child, folder, deadline, &transfer, &sent);
        // Read before the child object is deleted, as the messages below depend on them.
        bool timedOut = child->TimedOut, stopped = child->Stopped;
        int status = child->Finish(!spoke);
        delete child;
        // Timeout and shutdown are tested first: a child ended for either reason may also show a
        // signal in its status, which would otherwise be reported as a crash of the library.
        if (timedOut)
            LogError("Couldn't import %s: the import took longer than %d seconds", path, limit);
        else if (stopped)
            LogError("Couldn't import %s: the program is stopping", path);
        else if (spoke && sent) {
            // The transferred bytes can still be refused here, in which case Finish is not run.
            loaded = ModelTransfer::Read(transfer.data(), transfer.size(), model, path);
            if (loaded)
                Finish(model, folder, loadImage);
        }
        else if (status < 0)
            LogError("Couldn't import %s: the import library crashed (%s)", path, strsignal(-status));
        else if (!spoke)
            LogError("Couldn't import %s: the import process broke off", path);
    }
    // Released only now because Serve and Finish both use the folder, and the child was started
    // with the stream's bytes.
    Memory::Free(folder);
    bytes->Close();
    return loaded;
}
