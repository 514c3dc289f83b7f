// The engine's model format: the bounded reader and the writer with its
// deduplicating stores.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/FileStream.h>
#include <Engine/IO/StreamView.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ModelFormats/ZavelModel.h>
#include <Engine/Utilities/ColorUtils.h>
#include <Engine/Utilities/HashMap.h>
#include <Engine/Utilities/StringUtils.h>

#include <string>
#include <vector>

// Reads and writes the engine's model format, in which meshes and materials hold indices into
// shared stores of positions, normals, texture coordinates and colours. Convert loads the four
// stores into static arrays, then reads materials, animations and meshes, looking values up there,
// and frees the stores at the end. Save works the other way: meshes and materials go out first
// while WriteStores collects their distinct values, and the stores follow last. Seven header
// offsets tie the parts together; Save writes placeholders and patches each when its part begins.
// Because the stores are static, two reads must not overlap.
static const uint32 ZMDL_MAGIC = 0x5A4D444C; // "ZMDL"

// The three lowest bits match the mesh's own vertex flags, which lets the reader pass them on to
// AllocateBuffers and the writer take them from VertexFlag with a mask of 7.
enum {
    MESH_NORMALS = 0x01,
    MESH_UVS = 0x02,
    MESH_COLORS = 0x04,
    MESH_MATERIAL = 0x08,
    MESH_QUADS = 0x10,
};

// A set bit says that its part follows in the file; a clear one leaves the value the material got
// from Material::Create.
enum {
    MATERIAL_DIFFUSE = 0x01,
    MATERIAL_SPECULAR = 0x02,
    MATERIAL_AMBIENT = 0x04,
    MATERIAL_EMISSIVE = 0x08,
    MATERIAL_SHININESS = 0x10,
    MATERIAL_OPACITY = 0x20,
};

uint8 ZavelModel::Version = 0;
// Filled by ReadStores and emptied by FreeStores within one Convert call. Outside it the counts
// are 0, so the lookups below return zeros.
Vector3* ZavelModel::VertexStore = NULL;
uint32 ZavelModel::NumVertexStore = 0;
Vector3* ZavelModel::NormalStore = NULL;
uint32 ZavelModel::NumNormalStore = 0;
Vector2* ZavelModel::TexCoordStore = NULL;
uint32 ZavelModel::NumTexCoordStore = 0;
uint32* ZavelModel::ColorStore = NULL;
uint32 ZavelModel::NumColorStore = 0;

// Leaves the stream where it was: four bytes are read and then stepped back over.
bool ZavelModel::IsMagic(Stream* stream) {
    uint32 magic = stream->ReadUInt32BE();
    stream->Skip(-4);
    return magic == ZMDL_MAGIC;
}

// An index past the store yields a zero vector instead of an error, so a bad store index does not
// stop the load: index 5 in a store of 5 entries gives {0, 0, 0}. The other three lookups follow
// the same rule.
Vector3 ZavelModel::GetStoredVertex(uint32 index) {
    return index < NumVertexStore ? VertexStore[index] : Vector3{0, 0, 0};
}
Vector3 ZavelModel::GetStoredNormal(uint32 index) {
    return index < NumNormalStore ? NormalStore[index] : Vector3{0, 0, 0};
}
Vector2 ZavelModel::GetStoredTexCoord(uint32 index) {
    return index < NumTexCoordStore ? TexCoordStore[index] : Vector2{0, 0};
}
uint32 ZavelModel::GetStoredColor(uint32 index) {
    return index < NumColorStore ? ColorStore[index] : 0;
}

// ---- Reader ----

static bool Fail(const char* message, const char* subject) {
    // The message is itself the format and must hold exactly one %s for the subject. The constant
    // false lets callers report and clear their ok flag in one expression.
    Log::Print(Log::LOG_ERROR, message, subject);
    return false;
}

// A store at its offset: a u32 count, then count entries of `unit` bytes,
// which must lie in the file.
static bool OpenStore(ByteCursor& cursor, uint32 offset, uint64 unit, uint32* count, const char* what) {
    if (!cursor.Seek(offset))
        return Fail("Zavel model's %s lies outside the file!", what);
    *count = cursor.U32();
    // Fits measures count times unit against the bytes left, so 10 vertices of 24 bytes need 240
    // after the count. This happens before ReadStore allocates, which keeps a false count from
    // asking for a huge block.
    if (cursor.Failed() || !cursor.Fits(*count, unit))
        return Fail("Zavel model's %s runs past the end of the file!", what);
    return true;
}

