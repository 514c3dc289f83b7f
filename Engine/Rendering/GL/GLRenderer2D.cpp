// The OpenGL back end's 2D drawing: shapes, textures and sprites, appended
// to one batch of vertices that GL_Flush draws; the shape and sprite frame
// buffers; the matrix and colour uniforms with their caches.

#include <Engine/Rendering/GL/GLRenderer.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/GL/GLShader.h>
#include <Engine/Rendering/GL/GLShaderContainer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>

#include <vector>

namespace {

// One batched vertex: the position after the model-view matrix, and the
// texture coordinates (unused by untextured batches).
struct BatchVertex {
    float X, Y, Z;
    float U, V;
};

// What a run of draws must share to be one draw call.
struct BatchKey {
    GLenum Primitive; // GL_TRIANGLES or GL_LINES
    struct Texture* Texture; // null for shapes
    bool Palette;     // the texture is drawn through the palette
    bool Smooth;      // GL_POLYGON_SMOOTH around fills
    float Color[4];   // "u_color"
    Matrix4x4 Projection;
};

bool operator==(const BatchKey& a, const BatchKey& b) {
    return a.Primitive == b.Primitive && a.Texture == b.Texture && a.Palette == b.Palette && a.Smooth == b.Smooth &&
        memcmp(a.Color, b.Color, sizeof a.Color) == 0 &&
        memcmp(a.Projection.Values, b.Projection.Values, sizeof a.Projection.Values) == 0;
}

// The vertices of one batch are addressed by 16-bit indices; a draw that
// would pass that many starts the next batch.
const size_t MAX_BATCH_VERTICES = 0x10000;

std::vector<BatchVertex> BatchVertices;
std::vector<uint16> BatchIndices;
BatchKey Batch;
bool BatchOpen = false;

const float White[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// cos and sin of every whole degree from 0 to 360, taken in double
// precision; 0 and 360 both appear, so a rim is closed.
struct UnitCircle {
    float Points[361][2];
    UnitCircle() {
        for (int i = 0; i <= 360; i++) {
            double angle = i * M_PI / 180.0;
            Points[i][0] = (float)cos(angle);
            Points[i][1] = (float)sin(angle);
        }
    }
};
const UnitCircle Circle;

// Where a draw writes: its vertices, and its indices, which count from
// Base, the batch index of its first vertex.
struct Room {
    BatchVertex* Vertices;
    uint16* Indices;
    uint16 Base;
};

// Room for a draw that needs `key`; the batch so far is drawn first when
// it needed something else or is full.
Room Reserve(GLenum primitive, Texture* texture, const float color[4], bool smooth, size_t vertices,
    size_t indices) {
    BatchKey key;
    memset(&key, 0, sizeof key);
    key.Primitive = primitive;
    key.Texture = texture;
    key.Palette = texture && texture->Paletted && Graphics::UsePalettes;
    key.Smooth = smooth;
    memcpy(key.Color, color, sizeof key.Color);
    Matrix4x4::Copy(&key.Projection, GLRenderer::GL_GetProjectionMatrix());

    if (BatchOpen && (!(key == Batch) || BatchVertices.size() + vertices > MAX_BATCH_VERTICES))
        GLRenderer::GL_Flush();
    if (!BatchOpen) {
        Batch = key;
        BatchOpen = true;
    }
    size_t firstVertex = BatchVertices.size(), firstIndex = BatchIndices.size();
    BatchVertices.resize(firstVertex + vertices);
    BatchIndices.resize(firstIndex + indices);
    return {&BatchVertices[firstVertex], &BatchIndices[firstIndex], (uint16)firstVertex};
}

// Vertices move by the model-view matrix here, so that draws under
// different transforms still share a batch. The front end's stack only
// translates, rotates and scales, so the matrix is affine.
struct Placer {
    const float* M;
    float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Placer() { M = Graphics::ModelViewMatrix ? Graphics::ModelViewMatrix->Values : Identity; }
    void Place(BatchVertex* v, float x, float y, float u = 0.0f, float w = 0.0f) const {
        v->X = M[0] * x + M[4] * y + M[12];
        v->Y = M[1] * x + M[5] * y + M[13];
        v->Z = M[2] * x + M[6] * y + M[14];
        v->U = u;
        v->V = w;
    }
};

// A quad of corners top-left, top-right, bottom-left, bottom-right (the
// strip order) as the two triangles the strip would make.
void PushQuad(Texture* texture, const float color[4], bool smooth, const float corners[4][4]) {
    Room room = Reserve(GL_TRIANGLES, texture, color, smooth, 4, 6);
    Placer placer;
    for (int i = 0; i < 4; i++)
        placer.Place(&room.Vertices[i], corners[i][0], corners[i][1], corners[i][2], corners[i][3]);
    static const uint16 order[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; i++)
        room.Indices[i] = (uint16)(room.Base + order[i]);
}

// The rim of an ellipse centred at (cx, cy) through every whole degree, as
// lines or as a fan of triangles from the centre (the last vertex).
void PushEllipse(float cx, float cy, float rx, float ry, bool fill) {
    Placer placer;
    Room room = fill ? Reserve(GL_TRIANGLES, NULL, Graphics::BlendColors, Graphics::SmoothFill, 362, 360 * 3)
                     : Reserve(GL_LINES, NULL, Graphics::BlendColors, false, 361, 360 * 2);
    for (int i = 0; i <= 360; i++)
        placer.Place(&room.Vertices[i], cx + rx * Circle.Points[i][0], cy + ry * Circle.Points[i][1]);
    uint16* index = room.Indices;
    uint16 base = room.Base;
    if (fill) {
        placer.Place(&room.Vertices[361], cx, cy);
        for (int i = 0; i < 360; i++, index += 3) {
            index[0] = (uint16)(base + 361);
            index[1] = (uint16)(base + i);
            index[2] = (uint16)(base + i + 1);
        }
        return;
    }
    for (int i = 0; i < 360; i++, index += 2) {
        index[0] = (uint16)(base + i);
        index[1] = (uint16)(base + i + 1);
    }
}

// Vertices used once each, in order.
Room PushSequence(GLenum primitive, bool smooth, size_t count) {
    Room room = Reserve(primitive, NULL, Graphics::BlendColors, smooth, count, count);
    for (size_t i = 0; i < count; i++)
        room.Indices[i] = (uint16)(room.Base + i);
    return room;
}

// The colour a texture is drawn with: its own colours unless texture
// blending is on, when the draw colour multiplies it.
const float* TextureColor() {
    return Graphics::TextureBlend ? Graphics::BlendColors : White;
}

} // namespace

// ---------------------------------------------------------------------------
// The batch

void GLRenderer::GL_Submit(GLenum mode, int count, const uint16* indices) {
    if (count <= 0)
        return;
    if (indices)
        GLCALL(DrawElements, mode, count, GL_UNSIGNED_SHORT, (const void*)indices);
    else
        GLCALL(DrawArrays, mode, 0, count);
    FrameDrawCalls++;
    GL_NoteDraw();
}

void GLRenderer::GL_Flush() {
    if (!BatchOpen)
        return;
    BatchOpen = false;
    if (BatchVertices.empty() || !Context) {
        BatchVertices.clear();
        BatchIndices.clear();
        return;
    }

    GL_SetTexture(Batch.Texture, Batch.Palette);
    // A premultiplied texture takes the draw colour premultiplied too, so
    // that an opacity scales all four of its channels.
    bool premultiplied = Batch.Texture && GL_TextureIsPremultiplied(Batch.Texture);
    float color[4] = {Batch.Color[0], Batch.Color[1], Batch.Color[2], Batch.Color[3]};
    if (premultiplied) {
        for (int i = 0; i < 3; i++)
            color[i] *= color[3];
    }
    GLShader* shader = CurrentShader;
    if (shader && memcmp(shader->CachedBlendColors, color, sizeof color) != 0) {
        memcpy(shader->CachedBlendColors, color, sizeof color);
        GLCALL(Uniform4f, shader->LocColor, color[0], color[1], color[2], color[3]);
    }
    Matrix4x4 identity;
    Matrix4x4::Identity(&identity);
    GL_SetProjectionMatrix(&Batch.Projection);
    GL_SetModelViewMatrix(&identity);

    const BatchVertex* first = BatchVertices.data();
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, 0);
    GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_POSITION);
    GLCALL(VertexAttribPointer, (GLuint)GLShader::ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE,
        (GLsizei)sizeof(BatchVertex), (const void*)&first->X);
    if (Batch.Texture) {
        GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
        GLCALL(VertexAttribPointer, (GLuint)GLShader::ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE,
            (GLsizei)sizeof(BatchVertex), (const void*)&first->U);
    }
    else {
        GLCALL(DisableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
    }
    GLCALL(DisableVertexAttribArray, (GLuint)GLShader::ATTRIB_COLOR);

    // Where every fragment that is kept is opaque, blending writes the
    // source's own bytes; with blending off the rasterizer writes the same
    // without reading the target first, which a software one pays for on
    // every pixel. Smoothed edges and lines (always smoothed) have partial
    // coverage and keep blending.
    bool opaque = Batch.Primitive == GL_TRIANGLES && !Batch.Smooth && Batch.Color[3] == 1.0f &&
        (!Batch.Texture || (!Batch.Palette && GL_TextureIsCutOut(Batch.Texture))) && GL_BlendKeepsOpaqueSource();
    if (Batch.Smooth)
        GLCALL(Enable, GL_POLYGON_SMOOTH);
    if (opaque)
        GLCALL(Disable, GL_BLEND);
    if (premultiplied)
        GL_SetPremultipliedSource(true);
    GL_Submit(Batch.Primitive, (int)BatchIndices.size(), BatchIndices.data());
    if (premultiplied)
        GL_SetPremultipliedSource(false);
    if (opaque)
        GLCALL(Enable, GL_BLEND);
    if (Batch.Smooth)
        GLCALL(Disable, GL_POLYGON_SMOOTH);
    BatchVertices.clear();
    BatchIndices.clear();
}

