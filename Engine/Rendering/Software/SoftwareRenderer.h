#ifndef ENGINE_RENDERING_SOFTWARE_SOFTWARERENDERER_H
#define ENGINE_RENDERING_SOFTWARE_SOFTWARERENDERER_H

// The back end that draws with the processor into the CPU pixels of
// Graphics::CurrentRenderTarget, in the hardware back end's native order.
// Graphics::SoftwareStart swaps its table in for one view and
// Graphics::SoftwareEnd swaps it out and uploads the target.
//
// It is never the window's back end: the window, viewport, projection and
// vsync stay the hardware back end's, and the slots for them hand the call
// on to Graphics::Internal. So do the slots a script can reach during a
// software pass that would otherwise be empty here (vsync, depth testing,
// a 3D scene's clear, a sprite's frame data), so the hardware back end's
// state never falls behind.
//
// The files of this folder split it by concern: the tables, state setters
// and stencil control (SoftwareRenderer.cpp), the pixel pipeline
// (SoftwarePixels.*), shapes, sprites and textures, tile layers, the edge
// walker (Scanline.*) and the polygon rasteriser (PolygonRasterizer.*).
//
// Everything drawn lands inside the clip region, which never reaches past
// row MAX_ROWS or column MAX_COLUMNS: the per-row tables hold MAX_ROWS
// rows, and 16.16 column arithmetic holds columns below 32768.

#include <Engine/Includes/Standard.h>
#include <Engine/Rendering/BlendState.h>
#include <Engine/Rendering/GraphicsFunctions.h>
#include <Engine/Rendering/Software/Contour.h>

class Scene3D;
struct SDL_Rect;
struct SceneLayer;
struct VertexAttribute;
struct View;

// What a pixel function is handed: the source colour, the destination
// pixel, the drawing call's converted blend state and the rows of
// MultTable and MultSubTable at the state's opacity.
typedef void (*PixelFunction)(uint32* src, uint32* dst, BlendState& state, int* multTableAt, int* multSubTableAt);
// A colour from (source, destination, tint colour, tint amount 0..256);
// its alpha byte is not used.
typedef uint32 (*TintFunction)(uint32* src, uint32* dst, uint32 tintColor, uint32 tintAmount);
typedef bool (*StencilTestFunction)(uint8* stored, uint8 reference, uint8 mask);
typedef void (*StencilOpFunction)(uint8* stored, uint8 reference);

// One screen line of a tile layer: where in the layer it starts and how it
// steps (16.16 layer pixels), its opacity and optional tile repeat periods.
struct TileScanLine {
    int64 SrcX;
    int64 SrcY;
    int64 DeltaX;
    int64 DeltaY;
    uint8 Opacity; // 255 = unchanged
    int32 MaxHorizontalTiles; // 0 = no limit
    int32 MaxVerticalTiles;
};

static_assert(sizeof(TileScanLine) == 48, "a tile scan line is a 48-byte record");

class SoftwareRenderer {
public:
    enum {
        MAX_ROWS = 4096,     // rows of every per-row table
        MAX_COLUMNS = 32767, // the last column 16.16 arithmetic holds
        FILTER_SIZE = 32768, // RGB555 colours
    };

    // Blend flags of a converted BlendState's Mode.
    enum {
        BlendFlag_OPAQUE = 0,
        BlendFlag_TRANSPARENT = 1,
        BlendFlag_ADDITIVE = 2,
        BlendFlag_SUBTRACT = 3,
        BlendFlag_MATCH_EQUAL = 4,
        BlendFlag_MATCH_NOT_EQUAL = 5,
        BlendFlag_MODE_MASK = 7,
        BlendFlag_TINT_BIT = 8,
        BlendFlag_FILTER_BIT = 16,
    };

    static GraphicsFunctions BackendFunctions;

    // (i * j) >> 8, ((255 - i) * j) >> 8 and (-(i * (255 - j))) >> 8 at
    // i * 256 + j: row i is an opacity, column j a channel.
    static int32 MultTable[0x10000];
    static int32 MultTableInv[0x10000];
    static int32 MultSubTable[0x10000];
    // One turn in 2048 steps, values times 2048.
    static int32 SinTable[2048];
    static int32 CosTable[2048];
    static uint32 FilterBlackAndWhite[FILTER_SIZE];
    static uint32 FilterInvert[FILTER_SIZE];
    static uint32 FilterCurrent[FILTER_SIZE]; // the filter a script handed in last

