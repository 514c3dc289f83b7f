// The OpenGL back end's 3D drawing: the adding slots handed to the shared
// polygon renderer, the conversion of a scene's buffer into chunks of
// float vertices with index lists, depth sorting of translucent faces, and
// the draw of runs of faces that share a draw state; the fog table.

#include <Engine/Rendering/GL/GLRenderer.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/GL/GLShader.h>
#include <Engine/Rendering/GL/GLShaderContainer.h>
#include <Engine/Rendering/GL/GLVertexBuffer.h>
#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Scene/View.h>
#include <Engine/Utilities/ColorUtils.h>

#include <algorithm>

// The index format of every 3D draw: 16-bit, so a chunk addresses at most
// 0xFFFF + 1 vertices.
static const uint32 GL_VertexIndexBufferMaxElements = 0xFFFF;

// One instance serves all the adding methods below, so its fields keep whatever the last call left
// in them. Each method therefore sets both matrices and the current colour before it draws.
static PolygonRenderer polyRenderer;

// A null buffer gives a null record, and so does a buffer whose DriverData is null, so callers
// test the result once for both cases.
static GL_VertexBuffer* RecordOf(VertexBuffer* buffer) {
    return buffer ? (GL_VertexBuffer*)buffer->DriverData : NULL;
}

// Sets the flag that DrawScene3D tests before it converts. Code that alters a buffer's vertices or
// faces has to come through here, or the next draw reuses the old chunks and index lists.
static void MarkChanged(VertexBuffer* buffer) {
    GL_VertexBuffer* record = RecordOf(buffer);
    if (record)
        record->Changed = true;
}

// ---------------------------------------------------------------------------
// Adding: the polygon renderer writes into the bound buffer or scene

static PolygonRenderer* GL_GetPolygonRenderer() {
    // Without a target to write into there is nothing to add to; the callers take the null as a
    // silent no-op.
    if (!polyRenderer.SetBuffers())
        return NULL;
    // With no scene selected, only a vertex buffer is being filled, and the modes fall back to 0
    // instead of keeping those of an earlier scene.
    polyRenderer.DrawMode = polyRenderer.Scene ? polyRenderer.Scene->DrawMode : 0;
    polyRenderer.FaceCullMode = polyRenderer.Scene ? polyRenderer.Scene->FaceCullMode : 0;
    polyRenderer.CurrentColor = ColorUtils::ToRGB(Graphics::BlendColors);
    // Marked before the caller has added anything, which is enough because the flag is read only
    // when a scene is drawn.
    MarkChanged(polyRenderer.VertexBuf);
    return &polyRenderer;
}

void GLRenderer::DrawPolygon3D(void* vertices, int count, int vertexFlags, Texture* texture, Matrix4x4* model,
    Matrix4x4* normal) {
    PolygonRenderer* renderer = GL_GetPolygonRenderer();
    if (!renderer)
        return;
    // The matrices are kept as pointers and not copied here, so they have to stay alive until the
    // draw call below returns.
    renderer->ModelMatrix = model;
    renderer->NormalMatrix = normal;
    renderer->DrawPolygon3D((VertexAttribute*)vertices, count, vertexFlags, texture);
}

void GLRenderer::DrawSceneLayer3D(void* layer, int sx, int sy, int ex, int ey, Matrix4x4* model, Matrix4x4* normal) {
    PolygonRenderer* renderer = GL_GetPolygonRenderer();
    if (!renderer)
        return;
    renderer->ModelMatrix = model;
    renderer->NormalMatrix = normal;
    renderer->DrawSceneLayer3D((SceneLayer*)layer, sx, sy, ex, ey);
}

void GLRenderer::DrawModel(void* model, uint16 animation, uint32 frame, Matrix4x4* modelMatrix, Matrix4x4* normal) {
    PolygonRenderer* renderer = GL_GetPolygonRenderer();
    if (!renderer)
        return;
    renderer->ModelMatrix = modelMatrix;
    renderer->NormalMatrix = normal;
    renderer->DrawModel((IModel*)model, animation, frame);
}

void GLRenderer::DrawModelSkinned(void* model, uint16 armature, Matrix4x4* modelMatrix, Matrix4x4* normal) {
    PolygonRenderer* renderer = GL_GetPolygonRenderer();
    if (!renderer)
        return;
    renderer->ModelMatrix = modelMatrix;
    renderer->NormalMatrix = normal;
    renderer->DrawModelSkinned((IModel*)model, armature);
}

