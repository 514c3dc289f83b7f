// Mesh buffers: allocation with checked sizes, and release.

#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/Mesh.h>

// Allocates a mesh's arrays and gives them up here, with new arrays made in full before old ones
// are replaced. A reader calls AllocateBuffers first, since IndicesInRange judges the indices
// against the VertexCount it sets.
Mesh::~Mesh() {
    Memory::Free(Name);
    Memory::Free(PositionBuffer);
    Memory::Free(NormalBuffer);
    Memory::Free(UVBuffer);
    Memory::Free(ColorBuffer);
    Memory::Free(TransformedPositions);
    Memory::Free(TransformedNormals);
    Memory::Free(VertexIndexBuffer);
}

bool Mesh::AllocateBuffers(uint32 vertices, uint32 frames, uint8 flag) {
    // Multiplied in 64 bits: 65536 vertices by 65536 frames is 2^32, which would wrap to 0 in 32
    // bits but here exceeds MAX_ENTRIES and is refused.
    uint64 entries = (uint64)vertices * frames;
    if (entries == 0 || entries > MAX_ENTRIES)
        return false;
    size_t n = (size_t)entries;
    Vector3* positions = (Vector3*)Memory::Calloc(n, sizeof(Vector3));
    Vector3* normals = flag & HAS_NORMALS ? (Vector3*)Memory::Calloc(n, sizeof(Vector3)) : NULL;
    Vector2* uvs = flag & HAS_UVS ? (Vector2*)Memory::Calloc(n, sizeof(Vector2)) : NULL;
    uint32* colors = flag & HAS_COLORS ? (uint32*)Memory::Malloc(n * sizeof(uint32)) : NULL;
    if (!positions || (flag & HAS_NORMALS && !normals) || (flag & HAS_UVS && !uvs)
        || (flag & HAS_COLORS && !colors)) {
        Memory::Free(positions);
        Memory::Free(normals);
        Memory::Free(uvs);
        Memory::Free(colors);
        return false;
    }
    if (colors)
        Memory::Memset4(colors, 0xFFFFFFFF, n);
    // The old buffers go only now that every new one exists, so a failed call leaves the mesh as
    // it was.
    Memory::Free(PositionBuffer);
    Memory::Free(NormalBuffer);
    Memory::Free(UVBuffer);
    Memory::Free(ColorBuffer);
    PositionBuffer = positions;
    NormalBuffer = normals;
    UVBuffer = uvs;
    ColorBuffer = colors;
    VertexCount = vertices;
    FrameCount = frames;
    VertexFlag = flag & (HAS_NORMALS | HAS_UVS | HAS_COLORS);
    return true;
}

bool Mesh::AllocateIndices(uint32 count) {
    int32* indices = (int32*)Memory::Calloc((size_t)count + 1, sizeof(int32));
    if (!indices)
        return false;
    // The terminator lies one past the counted indices; a count of 0 still yields a list holding
    // just -1.
    indices[count] = -1;
    Memory::Free(VertexIndexBuffer);
    VertexIndexBuffer = indices;
    VertexIndexCount = count;
    return true;
}

// A -1 among the counted indices fails the check too; an empty list passes.
bool Mesh::IndicesInRange() const {
    for (uint32 i = 0; i < VertexIndexCount; i++) {
        if (VertexIndexBuffer[i] < 0 || (uint32)VertexIndexBuffer[i] >= VertexCount)
            return false;
    }
    return true;
}