// ---------------------------------------------------------------------------
// Uniforms shared with 3D

// The cache of one matrix uniform: sent only when it changes.
static void SendMatrix(Matrix4x4** cache, int32 location, Matrix4x4* matrix) {
    if (Matrix4x4::Equals(*cache, matrix))
        return;
    if (!matrix)
        return;
    if (!*cache)
        *cache = Matrix4x4::Create();
    Matrix4x4::Copy(*cache, matrix);
    GLCALL(UniformMatrix4fv, location, 1, GL_FALSE, (const GLfloat*)(*cache)->Values);
}

void GLRenderer::GL_SetProjectionMatrix(Matrix4x4* matrix) {
    if (CurrentShader)
        SendMatrix(&CurrentShader->CachedProjectionMatrix, CurrentShader->LocProjectionMatrix, matrix);
}

void GLRenderer::GL_SetModelViewMatrix(Matrix4x4* matrix) {
    if (CurrentShader)
        SendMatrix(&CurrentShader->CachedModelViewMatrix, CurrentShader->LocModelViewMatrix, matrix);
}

void GLRenderer::GL_Predraw(Texture* texture) {
    GL_SetTexture(texture);
    GLShader* shader = CurrentShader;
    if (shader && memcmp(shader->CachedBlendColors, Graphics::BlendColors, sizeof shader->CachedBlendColors) != 0) {
        memcpy(shader->CachedBlendColors, Graphics::BlendColors, sizeof shader->CachedBlendColors);
        GLCALL(Uniform4f, shader->LocColor, Graphics::BlendColors[0], Graphics::BlendColors[1],
            Graphics::BlendColors[2], Graphics::BlendColors[3]);
    }
    GL_SetProjectionMatrix(GL_GetProjectionMatrix());
    GL_SetModelViewMatrix(Graphics::ModelViewMatrix);
}