// Copies a stored vertex buffer into a scene, so it picks its source by index instead of going
// through GL_GetPolygonRenderer. Projection and clipping are switched off for the copy, and an
// index that SetVertexBufferSource refuses adds nothing.
void GLRenderer::DrawVertexBuffer(uint32 index, Matrix4x4* model, Matrix4x4* normal) {
    if (!polyRenderer.SetVertexBufferSource(index))
        return;
    polyRenderer.ModelMatrix = model;
    polyRenderer.NormalMatrix = normal;
    polyRenderer.CurrentColor = ColorUtils::ToRGB(Graphics::BlendColors);
    polyRenderer.DoProjection = false;
    polyRenderer.DoClipping = false;
    polyRenderer.DrawVertexBuffer();
    MarkChanged(polyRenderer.VertexBuf);
    // The scene's buffer is marked as well as the source, since DrawScene3D looks at the flag of
    // the scene's buffer alone.
    MarkChanged(polyRenderer.Scene->Buffer);
}

// The front end records the binding itself.
void GLRenderer::BindVertexBuffer(uint32 index) {}
void GLRenderer::UnbindVertexBuffer() {}

// Only forces a new conversion at the next DrawScene3D, so that faces converted earlier are not
// drawn again; the scene's own counts are not touched here. An index out of range is ignored.
void GLRenderer::ClearScene3D(uint32 index) {
    if (index < Graphics::MAX_3D_SCENES)
        MarkChanged(Graphics::Scene3Ds[index].Buffer);
}

// Returns null if either array could not be allocated. Otherwise the buffer owns its record
// through DriverData until DeleteVertexBuffer frees both.
void* GLRenderer::CreateVertexBuffer(uint32 capacity) {
    VertexBuffer* buffer = new VertexBuffer(capacity);
    if (!buffer->Vertices || !buffer->Faces) {
        delete buffer;
        return NULL;
    }
    GL_VertexBuffer* record = new GL_VertexBuffer();
    // Sized from the buffer's own Capacity and not from the argument, because
    // GL_PrepareVertexBufferUpdate compares the two stored capacities to notice that the buffer
    // has grown.
    GL_ReallocVertexBuffer(record, buffer->Capacity);
    record->Changed = true;
    record->UseFaceBatching = false;
    buffer->DriverData = record;
    return buffer;
}

// The record goes first, since the pointer to it lives in the buffer. Null is accepted and does
// nothing.
void GLRenderer::DeleteVertexBuffer(void* buffer) {
    VertexBuffer* vertexBuffer = (VertexBuffer*)buffer;
    if (!vertexBuffer)
        return;
    delete RecordOf(vertexBuffer);
    vertexBuffer->DriverData = NULL;
    delete vertexBuffer;
}

// ---------------------------------------------------------------------------
// Conversion

GLenum GLRenderer::GL_GetPrimitiveType(uint32 drawMode) {
    switch (drawMode & DrawMode_PrimitiveMask) {
    case DrawMode_POLYGONS:
        return GL_TRIANGLE_FAN;
    case DrawMode_LINES:
        return GL_LINE_LOOP;
    default:
        return GL_POINTS;
    }
}

// What a face's indices are drawn as: polygons are cut into triangles and
// the outline of a line face into separate segments, so that faces of any
// kind can share one draw without joining each other.
static GLenum IndexedPrimitive(GLenum primitive) {
    if (primitive == GL_TRIANGLE_FAN)
        return GL_TRIANGLES;
    if (primitive == GL_LINE_LOOP)
        return GL_LINES;
    return primitive;
}

// Turns the 16.16 fixed-point position into floats (0x18000 becomes 1.5) and multiplies it by the
// single matrix row in Values[12] to Values[15], as the other rows have no part in the depth. The
// result is negated.
float GLRenderer::GL_ProjectPointDepth(const VertexAttribute* vertex, Matrix4x4* m) {
    float x = vertex->Position.X / 65536.0f;
    float y = vertex->Position.Y / 65536.0f;
    float z = vertex->Position.Z / 65536.0f;
    const float* v = m->Values;
    return -(x * v[12] + y * v[13] + z * v[14] + v[15]);
}

// A chunk never holds more vertices than 16-bit indices address.
static size_t ChunkSize(uint32 capacity) {
    // A capacity of 0 still gives one element, so a chunk is never empty. A capacity of 100000 is
    // cut to 65536, and the remaining vertices go into further chunks.
    return std::min<size_t>(capacity ? capacity : 1, (size_t)GL_VertexIndexBufferMaxElements + 1);
}

// Makes sure there is at least one chunk and resizes all of them alike. Resizing can move a
// chunk's memory, which leaves the Data pointers of faces converted earlier dangling; during an
// update this runs before the face list is rebuilt, so they are replaced before use.
void GLRenderer::GL_ReallocVertexBuffer(GL_VertexBuffer* buffer, uint32 capacity) {
    buffer->Capacity = capacity;
    if (buffer->Entries.empty())
        buffer->Entries.emplace_back();
    for (std::vector<GL_VertexBufferEntry>& chunk : buffer->Entries)
        chunk.resize(ChunkSize(capacity));
}

