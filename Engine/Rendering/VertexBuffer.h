#ifndef ENGINE_RENDERING_VERTEXBUFFER_H
#define ENGINE_RENDERING_VERTEXBUFFER_H

// The CPU-side geometry that 3D adding calls fill and the 3D back ends
// draw: Capacity vertices and room for at least Capacity / 3 + 1 faces, of
// which VertexCount and FaceCount are in use.
//
// The face array grows on its own as well (ReserveFaces): line and point
// faces use one or two vertices each, so growing by vertex count alone
// would leave them more faces than entries.

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/3D.h>
#include <Engine/Rendering/FaceInfo.h>

class VertexBuffer {
public:
    enum {
        DEFAULT_CAPACITY = 192,
        // The most vertices a script may ask of a buffer: about 90 MB of
        // vertices, well past any scene drawn in one frame.
        MAX_CAPACITY = 1 << 20,
    };

    VertexAttribute* Vertices = NULL; // Capacity entries
    FaceInfo* Faces = NULL;           // FaceCapacity entries
    void* DriverData = NULL;          // the OpenGL back end's record; owned by that back end
    uint32 Capacity = 0;              // vertices
    uint32 VertexCount = 0;
    uint32 FaceCount = 0;
    uint32 UnloadPolicy = 0; // 0: freed at the next scene load
    uint32 FaceCapacity = 0;

    VertexBuffer() {}
    // Init(maxVertices), then Clear.
    explicit VertexBuffer(uint32 maxVertices);
    ~VertexBuffer();
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // 0 means 192; nothing when the capacity is already n.
    void Init(uint32 n);
    // 0 means 192. The arrays keep their contents; a smaller capacity cuts
    // the vertex count to it and drops the faces that used the vertices cut
    // off. When memory runs out the buffer stays as it was and false is
    // returned.
    bool Resize(uint32 n);
    // Room for at least `count` faces (the array at least doubles, so
    // adding faces one by one stays linear); false when memory ran out.
    bool ReserveFaces(uint32 count);
    // No vertices or faces; every vertex zero-filled (faces are not).
    void Clear();

private:
    void DropFacesPastVertices();
};

#endif /* ENGINE_RENDERING_VERTEXBUFFER_H */
