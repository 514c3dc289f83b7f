// The import process's model hand-over: writer and bounded reader.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/ModelFormats/ModelTransfer.h>

#include <unordered_map>

// Flattens a model into a little-endian byte stream and rebuilds it from such a stream, treating
// the input as untrusted. Write and ReadAll walk the same order: magic, face size, materials,
// meshes, node tree, skeletons, animations. Meshes come before the tree and the skeletons because
// both refer to them by index. Counts of records are checked against the bytes left before room is
// made, and the first fault found is kept as the reason. Any change to a field must be made in the
// writer, the reader and the least sizes together.
static const uint32 TRANSFER_MAGIC = 0x5A4D5846; // "ZMXF"

// Least bytes of each record, so that a count can be checked against what
// remains before anything is made for it.
enum {
    // One byte for the name's terminator, 19 floats (four colours of four components, then
    // shininess, its strength and opacity) and a terminator for each of four texture names: 81
    // bytes when every text is empty.
    MIN_MATERIAL = 1 + 19 * 4 + 4,
    // Name terminator, vertex count, frame count, flag byte, material index, skeleton index and
    // index count: 22 bytes. Vertex and index data are checked separately in ReadMesh.
    MIN_MESH = 1 + 4 + 4 + 1 + 4 + 4 + 4,
    // Name terminator, 16 matrix floats, mesh count and child count: 73 bytes for a leaf without a
    // name or meshes.
    MIN_NODE = 1 + 64 + 4 + 4,
    MIN_SKELETON = 4 + 4,
    MIN_BONE = 1 + 64 + 4,
    WEIGHT_SIZE = 4 + 8,
    MIN_ANIMATION = 1 + 4 + 4 + 1,
    // Name terminator, the two states and three key counts, 21 bytes for a channel without keys.
    MIN_CHANNEL = 1 + 4 + 4 + 3 * 4,
    // The key sizes are exact, not least sizes: a double for the time and three or four 64-bit
    // components, so 32 and 40 bytes.
    VECTOR_KEY_SIZE = 8 + 3 * 8,
    QUATERNION_KEY_SIZE = 8 + 4 * 8,
};

// ---- Writer ----

namespace {
// Appends to a buffer the caller owns. Numbers go out byte by byte, so the layout does not depend
// on the machine's byte order or on struct padding.
struct Writer {
    std::vector<uint8>* Out;

    void Raw(const void* data, size_t n) {
        const uint8* bytes = (const uint8*)data;
        Out->insert(Out->end(), bytes, bytes + n);
    }
    // Lowest byte first: 0x01020304 with n = 4 goes out as 04 03 02 01. Signed values are cast to
    // unsigned by the callers, so a negative number keeps its two's complement bits.
    void Little(uint64 v, int n) {
        for (int i = 0; i < n; i++)
            Out->push_back((uint8)(v >> (8 * i)));
    }
    void U8(uint8 v) { Out->push_back(v); }
    void U32(uint32 v) { Little(v, 4); }
    void I32(int32 v) { Little((uint32)v, 4); }
    void I64(int64 v) { Little((uint64)v, 8); }
    // The bit pattern is copied, not converted, so the value arrives exactly, infinities and NaNs
    // included.
    void F32(float v) {
        uint32 bits;
        memcpy(&bits, &v, 4);
        Little(bits, 4);
    }
    void F64(double v) {
        uint64 bits;
        memcpy(&bits, &v, 8);
        Little(bits, 8);
    }
    // A null text is written like an empty one, as a lone terminator, so the reader cannot tell
    // the two apart.
    void Text(const char* text) {
        if (text)
            Raw(text, strlen(text));
        U8(0);
    }
    void Matrix(const Matrix4x4* m) {
        for (float v : m->Values)
            F32(v);
    }
    void Vector(Vector3 v) {
        I64(v.X);
        I64(v.Y);
        I64(v.Z);
    }
};
} // namespace

static void WriteMaterial(Writer& w, Material* m) {
    w.Text(m->Name);
    const float* colors[4] = {m->ColorDiffuse, m->ColorSpecular, m->ColorAmbient, m->ColorEmissive};
    for (const float* color : colors) {
        for (int i = 0; i < 4; i++)
            w.F32(color[i]);
    }
    w.F32(m->Shininess);
    w.F32(m->ShininessStrength);
    w.F32(m->Opacity);
    w.Text(m->TextureDiffuseName);
    w.Text(m->TextureSpecularName);
    w.Text(m->TextureAmbientName);
    w.Text(m->TextureEmissiveName);
}

