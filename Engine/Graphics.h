#ifndef ENGINE_GRAPHICS_H
#define ENGINE_GRAPHICS_H

// The drawing front end. Every drawing call of the engine and the scripts
// comes here; Graphics holds all drawing state (draw target, viewport and
// clip, blend and tint, palettes, the model-view and state stacks, the
// texture list and the sprite-sheet cache) and reaches the renderer only
// through the back-end table that GfxFunctions points at: Internal, the
// hardware back end's (OpenGL or SDL2), or, between SoftwareStart and
// SoftwareEnd, the software renderer's.
//
// Operations on a texture made by the hardware back end always reach that
// back end, even during a software pass: its copy of the pixels lives
// there. Textures made in CPU-only mode (the software table active, or
// NoInternalTextures set) never reach a back end.

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/BlendState.h>
#include <Engine/Rendering/GraphicsFunctions.h>
#include <Engine/Rendering/GraphicsState.h>
#include <Engine/Rendering/Scene3D.h>
#include <Engine/Utilities/HashMap.h>

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

class ISprite;
class Matrix4x4;
struct ObjFunction;
struct SceneLayer;
class TextureReference;
class VertexBuffer;
struct Texture;
struct VertexAttribute;
struct View;

// A point projected to viewport pixels, with its depth.
struct ProjectedPoint {
    float X, Y, Z;
};

class Graphics {
public:
    enum {
        MAX_MATRIX_STACK = 256, // the base matrix included
        MAX_STATE_STACK = 256,
        PALETTE_COUNT = 256,
        PALETTE_SIZE = 256,
        PALETTE_INDEX_LINES = 4096,
        MAX_3D_SCENES = 32,
        MAX_VERTEX_BUFFERS = 2048,
    };
    static constexpr uint32 NO_BINDING = 0xFFFFFFFFu; // no vertex buffer or 3D scene bound

    // ---- back ends

    static GraphicsFunctions* GfxFunctions; // the active table
    static GraphicsFunctions Internal;      // the hardware back end's table
    static const char* Renderer;            // "opengl" or "sdl2" once chosen

    static bool VsyncEnabled;
    static int MultisamplingEnabled; // sample count, 0 for none
    // Native pixel order of the hardware back end; the front end's colours
    // are ARGB and are converted with ConvertFromARGBtoNative.
    static uint32 PreferredPixelFormat;
    static uint32 MaxTextureWidth; // set by the back end's Init
    static uint32 MaxTextureHeight;
    static bool SupportsBatching; // the back end batches consecutive draws
    static float PixelOffset;     // added by back ends to pixel positions
    static void* CurrentShader;   // the shader object handed to UseShader last, or null

    // ---- textures and palettes

    static HashMap<Texture*>* TextureMap; // back-end texture ID to texture
    static Texture* TextureHead;          // every live texture
    static std::map<std::string, TextureReference*> SpriteSheetTextureMap;
    static Texture* PaletteTexture; // all palettes, one per row, for the back end
    // 256 palettes of 256 colours in the back end's native order.
    static uint32 PaletteColors[PALETTE_COUNT][PALETTE_SIZE];
    static uint8 PaletteIndexLines[PALETTE_INDEX_LINES]; // palette number per screen line
    static bool PaletteUpdated;
    static bool UsePalettes;
    static bool UsePaletteIndexLines;
    static bool UseSoftwareRenderer; // views are drawn by the software renderer
    static bool NoInternalTextures;  // while set, textures are made in memory only
    // The [display] setting "forceSoftwareTextures", as it stands now: the
    // image and sprite-sheet loaders set NoInternalTextures around their
    // textures while it is true.
    static bool ForceSoftwareTextures();
    static bool TextureInterpolate;  // linear filtering for textures made afterwards
    static bool TextureBlend;        // textures and tiles drawn with the blend mode and opacity

    // ---- drawing state

    static bool UseTinting;
    static bool UseDepthTesting;
    static bool SmoothFill;
    static bool SmoothStroke;
    static float BlendColors[4]; // r, g, b, a, each 0..1
    static float TintColors[4];
    static int BlendMode;
    static int TintMode;
    static int StencilTest;
    static int StencilOpPass;
    static int StencilOpFail;

    static Texture* CurrentRenderTarget; // null: the window
    static View* CurrentView;            // the view being drawn
    static Viewport CurrentViewport;
    static Viewport BackupViewport; // the window's, while a target is bound
    static ClipArea CurrentClip;
    static ClipArea BackupClip;
    static Matrix4x4* ModelViewMatrix; // top of MatrixStack
    static std::vector<Matrix4x4*> MatrixStack;
    static std::vector<GraphicsState> StateStack;
    static uint32* FramebufferPixels; // read-back buffer of CopyScreen
    static size_t FramebufferSize;    // its bytes
    static uint32 CurrentFrame;       // frames presented

