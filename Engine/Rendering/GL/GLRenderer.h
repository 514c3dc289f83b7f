#ifndef ENGINE_RENDERING_GL_GLRENDERER_H
#define ENGINE_RENDERING_GL_GLRENDERER_H

// The OpenGL 2.1 back end. SetGraphicsFunctions fills the back-end table
// with its operations; the GL_ functions are its own, public so that tests
// reach them.
//
// 2D draws are batched: each one appends its vertices, already moved by the
// model-view matrix, to one CPU-side buffer, and GL_Flush draws the buffer
// in one call whenever what the next draw needs differs (texture, colour,
// projection, primitive, smoothing) and before any other slot touches GL
// state. Every glDraw* call of the back end goes through GL_Submit, which
// counts them per frame.
//
// What this back end leaves out: the tint, stencil, scale and rotation
// arguments of its 2D draws (scripts rotate and scale through the
// transform stack), the thickness of circle strokes, and lighting of 3D
// faces (normals are not passed to the programs).

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/GL/GLApi.h>
#include <Engine/Rendering/GraphicsFunctions.h>

#include <vector>

class GLShader;
class GLShaderContainer;
class ISprite;
class Matrix4x4;
class VertexBuffer;
struct AnimFrame;
struct GL_VertexBuffer;
struct GL_VertexBufferFace;
struct GL_State;
struct Texture;

// The back end's record in Texture::DriverData.
struct GLTextureData {
    uint32 TextureID; // plane Y of YUV formats
    uint32 TextureU;  // YV12 and IYUV only
    uint32 TextureV;
    bool YUV;
    bool Framebuffer; // a draw target with FBO and RBO
    uint32 FBO;
    uint32 RBO; // depth
    GLenum TextureTarget;
    GLenum TextureStorageFormat;
    GLenum PixelDataFormat;
    GLenum PixelDataType;
    // A draw target's colour and depth storage, of StorageWidth x
    // StorageHeight pixels, is made at its first use: a scene makes one
    // for each of its views at start-up, and most are never drawn into.
    bool StoragePending;
    int32 StorageWidth;
    int32 StorageHeight;
    bool Nearest; // sampled without interpolation
    // Every texel's alpha is 0 or 255. Known only from uploads: false until
    // one covers the whole texture, and always false for draw targets.
    bool AlphaIsBinary;
};

class GLRenderer {
public:
    static SDL_GLContext Context;
    static GLShader* CurrentShader; // the program in use
    static GLShaderContainer* ShaderShape;
    static GLShaderContainer* ShaderShape3D;
    static GLShaderContainer* ShaderFogLinear;
    static GLShaderContainer* ShaderFogExp;
    static GLShaderContainer* ShaderYUV;
    static int32 DefaultFramebuffer; // bound when Init ran; restored for the window
    static int32 DefaultRenderbuffer;
    static uint32 BufferCircleFill;
    static uint32 BufferCircleStroke;
    static uint32 BufferSquareFill;

    static float RetinaScale; // drawable pixels per window point
    // Smoothness the fog table was built for (-1 before the first fog
    // face) and the table.
    static float FogSmoothness;
    static float FogTable[256];

    // glDraw* calls since the last Present, and in the frame it showed.
    static uint32 FrameDrawCalls;
    static uint32 LastFrameDrawCalls;

    static void SetGraphicsFunctions();

    // The operations of the back-end table. Beyond what the table says:
    //  - UseShader takes programs of this back end only, and ignores
    //    anything else;
    //  - Clear clears the colour, and the depth unless nothing has written
    //    it since it was last cleared whole;
    //  - ReadFramebuffer reads the window's top-left width x height pixels,
    //    top row first, and a draw target's rows in GL's order, bottom row
    //    first;
    //  - DrawTexture with a negative destination width or height mirrors
    //    the texture;
    //  - DrawSpritePart of a part that starts outside the frame, or has no
    //    width or height left inside it, draws nothing.
    GRAPHICS_OPERATIONS
    // The slots it leaves empty: texture palettes, the 3D scene bind (the
    // front end records the bound scene) and the stencil.
    static constexpr GraphicsSlotIndex EmptySlots[] = {GraphicsSlot_SetTexturePalette, GraphicsSlot_BindScene3D,
        GraphicsSlot_SetStencilEnabled, GraphicsSlot_IsStencilEnabled, GraphicsSlot_SetStencilTestFunc,
        GraphicsSlot_SetStencilPassFunc, GraphicsSlot_SetStencilFailFunc, GraphicsSlot_SetStencilValue,
        GraphicsSlot_SetStencilMask, GraphicsSlot_ClearStencil};