static void WriteMesh(Writer& w, Mesh* mesh) {
    w.Text(mesh->Name);
    w.U32(mesh->VertexCount);
    w.U32(mesh->FrameCount);
    // The flag tells the reader which arrays follow, so a bit whose buffer is absent is cleared
    // first. Otherwise the reader would take the following bytes for vertex data.
    uint8 flag = mesh->VertexFlag & 7;
    if (!mesh->NormalBuffer)
        flag &= ~Mesh::HAS_NORMALS;
    if (!mesh->UVBuffer)
        flag &= ~Mesh::HAS_UVS;
    if (!mesh->ColorBuffer)
        flag &= ~Mesh::HAS_COLORS;
    w.U8(flag);
    w.I32(mesh->MaterialIndex);
    w.I32(mesh->SkeletonIndex);
    // Each frame holds a full set of vertices: 10 vertices in 2 frames give 20 entries in every
    // array present.
    size_t entries = (size_t)mesh->VertexCount * mesh->FrameCount;
    for (size_t i = 0; i < entries; i++)
        w.Vector(mesh->PositionBuffer[i]);
    if (flag & Mesh::HAS_NORMALS) {
        for (size_t i = 0; i < entries; i++)
            w.Vector(mesh->NormalBuffer[i]);
    }
    if (flag & Mesh::HAS_UVS) {
        for (size_t i = 0; i < entries; i++) {
            w.I64(mesh->UVBuffer[i].X);
            w.I64(mesh->UVBuffer[i].Y);
        }
    }
    if (flag & Mesh::HAS_COLORS) {
        for (size_t i = 0; i < entries; i++)
            w.U32(mesh->ColorBuffer[i]);
    }
    w.U32(mesh->VertexIndexCount);
    for (uint32 i = 0; i < mesh->VertexIndexCount; i++)
        w.I32(mesh->VertexIndexBuffer[i]);
}

// Writes the tree depth first, a parent before its children. Mesh pointers mean nothing in another
// process, so they become positions in the model's mesh list, which Write must have put in the map
// beforehand.
static void WriteNode(Writer& w, ModelNode* node, std::unordered_map<Mesh*, uint32>& meshIndex) {
    w.Text(node->Name);
    w.Matrix(node->TransformMatrix);
    w.U32((uint32)node->Meshes.size());
    for (Mesh* mesh : node->Meshes)
        w.U32(meshIndex[mesh]);
    w.U32((uint32)node->Children.size());
    for (ModelNode* child : node->Children)
        WriteNode(w, child, meshIndex);
}

static void WriteAnimation(Writer& w, ModelAnim* animation) {
    w.Text(animation->Name);
    w.U32(animation->StartFrame);
    w.U32(animation->Length);
    SkeletalAnim* skeletal = animation->Skeletal;
    // This byte says whether a skeletal part follows. ReadAnimation stops at the same point when
    // it is 0.
    w.U8(skeletal ? 1 : 0);
    if (!skeletal)
        return;
    w.I32(skeletal->Duration);
    w.F64(skeletal->DurationInTicks);
    w.F64(skeletal->TicksPerSecond);
    w.U32((uint32)skeletal->Channels.size());
    for (NodeAnim* channel : skeletal->Channels) {
        w.Text(channel->NodeName);
        w.I32(channel->PostState);
        w.I32(channel->PreState);
        w.U32((uint32)channel->PositionKeys.size());
        for (const AnimVectorKey& key : channel->PositionKeys) {
            w.F64(key.Time);
            w.Vector(key.Value);
        }
        w.U32((uint32)channel->RotationKeys.size());
        for (const AnimQuaternionKey& key : channel->RotationKeys) {
            w.F64(key.Time);
            w.I64(key.Value.X);
            w.I64(key.Value.Y);
            w.I64(key.Value.Z);
            w.I64(key.Value.W);
        }
        w.U32((uint32)channel->ScalingKeys.size());
        for (const AnimVectorKey& key : channel->ScalingKeys) {
            w.F64(key.Time);
            w.Vector(key.Value);
        }
    }
}