    // ---- 3D data: the script's handles are indices into these

    // Grows only; a deleted buffer leaves its entry empty for the next one.
    static std::vector<VertexBuffer*> VertexBuffers;
    static Scene3D Scene3Ds[MAX_3D_SCENES];
    static uint32 CurrentVertexBuffer; // NO_BINDING, or an index that may hold no buffer
    static uint32 CurrentScene3D;      // NO_BINDING, or a slot that may not be in use

    // ---- start-up, frames, shutdown

    // Builds the software table, then installs the hardware back end that
    // [dev] "renderer" names: exactly "opengl" or "sdl2"; anything else is
    // warned about, and it and no setting give OpenGL.
    static void ChooseBackend();
    // SDL window flags the chosen back end needs; called before the window
    // exists.
    static uint32 GetWindowFlags();
    static void Init();
    // Palettes and colours back to their defaults (game restart too).
    static void Reset();
    static void SetVSync(bool enabled);
    static void Clear();
    static void Present();
    // Uploads PaletteColors to the back end, when it takes palettes.
    static void UpdateGlobalPalette();
    // Bracket a view drawn by the software renderer into the bound draw
    // target; SoftwareEnd uploads the target's pixels. Each tells the table
    // it brings in front the blend and tint state as it stands.
    static void SoftwareStart();
    static void SoftwareEnd();
    // Frees the scene-scoped vertex buffers and 3D scenes.
    static void UnloadSceneData();
    static void Dispose();
    // Every vertex buffer and 3D scene freed, nothing bound.
    static void Dispose3D();

    // ---- textures

