// The MD3 model reader, bounded by the file.

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/Stream.h>
#include <Engine/IO/StreamView.h>
#include <Engine/Rendering/Material.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/ResourceTypes/ModelFormats/MD3Model.h>
#include <Engine/Utilities/StringUtils.h>

// Turns an MD3 file into meshes, materials and one animation, reading through a cursor bounded by
// the file. Convert checks the header, then calls ReadSurface for one surface after another,
// moving on by the end offset each surface gives. The two also talk through the static fields:
// ReadSurface relies on UseUVKeyframes, which Convert sets first, and leaves its results in
// DataEndOffset and MaterialNames. Materials are made only once all surfaces are accepted; one bad
// surface discards the meshes read before it.
static const uint32 MD3_MAGIC = 0x49445033; // "IDP3"
// This and the next three maxima only trigger warnings; a file that exceeds them is still read.
static const int MD3_MAX_FRAMES = 1024;
static const int MD3_MAX_TAGS = 16;
static const int MD3_MAX_SURFACES = 32;
static const int MD3_MAX_SHADERS = 256;
// 4 magic + 64 name + 4 flags + 4 counts and 5 offsets of 4 bytes each = 108.
static const uint64 MD3_SURFACE_HEADER = 108;
static const uint64 MD3_SHADER_SIZE = 68;

int32 MD3Model::Version = 0;
bool MD3Model::UseUVKeyframes = false;
// Relative to the start of the surface last read, not to the start of the file.
int32 MD3Model::DataEndOffset = 0;
std::vector<char*> MD3Model::MaterialNames;

// Steps back over the four bytes, so the caller can go on to read the model from the same place.
bool MD3Model::IsMagic(Stream* stream) {
    uint32 magic = stream->ReadUInt32BE();
    stream->Skip(-4);
    return magic == MD3_MAGIC;
}

// For example 0x4040 holds 64 steps, a quarter turn, in both bytes and gives (0, 1, 0); 0x0000
// gives (0, 0, 1). The axes are still the file's: ReadSurface swaps them.
void MD3Model::DecodeNormal(uint16 packed, float& x, float& y, float& z) {
    const float step = (float)(2.0 * M_PI / 256.0);
    float latitude = (float)((packed >> 8) & 0xFF) * step;
    float longitude = (float)(packed & 0xFF) * step;
    x = cosf(latitude) * sinf(longitude);
    y = sinf(latitude) * sinf(longitude);
    z = cosf(longitude);
}

// The vector does not own what its pointers refer to, so each string is freed before the list is
// emptied.
void MD3Model::ClearMaterialNames() {
    for (char* name : MaterialNames)
        Memory::Free(name);
    MaterialNames.clear();
}

// The message is printed before the delete because name can be the mesh's own Name.
static Mesh* SurfaceFails(Mesh* mesh, const char* message, const char* name) {
    Log::Print(Log::LOG_ERROR, message, name ? name : "");
    delete mesh;
    return NULL;
}

// An offset relative to the surface's start, where count records of unit
// bytes must lie inside the file; the cursor is left there.
static bool SeekRecords(ByteCursor& c, uint64 start, int32 offset, uint64 count, uint64 unit) {
    // A negative offset would wrap when cast: start 500 with offset -4 gives 496, a place inside
    // the file but before the surface.
    if (offset < 0 || !c.Seek(start + (uint64)offset))
        return false;
    return c.Fits(count, unit);
}