// The faces whose vertex runs lie inside the buffer's vertices.
static uint32 UsableFaceCount(VertexBuffer* buffer) {
    // Limits the count to the size of the Faces array, so loops over it stay inside the
    // allocation. Vertex runs are not checked here; the loops that read vertices compare each run
    // with VertexCount themselves.
    return std::min(buffer->FaceCount, buffer->FaceCapacity);
}

// A normally blended face of opacity 0 leaves no trace, so it can be dropped. Other blend modes
// are kept even at opacity 0. With TextureBlend off nothing is dropped, since FaceOpacity then
// makes every face opaque.
static bool IsSkipped(const FaceInfo& face) {
    return Graphics::TextureBlend && face.Blend.Opacity == 0 && face.Blend.Mode == BlendMode_NORMAL;
}

// Runs at the start of each conversion. It brings the record to the buffer's capacity, works out
// where each face's vertices begin, and fills order with the face indices in the sequence they are
// to be converted: as added, or sorted by depth when translucent faces need it.
void GLRenderer::GL_PrepareVertexBufferUpdate(Scene3D* scene, VertexBuffer* buffer, uint32 drawMode,
    std::vector<uint32>* order) {
    GL_VertexBuffer* record = RecordOf(buffer);
    if (record && record->Capacity != buffer->Capacity)
        GL_ReallocVertexBuffer(record, buffer->Capacity);

    // Start indices are a running sum over the faces in the order they were added: faces of 3, 4
    // and 3 vertices start at 0, 3 and 7. Faces that will not be drawn count too, because their
    // vertices still take up room in the buffer.
    uint32 faceCount = UsableFaceCount(buffer);
    uint32 start = 0;
    bool translucent = false;
    order->resize(faceCount);
    for (uint32 i = 0; i < faceCount; i++) {
        FaceInfo& face = buffer->Faces[i];
        face.VerticesStartIndex = start;
        start += face.NumVertices;
        // An invisible face does not count as translucent, so it cannot cause a sort by itself.
        if (face.Blend.Opacity != 255 && !(face.Blend.Opacity == 0 && face.Blend.Mode == BlendMode_NORMAL))
            translucent = true;
        (*order)[i] = i;
    }
    // In all these cases order stays 0, 1, 2 and so on. One translucent face is enough to have all
    // faces sorted, the opaque ones included.
    if (!scene || !Graphics::TextureBlend || !(drawMode & DrawMode_DEPTH_TEST) || !translucent)
        return;

    Matrix4x4 m;
    Matrix4x4::Multiply(&m, &scene->ViewMatrix, &scene->ProjectionMatrix);
    for (uint32 i = 0; i < faceCount; i++) {
        FaceInfo& face = buffer->Faces[i];
        // The sum is taken in 64 bits so that it cannot wrap round and pass the test. The
        // conversion drops these same faces, so their depth of 0 merely gives the sort a defined
        // value.
        if (!face.NumVertices || (uint64)face.VerticesStartIndex + face.NumVertices > buffer->VertexCount) {
            face.Depth = 0;
            continue;
        }
        float sum = 0.0f;
        for (uint32 v = 0; v < face.NumVertices; v++)
            sum += GL_ProjectPointDepth(&buffer->Vertices[face.VerticesStartIndex + v], &m);
        // The mean depth of the face's vertices, put back into 16.16 fixed point. Vertices at 2, 4
        // and 6 sum to 12, and 12 * 65536 / 3 is 262144, which is 4.0. The cast saturates, so
        // extreme depths stay at the ends of the range instead of overflowing.
        face.Depth = SaturateCast<int32>(sum * 65536.0f / face.NumVertices);
    }
    // The faces themselves keep the order they were added in, which their
    // vertex runs follow: sorting them in place would pair each with
    // another face's vertices at the next conversion. Stable, so faces of
    // equal depth keep that order too.
    FaceInfo* faces = buffer->Faces;
    std::stable_sort(order->begin(), order->end(), [faces](uint32 a, uint32 b) {
        return PolygonRenderer::FaceSortFunction(&faces[a], &faces[b]) < 0;
    });
}