void ModelTransfer::Write(IModel* model, std::vector<uint8>* out) {
    Writer w{out};
    w.U32(TRANSFER_MAGIC);
    w.U8(model->FaceVertexCount);
    w.U8(model->UseVertexAnimation ? 1 : 0);

    w.U32((uint32)model->Materials.size());
    for (Material* material : model->Materials)
        WriteMaterial(w, material);

    std::unordered_map<Mesh*, uint32> meshIndex;
    w.U32((uint32)model->Meshes.size());
    for (size_t i = 0; i < model->Meshes.size(); i++) {
        meshIndex[model->Meshes[i]] = (uint32)i;
        WriteMesh(w, model->Meshes[i]);
    }

    Armature* armature = model->BaseArmature;
    w.U8(armature && armature->RootNode ? 1 : 0);
    if (armature && armature->RootNode)
        WriteNode(w, armature->RootNode, meshIndex);

    // The count is written even when there is no armature, as 0, because the reader expects it in
    // either case.
    uint64 skeletons = armature ? armature->NumSkeletons : 0;
    w.U32((uint32)skeletons);
    for (uint64 s = 0; s < skeletons; s++) {
        Skeleton* skeleton = armature->Skeletons[s];
        // Stays at this value when no mesh names the skeleton. ReadSkeletons then refuses the
        // model, since the value is no valid mesh index.
        uint32 owner = UINT32_MAX;
        // The search goes on after a match, so the last mesh wins: if meshes 1 and 4 both name
        // skeleton 0, the owner is 4.
        for (size_t i = 0; i < model->Meshes.size(); i++) {
            if (model->Meshes[i]->SkeletonIndex == (int32)s)
                owner = (uint32)i;
        }
        w.U32(owner);
        w.U32((uint32)skeleton->NumBones);
        for (uint64 b = 0; b < skeleton->NumBones; b++) {
            MeshBone* bone = skeleton->Bones[b];
            w.Text(bone->Name);
            w.Matrix(bone->InverseBindMatrix);
            w.U32((uint32)bone->Weights.size());
            for (const BoneWeight& weight : bone->Weights) {
                w.U32(weight.VertexID);
                w.I64(weight.Weight);
            }
        }
    }

    w.U32((uint32)model->Animations.size());
    for (ModelAnim* animation : model->Animations)
        WriteAnimation(w, animation);
}

// ---- Reader ----

namespace {
// Holds the read position, the model being filled and the reason for refusal. The Read functions
// attach most objects to the model before filling them, so that after a failure Read has a single
// thing to dispose of.
struct Reader {
    ByteCursor C;
    IModel* Model;
    const char* Label;
    const char* Problem = NULL; // first reason the bytes were refused

    // Keeps the first reason, the one nearest the cause, and returns false so that callers can
    // refuse in one statement.
    bool Refuse(const char* problem) {
        if (!Problem)
            Problem = problem;
        return false;
    }
    // A count of records of at least `least` bytes each.
    bool Count(uint32* count, uint64 least, const char* what) {
        *count = C.U32();
        // With 100 bytes left, 8 weights of 12 bytes fit (96) and 9 do not (108). A forged count
        // therefore cannot cause an allocation far larger than the input.
        if (C.Failed() || !C.Fits(*count, least))
            return Refuse(what);
        return true;
    }
    // A NUL-terminated text as a new block; null when it is cut short.
    char* Text() {
        std::string_view text = C.Text();
        return C.Failed() ? NULL : ByteCursor::NewText(text);
    }
    void Matrix(Matrix4x4* m) {
        for (float& v : m->Values)
            v = C.F32();
    }
    Vector3 Vector() {
        Vector3 v;
        v.X = C.I64();
        v.Y = C.I64();
        v.Z = C.I64();
        return v;
    }
};
} // namespace

static bool ReadMaterial(Reader& r) {
    char* name = r.Text();
    if (!name)
        return r.Refuse("a material is cut short");
    Material* m = Material::Create(name);
    r.Model->AddUniqueMaterial(m);
    float* colors[4] = {m->ColorDiffuse, m->ColorSpecular, m->ColorAmbient, m->ColorEmissive};
    for (float* color : colors) {
        for (int i = 0; i < 4; i++)
            color[i] = r.C.F32();
    }
    m->Shininess = r.C.F32();
    m->ShininessStrength = r.C.F32();
    m->Opacity = r.C.F32();
    char** names[4] = {&m->TextureDiffuseName, &m->TextureSpecularName, &m->TextureAmbientName,
        &m->TextureEmissiveName};
    for (char** texture : names) {
        *texture = r.Text();
        // Write sends an absent texture name as an empty text, so an empty one is freed and turned
        // back into null.
        if (*texture && !**texture) {
            Memory::Free(*texture);
            *texture = NULL;
        }
    }
    // The numbers above are read without a check each; one look at the cursor after the last of
    // them covers them all.
    return !r.C.Failed() || r.Refuse("a material is cut short");
}