static Vector3 ReadVector3(ByteCursor& c) {
    Vector3 v;
    v.X = c.I64();
    v.Y = c.I64();
    v.Z = c.I64();
    return v;
}

static Vector2 ReadVector2(ByteCursor& c) {
    Vector2 v;
    v.X = c.I64();
    v.Y = c.I64();
    return v;
}

// Bytes R, G, B, A as an ARGB word.
static uint32 ReadColor(ByteCursor& c) {
    uint8 rgba[4];
    c.Read(rgba, 4);
    // Bytes 11 22 33 FF give 0xFF112233; WriteColor is the inverse.
    return (uint32)rgba[3] << 24 | (uint32)rgba[0] << 16 | (uint32)rgba[1] << 8 | rgba[2];
}

// The unit is an entry's size in the file, not in memory, and read must consume exactly that many
// bytes, because the bounds test was made with it.
template <typename T>
static bool ReadStore(ByteCursor& c, uint32 offset, uint64 unit, const char* what, T** store, uint32* count,
    T (*read)(ByteCursor&)) {
    if (!OpenStore(c, offset, unit, count, what))
        return false;
    *store = (T*)Memory::Malloc((size_t)(*count ? *count : 1) * sizeof(T));
    // An empty store still gets room for one entry, so a null pointer here means that the
    // allocation failed.
    if (!*store)
        return false;
    for (uint32 i = 0; i < *count; i++)
        (*store)[i] = read(c);
    return true;
}

// The chain stops at the first store that fails. Stores loaded before it stay allocated until
// Convert calls FreeStores.
bool ZavelModel::ReadStores(ByteCursor& c, const uint32* offsets) {
    return ReadStore(c, offsets[0], 24, "vertex store", &VertexStore, &NumVertexStore, ReadVector3)
        && ReadStore(c, offsets[1], 24, "normal store", &NormalStore, &NumNormalStore, ReadVector3)
        && ReadStore(c, offsets[2], 16, "texture coordinate store", &TexCoordStore, &NumTexCoordStore, ReadVector2)
        && ReadStore(c, offsets[3], 4, "colour store", &ColorStore, &NumColorStore, ReadColor);
}

// Resets the pointers and counts too, so a later lookup cannot reach freed memory and the next
// Convert starts from empty stores.
void ZavelModel::FreeStores() {
    Memory::Free(VertexStore);
    Memory::Free(NormalStore);
    Memory::Free(TexCoordStore);
    Memory::Free(ColorStore);
    VertexStore = NULL;
    NormalStore = NULL;
    TexCoordStore = NULL;
    ColorStore = NULL;
    NumVertexStore = NumNormalStore = NumTexCoordStore = NumColorStore = 0;
}

// One colour channel: texture name, then the colour's store index.
static void ReadMaterialInfo(ByteCursor& c, float* color, Image** image, char** textureName, const char* folder,
    Material::ImageLoader loadImage) {
    char* name = ByteCursor::NewText(c.Text());
    uint8 rgba[4];
    ColorUtils::Separate(ZavelModel::GetStoredColor(c.U32()), rgba);
    // Separate gives R, G, B in out[0..2] and A in out[3].
    for (int i = 0; i < 4; i++)
        color[i] = rgba[i] / 255.0f;
    // The name kept is a copy of the loaded image's Filename, not the text from the file. If no
    // image loads, textureName is left untouched.
    if (name && *name) {
        *image = Material::LoadForModel(name, folder, loadImage);
        if (*image)
            *textureName = StringUtils::Duplicate((*image)->Filename);
    }
    Memory::Free(name);
}