// Gives a mesh that the caller owns, or NULL after an error message. The record ranges are checked
// against the file before any buffer is allocated, so a small file with huge counts is refused
// without claiming memory for them.
Mesh* MD3Model::ReadSurface(IModel* model, ByteCursor& c, uint64 start) {
    Mesh* mesh = new Mesh();
    if (!c.Seek(start) || !c.Fits(1, MD3_SURFACE_HEADER))
        return SurfaceFails(mesh, "MD3 surface lies outside the file!", NULL);
    if (c.U32BE() != MD3_MAGIC)
        return SurfaceFails(mesh, "Invalid magic for MD3 surface!", NULL);
    mesh->Name = ByteCursor::NewText(c.FixedText(64));
    c.Skip(4); // flags
    // Declarators are evaluated one after another, so these reads follow the file's field order;
    // as arguments of a single call their order would not be fixed.
    int32 frames = c.I32(), shaders = c.I32(), vertices = c.I32(), triangles = c.I32();
    int32 triangleOffset = c.I32(), shaderOffset = c.I32(), uvOffset = c.I32(), vertexOffset = c.I32();
    DataEndOffset = c.I32();

    if (frames <= 0 || vertices <= 0 || triangles < 0 || shaders < 0)
        return SurfaceFails(mesh, "MD3 surface \"%s\" has no vertices or frames!", mesh->Name);
    // A vertex is three 16-bit coordinates and a packed normal (8 bytes), a texture coordinate two
    // floats (8), a triangle three 32-bit indices (12). The products are taken in 64 bits, where
    // two 31-bit counts cannot overflow.
    if (!SeekRecords(c, start, vertexOffset, (uint64)frames * (uint64)vertices, 8)
        || !SeekRecords(c, start, uvOffset, (uint64)(UseUVKeyframes ? frames : 1) * (uint64)vertices, 8)
        || !SeekRecords(c, start, triangleOffset, (uint64)triangles, 12)
        || !SeekRecords(c, start, shaderOffset, (uint64)shaders, MD3_SHADER_SIZE))
        return SurfaceFails(mesh, "MD3 surface \"%s\" runs past the end of the file!", mesh->Name);
    // The bound is tested before triangles * 3 is computed in 32 bits: 1431655765 triangles would
    // need 4294967295 indices, one more than is accepted.
    if (!mesh->AllocateBuffers((uint32)vertices, (uint32)frames, Mesh::HAS_NORMALS | Mesh::HAS_UVS)
        || (uint64)triangles * 3 > UINT32_MAX - 1 || !mesh->AllocateIndices((uint32)triangles * 3))
        return SurfaceFails(mesh, "MD3 surface \"%s\" is too large!", mesh->Name);

    size_t count = (size_t)vertices;
    // Frames lie one after another: with 100 vertices, vertex 7 of frame 2 is entry 207.
    size_t entries = (size_t)frames * count;
    c.Seek(start + (uint64)vertexOffset);
    for (size_t i = 0; i < entries; i++) {
        int64 x = c.I16(), y = c.I16(), z = c.I16();
        // 1/64 unit per step: * 1024 in 16.16. The file's z is the model's y.
        mesh->PositionBuffer[i] = {x * 1024, z * 1024, y * 1024};
        float nx, ny, nz;
        DecodeNormal(c.U16(), nx, ny, nz);
        // The same axis swap as for positions. A component of 1.0 becomes 32767, about 0.5 in
        // 16.16.
        mesh->NormalBuffer[i] = {(int64)(nx * 32767.0f), (int64)(nz * 32767.0f), (int64)(ny * 32767.0f)};
    }

    c.Seek(start + (uint64)uvOffset);
    size_t uvEntries = UseUVKeyframes ? entries : count;
    for (size_t i = 0; i < uvEntries; i++) {
        int64 u = SaturateCast<int32>(c.F32() * 65536.0f);
        int64 v = SaturateCast<int32>(c.F32() * 65536.0f);
        mesh->UVBuffer[i] = {u, v};
    }
    // Version 15 has filled only the first frame, which is repeated here for the others: with 100
    // vertices, entry 207 takes entry 7. For version 2038 the loop does not run.
    for (size_t i = uvEntries; i < entries; i++)
        mesh->UVBuffer[i] = mesh->UVBuffer[i % count];

    c.Seek(start + (uint64)triangleOffset);
    for (uint32 i = 0; i < mesh->VertexIndexCount; i++)
        mesh->VertexIndexBuffer[i] = (int32)c.U32();
    // The indices come straight from the file, so they are checked before the mesh can reach the
    // model.
    if (!mesh->IndicesInRange())
        return SurfaceFails(mesh, "Mesh \"%s\" has a vertex index out of range!", mesh->Name);

    // Counts the names of this surface and of those before it, and is tested before any of this
    // surface's names is added.
    if (MaterialNames.size() + (uint64)shaders > IModel::MAX_MATERIALS)
        return SurfaceFails(mesh, "MD3 surface \"%s\" takes the model past its most materials!", mesh->Name);
    if (shaders > 0) {
        if (shaders > MD3_MAX_SHADERS)
            Log::Print(Log::LOG_WARN,
                "MD3 surface has a shader count higher than the usual (maximum is %d, but surface has %d)",
                MD3_MAX_SHADERS, shaders);
        // The surface draws with its first shader's material.
        mesh->MaterialIndex = (int32)MaterialNames.size();
        for (int32 m = 0; m < shaders; m++) {
            // Seeks for each record, as only 64 of its 68 bytes are read.
            c.Seek(start + (uint64)shaderOffset + (uint64)m * MD3_SHADER_SIZE);
            MaterialNames.push_back(ByteCursor::NewText(c.FixedText(64)));
        }
    }
    // Catches in one place a failure of any of the reads above.
    if (c.Failed())
        return SurfaceFails(mesh, "MD3 surface \"%s\" runs past the end of the file!", mesh->Name);
    model->VertexIndexCount += mesh->VertexIndexCount;
    return mesh;
}