static bool ReadMesh(Reader& r) {
    Mesh* mesh = new Mesh();
    r.Model->Meshes.push_back(mesh);
    mesh->Name = r.Text();
    uint32 vertices = r.C.U32();
    uint32 frames = r.C.U32();
    // Bits above the three known ones are dropped, so they cannot reach AllocateBuffers.
    uint8 flag = r.C.U8() & 7;
    mesh->MaterialIndex = r.C.I32();
    mesh->SkeletonIndex = r.C.I32();
    if (r.C.Failed())
        return r.Refuse("a mesh is cut short");
    // Widened before multiplying: the product of two 32-bit counts fits in 64 bits, where a 32-bit
    // product could wrap to a small number and pass the check below.
    uint64 entries = (uint64)vertices * frames;
    // Bytes of one vertex over all arrays present: 24 for the position, 24 for a normal, 16 for
    // texture coordinates, 4 for a colour. With normals and texture coordinates that is 64, so 20
    // entries need 1280 bytes.
    uint64 entrySize = 24 + (flag & Mesh::HAS_NORMALS ? 24 : 0) + (flag & Mesh::HAS_UVS ? 16 : 0)
        + (flag & Mesh::HAS_COLORS ? 4 : 0);
    if (!r.C.Fits(entries, entrySize))
        return r.Refuse("a mesh's vertices run past the end");
    if (!mesh->AllocateBuffers(vertices, frames, flag))
        return r.Refuse("a mesh has no vertices or is too large");
    for (uint64 i = 0; i < entries; i++)
        mesh->PositionBuffer[i] = r.Vector();
    if (mesh->NormalBuffer) {
        for (uint64 i = 0; i < entries; i++)
            mesh->NormalBuffer[i] = r.Vector();
    }
    if (mesh->UVBuffer) {
        for (uint64 i = 0; i < entries; i++) {
            mesh->UVBuffer[i].X = r.C.I64();
            mesh->UVBuffer[i].Y = r.C.I64();
        }
    }
    if (mesh->ColorBuffer) {
        for (uint64 i = 0; i < entries; i++)
            mesh->ColorBuffer[i] = r.C.U32();
    }
    uint32 indices;
    if (!r.Count(&indices, 4, "a mesh's indices run past the end"))
        return false;
    // ReadAll has already limited the face size to 3 or 4, so the remainder cannot divide by zero.
    // With triangles, 6 indices pass and 7 are refused.
    if (indices % r.Model->FaceVertexCount != 0 || indices == UINT32_MAX)
        return r.Refuse("a mesh's indices are not whole faces");
    if (!mesh->AllocateIndices(indices))
        return r.Refuse("a mesh is too large");
    for (uint32 i = 0; i < indices; i++)
        mesh->VertexIndexBuffer[i] = r.C.I32();
    // The indices come straight from the input, so they are checked before anything can use them
    // to look up a vertex.
    if (!mesh->IndicesInRange())
        return r.Refuse("a vertex index lies outside its mesh");
    // The model's totals grow with each mesh accepted; a refused mesh returns before it is
    // counted.
    r.Model->VertexCount += mesh->VertexCount;
    r.Model->VertexIndexCount += mesh->VertexIndexCount;
    return true;
}