Material* ZavelModel::ReadMaterial(ByteCursor& c, const char* folder, Material::ImageLoader loadImage) {
    char* name = ByteCursor::NewText(c.Text());
    if (!name)
        return NULL;
    Material* material = Material::Create(name);
    uint8 flags = c.U8();
    // The table's order is the order of the channels in the file, so it must stay the same as the
    // table in WriteMaterial.
    struct Channel {
        uint8 Bit;
        float* Color;
        Image** Texture;
        char** Name;
    } channels[4] = {
        {MATERIAL_DIFFUSE, material->ColorDiffuse, &material->TextureDiffuse, &material->TextureDiffuseName},
        {MATERIAL_SPECULAR, material->ColorSpecular, &material->TextureSpecular, &material->TextureSpecularName},
        {MATERIAL_AMBIENT, material->ColorAmbient, &material->TextureAmbient, &material->TextureAmbientName},
        {MATERIAL_EMISSIVE, material->ColorEmissive, &material->TextureEmissive, &material->TextureEmissiveName},
    };
    for (Channel& channel : channels) {
        // The Failed test keeps a file that has already run out from starting further texture
        // loads.
        if (flags & channel.Bit && !c.Failed())
            ReadMaterialInfo(c, channel.Color, channel.Texture, channel.Name, folder, loadImage);
    }
    if (flags & MATERIAL_SHININESS) {
        material->Shininess = c.U8() / 255.0f;
        material->ShininessStrength = c.U8() / 255.0f;
    }
    if (flags & MATERIAL_OPACITY)
        material->Opacity = c.U8() / 255.0f;
    // One test covers the reads above. The half-filled material is deleted, and Convert turns the
    // NULL into a failed load.
    if (c.Failed()) {
        delete material;
        return NULL;
    }
    return material;
}

// count store indices into out, each looked up in its store.
template <typename T>
static void ReadStoreIndices(ByteCursor& c, T* out, uint64 count, T (*lookup)(uint32)) {
    for (uint64 i = 0; i < count; i++)
        out[i] = lookup(c.U32());
}

// Returns a mesh that the caller must take over, or NULL after logging the reason. The stores must
// be loaded and the model's FaceVertexCount set before the call.
Mesh* ZavelModel::ReadMesh(IModel* model, ByteCursor& c) {
    Mesh* mesh = new Mesh();
    mesh->Name = ByteCursor::NewText(c.Text());
    // Borrowed from the mesh, so each message below has to be printed before the mesh is deleted.
    const char* name = mesh->Name ? mesh->Name : "";
    uint8 flags = c.U8();
    if (flags & MESH_MATERIAL)
        mesh->MaterialIndex = c.U8();
    uint32 vertices = c.U32();
    uint32 faces = c.U32();
    uint16 frames = c.U16();
    if (c.Failed()) {
        Fail("Zavel model's mesh \"%s\" is cut short!", name);
        delete mesh;
        return NULL;
    }
    // Fail returns false, so the first broken rule clears ok, the later tests are skipped, and a
    // single exit deletes the mesh.
    bool ok = true;
    if (vertices == 0)
        ok = Fail("Mesh \"%s\" has no vertices!", name);
    else if (faces == 0)
        ok = Fail("Mesh \"%s\" has no triangles!", name);
    else if (frames == 0)
        ok = Fail("Mesh \"%s\" has no frames!", name);
    uint8 faceSize = flags & MESH_QUADS ? 4 : 3;
    if (ok && faceSize != model->FaceVertexCount)
        ok = Fail("Mesh \"%s\" has faces of another size than the model's other meshes!", name);

    // Every index block is frames x vertices u32s, so the file must hold
    // one of them per attribute before anything is allocated.
    uint64 entries = (uint64)vertices * frames;
    // Positions are always there, the other blocks by flag. For example, 100 vertices in 2 frames
    // with normals and texture coordinates make 200 entries in 3 blocks, which is 200 x 12 = 2400
    // bytes.
    int blocks = 1 + !!(flags & MESH_NORMALS) + !!(flags & MESH_UVS) + !!(flags & MESH_COLORS);
    // Computed in 64 bits and then limited to UINT32_MAX - 1, so the cast for AllocateIndices
    // further down loses nothing.
    uint64 indexCount = (uint64)faces * faceSize;
    if (ok && (!c.Fits(entries, 4 * (uint64)blocks) || !c.Fits(indexCount, 4) || indexCount > UINT32_MAX - 1))
        ok = Fail("Zavel model's mesh \"%s\" runs past the end of the file!", name);
    if (ok && !mesh->AllocateBuffers(vertices, frames, flags & (MESH_NORMALS | MESH_UVS | MESH_COLORS)))
        ok = Fail("Zavel model's mesh \"%s\" is too large!", name);
    if (!ok) {
        delete mesh;
        return NULL;
    }

    // The blocks come as positions, normals, texture coordinates, colours, just as WriteMesh puts
    // them out. Reading them in another order would look indices up in the wrong store.
    ReadStoreIndices(c, mesh->PositionBuffer, entries, GetStoredVertex);
    if (mesh->NormalBuffer)
        ReadStoreIndices(c, mesh->NormalBuffer, entries, GetStoredNormal);
    if (mesh->UVBuffer)
        ReadStoreIndices(c, mesh->UVBuffer, entries, GetStoredTexCoord);
    if (mesh->ColorBuffer)
        ReadStoreIndices(c, mesh->ColorBuffer, entries, GetStoredColor);

    if (!mesh->AllocateIndices((uint32)indexCount)) {
        Fail("Zavel model's mesh \"%s\" is too large!", name);
        delete mesh;
        return NULL;
    }
    for (uint64 i = 0; i < indexCount; i++)
        mesh->VertexIndexBuffer[i] = (int32)c.U32();
    // The bounds test above measured the attribute blocks and the face indices separately, not
    // their sum, so the file can still end early; Failed catches that here, after the last read.
    if (c.Failed() || !mesh->IndicesInRange()) {
        Fail("Mesh \"%s\" has a vertex index out of range!", name);
        delete mesh;
        return NULL;
    }
    // The model's count is a total over its meshes, so it grows only when a mesh has been read in
    // full.
    model->VertexIndexCount += mesh->VertexIndexCount;
    return mesh;
}

