#ifndef TESTS_RENDERING_FACEBUILDER_H
#define TESTS_RENDERING_FACEBUILDER_H

// Fills vertex buffers the way the 3D adding calls will: vertices at the
// end of the buffer and one face record for them.

#include <Engine/Rendering/VertexBuffer.h>

#include <array>
#include <vector>

typedef std::vector<std::array<float, 3>> FaceCorners; // x, y, z of each vertex

// False when the buffer could not grow.
static inline bool AppendFace(VertexBuffer* buffer, uint32 drawMode, const FaceCorners& corners, uint32 color,
    int opacity = 255, int blendMode = BlendMode_NORMAL, int cullMode = FaceCull_None) {
    uint32 count = (uint32)corners.size();
    if (buffer->VertexCount + count > buffer->Capacity && !buffer->Resize(buffer->VertexCount + count + 1024))
        return false;
    if (!buffer->ReserveFaces(buffer->FaceCount + 1))
        return false;
    for (uint32 i = 0; i < count; i++) {
        VertexAttribute& v = buffer->Vertices[buffer->VertexCount + i];
        v = VertexAttribute();
        v.Position = {(int64)(corners[i][0] * 65536), (int64)(corners[i][1] * 65536), (int64)(corners[i][2] * 65536),
            65536};
        v.Color = color;
    }
    FaceInfo& face = buffer->Faces[buffer->FaceCount];
    face = FaceInfo();
    face.DrawMode = drawMode;
    face.NumVertices = count;
    face.CullMode = cullMode;
    face.Blend.Opacity = opacity;
    face.Blend.Mode = blendMode;
    buffer->VertexCount += count;
    buffer->FaceCount++;
    return true;
}

#endif /* TESTS_RENDERING_FACEBUILDER_H */