// ---------------------------------------------------------------------------
// Shape buffers

void GLRenderer::GL_MakeShapeBuffers() {
    static const float square[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    float fill[362 * 3] = {0.0f, 0.0f, 0.0f};
    float stroke[361 * 3];
    for (int i = 0; i <= 360; i++) {
        float* f = &fill[(i + 1) * 3];
        float* s = &stroke[i * 3];
        f[0] = s[0] = Circle.Points[i][0];
        f[1] = s[1] = Circle.Points[i][1];
        f[2] = s[2] = 0.0f;
    }
    struct {
        uint32* Name;
        const float* Data;
        size_t Bytes;
    } buffers[3] = {
        {&BufferSquareFill, square, sizeof square},
        {&BufferCircleFill, fill, sizeof fill},
        {&BufferCircleStroke, stroke, sizeof stroke},
    };
    for (auto& buffer : buffers) {
        GLCALL(GenBuffers, 1, (GLuint*)buffer.Name);
        GLCALL(BindBuffer, GL_ARRAY_BUFFER, *buffer.Name);
        GLCALL(BufferData, GL_ARRAY_BUFFER, (GLsizeiptr)buffer.Bytes, (const void*)buffer.Data, GL_STATIC_DRAW);
    }
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------
// Shapes, in the draw colour

void GLRenderer::StrokeLine(float x1, float y1, float x2, float y2) {
    BatchVertex* v = PushSequence(GL_LINES, false, 2).Vertices;
    Placer placer;
    placer.Place(&v[0], x1, y1);
    placer.Place(&v[1], x2, y2);
}

// The line width is SetLineWidth's; thickness is not used.
void GLRenderer::StrokeCircle(float x, float y, float radius, float thickness) {
    PushEllipse(x, y, radius, radius, false);
}

void GLRenderer::StrokeEllipse(float x, float y, float width, float height) {
    PushEllipse(x + width / 2.0f, y + height / 2.0f, width / 2.0f, height / 2.0f, false);
}

// Four separate lines, so each corner is drawn twice.
void GLRenderer::StrokeRectangle(float x, float y, float width, float height) {
    StrokeLine(x, y, x + width, y);
    StrokeLine(x, y + height, x + width, y + height);
    StrokeLine(x, y, x, y + height);
    StrokeLine(x + width, y, x + width, y + height);
}

void GLRenderer::FillCircle(float x, float y, float radius) {
    PushEllipse(x, y, radius, radius, true);
}

void GLRenderer::FillEllipse(float x, float y, float width, float height) {
    PushEllipse(x + width / 2.0f, y + height / 2.0f, width / 2.0f, height / 2.0f, true);
}

void GLRenderer::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    BatchVertex* v = PushSequence(GL_TRIANGLES, Graphics::SmoothFill, 3).Vertices;
    Placer placer;
    placer.Place(&v[0], x1, y1);
    placer.Place(&v[1], x2, y2);
    placer.Place(&v[2], x3, y3);
}

void GLRenderer::FillRectangle(float x, float y, float width, float height) {
    const float corners[4][4] = {
        {x, y, 0, 0}, {x + width, y, 0, 0}, {x, y + height, 0, 0}, {x + width, y + height, 0, 0}};
    PushQuad(NULL, Graphics::BlendColors, Graphics::SmoothFill, corners);
}

// ---------------------------------------------------------------------------
// Textures and sprites

// Only textures with a copy in GL can be drawn; a null texture or one kept
// on the CPU alone draws nothing.
static bool Drawable(Texture* texture) {
    return texture && texture->DriverData && texture->Width && texture->Height;
}

void GLRenderer::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
    float h) {
    float rs = RetinaScale;
    GL_DrawTexture(texture, sx, sy, sw, sh, x * rs, y * rs, w * rs, h * rs);
}