bool ZavelModel::Convert(IModel* model, Stream* stream, const char* path, Material::ImageLoader loadImage) {
    StreamView bytes(stream);
    ByteCursor c = bytes.Cursor(NULL);
    bool ok = false;
    // Slots 0 to 3 are the stores, 4 the meshes, 5 the materials and 6 the animations, in the same
    // order as the placeholders in Save.
    uint32 offsets[7];
    uint16 meshCount = 0;

    // These conditions read while they test, so their order is the file's order: magic, version
    // byte, u16 mesh count. Swapping two of them would misread the header.
    if (c.U32BE() != ZMDL_MAGIC)
        Log::Print(Log::LOG_ERROR, "Model not of Zavel type!");
    else if ((Version = c.U8()) != 0)
        Log::Print(Log::LOG_ERROR, "Unsupported Zavel model version!");
    else if ((meshCount = c.U16()) == 0)
        Log::Print(Log::LOG_ERROR, "Model has no meshes!");
    else {
        for (uint32& offset : offsets)
            offset = c.U32();
        // Fail is called only when the left side is false; it logs and makes ok false. The same
        // pattern guards the seeks below.
        ok = !c.Failed() || Fail("Zavel model \"%s\" is cut short in its header!", path);
    }
    // The stores come first because materials and meshes look their values up while they are being
    // read.
    if (ok)
        ok = ReadStores(c, offsets);

    if (ok) {
        model->VertexCount = 0;
        model->UseVertexAnimation = true;
        // The first mesh's faces set the model's face size.
        model->FaceVertexCount = 3;

        // The count after this is read even if the seek failed, but it is used for reading only
        // while ok holds.
        ok = c.Seek(offsets[5]) || Fail("Zavel model's %s lies outside the file!", "material list");
        uint8 materialCount = c.U8();
        if (ok && c.Failed())
            ok = Fail("Zavel model's %s is cut short!", "material list");
        char* folder = materialCount ? StringUtils::GetPath(path) : NULL;
        for (uint8 i = 0; ok && i < materialCount; i++) {
            Material* material = ReadMaterial(c, folder, loadImage);
            if (!material)
                ok = Fail("Zavel model's %s is cut short!", "material list");
            else
                model->AddUniqueMaterial(material);
        }
        Memory::Free(folder);
    }

    if (ok) {
        ok = c.Seek(offsets[6]) || Fail("Zavel model's %s lies outside the file!", "animation list");
        uint16 animationCount = c.U16();
        if (ok && c.Failed())
            ok = Fail("Zavel model's %s is cut short!", "animation list");
        for (uint16 i = 0; ok && i < animationCount; i++) {
            ModelAnim* animation = new ModelAnim();
            animation->Name = ByteCursor::NewText(c.Text());
            animation->StartFrame = c.U32();
            animation->Length = c.U32();
            // An animation joins the model only when it is complete, so a cut entry still belongs
            // to this loop and is deleted here.
            if (c.Failed()) {
                delete animation;
                ok = Fail("Zavel model's %s is cut short!", "animation list");
            }
            else
                model->Animations.push_back(animation);
        }
    }

    // Meshes are read last, although their offset stands before those of materials and animations.
    // A failure earlier on has therefore added none, and only this block needs ClearMeshes.
    if (ok) {
        ok = c.Seek(offsets[4]) || Fail("Zavel model's %s lies outside the file!", "mesh list");
        for (uint16 i = 0; ok && i < meshCount; i++) {
            // ReadMesh compares each mesh with FaceVertexCount, so the value must be right before
            // the first call. Only the copied cursor moves past the name to the flags; c still
            // stands at the start of the mesh.
            if (i == 0 && c.Remaining()) {
                // Peek at the first mesh's flags for the model's face size.
                ByteCursor peek = c;
                peek.Text();
                if (peek.U8() & MESH_QUADS)
                    model->FaceVertexCount = 4;
            }
            Mesh* mesh = ReadMesh(model, c);
            if (!mesh) {
                ok = false;
                break;
            }
            model->Meshes.push_back(mesh);
            model->VertexCount += mesh->VertexCount;
        }
        if (!ok)
            model->ClearMeshes();
    }

    // Runs on success and failure alike, since nothing above returns early.
    FreeStores();
    return ok;
}