    static Texture* CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height);
    // A static ARGB texture holding the pixels (`pitch` bytes per row).
    static Texture* CreateTextureFromPixels(uint32 width, uint32 height, void* pixels, int pitch);
    static Texture* CreateTextureFromSurface(SDL_Surface* surface);
    // `pixels` holds the whole texture; it becomes the CPU copy and is
    // handed to the back end that made the texture. 1 for a CPU-only
    // texture, else the back end's result (0 on success).
    static int UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch);
    static int LockTexture(Texture* texture, void** pixels, int* pitch);
    static void UnlockTexture(Texture* texture);
    static int UpdateYUVTexture(Texture* texture, SDL_Rect* area, uint8* planeY, int pitchY, uint8* planeU,
        int pitchU, uint8* planeV, int pitchV);
    // The texture takes ownership of `colors`.
    static int SetTexturePalette(Texture* texture, void* colors, uint32 count);
    // The conversions give 1 when the texture was converted and, for one
    // the back end made, uploaded; 0 otherwise.
    static int ConvertTextureToRGBA(Texture* texture);
    static int ConvertTextureToPalette(Texture* texture, uint32 paletteNumber);
    static void DisposeTexture(Texture* texture);

    // The sprite-sheet cache: textures shared by name, with a user count.
    static TextureReference* GetSpriteSheet(const char* name);
    static TextureReference* AddSpriteSheet(const char* name, Texture* texture);
    static void DisposeSpriteSheet(const char* name);
    static void DeleteSpriteSheetMap();

    // ---- draw targets, viewports, projections, stacks

    static void SetRenderTarget(Texture* target);
    static void CopyScreen(int srcX, int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth,
        int dstHeight, Texture* destination);
    static void UpdateOrtho(float width, float height);
    static void UpdateOrthoFlipped(float width, float height);
    static void UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane);
    static void UpdateProjectionMatrix();
    static void MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect);
    static void CalculateMVPMatrix(Matrix4x4* out, Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection);
    // x < 0 selects the whole draw target (or window).
    static void SetViewport(float x, float y, float width, float height);
    static void ResetViewport();
    static void Resize(int width, int height);
    static void SetClip(int x, int y, int width, int height);
    static void ClearClip();
    // A full stack logs an error and refuses the push; the stack is kept.
    static void Save();
    static void Translate(float x, float y, float z);
    static void Rotate(float x, float y, float z);
    static void Scale(float x, float y, float z);
    static void Restore();
    static void PushState();
    static void PopState();
    static ProjectedPoint ProjectToScreen(float x, float y, float z);

    // ---- blend, tint, stencil

    static BlendState GetBlendState();
    static void SetBlendMode(int mode);
    static void SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha);
    static void SetBlendColor(float r, float g, float b, float a);
    static void SetTintColor(float r, float g, float b, float a);
    static void SetTintEnabled(bool enabled);
    static void SetTintMode(int mode);
    static void SetDepthTesting(bool enabled);
    static void SetLineWidth(float width);
    static void UseShader(void* shader);
    static void SetTextureInterpolation(bool interpolate);

    static void SetStencilEnabled(bool enabled);
    static bool GetStencilEnabled();
    static void SetStencilTestFunc(int test);
    static void SetStencilPassFunc(int op);
    static void SetStencilFailFunc(int op);
    static void SetStencilValue(int value);
    static void SetStencilMask(int mask);
    static void ClearStencil();

    // ---- 2D drawing

    static void StrokeLine(float x1, float y1, float x2, float y2);
    static void StrokeCircle(float x, float y, float radius, float thickness);
    static void StrokeEllipse(float x, float y, float width, float height);
    static void StrokeRectangle(float x, float y, float width, float height);
    static void StrokeTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    static void FillCircle(float x, float y, float radius);
    static void FillEllipse(float x, float y, float width, float height);
    static void FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
    static void FillRectangle(float x, float y, float width, float height);
    static void DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
        float h);
    static void DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
        float scaleW, float scaleH, float rotation, uint32 paletteID);
    static void DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
        float scaleW, float scaleH, float rotation);
    static void DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
        int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID);
    static void DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
        int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation);
    static void DrawTile(int tile, int x, int y, bool flipX, bool flipY);

    // ---- tile layers (GraphicsTileLayers.cpp)

    // One tile layer for one view: the software renderer's own walk while
    // its table is active; otherwise the layer's script render function
    // when it has one and useCustomFunctions allows it; otherwise the tile
    // walk below.
    static void DrawSceneLayer(SceneLayer* layer, View* view, int layerIndex, bool useCustomFunctions);
    // The hardware tile walk, for both orientations: the layer's strip
    // table cut into row strips (column strips for vertical parallax), each
    // scrolled by its scroll info, every visible tile drawn as a sprite part
    // of its tileset, in the scene's tile size.
    static void DrawSceneLayer_HorizontalParallax(SceneLayer* layer, View* view);
    // Nothing: the walk above does both orientations.
    static void DrawSceneLayer_VerticalParallax(SceneLayer* layer, View* view);
    // Runs the function on VM thread 0 as a plain function, with the layer
    // index as its argument when it declares a parameter.
    static void RunCustomSceneLayerFunction(ObjFunction* function, int layerIndex);

    // True when the frame must not be drawn: no sprite, or an animation or
    // frame index outside it (a script error is raised for those).
    static bool SpriteRangeCheck(ISprite* sprite, int animation, int frame);
    static void MakeFrameBufferID(ISprite* sprite);
    static void DeleteFrameBufferID(ISprite* sprite);
    static void MakeSpritePolygon(VertexAttribute data[4], float x, float y, float z, int flipX, int flipY,
        float scaleW, float scaleH, Texture* texture, int left, int top, int width, int height);
    static void MakeSpritePolygonUVs(VertexAttribute data[4], int flipX, int flipY, Texture* texture, int left,
        int top, int width, int height);

    // ---- 3D: vertex buffers and scenes

    // The new buffer's index, or -1 when all 2048 entries hold buffers (or
    // the back end could not make one).
    static int32 CreateVertexBuffer(uint32 maxVertices, int unloadPolicy);
    static void DeleteVertexBuffer(uint32 index);
    // An index of 2048 or more unbinds.
    static void BindVertexBuffer(uint32 index);
    static void UnbindVertexBuffer();
    // The lowest free slot, taken, with its lights and fog reset; -1 when
    // all 32 are in use.
    static int32 CreateScene3D(int unloadPolicy);
    // Slots 32 and up are ignored by these.
    static void InitScene3D(uint32 index, uint32 maxVertices);
    static void DeleteScene3D(uint32 index);
    static void BindScene3D(uint32 index);
    static void ClearScene3D(uint32 index);
    static void DrawScene3D(uint32 index, uint32 drawMode);
    // Into the bound vertex buffer or scene, through the back end.
    static void DrawPolygon3D(void* vertices, int count, int vertexFlags, Texture* texture, Matrix4x4* model,
        Matrix4x4* normal);
    static void DrawSceneLayer3D(void* layer, int sx, int sy, int ex, int ey, Matrix4x4* model,
        Matrix4x4* normal);
    static void DrawModel(void* model, uint16 animation, uint32 frame, Matrix4x4* modelMatrix, Matrix4x4* normal);
    static void DrawModelSkinned(void* model, uint16 armature, Matrix4x4* modelMatrix, Matrix4x4* normal);
    static void DrawVertexBuffer(uint32 index, Matrix4x4* model, Matrix4x4* normal);

    // In place, between ARGB and the back end's native order.
    static void ConvertFromARGBtoNative(uint32* pixels, int count);
    static void ConvertFromNativeToARGB(uint32* pixels, int count);
};

#endif /* ENGINE_GRAPHICS_H */