// Clamped before the narrowing cast, which would otherwise turn 256 into 0 and make an opaque face
// vanish.
static uint8 FaceOpacity(const FaceInfo& face) {
    if (!Graphics::TextureBlend)
        return 255;
    int32 opacity = face.Blend.Opacity;
    return (uint8)(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
}

// Everything but the vertices that decides how a face is drawn.
static bool SameDrawSettings(const GL_VertexBufferFace& a, const GL_VertexBufferFace& b) {
    return a.Opacity == b.Opacity && a.BlendMode == b.BlendMode && a.DrawMode == b.DrawMode &&
        a.PrimitiveType == b.PrimitiveType && a.UseCulling == b.UseCulling && a.CullMode == b.CullMode &&
        a.UseMaterial == b.UseMaterial &&
        memcmp(a.MaterialSpecular, b.MaterialSpecular, sizeof a.MaterialSpecular) == 0 &&
        memcmp(a.MaterialAmbient, b.MaterialAmbient, sizeof a.MaterialAmbient) == 0 &&
        memcmp(a.MaterialDiffuse, b.MaterialDiffuse, sizeof a.MaterialDiffuse) == 0 &&
        a.MaterialTexture == b.MaterialTexture;
}

// The face's vertices as floats: y and z turned to GL's directions.
static void ConvertVertices(const VertexAttribute* in, uint32 count, uint32 flags, uint8 opacity,
    GL_VertexBufferEntry* out) {
    // Without smooth lighting the whole face takes the colour of its first vertex. This reads
    // in[0], so count must be at least 1; the caller has already dropped empty faces.
    float base[3] = {1.0f, 1.0f, 1.0f};
    bool smooth = (flags & DrawMode_SMOOTH_LIGHTING) != 0;
    if (!smooth)
        ColorUtils::SeparateRGB(in[0].Color, base);
    for (uint32 i = 0; i < count; i++) {
        const VertexAttribute& v = in[i];
        GL_VertexBufferEntry& e = out[i];
        e.X = v.Position.X / 65536.0f;
        e.Y = -v.Position.Y / 65536.0f;
        e.Z = -v.Position.Z / 65536.0f;
        e.U = v.UV.X / 65536.0f;
        e.V = v.UV.Y / 65536.0f;
        float rgb[3] = {base[0], base[1], base[2]};
        if (smooth)
            ColorUtils::SeparateRGB(v.Color, rgb);
        e.R = rgb[0];
        e.G = rgb[1];
        e.B = rgb[2];
        // Opacity is one value for the whole face and becomes the alpha of each vertex: 255 gives
        // 1.0 and 51 gives 0.2.
        e.A = opacity / 255.0f;
        e.NX = v.Normal.X / 65536.0f;
        e.NY = v.Normal.Y / 65536.0f;
        e.NZ = v.Normal.Z / 65536.0f;
    }
}

// Appends the face's indices to its chunk's list: a polygon as a fan of
// triangles (each its own face record), a line face as the segments of its
// outline, a point face as its points. Faces of too few vertices for their
// primitive draw nothing.
static void AddIndexedFaces(GL_VertexBuffer* record, GL_VertexBufferFace face) {
    // Indices count from the start of the face's chunk, not of the buffer, so each chunk has its
    // own list. The casts to 16 bits lose nothing, as the conversion never fills a chunk beyond
    // index 0xFFFF.
    std::vector<uint16>& list = record->VertexIndexList[face.Chunk];
    uint32 v = face.VertexIndex, n = face.NumVertices;
    face.FirstIndex = (uint32)list.size();
    if (face.PrimitiveType == GL_TRIANGLES) {
        // A quad starting at vertex 10 gives the triangles 10, 11, 12 and 10, 12, 13. Writing the
        // test as i + 1 < n keeps it correct for n of 0 or 1, where n - 1 or n - 2 could wrap.
        for (uint32 i = 1; i + 1 < n; i++) {
            GL_VertexBufferFace triangle = face;
            triangle.NumVertices = 3;
            triangle.FirstIndex = (uint32)list.size();
            triangle.IndexCount = 3;
            list.push_back((uint16)v);
            list.push_back((uint16)(v + i));
            list.push_back((uint16)(v + i + 1));
            record->Faces.push_back(triangle);
        }
        return;
    }
    if (face.PrimitiveType == GL_LINES) {
        if (n < 2)
            return;
        // With two vertices the closing segment would draw the same line a second time, so only
        // one is made. Four vertices give four segments, the last from 3 back to 0 through the
        // modulo.
        uint32 segments = n == 2 ? 1 : n;
        for (uint32 i = 0; i < segments; i++) {
            list.push_back((uint16)(v + i));
            list.push_back((uint16)(v + (i + 1) % n));
        }
    }
    else {
        for (uint32 i = 0; i < n; i++)
            list.push_back((uint16)(v + i));
    }
    face.IndexCount = (uint32)list.size() - face.FirstIndex;
    record->Faces.push_back(face);
}

// Rebuilds the record from the buffer. Chunks are kept and overwritten from the start, while the
// face records and index lists are made anew, with one index list for each chunk in use. With
// buildIndices off, each drawn face gets a single record and the lists stay empty.
void GLRenderer::GL_UpdateVertexBuffer(Scene3D* scene, VertexBuffer* buffer, uint32 drawMode, bool buildIndices) {
    GL_VertexBuffer* record = RecordOf(buffer);
    if (!record)
        return;
    std::vector<uint32> order;
    GL_PrepareVertexBufferUpdate(scene, buffer, drawMode, &order);

    size_t chunkSize = ChunkSize(record->Capacity);
    uint32 chunk = 0, chunkCount = 0;
    record->Faces.clear();
    record->VertexIndexList.clear();
    record->VertexIndexList.emplace_back();
    record->UseFaceBatching = buildIndices;
    bool havePrevious = false;
    GL_VertexBufferFace previous;

    for (uint32 i : order) {
        const FaceInfo& f = buffer->Faces[i];
        uint32 n = f.NumVertices;
        // A face whose vertices run past the buffer's, or past what one
        // chunk holds, is not drawn.
        if (n == 0 || (uint64)f.VerticesStartIndex + n > buffer->VertexCount || n > chunkSize)
            continue;
        if (IsSkipped(f))
            continue;
        uint8 opacity = FaceOpacity(f);
        // The modes of the face and of the draw are combined, so a bit set in either one applies.
        uint32 flags = f.DrawMode | drawMode;

        // A face is never split between chunks, because its indices can address only one. With
        // chunks of 65536 and 65534 vertices used, a triangle would need index 65536, so it starts
        // the next chunk and the last two places stay unused.
        if (chunkCount + n - 1 > GL_VertexIndexBufferMaxElements || chunkCount + n > chunkSize) {
            chunk++;
            // Chunks left over from an earlier, larger conversion are used again before a new one
            // is added.
            if (chunk >= record->Entries.size())
                record->Entries.emplace_back(chunkSize, GL_VertexBufferEntry());
            record->VertexIndexList.emplace_back();
            chunkCount = 0;
        }
        // Fetched anew for each face since the chunk may have changed. Adding chunks moves the
        // vector objects but not the vertex memory they own, so pointers already stored in earlier
        // faces stay valid.
        GL_VertexBufferEntry* data = record->Entries[chunk].data();
        ConvertVertices(&buffer->Vertices[f.VerticesStartIndex], n, flags, opacity, data + chunkCount);

        GL_VertexBufferFace face;
        // The material arrays of a face without a material must be zero, as SameDrawSettings
        // compares them whether or not UseMaterial is set.
        memset(&face, 0, sizeof face);
        face.NumVertices = n;
        face.VertexIndex = chunkCount;
        if (f.UseMaterial) {
            face.UseMaterial = true;
            memcpy(face.MaterialSpecular, f.MaterialSpecular, sizeof face.MaterialSpecular);
            memcpy(face.MaterialAmbient, f.MaterialAmbient, sizeof face.MaterialAmbient);
            memcpy(face.MaterialDiffuse, f.MaterialDiffuse, sizeof face.MaterialDiffuse);
            face.MaterialTexture = f.MaterialTexture;
        }
        face.Opacity = opacity;
        face.BlendMode = (uint8)f.Blend.Mode;
        // Bits outside the mask are dropped, so that faces differing only in those still share a
        // draw. The primitive is taken from the full flags on the next line.
        face.DrawMode = flags & 0x93;
        face.PrimitiveType = IndexedPrimitive(GL_GetPrimitiveType(flags));
        face.UseCulling = f.CullMode != FaceCull_None;
        // A face that is not culled gets GL_BACK, because GL_SetState passes this value to
        // glCullFace even while culling is off, and it has to be a valid one there.
        face.CullMode = f.CullMode == FaceCull_Front ? GL_FRONT : GL_BACK;
        face.Data = data;
        face.Chunk = chunk;

        if (buildIndices) {
            // Comparing each face with the one before is enough to know that all are equal. After
            // the first difference the flag stays off for the rest of the conversion.
            if (record->UseFaceBatching && havePrevious && !SameDrawSettings(face, previous))
                record->UseFaceBatching = false;
            previous = face;
            havePrevious = true;
            AddIndexedFaces(record, face);
        }
        else {
            record->Faces.push_back(face);
        }
        chunkCount += n;
    }
}

// ---------------------------------------------------------------------------
// Draw state

void GLRenderer::GL_UpdateStateFromFace(GL_State& s, GL_VertexBufferFace& f, Scene3D* scene, GLenum frontFace) {
    if ((f.DrawMode & DrawMode_FOG) && scene) {
        s.FogEquation = scene->Fog.Equation;
        s.FogStart = scene->Fog.Start;
        s.FogEnd = scene->Fog.End;
        s.FogSmoothness = scene->Fog.Smoothness;
        s.FogColor[0] = scene->FogColor[0];
        s.FogColor[1] = scene->FogColor[1];
        s.FogColor[2] = scene->FogColor[2];
        s.FogColor[3] = 1.0f;
        // The square of the density is what reaches the shader: 0.5 is sent as 0.25.
        s.FogDensity = scene->Fog.Density * scene->Fog.Density;
    }

    // Cleared first, or a face without a material would inherit the texture of the face before it.
    s.UseMaterial = s.UseTexture = s.UsePalette = false;
    s.Texture = NULL;
    if (f.UseMaterial) {
        s.UseMaterial = true;
        for (int i = 0; i < 4; i++) {
            // Material components are scaled so that 256 is full strength: 128 becomes 0.5.
            s.DiffuseColor[i] = f.MaterialDiffuse[i] / 256.0f;
            s.SpecularColor[i] = f.MaterialSpecular[i] / 256.0f;
            s.AmbientColor[i] = f.MaterialAmbient[i] / 256.0f;
        }
        if (f.DrawMode & DrawMode_TEXTURED) {
            s.Texture = f.MaterialTexture;
            s.UseTexture = s.Texture != NULL;
            // The palette is used only if the texture has one and palettes are switched on; the
            // shader variant chosen below depends on it.
            s.UsePalette = s.Texture && s.Texture->Paletted && Graphics::UsePalettes;
        }
    }
    else {
        // White in all three colours leaves the vertex colours to decide.
        for (int i = 0; i < 4; i++)
            s.DiffuseColor[i] = s.SpecularColor[i] = s.AmbientColor[i] = 1.0f;
    }
    if (!s.UseTexture)
        s.Texture = NULL;

    if (f.DrawMode & DrawMode_FOG) {
        GLShaderContainer* set = s.FogEquation == FogEquation_Exp ? ShaderFogExp : ShaderFogLinear;
        s.Shader = set->Get(s.UseTexture, s.UsePalette);
    }
    else {
        s.Shader = ShaderShape3D->Get(s.UseTexture);
    }

    s.CullEnabled = f.UseCulling;
    s.FrontFace = f.UseCulling ? frontFace : GL_CCW;
    s.CullFace = f.CullMode;
    // Translucent faces are tested against the depth buffer but do not write to it, so they do not
    // hide what is drawn behind them later.
    s.DepthMask = f.Opacity == 255;
    s.BlendMode = f.BlendMode;
    s.DrawMode = f.DrawMode;
    s.PrimitiveType = f.PrimitiveType;
    // Being part of the compared state, the chunk's pointer ends a run of faces when the chunk
    // changes. That is required, since the same index means another vertex in another chunk.
    s.VertexData = f.Data;
}

// Describes the 48-byte vertex of twelve floats: position at byte 0, texture coordinates at 12,
// colour at 20. Buffer 0 has to be bound, because only then does GL read the pointers as addresses
// in client memory and not as offsets into a buffer object.
void GLRenderer::GL_SetVertexAttribPointers(void* data) {
    const uint8* base = (const uint8*)data;
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, 0);
    GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_POSITION);
    GLCALL(VertexAttribPointer, (GLuint)GLShader::ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 48, (const void*)base);
    // Whether texture coordinates are supplied depends on CurrentShader, so GL_SetState selects
    // the shader before it calls this.
    if (CurrentShader && CurrentShader->LocTexCoord != -1) {
        GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
        GLCALL(VertexAttribPointer, (GLuint)GLShader::ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, 48,
            (const void*)(base + 12));
    }
    else {
        GLCALL(DisableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
    }
    GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_COLOR);
    GLCALL(VertexAttribPointer, (GLuint)GLShader::ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 48, (const void*)(base + 20));
}