// ---- Writer ----

// One shared store of the file being written: values in first-use order,
// found again by the Murmur hash of their bytes. A hash hit is compared
// with the stored value, and a different value of the same hash gets an
// entry of its own (kept in Colliding), so no two values are ever merged.
template <typename T>
struct WriteStore {
    std::vector<T> Entries;
    HashMap<uint32> IDs{NULL, 1024};
    std::vector<uint32> Colliding;

    // Returns the value's index and appends the value if it is new: A, B, A gives 0, 1, 0. Hash
    // and memcmp both work on raw bytes, so T must be a type without padding.
    uint32 IndexOf(const T& value) {
        uint32 hash = Murmur::EncryptData(&value, sizeof(T));
        uint32 index;
        if (IDs.GetIfExists(hash, &index)) {
            if (memcmp(&Entries[index], &value, sizeof(T)) == 0)
                return index;
            // IDs knows only the first value of a hash. Later values that share one are found by
            // this linear scan over the collisions of all hashes together.
            for (uint32 other : Colliding) {
                if (memcmp(&Entries[other], &value, sizeof(T)) == 0)
                    return other;
            }
            // Taken before the push_back below, so size() is the index the new entry is about to
            // get. IDs is left alone, which keeps the first value reachable by its hash.
            Colliding.push_back((uint32)Entries.size());
        }
        else
            IDs.Put(hash, (uint32)Entries.size());
        Entries.push_back(value);
        return (uint32)Entries.size() - 1;
    }
};

// Lives for one Save and is shared by all its meshes and materials, so a vertex colour and an
// equal material colour use the same entry.
struct WriteStores {
    WriteStore<Vector3> Vertices;
    WriteStore<Vector3> Normals;
    WriteStore<Vector2> TexCoords;
    WriteStore<uint32> Colors; // ARGB
};

// The format must hold two %llu. The casts make the arguments match it on platforms where uint64
// is a different type.
static bool Refuse(const char* format, uint64 count, uint64 limit) {
    Log::Print(Log::LOG_ERROR, format, (unsigned long long)count, (unsigned long long)limit);
    return false;
}

