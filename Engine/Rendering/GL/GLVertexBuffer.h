#ifndef ENGINE_RENDERING_GL_GLVERTEXBUFFER_H
#define ENGINE_RENDERING_GL_GLVERTEXBUFFER_H

// The OpenGL back end's form of a vertex buffer, kept in its DriverData:
// float vertices in chunks that 16-bit indices can address, each chunk
// with its own index list, one face record per drawn piece, and the draw
// state that a face needs. DrawScene3D rebuilds it only after the buffer
// changed.

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/GL/GLApi.h>

#include <vector>

class GLShader;
struct Texture;

// 48 bytes: the attribute pointers rely on this layout.
struct GL_VertexBufferEntry {
    float X, Y, Z;
    float U, V;
    float R, G, B, A;
    float NX, NY, NZ;
};

static_assert(sizeof(GL_VertexBufferEntry) == 48, "a converted vertex is 12 floats");

// A triangle of a polygon, or a whole line or point face. Its indices are
// IndexCount entries of its chunk's index list from FirstIndex on.
struct GL_VertexBufferFace {
    uint32 NumVertices; // 3 for a piece of a polygon
    uint32 VertexIndex; // the face's first vertex within its chunk
    bool UseMaterial;
    int32 MaterialSpecular[4]; // times 256
    int32 MaterialAmbient[4];
    int32 MaterialDiffuse[4];
    Texture* MaterialTexture;
    uint8 Opacity;
    uint8 BlendMode;
    uint32 DrawMode; // face OR scene draw mode, masked with 0x93
    GLenum PrimitiveType;
    bool UseCulling;
    GLenum CullMode;
    GL_VertexBufferEntry* Data; // the face's chunk
    uint32 Chunk;
    uint32 FirstIndex;
    uint32 IndexCount;
};

struct GL_VertexBuffer {
    std::vector<GL_VertexBufferFace> Faces;
    std::vector<std::vector<GL_VertexBufferEntry>> Entries; // chunks; chunk 0 always exists
    uint32 Capacity = 0;                                    // the buffer's capacity at the last conversion
    std::vector<std::vector<uint16>> VertexIndexList;       // one per chunk
    bool UseFaceBatching = false; // every face shares one draw state: one draw per chunk
    bool Changed = true;          // the buffer changed since the last conversion
};

// The draw state of a face; compared as bytes, so every record is zeroed
// whole before its fields are set.
struct GL_State {
    GL_VertexBufferEntry* VertexData;
    bool CullEnabled;
    GLenum CullFace;
    GLenum FrontFace;
    GLShader* Shader;
    struct Texture* Texture;
    bool UseMaterial;
    bool UseTexture;
    bool UsePalette;
    bool DepthMask;
    int32 BlendMode;
    uint32 DrawMode;
    GLenum PrimitiveType;
    float DiffuseColor[4];
    float SpecularColor[4];
    float AmbientColor[4];
    float FogColor[4];
    float FogStart;
    float FogEnd;
    float FogDensity;
    float FogSmoothness;
    int32 FogEquation;
};

// The run of faces waiting to be drawn.
struct GL_Scene3DBatch {
    bool Active = false;
    std::vector<uint16> Indices;
};

#endif /* ENGINE_RENDERING_GL_GLVERTEXBUFFER_H */