void GLRenderer::GL_DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
    float h) {
    if (!Drawable(texture))
        return;
    // A negative sx stands for the whole texture.
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (sx >= 0.0f) {
        float tw = (float)texture->Width, th = (float)texture->Height;
        u0 = sx / tw;
        v0 = sy / th;
        u1 = (sx + sw) / tw;
        v1 = (sy + sh) / th;
    }
    const float corners[4][4] = {{x, y, u0, v0}, {x + w, y, u1, v0}, {x, y + h, u0, v1}, {x + w, y + h, u1, v1}};
    PushQuad(texture, TextureColor(), false, corners);
}

Texture* GLRenderer::GL_GetFrameSheet(ISprite* sprite, const AnimFrame& frame) {
    if (!sprite || frame.SheetNumber < 0 || (size_t)frame.SheetNumber >= sprite->Spritesheets.size())
        return NULL;
    return sprite->Spritesheets[frame.SheetNumber];
}

// Variant k of a frame's block: flipped in x for k = 1, 3, in y for 2, 3.
static void MakeFrameVariant(const AnimFrame& frame, Texture* sheet, int variant, float out[16]) {
    float tw = sheet && sheet->Width ? (float)sheet->Width : 1.0f;
    float th = sheet && sheet->Height ? (float)sheet->Height : 1.0f;
    float fx = (variant & 1) ? -1.0f : 1.0f;
    float fy = (variant & 2) ? -1.0f : 1.0f;
    float left = fx * frame.OffsetX, right = fx * (frame.OffsetX + frame.Width);
    float top = fy * frame.OffsetY, bottom = fy * (frame.OffsetY + frame.Height);
    float u0 = frame.X / tw, u1 = (frame.X + frame.Width) / tw;
    float v0 = frame.Y / th, v1 = (frame.Y + frame.Height) / th;
    const float vertices[16] = {left, top, u0, v0, right, top, u1, v0, left, bottom, u0, v1, right, bottom, u1, v1};
    memcpy(out, vertices, sizeof vertices);
}

void GLRenderer::GL_MakeFrameBlock(const AnimFrame& frame, Texture* sheet, float block[64]) {
    for (int variant = 0; variant < 4; variant++)
        MakeFrameVariant(frame, sheet, variant, block + variant * 16);
}