// The limits come from the widths of the file's fields: u16 for mesh, animation and frame counts,
// u8 for the material count and index. The narrowing casts in Save and WriteMesh rely on them;
// without the check, 65536 meshes would be stored as 0.
bool ZavelModel::CheckSavable(IModel* model) {
    if (model->Meshes.empty() || model->Meshes.size() > 0xFFFF)
        return Refuse("Cannot save a model of %llu meshes (1 to %llu)!", model->Meshes.size(), 0xFFFF);
    if (model->Materials.size() > 0xFF)
        return Refuse("Cannot save a model of %llu materials (at most %llu)!", model->Materials.size(), 0xFF);
    if (model->Animations.size() > 0xFFFF)
        return Refuse("Cannot save a model of %llu animations (at most %llu)!", model->Animations.size(), 0xFFFF);
    if (model->FaceVertexCount != 3 && model->FaceVertexCount != 4)
        return Refuse("Cannot save faces of %llu vertices (at most %llu)!", model->FaceVertexCount, 4);
    for (Mesh* mesh : model->Meshes) {
        if (mesh->FrameCount == 0 || mesh->FrameCount > 0xFFFF)
            return Refuse("Cannot save a mesh of %llu frames (1 to %llu)!", mesh->FrameCount, 0xFFFF);
        if (mesh->MaterialIndex < -1 || mesh->MaterialIndex > 0xFF)
            return Refuse("Cannot save material index %llu (at most %llu)!", (uint64)(int64)mesh->MaterialIndex, 0xFF);
        // The division depends on the face size test above, which rules out 0. The file counts
        // whole faces, so 10 indices in faces of 3 leave a remainder of 1 and are refused.
        uint32 faces = mesh->VertexIndexCount / model->FaceVertexCount;
        if (mesh->VertexCount == 0 || faces == 0 || mesh->VertexIndexCount % model->FaceVertexCount)
            return Refuse("Cannot save a mesh of %llu vertices and %llu indices!", mesh->VertexCount,
                mesh->VertexIndexCount);
    }
    return true;
}

static void WriteMesh(Mesh* mesh, uint8 faceSize, Stream* out, WriteStores& stores) {
    // Higher bits have other meanings in this format, so they must not leak in. The RSDK reader
    // keeps its flags byte as read, and a value of 0x0B would claim a material here; the mask
    // makes it 0x03.
    uint8 flags = mesh->VertexFlag & 7;
    if (mesh->MaterialIndex != -1)
        flags |= MESH_MATERIAL;
    if (faceSize == 4)
        flags |= MESH_QUADS;
    out->WriteString(mesh->Name ? mesh->Name : "");
    out->WriteByte(flags);
    if (flags & MESH_MATERIAL)
        out->WriteByte((uint8)mesh->MaterialIndex);
    out->WriteUInt32(mesh->VertexCount);
    out->WriteUInt32(mesh->VertexIndexCount / faceSize);
    out->WriteUInt16((uint16)mesh->FrameCount);
    size_t entries = (size_t)mesh->VertexCount * mesh->FrameCount;
    // Only store indices go into the mesh. IndexOf collects the values themselves, which are
    // written once all meshes and materials are out.
    for (size_t i = 0; i < entries; i++)
        out->WriteUInt32(stores.Vertices.IndexOf(mesh->PositionBuffer[i]));
    if (flags & MESH_NORMALS && mesh->NormalBuffer) {
        for (size_t i = 0; i < entries; i++)
            out->WriteUInt32(stores.Normals.IndexOf(mesh->NormalBuffer[i]));
    }
    if (flags & MESH_UVS && mesh->UVBuffer) {
        for (size_t i = 0; i < entries; i++)
            out->WriteUInt32(stores.TexCoords.IndexOf(mesh->UVBuffer[i]));
    }
    if (flags & MESH_COLORS && mesh->ColorBuffer) {
        for (size_t i = 0; i < entries; i++)
            out->WriteUInt32(stores.Colors.IndexOf(mesh->ColorBuffer[i]));
    }
    for (uint32 i = 0; i < mesh->VertexIndexCount; i++)
        out->WriteUInt32((uint32)mesh->VertexIndexBuffer[i]);
}

// Makes a texture path relative to the model's folder: "Models/Tex/a.png" with folder "Models"
// gives "Tex/a.png". A path that does not start with the folder, or an empty folder, gives the
// path unchanged. The result is a new string that the caller must free.
char* ZavelModel::GetMaterialTextureName(const char* path, const char* folder) {
    size_t length = strlen(folder);
    if (length && strncmp(path, folder, length) == 0) {
        const char* rest = path + length;
        while (*rest == '/')
            rest++;
        return StringUtils::Duplicate(rest);
    }
    return StringUtils::Duplicate(path);
}

// Compares exactly with opaque white. WriteMaterial leaves out a channel of this colour unless it
// has a texture.
static bool IsDefaultColor(const float* color) {
    return color[0] == 1.0f && color[1] == 1.0f && color[2] == 1.0f && color[3] == 1.0f;
}

