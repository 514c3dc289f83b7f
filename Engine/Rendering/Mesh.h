#ifndef ENGINE_RENDERING_MESH_H
#define ENGINE_RENDERING_MESH_H

#include <Engine/Includes/Standard.h>
#include <Engine/Math/VectorTypes.h>

// One mesh of a model: vertex data in 16.16 fixed point, possibly several
// vertex frames laid out frame by frame (frame f starts at f * VertexCount),
// and an index list of faces of the model's FaceVertexCount indices ended by
// -1. Owns its name and every buffer.
class Mesh {
public:
    enum {
        HAS_NORMALS = 1,
        HAS_UVS = 2,
        HAS_COLORS = 4,
    };
    // Per mesh at most this many vertex entries (vertices times frames), so
    // that no buffer size computed from file counts can overflow.
    static const uint64 MAX_ENTRIES = (uint64)1 << 28;

    char* Name = NULL;
    Vector3* PositionBuffer = NULL;
    Vector3* NormalBuffer = NULL; // present with HAS_NORMALS
    Vector2* UVBuffer = NULL;     // present with HAS_UVS
    uint32* ColorBuffer = NULL;   // ARGB; present with HAS_COLORS
    uint32 VertexCount = 0;       // per frame
    uint32 FrameCount = 0;
    // Made on first use by vertex-frame interpolation, VertexCount entries.
    Vector3* TransformedPositions = NULL;
    Vector3* TransformedNormals = NULL;
    int32* VertexIndexBuffer = NULL; // VertexIndexCount indices, then -1
    uint32 VertexIndexCount = 0;
    uint8 VertexFlag = 0;
    int32 MaterialIndex = -1;
    int32 SkeletonIndex = -1;

    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Sets the counts and flag and allocates the buffers the flag names,
    // frames * vertices entries each, zeroed (colours opaque white). False,
    // with nothing allocated, when the product is 0 or above MAX_ENTRIES or
    // memory runs out.
    bool AllocateBuffers(uint32 vertices, uint32 frames, uint8 flag);
    // Room for count indices and the terminator, which is written; the
    // indices are zeroed. False when memory runs out.
    bool AllocateIndices(uint32 count);
    // True when every index lies below VertexCount.
    bool IndicesInRange() const;
};

#endif /* ENGINE_RENDERING_MESH_H */