    // ---- context, frames, state

    static GLenum GL_GetBlendFactorFromZavelEnum(int factor);
    // The blend functions of a 3D face's blend mode.
    static void GL_SetBlendFuncByMode(int blendMode);
    // The factors last given through SetBlendMode, after 3D faces.
    static void GL_RestoreBlendMode();
    static void GL_UseShader(GLShader* shader);
    static void GL_BindTexture(Texture* texture);
    // Makes a draw target's pending storage (binding it on unit 0).
    static void GL_MakePendingStorage(Texture* texture);
    // Forgets which texture is bound, after a bind made elsewhere.
    static void GL_InvalidateTextureBinding();
    // A draw of it writes each pixel's colour whole or not at all: nearest
    // sampling of texels whose alpha is 0 or 255.
    static bool GL_TextureIsCutOut(Texture* texture);
    // A draw target: blending into one that starts transparent black leaves
    // its colours premultiplied by their alpha, and it is drawn so.
    static bool GL_TextureIsPremultiplied(Texture* texture);
    // The 2D blend factors for a premultiplied source, or back.
    static void GL_SetPremultipliedSource(bool premultiplied);
    // The 2D blend factors give an opaque fragment's own colour and alpha,
    // so that opaque fragments may be written with blending off.
    static bool GL_BlendKeepsOpaqueSource();
    // Picks the 2D program for the texture (or none) and binds it.
    static void GL_SetTexture(Texture* texture);
    static void GL_SetTexture(Texture* texture, bool palette);
    static void GL_PreparePaletteShader();
    // The projection that draws read now: the current view's, or while no
    // view with matrices is current, the back end's own, which follows the
    // viewport (viewport pixels, y down into the window, y up into a draw
    // target, so that a target's first row is its top).
    static Matrix4x4* GL_GetProjectionMatrix();

    // ---- 2D drawing

    static void GL_MakeShapeBuffers();
    static void GL_SetProjectionMatrix(Matrix4x4* matrix);
    static void GL_SetModelViewMatrix(Matrix4x4* matrix);
    static void GL_Predraw(Texture* texture);
    static void GL_DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
        float h);
    // The 256-byte block of a frame: four flip variants (flipX + 2 x
    // flipY) of four vertices (x, y, u, v) in strip order top-left,
    // top-right, bottom-left, bottom-right.
    static void GL_MakeFrameBlock(const AnimFrame& frame, Texture* sheet, float block[64]);
    // The frame's sheet, or null when its sheet number is outside the
    // sprite.
    static Texture* GL_GetFrameSheet(ISprite* sprite, const AnimFrame& frame);
    static uint32 CreateTexturedShapeBuffer(float* vertices, int count);
    static void DrawTexturedShapeBuffer(Texture* texture, uint32 buffer, int count);

    // Draws what the 2D batch holds, if anything.
    static void GL_Flush();
    // Every glDrawArrays (indices null) and glDrawElements of the back end.
    static void GL_Submit(GLenum mode, int count, const uint16* indices);
    // After a draw: the depth buffer it may have written needs clearing.
    static void GL_NoteDraw();

    // ---- 3D drawing

    static GLenum GL_GetPrimitiveType(uint32 drawMode);
    static float GL_ProjectPointDepth(const struct VertexAttribute* vertex, Matrix4x4* m);
    static void GL_ReallocVertexBuffer(GL_VertexBuffer* buffer, uint32 capacity);
    // Each face's first vertex, and the order the faces are drawn in: as
    // added, or farthest first when translucent faces are depth tested.
    static void GL_PrepareVertexBufferUpdate(class Scene3D* scene, VertexBuffer* buffer, uint32 drawMode,
        std::vector<uint32>* order);
    // Converts the buffer's faces into the record's chunks, faces and
    // index lists.
    static void GL_UpdateVertexBuffer(class Scene3D* scene, VertexBuffer* buffer, uint32 drawMode,
        bool buildIndices);
    static void GL_UpdateStateFromFace(GL_State& state, GL_VertexBufferFace& face, class Scene3D* scene,
        GLenum frontFace);
    static void GL_SetState(GL_State& state, Matrix4x4* projection, Matrix4x4* view);
    static void GL_SetVertexAttribPointers(void* data);
    static void GL_BuildFogTable();
};

#endif /* ENGINE_RENDERING_GL_GLRENDERER_H */