static void WriteMaterial(Material* material, Stream* out, const char* folder, WriteStores& stores) {
    struct Channel {
        uint8 Bit;
        float* Color;
        const char* Texture;
        const char* Label;
    } channels[4] = {
        {MATERIAL_DIFFUSE, material->ColorDiffuse, material->TextureDiffuseName, "Diffuse"},
        {MATERIAL_SPECULAR, material->ColorSpecular, material->TextureSpecularName, "Specular"},
        {MATERIAL_AMBIENT, material->ColorAmbient, material->TextureAmbientName, "Ambient"},
        {MATERIAL_EMISSIVE, material->ColorEmissive, material->TextureEmissiveName, "Emissive"},
    };
    uint8 flags = 0;
    for (Channel& channel : channels) {
        if (!IsDefaultColor(channel.Color) || channel.Texture)
            flags |= channel.Bit;
    }
    // One bit covers both values, so if either differs from its default (0 and 1), both bytes are
    // written and the reader takes both.
    if (material->Shininess != 0.0f || material->ShininessStrength != 1.0f)
        flags |= MATERIAL_SHININESS;
    if (material->Opacity != 1.0f)
        flags |= MATERIAL_OPACITY;

    out->WriteString(material->Name ? material->Name : "");
    Log::Print(Log::LOG_VERBOSE, "Material: %s", material->Name ? material->Name : "");
    Log::Print(Log::LOG_VERBOSE, " - Flags: %d", flags);
    out->WriteByte(flags);
    for (Channel& channel : channels) {
        if (!(flags & channel.Bit))
            continue;
        // A channel flagged only for its colour still has to fill the name's place, because the
        // reader takes a text before the colour index of each channel.
        if (channel.Texture) {
            char* name = ZavelModel::GetMaterialTextureName(channel.Texture, folder);
            out->WriteString(name ? name : "");
            Log::Print(Log::LOG_VERBOSE, " - %s texture: %s", channel.Label, name ? name : "");
            Memory::Free(name);
        }
        else
            out->WriteByte(0);
        // Material colours go into the same store as vertex colours, so the colour store can be
        // written only after the last material.
        out->WriteUInt32(stores.Colors.IndexOf(ColorUtils::ToRGBA(channel.Color)));
        Log::Print(Log::LOG_VERBOSE, " - %s color: %f %f %f %f", channel.Label, channel.Color[0], channel.Color[1],
            channel.Color[2], channel.Color[3]);
    }
    if (flags & MATERIAL_SHININESS) {
        out->WriteByte((uint8)SaturateCast<int32>(material->Shininess * 255.0f));
        out->WriteByte((uint8)SaturateCast<int32>(material->ShininessStrength * 255.0f));
        Log::Print(Log::LOG_VERBOSE, " - Shininess: %f", material->Shininess);
        Log::Print(Log::LOG_VERBOSE, " - Shininess strength: %f", material->ShininessStrength);
    }
    if (flags & MATERIAL_OPACITY) {
        out->WriteByte((uint8)SaturateCast<int32>(material->Opacity * 255.0f));
        Log::Print(Log::LOG_VERBOSE, " - Opacity: %f", material->Opacity);
    }
}

// Writes the current position into the placeholder at `at`, then returns
// to the end.
static void Patch(Stream* out, uint64 at) {
    // Saved first, as the seek would lose it. For example, the header takes 4 + 1 + 2 + 7 x 4 = 35
    // bytes, so the mesh list starts at 35, and that number goes to position 23, the fifth
    // placeholder.
    uint64 here = out->Position();
    out->Seek((int64)at);
    out->WriteUInt32((uint32)here);
    out->Seek((int64)here);
}

static void WriteVector3(Stream* out, const Vector3& v) {
    out->WriteInt64(v.X);
    out->WriteInt64(v.Y);
    out->WriteInt64(v.Z);
}

static void WriteVector2(Stream* out, const Vector2& v) {
    out->WriteInt64(v.X);
    out->WriteInt64(v.Y);
}

// An ARGB word as its bytes R, G, B, A.
static void WriteColor(Stream* out, const uint32& color) {
    // Shifts pick out the bytes, so the result does not depend on the machine's byte order:
    // 0xFF112233 is written as 11 22 33 FF.
    uint8 rgba[4] = {(uint8)(color >> 16), (uint8)(color >> 8), (uint8)color, (uint8)(color >> 24)};
    out->WriteBytes(rgba, 4);
}

