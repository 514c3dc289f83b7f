// The RSDK model reader, bounded by the file.

#include <Engine/Diagnostics/Log.h>
#include <Engine/IO/ByteCursor.h>
#include <Engine/IO/Stream.h>
#include <Engine/IO/StreamView.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/ModelFormats/RSDKModel.h>
#include <Engine/Utilities/StringUtils.h>

// Turns an RSDK model file into one mesh and one animation on the engine's model. Convert wraps
// the stream in a bounded cursor, ReadInto parses from front to back and stops at the first thing
// that does not hold, and Convert then drops a half-filled mesh. Counts are compared with the
// bytes left before buffers are filled from them. Floats become 16.16 fixed point on the way in.
static const uint32 RSDK_MAGIC = 0x4D444C00; // "MDL\0"

bool RSDKModel::IsMagic(Stream* stream) {
    uint32 magic = stream->ReadUInt32BE();
    stream->Skip(-4);
    return magic == RSDK_MAGIC;
}

// Scales to 16.16 fixed point, so 1.5 becomes 98304; results beyond int32 are clamped before they
// are widened to int64.
static int64 ToFixed(float value) {
    return SaturateCast<int32>(value * 65536.0f);
}

static bool Fails(const char* message) {
    Log::Print(Log::LOG_ERROR, "%s", message);
    return false;
}

static bool Fails(const char* format, int value) {
    Log::Print(Log::LOG_ERROR, format, value);
    return false;
}

static bool ReadInto(IModel* model, ByteCursor& c) {
    if (c.U32BE() != RSDK_MAGIC)
        return Fails("Model not of RSDK type!");
    uint8 flags = c.U8();
    uint8 faceSize = c.U8();
    uint16 vertices = c.U16();
    uint16 frames = c.U16();
    if (c.Failed())
        return Fails("RSDK model's header is cut short!");
    if (faceSize != 3 && faceSize != 4)
        return Fails("RSDK model has faces of %d vertices!", faceSize);
    if (vertices == 0 || frames == 0)
        return Fails("RSDK model has no vertices or frames!");
    bool uvs = flags & Mesh::HAS_UVS, colors = flags & Mesh::HAS_COLORS, normals = flags & Mesh::HAS_NORMALS;
    uint64 perVertex = (uvs ? 8 : 0) + (colors ? 4 : 0);
    // The frames come last, so the file must hold them before anything is
    // allocated for them.
    size_t count = vertices, entries = (size_t)vertices * frames;
    // Two separate lower bounds, each against all the bytes left: 100 vertices in 10 frames with
    // normals need 1000 x 24 bytes. Coordinates, colours and indices still lie in between, so the
    // frames are measured again once those are read.
    if (!c.Fits(vertices, perVertex + 2) || !c.Fits(entries, normals ? 24 : 12))
        return Fails("RSDK model is cut short in its vertex data!");

    Mesh* mesh = new Mesh();
    // The model holds the mesh from here on, so the failure returns below need no delete; Convert
    // clears it.
    model->Meshes.push_back(mesh);
    mesh->Name = StringUtils::Duplicate("Mesh");
    if (!mesh->AllocateBuffers(vertices, frames, flags))
        return Fails("RSDK model is too large!");
    // Unknown bits of the flags byte are kept as they were read.
    mesh->VertexFlag = flags;
    model->VertexCount = vertices;
    model->FaceVertexCount = faceSize;
    model->UseVertexAnimation = true;

    if (uvs) {
        for (size_t i = 0; i < count; i++) {
            int64 u = ToFixed(c.F32());
            int64 v = ToFixed(c.F32());
            // Steps through the copies of vertex i, one per frame: with 4 vertices and 3 frames,
            // vertex 1 fills entries 1, 5 and 9.
            for (size_t f = i; f < entries; f += count)
                mesh->UVBuffer[f] = {u, v};
        }
    }
    if (colors) {
        for (size_t i = 0; i < count; i++) {
            uint32 color = c.U32();
            for (size_t f = i; f < entries; f += count)
                mesh->ColorBuffer[f] = color;
        }
    }

    uint16 indexCount = c.U16();
    if (indexCount % faceSize != 0)
        return Fails("RSDK model's %d indices are not whole faces!", indexCount);
    if (!c.Fits(indexCount, 2) || !mesh->AllocateIndices(indexCount))
        return Fails("RSDK model is cut short in its %d indices!", indexCount);
    for (uint32 i = 0; i < indexCount; i++)
        mesh->VertexIndexBuffer[i] = c.U16();
    if (!mesh->IndicesInRange())
        return Fails("RSDK model has a vertex index out of range!");
    mesh->VertexIndexCount = indexCount;
    model->VertexIndexCount = indexCount;

    if (!c.Fits(entries, normals ? 24 : 12))
        return Fails("RSDK model is cut short in its %d frames!", frames);
    for (size_t i = 0; i < entries; i++) {
        int64 x = ToFixed(c.F32()), y = ToFixed(c.F32()), z = ToFixed(c.F32());
        mesh->PositionBuffer[i] = {x, y, z};
        if (normals) {
            int64 nx = ToFixed(c.F32()), ny = ToFixed(c.F32()), nz = ToFixed(c.F32());
            mesh->NormalBuffer[i] = {nx, ny, nz};
        }
    }

    // Added only once everything has been read, so a failed read leaves no animation behind and
    // Convert has only meshes to clear.
    ModelAnim* animation = new ModelAnim();
    animation->Name = StringUtils::Duplicate("Vertex Animation");
    animation->StartFrame = 0;
    animation->Length = frames;
    model->Animations.push_back(animation);
    return true;
}

bool RSDKModel::Convert(IModel* model, Stream* stream) {
    StreamView bytes(stream);
    ByteCursor c = bytes.Cursor(NULL);
    bool ok = ReadInto(model, c);
    if (!ok)
        model->ClearMeshes();
    return ok;
}