void GLRenderer::GL_SetState(GL_State& s, Matrix4x4* projection, Matrix4x4* view) {
    // Uniforms belong to a program, so the matrices are sent again when the program changes. If it
    // does not change they are assumed to be set already, which DrawScene3D sees to before its
    // first draw.
    if (CurrentShader != s.Shader) {
        GL_UseShader(s.Shader);
        GL_SetProjectionMatrix(projection);
        GL_SetModelViewMatrix(view);
    }
    GLShader* shader = CurrentShader;
    GL_SetVertexAttribPointers(s.VertexData);
    GL_BindTexture(s.Texture);
    if (s.UsePalette)
        GL_PreparePaletteShader();
    if (s.Texture) {
        GLCALL(TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        GLCALL(TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    // A location of -1 means that this shader variant has no such uniform.
    if (shader->LocDiffuseColor != -1)
        GLCALL(Uniform4fv, shader->LocDiffuseColor, 1, (const GLfloat*)s.DiffuseColor);
    if (shader->LocSpecularColor != -1)
        GLCALL(Uniform4fv, shader->LocSpecularColor, 1, (const GLfloat*)s.SpecularColor);
    if (shader->LocAmbientColor != -1)
        GLCALL(Uniform4fv, shader->LocAmbientColor, 1, (const GLfloat*)s.AmbientColor);

    if (s.CullEnabled)
        GLCALL(Enable, GL_CULL_FACE);
    else
        GLCALL(Disable, GL_CULL_FACE);
    GLCALL(CullFace, s.CullFace);
    GLCALL(FrontFace, s.FrontFace);
    GLCALL(DepthMask, s.DepthMask ? GL_TRUE : GL_FALSE);
    GL_SetBlendFuncByMode(s.BlendMode);

    if (s.DrawMode & DrawMode_FOG) {
        GLCALL(Uniform4fv, shader->LocFogColor, 1, (const GLfloat*)s.FogColor);
        if (shader->LocFogLinearStart != -1)
            GLCALL(Uniform1f, shader->LocFogLinearStart, s.FogStart);
        if (shader->LocFogLinearEnd != -1)
            GLCALL(Uniform1f, shader->LocFogLinearEnd, s.FogEnd);
        if (shader->LocFogDensity != -1)
            GLCALL(Uniform1f, shader->LocFogDensity, s.FogDensity);
        // The table depends on the smoothness alone, so it is rebuilt only when that differs from
        // the value it was last built for. The upload below still happens each time, as another
        // program may be in use.
        if (s.FogSmoothness != FogSmoothness) {
            FogSmoothness = s.FogSmoothness;
            GL_BuildFogTable();
        }
        GLCALL(Uniform1fv, shader->LocFogTable, 256, (const GLfloat*)FogTable);
    }
}

void GLRenderer::GL_BuildFogTable() {
    float s = 1.0f - FogSmoothness;
    s = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    // Full smoothness would mean steps of no height and a division by zero below, so it gets a
    // plain ramp instead.
    if (s == 0.0f) {
        for (int i = 0; i < 256; i++)
            FogTable[i] = i / 255.0f;
        return;
    }
    float f = 0.0f;
    for (int i = 0; i < 256; i++) {
        float level = truncf(floorf(f) * s * 256.0f) / 256.0f;
        FogTable[i] = level < 0.0f ? 0.0f : level > 1.0f ? 1.0f : level;
        f = 0.003937008f * (1.0f / s) + f;
    }
}

// ---------------------------------------------------------------------------
// Drawing a scene

// The scene's view matrix moves the scene in the engine's directions (y
// up, z away from the camera), as the model matrices and the software
// back end take it, but the vertices reach GL with y and z turned
// (ConvertVertices). Turning the matrix the same way on both sides, F V F
// with F = diag(1, -1, -1, 1), applies it to the turned vertices as it
// would have applied to the unturned ones: a camera moved up or back moves
// the same way on both back ends. Read row by row, that negates every
// element whose row or column, but not both, is y or z.
static void ToGLDirections(Matrix4x4* view) {
    // Values[7], in row 1 and column 3, is multiplied by -1 * 1 and changes sign; Values[6], in
    // row 1 and column 2, is multiplied by -1 * -1 and stays.
    static const float sign[4] = {1.0f, -1.0f, -1.0f, 1.0f};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            view->Values[4 * r + c] *= sign[r] * sign[c];
}

static void DrawIndices(GL_State& state, const std::vector<uint16>& indices, Matrix4x4* projection,
    Matrix4x4* view) {
    GLRenderer::GL_SetState(state, projection, view);
    GLRenderer::GL_Submit(state.PrimitiveType, (int)indices.size(), indices.data());
}

// Converts the scene's buffer if it has changed, sets up matrices shared by all its faces, then
// draws either one batch per chunk or one batch per run of faces with equal state. At the end it
// puts back the state that other drawing relies on.
void GLRenderer::DrawScene3D(uint32 index, uint32 drawMode) {
    if (index >= Graphics::MAX_3D_SCENES)
        return;
    Scene3D& scene = Graphics::Scene3Ds[index];
    View* view = Graphics::CurrentView;
    GL_VertexBuffer* record = RecordOf(scene.Buffer);
    if (!scene.Initialized || !record || !view)
        return;
    GL_Flush();

    if (record->Changed) {
        GL_UpdateVertexBuffer(&scene, scene.Buffer, drawMode, true);
        record->Changed = false;
    }
    // Leaves before any draw state is set. The batched path below also reads Faces[0] and so needs
    // at least one face.
    if (record->Faces.empty())
        return;

    GL_Predraw(NULL);
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, 0);
    if (Graphics::SmoothFill)
        GLCALL(Enable, GL_POLYGON_SMOOTH);
    GLCALL(PointSize, scene.PointSize);

    Matrix4x4 projection, viewMatrix, shift;
    Matrix4x4::Copy(&projection, &scene.ProjectionMatrix);
    Matrix4x4::Copy(&viewMatrix, &scene.ViewMatrix);
    // The scene moves with the model-view translation relative to the
    // view, in units of the view's size.
    const float* mv = Graphics::ModelViewMatrix ? Graphics::ModelViewMatrix->Values : NULL;
    float dx = 0.0f, dy = 0.0f;
    if (mv && view->Width != 0.0f && view->Height != 0.0f) {
        // With a view 400 wide, a translation 100 beyond the view's X gives a shift of 0.25. A
        // view without width or height gets no shift, which avoids dividing by zero.
        dx = (mv[12] - view->X) / view->Width;
        dy = (mv[13] - view->Y) / view->Height;
    }
    bool intoTarget = view->UseDrawTarget && view->DrawTarget;
    Matrix4x4::Identity(&shift);
    Matrix4x4::Translate(&shift, &shift, dx, dy, 0.0f);
    // Drawing into a target is flipped vertically. A mirror image reverses the winding of every
    // face, which is why frontFace below changes along with it.
    if (intoTarget)
        Matrix4x4::Scale(&shift, &shift, 1.0f, -1.0f, 1.0f);
    Matrix4x4::Multiply(&projection, &shift, &projection);
    ToGLDirections(&viewMatrix);
    Matrix4x4::Transpose(&viewMatrix);

    // A shader and both matrices are set up front because GL_SetState sends the matrices only when
    // the shader changes. If the first face uses this very shader, these are the calls that supply
    // them.
    GL_UseShader(ShaderShape3D->Get(true));
    GL_SetProjectionMatrix(&projection);
    GL_SetModelViewMatrix(&viewMatrix);
    GLenum frontFace = intoTarget ? GL_CCW : GL_CW;
    SetDepthTesting(true);

    GL_State state;
    // The states are compared with memcmp, so padding bytes must hold known values too; hence the
    // memset here and the memcpy for saved.
    memset(&state, 0, sizeof state);
    if (record->UseFaceBatching) {
        GL_UpdateStateFromFace(state, record->Faces[0], &scene, frontFace);
        for (size_t i = 0; i < record->Entries.size() && i < record->VertexIndexList.size(); i++) {
            if (record->VertexIndexList[i].empty())
                continue;
            // The state of the first face holds for all of them except for the vertex pointer,
            // which is set to each chunk in turn.
            state.VertexData = record->Entries[i].data();
            DrawIndices(state, record->VertexIndexList[i], &projection, &viewMatrix);
        }
    }
    else {
        GL_Scene3DBatch batch;
        GL_State saved;
        memset(&saved, 0, sizeof saved);
        for (size_t j = 0; j < record->Faces.size(); j++) {
            GL_VertexBufferFace& face = record->Faces[j];
            GL_UpdateStateFromFace(state, face, &scene, frontFace);
            // When the state changes, the indices gathered so far are drawn with the saved state
            // they belong to, before the new state replaces it. Face order is kept, so
            // depth-sorted faces are still drawn in sorted order.
            if (j == 0 || memcmp(&state, &saved, sizeof state) != 0) {
                if (batch.Active) {
                    DrawIndices(saved, batch.Indices, &projection, &viewMatrix);
                    batch.Indices.clear();
                }
                memcpy(&saved, &state, sizeof state);
            }
            const std::vector<uint16>& list = record->VertexIndexList[face.Chunk];
            batch.Indices.insert(batch.Indices.end(), list.begin() + face.FirstIndex,
                list.begin() + face.FirstIndex + face.IndexCount);
            batch.Active = true;
        }
        // The last run has no following face to trigger its draw.
        if (batch.Active)
            DrawIndices(saved, batch.Indices, &projection, &viewMatrix);
    }

    GL_Predraw(NULL);
    if (Graphics::SmoothFill)
        GLCALL(Disable, GL_POLYGON_SMOOTH);
    GLCALL(PointSize, 1.0f);
    GLCALL(Disable, GL_CULL_FACE);
    // Depth writes must be back on after translucent faces, as glClear leaves the depth buffer
    // alone while the mask is off.
    GLCALL(DepthMask, GL_TRUE);
    GLCALL(FrontFace, GL_CCW);
    GLCALL(DisableVertexAttribArray, (GLuint)GLShader::ATTRIB_COLOR);
    GL_RestoreBlendMode();
    SetDepthTesting(Graphics::UseDepthTesting);
}