void GLRenderer::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
    float scaleW, float scaleH, float rotation, uint32 paletteID) {
    if (Graphics::SpriteRangeCheck(sprite, animation, frame))
        return;
    const AnimFrame& f = sprite->Animations[animation].Frames[frame];
    Texture* sheet = GL_GetFrameSheet(sprite, f);
    if (!Drawable(sheet))
        return;
    float variant[16];
    MakeFrameVariant(f, sheet, (flipX ? 1 : 0) + (flipY ? 2 : 0), variant);
    float corners[4][4];
    for (int i = 0; i < 4; i++) {
        corners[i][0] = x + variant[i * 4 + 0];
        corners[i][1] = y + variant[i * 4 + 1];
        corners[i][2] = variant[i * 4 + 2];
        corners[i][3] = variant[i * 4 + 3];
    }
    PushQuad(sheet, TextureColor(), false, corners);
}

void GLRenderer::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
    int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID) {
    if (Graphics::SpriteRangeCheck(sprite, animation, frame))
        return;
    const AnimFrame& f = sprite->Animations[animation].Frames[frame];
    if (sx < 0 || sy < 0 || sx >= f.Width || sy >= f.Height)
        return;
    if (sw >= f.Width - sx)
        sw = f.Width - sx;
    if (sh >= f.Height - sy)
        sh = f.Height - sy;
    if (sw <= 0 || sh <= 0)
        return;
    int fx = flipX ? -1 : 1, fy = flipY ? -1 : 1;
    DrawTexture(GL_GetFrameSheet(sprite, f), (float)(f.X + sx), (float)(f.Y + sy), (float)sw, (float)sh,
        (float)(x + fx * (sx + f.OffsetX)), (float)(y + fy * (sy + f.OffsetY)), (float)(fx * sw), (float)(fy * sh));
}

void GLRenderer::MakeFrameBufferID(ISprite* sprite) {
    if (!sprite)
        return;
    // Sized by the frames that are there, so that no block lands past the
    // buffer whatever the sprite's frame count says.
    size_t frames = 0;
    for (const Animation& animation : sprite->Animations)
        frames += animation.Frames.size();
    if (frames == 0)
        return;
    GL_Flush();
    if (!sprite->ID)
        GLCALL(GenBuffers, 1, (GLuint*)&sprite->ID);
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, sprite->ID);
    GLCALL(BufferData, GL_ARRAY_BUFFER, (GLsizeiptr)(frames * 256), (const void*)NULL, GL_STATIC_DRAW);
    int32 offset = 0;
    for (Animation& animation : sprite->Animations) {
        for (AnimFrame& frame : animation.Frames) {
            Texture* sheet = GL_GetFrameSheet(sprite, frame);
            if (!sheet)
                continue;
            float block[64];
            GL_MakeFrameBlock(frame, sheet, block);
            GLCALL(BufferSubData, GL_ARRAY_BUFFER, (GLintptr)offset, (GLsizeiptr)sizeof block, (const void*)block);
            frame.BufferOffset = offset; // the frame's ID stays what its file says
            offset += 256;
        }
    }
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, 0);
}

void GLRenderer::DeleteFrameBufferID(ISprite* sprite) {
    if (!sprite || !sprite->ID)
        return;
    GL_Flush();
    GLCALL(DeleteBuffers, 1, (const GLuint*)&sprite->ID);
    sprite->ID = 0;
}

uint32 GLRenderer::CreateTexturedShapeBuffer(float* vertices, int count) {
    if (!vertices || count <= 0)
        return 0;
    GL_Flush();
    GLuint buffer = 0;
    GLCALL(GenBuffers, 1, &buffer);
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, buffer);
    GLCALL(BufferData, GL_ARRAY_BUFFER, (GLsizeiptr)count * 20, (const void*)vertices, GL_STATIC_DRAW);
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, 0);
    return buffer;
}

void GLRenderer::DrawTexturedShapeBuffer(Texture* texture, uint32 buffer, int count) {
    GL_Flush();
    GL_Predraw(texture);
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, buffer);
    GLCALL(VertexAttribPointer, (GLuint)GLShader::ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 20, (const void*)0);
    GLCALL(VertexAttribPointer, (GLuint)GLShader::ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, 20, (const void*)12);
    GL_Submit(GL_TRIANGLES, count, NULL);
    GLCALL(BindBuffer, GL_ARRAY_BUFFER, 0);
}