    // Colour the match blend modes compare with, as the script gives it:
    // ARGB. Each drawing call compares in the target's own pixel order.
    static uint32 CompareColor;
    static bool UseSpriteDeform;
    static int32 SpriteDeformBuffer[MAX_ROWS];
    static TileScanLine TileScanLineBuffer[MAX_ROWS];
    static Contour ContourBuffer[MAX_ROWS]; // spans of the shape and polygon fills

    // ---- set-up and pass bracket (called by name)

    static void SetGraphicsFunctions();
    // Index 0 of every palette becomes transparent for the pass, so that
    // paletted drawing skips it.
    static void RenderStart();
    static void RenderEnd();

    // ---- the back-end table

    // The operations of the back-end table: shapes in SoftwareShapes.cpp,
    // sprites and textures in SoftwareSprites.cpp, 3D in Software3D.cpp, the
    // rest in SoftwareRenderer.cpp. Beyond what the table says:
    //  - the texture slots do nothing: during a software pass the front end
    //    makes CPU-only textures itself;
    //  - UseShader makes a script array of colours the current filter (null
    //    removes the filter); an element that is no integer is black;
    //  - ReadFramebuffer reads the pass's own target, not the hardware back
    //    end's copy of it;
    //  - Clear zeroes every pixel of the draw target, alpha included;
    //  - DrawVertexBuffer appends the buffer's faces, projected, to the bound
    //    scene;
    //  - BindScene3D hands the scene's clipping planes and setting to the
    //    polygon renderer;
    //  - DrawScene3D draws the scene's faces into the current target, in the
    //    current view's screen space, without changing the scene; drawMode's
    //    depth-test and orthographic bits decide those for the whole scene,
    //    its other bits join each face's own;
    //  - the stencil buffer is the current view's.
    GRAPHICS_OPERATIONS
    // The slots it leaves empty: YUV uploads, texture palettes, the global
    // palette, and the hardware back end's own vertex buffers.
    static constexpr GraphicsSlotIndex EmptySlots[] = {GraphicsSlot_UpdateTextureYUV,
        GraphicsSlot_SetTexturePalette, GraphicsSlot_UpdateGlobalPalette, GraphicsSlot_CreateVertexBuffer,
        GraphicsSlot_DeleteVertexBuffer};

    // ---- shapes (SoftwareShapes.cpp)