static bool ModelFails(const char* message) {
    Log::Print(Log::LOG_ERROR, "%s", message);
    return false;
}

// A header fault clears ok and skips the block that reads surfaces, so the model is changed only
// after the header has passed.
bool MD3Model::Convert(IModel* model, Stream* stream, const char* path, Material::ImageLoader loadImage) {
    StreamView bytes(stream);
    ByteCursor c = bytes.Cursor(NULL);
    bool ok = true;
    int32 frames = 0, tags = 0, surfaces = 0, surfaceOffset = 0;

    if (c.U32BE() != MD3_MAGIC)
        ok = ModelFails("Model not of MD3 (Quake III) type!");
    else {
        Version = c.I32();
        if (Version != 15 && Version != 2038)
            ok = ModelFails("Unknown MD3 model version!");
        UseUVKeyframes = Version == 2038;
    }
    if (ok) {
        c.Skip(64 + 4); // name, flags
        frames = c.I32();
        tags = c.I32();
        surfaces = c.I32();
        c.Skip(4); // skins
        c.Skip(4 + 4); // frame and tag offsets: frames' bounds and tags are not used
        surfaceOffset = c.I32();
        c.Skip(4); // end offset
        if (c.Failed())
            ok = ModelFails("MD3 model's header is cut short!");
        else if (surfaces <= 0)
            ok = ModelFails("MD3 model has no surfaces!");
        else if (surfaceOffset < 0 || !c.Seek((uint64)surfaceOffset)
            || !c.Fits((uint64)surfaces, MD3_SURFACE_HEADER))
            ok = ModelFails("MD3 model's surfaces run past the end of the file!");
    }
    if (ok) {
        if (frames > MD3_MAX_FRAMES)
            Log::Print(Log::LOG_WARN, "MD3 model has a frame count higher than the usual (maximum is %d, but model has %d)",
                MD3_MAX_FRAMES, frames);
        if (tags > MD3_MAX_TAGS)
            Log::Print(Log::LOG_WARN, "MD3 model has a tag count higher than the usual (maximum is %d, but model has %d)",
                MD3_MAX_TAGS, tags);
        if (surfaces > MD3_MAX_SURFACES)
            Log::Print(Log::LOG_WARN,
                "MD3 model has a surface count higher than the usual (maximum is %d, but model has %d)",
                MD3_MAX_SURFACES, surfaces);

        model->VertexCount = 0;
        model->FaceVertexCount = 3;
        model->UseVertexAnimation = true;
        DataEndOffset = 0;
        ClearMaterialNames();

        // Starts from the header's frame count, with a negative one taken as 0, and grows to that
        // of the longest surface.
        uint32 length = frames > 0 ? (uint32)frames : 0;
        uint64 start = (uint64)surfaceOffset;
        for (int32 s = 0; s < surfaces; s++) {
            Mesh* mesh = ReadSurface(model, c, start);
            // A surface must end after its header, or the next one would be
            // read at the same place again.
            if (mesh && (DataEndOffset < (int32)MD3_SURFACE_HEADER)) {
                Log::Print(Log::LOG_ERROR, "MD3 surface \"%s\" has a bad end offset!", mesh->Name);
                delete mesh;
                mesh = NULL;
            }
            if (!mesh) {
                ok = false;
                break;
            }
            model->Meshes.push_back(mesh);
            model->VertexCount += mesh->VertexCount;
            if (mesh->FrameCount > length)
                length = mesh->FrameCount;
            // A surface at 500 with end offset 1200 puts the next one at 1700. A start past the
            // end of the file is refused by ReadSurface.
            start += (uint64)DataEndOffset;
        }

        if (!ok)
            model->ClearMeshes();
        else {
            char* folder = MaterialNames.empty() ? NULL : StringUtils::GetPath(path);
            for (char* name : MaterialNames) {
                Material* material = Material::Create(StringUtils::Duplicate(name ? name : ""));
                material->TextureDiffuse = Material::LoadForModel(name, folder, loadImage);
                // The name kept is that of the image that was found, not the one the shader gave.
                if (material->TextureDiffuse)
                    material->TextureDiffuseName = StringUtils::Duplicate(material->TextureDiffuse->Filename);
                model->AddUniqueMaterial(material);
            }
            Memory::Free(folder);

            ModelAnim* animation = new ModelAnim();
            animation->Name = StringUtils::Duplicate("Vertex Animation");
            animation->StartFrame = 0;
            animation->Length = length;
            model->Animations.push_back(animation);
        }
        // Reached after success and failure alike; the materials were given duplicates of the
        // names.
        ClearMaterialNames();
    }
    return ok;
}