// Returns the finished subtree, or null after noting a reason. The function calls itself once per
// child, so the depth limit also bounds the stack that nested input can use up. The root has depth
// 0.
static ModelNode* ReadNode(Reader& r, ModelNode* parent, int depth) {
    if (depth > ModelNode::MAX_DEPTH) {
        r.Refuse("the node tree is too deep");
        return NULL;
    }
    ModelNode* node = new ModelNode();
    node->Parent = parent;
    node->Name = r.Text();
    r.Matrix(node->TransformMatrix);
    // The written node carries one matrix; the local transform starts out equal to it.
    Matrix4x4::Copy(node->LocalTransform, node->TransformMatrix);
    uint32 meshes;
    bool ok = r.Count(&meshes, 4, "a node is cut short");
    for (uint32 i = 0; ok && i < meshes; i++) {
        uint32 index = r.C.U32();
        if (index >= r.Model->Meshes.size())
            ok = r.Refuse("a node names a mesh that does not exist");
        else
            node->Meshes.push_back(r.Model->Meshes[index]);
    }
    uint32 children = 0;
    ok = ok && r.Count(&children, MIN_NODE, "a node is cut short");
    for (uint32 i = 0; ok && i < children; i++) {
        ModelNode* child = ReadNode(r, node, depth + 1);
        if (!child)
            ok = false;
        else
            node->Children.push_back(child);
    }
    // A node joins its parent's list after it has been read whole. A failed one is in no list, so
    // it must be deleted here.
    if (!ok) {
        delete node;
        return NULL;
    }
    return node;
}

// Needs the meshes read first: a skeleton takes its vertex count from the mesh that owns it, and
// the two must name each other.
static bool ReadSkeletons(Reader& r, Armature* armature) {
    uint32 count;
    if (!r.Count(&count, MIN_SKELETON, "the skeletons are cut short"))
        return false;
    if (count) {
        // The parentheses set every entry to null, so a return halfway leaves no stray pointers in
        // the array although the count is already set.
        armature->Skeletons = new Skeleton*[count]();
        armature->NumSkeletons = count;
    }
    for (uint32 s = 0; s < count; s++) {
        uint32 owner = r.C.U32();
        if (owner >= r.Model->Meshes.size() || r.Model->Meshes[owner]->SkeletonIndex != (int32)s)
            return r.Refuse("a skeleton's mesh does not name it");
        Mesh* mesh = r.Model->Meshes[owner];
        uint32 bones;
        if (!r.Count(&bones, MIN_BONE, "a skeleton is cut short"))
            return false;
        Skeleton* skeleton = new Skeleton();
        armature->Skeletons[s] = skeleton;
        if (!skeleton->Allocate(bones, mesh->VertexCount))
            return r.Refuse("a skeleton is too large");
        for (uint32 b = 0; b < bones; b++) {
            MeshBone* bone = new MeshBone();
            skeleton->Bones[b] = bone;
            bone->Name = r.Text();
            r.Matrix(bone->InverseBindMatrix);
            uint32 weights;
            if (!r.Count(&weights, WEIGHT_SIZE, "a bone's weights run past the end"))
                return false;
            bone->Weights.reserve(weights);
            for (uint32 i = 0; i < weights; i++) {
                uint32 vertex = r.C.U32();
                int64 weight = r.C.I64();
                // The vertex number comes from the input; one that AddWeight does not accept
                // refuses the whole model.
                if (!skeleton->AddWeight(bone, vertex, weight))
                    return r.Refuse("a bone weighs a vertex outside its mesh");
            }
        }
    }
    // The loop above checked the owners alone. This one covers every mesh: -1 means no skeleton,
    // and with 2 skeletons the other valid values are 0 and 1.
    for (Mesh* mesh : r.Model->Meshes) {
        if (mesh->SkeletonIndex < -1 || mesh->SkeletonIndex >= (int32)count)
            return r.Refuse("a mesh names a skeleton that does not exist");
    }
    return true;
}

// Shared by position, rotation and scaling keys. The size is that of one key in the stream, and
// components is 3 for vectors or 4 for quaternions.
template <typename Key>
static bool ReadKeys(Reader& r, std::vector<Key>& keys, uint64* count, uint64 size, int components) {
    uint32 n;
    if (!r.Count(&n, size, "an animation's keys run past the end"))
        return false;
    keys.resize(n);
    for (Key& key : keys) {
        key.Time = r.C.F64();
        // Fills the value as consecutive 64-bit integers, which relies on its members lying in the
        // order in which WriteAnimation sends them: X, Y, Z and, for rotations, W.
        int64* value = (int64*)&key.Value;
        for (int i = 0; i < components; i++)
            value[i] = r.C.I64();
    }
    *count = n;
    return true;
}