    // Called by the drawing natives: colours are ARGB, multiplied by the
    // blend colour; texture coordinates are in texels.
    static void FillTriangleBlend(float x1, float y1, float x2, float y2, float x3, float y3, int c1, int c2, int c3);
    static void FillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
    static void FillQuadBlend(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int c1,
        int c2, int c3, int c4);
    static void DrawTriangleTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3,
        int c1, int c2, int c3, float tu1, float tv1, float tu2, float tv2, float tu3, float tv3);
    static void DrawQuadTextured(Texture* texture, float x1, float y1, float x2, float y2, float x3, float y3,
        float x4, float y4, int c1, int c2, int c3, int c4, float tu1, float tv1, float tu2, float tv2, float tu3,
        float tv3, float tu4, float tv4);
    // At most 16 vertices are used.
    static void DrawShapeTextured(Texture* texture, uint32 count, float* xs, float* ys, int* colors, float* us,
        float* vs);

    static void StrokeThickCircle(float x, float y, float radius, float thickness);
    static void InitContour(Contour* buffer, int firstRow, int count);
    static void RasterizeCircle(int cx, int cy, int x1, int y1, int x2, int y2, float radius, Contour* buffer);

    // ---- tile layers (SoftwareTileLayers.cpp)

    static void DrawTile(int tile, int x, int y, bool flipX, bool flipY);
    static void DrawSceneLayer(SceneLayer* layer, View* view, int layerIndex, bool useCustomFunctions);
    static void DrawSceneLayer_InitTileScanLines(SceneLayer* layer, View* view);
    static void DrawSceneLayer_HorizontalParallax(SceneLayer* layer, View* view);
    static void DrawSceneLayer_VerticalParallax(SceneLayer* layer, View* view);
    static void DrawSceneLayer_CustomTileScanLines(SceneLayer* layer, View* view);

    // ---- 3D (Software3D.cpp)

    // Points the software path's polygon renderer at the bound vertex
    // buffer or 3D scene for one adding call; false when neither is bound.
    static bool SetupPolygonRenderer(Matrix4x4* modelMatrix, Matrix4x4* normalMatrix);

    // ---- called by the drawing natives

    // 0 none, 1 black and white, 2 invert; other values change nothing.
    static void SetFilter(int filter);
    static void SetDotMask(int mask);
    static void SetDotMaskH(int mask); // clamped to 0..255; 0 is off
    static void SetDotMaskV(int mask);
    static void SetDotMaskOffsetH(int offset);
    static void SetDotMaskOffsetV(int offset);
    // The draw colour from an ARGB word (the 3D path).
    static void SetColor(uint32 argb);
    // The draw colour as ARGB with alpha 0xFF, whatever the native order.
    static uint32 GetBlendColor();
    // The draw colour in the native order.
    static uint32 GetColorRGB();

    // The clip region of every drawing call, half-open and inside the
    // target; CheckClipRegion is false when it is empty.
    static void GetClipRegion(int& x1, int& y1, int& x2, int& y2);
    static bool CheckClipRegion(int x1, int y1, int x2, int y2);

    // ---- the pixel pipeline (SoftwarePixels.cpp)

    static BlendState GetBlendState();
    static int ConvertBlendMode(int blendMode);
    // The state's Mode becomes blend flags; false means draw nothing.
    static bool AlterBlendState(BlendState& state);
    static void SetTintFunction(int flags);
    static PixelFunction GetPixelFunction(int flags);

    static void PixelNoFiltSetOpaque(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelNoFiltSetTransparent(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelNoFiltSetAdditive(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelNoFiltSetSubtract(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelNoFiltSetMatchEqual(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelNoFiltSetMatchNotEqual(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelTintSetOpaque(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelTintSetTransparent(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelTintSetAdditive(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelTintSetSubtract(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelTintSetMatchEqual(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelTintSetMatchNotEqual(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);
    static void PixelStencil(uint32* src, uint32* dst, BlendState& state, int* multTableAt, int* multSubTableAt);
    static void PixelDotMaskH(uint32* src, uint32* dst, BlendState& state, int* multTableAt, int* multSubTableAt);
    static void PixelDotMaskV(uint32* src, uint32* dst, BlendState& state, int* multTableAt, int* multSubTableAt);
    static void PixelDotMaskHV(uint32* src, uint32* dst, BlendState& state, int* multTableAt,
        int* multSubTableAt);

    // Empty: clip and transforms reach this renderer only through
    // Graphics::CurrentClip and Graphics::ModelViewMatrix.
    static void Resize(int width, int height);
    static void SetClip(float x, float y, float width, float height);
    static void ClearClip();
    static void Save();
    static void Translate(float x, float y, float z);
    static void Rotate(float x, float y, float z);
    static void Scale(float x, float y, float z);
    static void Restore();
};

// The lit colour of a vertex (ARGB in, RGB out, alpha 0) from the scene's
// ambient, diffuse and specular colours and the light L: a 16.16 normal's
// y shifted down by 8, so a unit normal facing up (+y) gives 256 and one
// facing down -256. Per channel: (c x (L + ambient x 256)) >> the diffuse
// shift, plus the specular term ((L >> 2) x (|L| >> 2)) >> 6 >> the
// specular shift, each clamped to 0..255; a shift is log2 of the power of
// two at or above component x 256 (8 for 1.0, 31 below 1/256), so a
// larger component darkens.
uint32 CalcVertexColor(Scene3D* scene, const VertexAttribute* vertex, int light);

#endif /* ENGINE_RENDERING_SOFTWARE_SOFTWARERENDERER_H */