// A store at the end of the file: its offset into the placeholder, the
// count, the entries.
template <typename T>
static void WriteStoreEntries(Stream* out, uint64 placeholder, const char* message, const std::vector<T>& entries,
    void (*write)(Stream*, const T&)) {
    // An empty store still gets an offset and a count of 0, because the reader opens all four
    // stores and gives up on one it cannot read.
    Patch(out, placeholder);
    out->WriteUInt32((uint32)entries.size());
    Log::Print(Log::LOG_VERBOSE, message, (int)entries.size(), (uint32)out->Position());
    for (const T& entry : entries)
        write(out, entry);
}

// The folder part of the output path, without a leading "./" and then a
// leading "Resources/", as the reader's texture names are relative to it.
static std::string SaveFolder(const char* path) {
    char* folder = StringUtils::GetPath(path);
    std::string result = folder ? folder : "";
    Memory::Free(folder);
    // The order matters, since a leading "./" would hide "Resources/" from the second test:
    // "./Resources/Models" becomes "Models". A folder of just "Resources" becomes empty, and
    // texture paths are then kept whole.
    if (result.compare(0, 2, "./") == 0)
        result.erase(0, 2);
    if (result.compare(0, 10, "Resources/") == 0)
        result.erase(0, 10);
    else if (result == "Resources")
        result.clear();
    return result;
}

bool ZavelModel::Save(IModel* model, const char* path) {
    // Checked before the file is opened, so a refused model leaves an existing file at this path
    // untouched.
    if (!CheckSavable(model))
        return false;
    FileStream* out = FileStream::New(path, FileStream::WRITE_ACCESS);
    if (!out) {
        Log::Print(Log::LOG_ERROR, "Couldn't open \"%s\"!", path);
        return false;
    }

    out->WriteUInt32BE(ZMDL_MAGIC);
    // The version byte; Convert accepts no value but 0.
    out->WriteByte(0);
    out->WriteUInt16((uint16)model->Meshes.size());
    // Vertex, normal, texture coordinate, colour, mesh, material, animation.
    uint64 placeholders[7];
    // Each element remembers where its zero was written, so that Patch can come back and replace
    // it with the real offset.
    for (uint64& at : placeholders) {
        at = out->Position();
        out->WriteUInt32(0);
    }
    WriteStores stores;

    Patch(out, placeholders[4]);
    Log::Print(Log::LOG_VERBOSE, "Mesh count: %d (%08X)", (int)model->Meshes.size(), (uint32)out->Position());
    for (Mesh* mesh : model->Meshes)
        WriteMesh(mesh, model->FaceVertexCount, out, stores);

    Patch(out, placeholders[5]);
    out->WriteByte((uint8)model->Materials.size());
    Log::Print(Log::LOG_VERBOSE, "Material count: %d (%08X)", (int)model->Materials.size(), (uint32)out->Position());
    std::string folder = SaveFolder(path);
    for (Material* material : model->Materials)
        WriteMaterial(material, out, folder.c_str(), stores);

    Patch(out, placeholders[6]);
    out->WriteUInt16((uint16)model->Animations.size());
    Log::Print(Log::LOG_VERBOSE, "Animation count: %d (%08X)", (int)model->Animations.size(),
        (uint32)out->Position());
    // Name, start frame and length must stay in this order and width, as Convert reads them back
    // one by one.
    for (ModelAnim* animation : model->Animations) {
        out->WriteString(animation->Name ? animation->Name : "");
        out->WriteUInt32(animation->StartFrame);
        out->WriteUInt32(animation->Length);
    }

    // The stores are complete only now that all meshes and materials have passed through IndexOf.
    // Written any earlier, they would lack entries that later indices refer to, and the reader
    // would turn those indices into zeros.
    WriteStoreEntries(out, placeholders[0], "Vertex list size: %d (%08X)", stores.Vertices.Entries, WriteVector3);
    WriteStoreEntries(out, placeholders[1], "Normal list size: %d (%08X)", stores.Normals.Entries, WriteVector3);
    WriteStoreEntries(out, placeholders[2], "Texture coordinate list size: %d (%08X)", stores.TexCoords.Entries, WriteVector2);
    WriteStoreEntries(out, placeholders[3], "Color list size: %d (%08X)", stores.Colors.Entries, WriteColor);
    out->Close();
    return true;
}