static bool ReadAnimation(Reader& r) {
    ModelAnim* animation = new ModelAnim();
    r.Model->Animations.push_back(animation);
    animation->Name = r.Text();
    animation->StartFrame = r.C.U32();
    animation->Length = r.C.U32();
    uint8 skeletal = r.C.U8();
    if (r.C.Failed())
        return r.Refuse("an animation is cut short");
    if (!skeletal)
        return true;
    SkeletalAnim* part = new SkeletalAnim();
    animation->Skeletal = part;
    part->ParentAnim = animation;
    part->Duration = r.C.I32();
    part->DurationInTicks = r.C.F64();
    part->TicksPerSecond = r.C.F64();
    uint32 channels;
    if (!r.Count(&channels, MIN_CHANNEL, "an animation's channels run past the end"))
        return false;
    for (uint32 i = 0; i < channels; i++) {
        NodeAnim* channel = new NodeAnim();
        channel->NodeName = r.Text();
        channel->PostState = r.C.I32();
        channel->PreState = r.C.I32();
        // Checked before the channel is handed over, so no channel without a name enters the
        // animation. Until AddChannel it belongs to this function, hence the delete.
        if (!channel->NodeName) {
            delete channel;
            return r.Refuse("an animation channel is cut short");
        }
        part->AddChannel(channel);
        if (!ReadKeys(r, channel->PositionKeys, &channel->NumPositionKeys, VECTOR_KEY_SIZE, 3)
            || !ReadKeys(r, channel->RotationKeys, &channel->NumRotationKeys, QUATERNION_KEY_SIZE, 4)
            || !ReadKeys(r, channel->ScalingKeys, &channel->NumScalingKeys, VECTOR_KEY_SIZE, 3))
            return false;
    }
    return true;
}

static bool ReadAll(Reader& r) {
    if (r.C.U32() != TRANSFER_MAGIC)
        return r.Refuse("it is not a converted model");
    IModel* model = r.Model;
    model->FaceVertexCount = r.C.U8();
    model->UseVertexAnimation = r.C.U8() != 0;
    // Must come before the meshes, since ReadMesh divides by this number.
    if (model->FaceVertexCount != 3 && model->FaceVertexCount != 4)
        return r.Refuse("its faces are neither triangles nor quads");

    uint32 materials, meshes, animations;
    if (!r.Count(&materials, MIN_MATERIAL, "the materials run past the end"))
        return false;
    if (materials > IModel::MAX_MATERIALS)
        return r.Refuse("it has too many materials");
    for (uint32 i = 0; i < materials; i++) {
        if (!ReadMaterial(r))
            return false;
    }
    if (!r.Count(&meshes, MIN_MESH, "the meshes run past the end"))
        return false;
    for (uint32 i = 0; i < meshes; i++) {
        if (!ReadMesh(r))
            return false;
    }

    uint8 hasTree = r.C.U8();
    if (hasTree) {
        model->BaseArmature = new Armature();
        model->BaseArmature->RootNode = ReadNode(r, NULL, 0);
        if (!model->BaseArmature->RootNode)
            return false;
        if (!ReadSkeletons(r, model->BaseArmature))
            return false;
    }
    else {
        // The skeleton count is in the stream even without a tree and has to be consumed, or the
        // animation count would be read from the wrong place.
        uint32 skeletons = r.C.U32();
        if (skeletons)
            return r.Refuse("it has skeletons without a node tree");
        for (Mesh* mesh : model->Meshes) {
            if (mesh->SkeletonIndex != -1)
                return r.Refuse("a mesh names a skeleton that does not exist");
        }
    }

    if (!r.Count(&animations, MIN_ANIMATION, "the animations run past the end"))
        return false;
    for (uint32 i = 0; i < animations; i++) {
        if (!ReadAnimation(r))
            return false;
    }
    // Catches a failed read that no earlier check reported, such as one in the last fields.
    if (r.C.Failed())
        return r.Refuse("it is cut short");
    // Leftover bytes mean that the data does not follow the layout read here, so the model is
    // refused even though every part could be read.
    if (r.C.Remaining())
        return r.Refuse("it has bytes after its end");
    return true;
}

// Returns true with the model filled. On any failure it logs the reason, disposes of whatever was
// built so far and returns false, so the caller must not use the model's contents then.
bool ModelTransfer::Read(const uint8* data, size_t size, IModel* model, const char* label) {
    Reader r{ByteCursor(data, size), model, label};
    if (ReadAll(r))
        return true;
    Log::Print(Log::LOG_ERROR, "Model importer: Couldn't import %s: the import process sent a broken model (%s)",
        label ? label : "", r.Problem ? r.Problem : "it is cut short");
    model->Dispose();
    return false;
}
