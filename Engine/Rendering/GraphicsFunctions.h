#ifndef ENGINE_RENDERING_GRAPHICSFUNCTIONS_H
#define ENGINE_RENDERING_GRAPHICSFUNCTIONS_H

// The one interface between the drawing front end (Graphics) and a renderer
// back end: a record of 71 function pointers in a fixed order. The list
// below is the only place the operations are written down; the record, the
// slot names, the operations' types that the back ends declare their
// functions with, the installers of every back end and the tests'
// recording back end are all stamped out of it.
//
// A back end is a class of static functions. GRAPHICS_OPERATIONS in its
// class declares one for every slot, of the slot's name and type, so a
// definition that drifts from the table does not compile; the class's
// EmptySlots names the slots it leaves empty, whose functions it does not
// define. Its installer (FillGraphicsFunctions below) fills every other
// slot, so adding an operation to a back end is writing its function and
// taking the slot off that list.

#include <Engine/Includes/Standard.h>

struct SDL_Rect;
struct Texture;
class ISprite;
class Matrix4x4;

// How the front end treats a slot:
//  REQUIRED   called without a null test: every back end that can be active
//             when the wrapper runs fills it;
//  HARDWARE   required of the hardware back ends (the software table hands
//             it on to the hardware one);
//  OPTIONAL   tested for null; a missing slot is a silent no-op;
//  INTERNAL   optional, and always called on Graphics::Internal;
//  UNCALLED   filled by back ends, never called by the front end;
//  RESERVED   kept null by everyone; holds the place of the others.
enum GraphicsSlotKind {
    GFXSLOT_REQUIRED,
    GFXSLOT_HARDWARE,
    GFXSLOT_OPTIONAL,
    GFXSLOT_INTERNAL,
    GFXSLOT_UNCALLED,
    GFXSLOT_RESERVED,
};

// SLOT(index, kind, result, Name, (parameters)); RESERVED(index).
// The 3D slots take their records as void*: vertex data, layers and models
// are the 3D renderers' own types, which this table does not know.
#define ZAVEL_GRAPHICS_FUNCTIONS(SLOT, RESERVED)                                                                 \
    SLOT(0, GFXSLOT_REQUIRED, void, Init, ())                                                                    \
    SLOT(1, GFXSLOT_REQUIRED, uint32, GetWindowFlags, ())                                                        \
    SLOT(2, GFXSLOT_HARDWARE, void, SetVSync, (bool enabled))                                                    \
    RESERVED(3)                                                                                                  \
    SLOT(4, GFXSLOT_REQUIRED, void, Dispose, ())                                                                 \
    SLOT(5, GFXSLOT_REQUIRED, Texture*, CreateTexture,                                                           \
        (uint32 format, uint32 access, uint32 width, uint32 height))                                             \
    RESERVED(6)                                                                                                  \
    RESERVED(7)                                                                                                  \
    SLOT(8, GFXSLOT_REQUIRED, int, LockTexture, (Texture* texture, void** pixels, int* pitch))                   \
    SLOT(9, GFXSLOT_REQUIRED, int, UpdateTexture, (Texture* texture, SDL_Rect* area, void* pixels, int pitch))   \
    SLOT(10, GFXSLOT_OPTIONAL, int, UpdateTextureYUV,                                                            \
        (Texture* texture, SDL_Rect* area, uint8* planeY, int pitchY, uint8* planeU, int pitchU, uint8* planeV,  \
         int pitchV))                                                                                            \
    SLOT(11, GFXSLOT_OPTIONAL, int, SetTexturePalette, (Texture* texture, void* colors, uint32 count))           \
    SLOT(12, GFXSLOT_REQUIRED, void, UnlockTexture, (Texture* texture))                                          \
    SLOT(13, GFXSLOT_REQUIRED, void, DisposeTexture, (Texture* texture))                                         \
    SLOT(14, GFXSLOT_REQUIRED, void, UseShader, (void* shader))                                                  \
    RESERVED(15)                                                                                                 \
    SLOT(16, GFXSLOT_UNCALLED, void, SetUniformTexture, (Texture* texture, int location, int unit))              \
    SLOT(17, GFXSLOT_UNCALLED, void, SetUniformF, (int location, int count, float* values))                      \
    SLOT(18, GFXSLOT_UNCALLED, void, SetUniformI, (int location, int count, int* values))                        \
    SLOT(19, GFXSLOT_OPTIONAL, void, UpdateGlobalPalette, ())                                                    \
    SLOT(20, GFXSLOT_REQUIRED, void, UpdateViewport, ())                                                         \
    SLOT(21, GFXSLOT_REQUIRED, void, UpdateClipRect, ())                                                         \
    SLOT(22, GFXSLOT_REQUIRED, void, UpdateOrtho, (float left, float top, float right, float bottom))            \
    SLOT(23, GFXSLOT_REQUIRED, void, UpdatePerspective,                                                          \
        (float fov, float aspect, float nearPlane, float farPlane))                                              \
    SLOT(24, GFXSLOT_REQUIRED, void, UpdateProjectionMatrix, ())                                                 \
    SLOT(25, GFXSLOT_REQUIRED, void, MakePerspectiveMatrix,                                                      \
        (Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect))                              \
    SLOT(26, GFXSLOT_REQUIRED, void, Clear, ())                                                                  \
    SLOT(27, GFXSLOT_REQUIRED, void, Present, ())                                                                \
    SLOT(28, GFXSLOT_REQUIRED, void, SetRenderTarget, (Texture* target))                                         \
    SLOT(29, GFXSLOT_OPTIONAL, void, ReadFramebuffer, (void* pixels, int width, int height))                     \
    SLOT(30, GFXSLOT_REQUIRED, void, UpdateWindowSize, (int width, int height))                                  \
    SLOT(31, GFXSLOT_REQUIRED, void, SetBlendColor, (float r, float g, float b, float a))                        \
    SLOT(32, GFXSLOT_REQUIRED, void, SetBlendMode, (int srcColor, int dstColor, int srcAlpha, int dstAlpha))     \
    SLOT(33, GFXSLOT_REQUIRED, void, SetTintColor, (float r, float g, float b, float a))                         \
    SLOT(34, GFXSLOT_REQUIRED, void, SetTintMode, (int mode))                                                    \
    SLOT(35, GFXSLOT_REQUIRED, void, SetTintEnabled, (bool enabled))                                             \
    SLOT(36, GFXSLOT_REQUIRED, void, SetLineWidth, (float width))                                                \
    SLOT(37, GFXSLOT_REQUIRED, void, StrokeLine, (float x1, float y1, float x2, float y2))                       \
    SLOT(38, GFXSLOT_REQUIRED, void, StrokeCircle, (float x, float y, float radius, float thickness))            \
    SLOT(39, GFXSLOT_REQUIRED, void, StrokeEllipse, (float x, float y, float width, float height))               \
    SLOT(40, GFXSLOT_REQUIRED, void, StrokeRectangle, (float x, float y, float width, float height))             \
    SLOT(41, GFXSLOT_REQUIRED, void, FillCircle, (float x, float y, float radius))                               \
    SLOT(42, GFXSLOT_REQUIRED, void, FillEllipse, (float x, float y, float width, float height))                 \
    SLOT(43, GFXSLOT_REQUIRED, void, FillTriangle, (float x1, float y1, float x2, float y2, float x3, float y3)) \
    SLOT(44, GFXSLOT_REQUIRED, void, FillRectangle, (float x, float y, float width, float height))               \
    SLOT(45, GFXSLOT_REQUIRED, void, DrawTexture,                                                                \
        (Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w, float h))          \
    SLOT(46, GFXSLOT_REQUIRED, void, DrawSprite,                                                                 \
        (ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY, float scaleW,          \
         float scaleH, float rotation, uint32 paletteID))                                                        \
    SLOT(47, GFXSLOT_REQUIRED, void, DrawSpritePart,                                                             \
        (ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x, int y, bool flipX,    \
         bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID))                              \
    SLOT(48, GFXSLOT_OPTIONAL, void, DrawPolygon3D,                                                              \
        (void* vertices, int count, int vertexFlags, Texture* texture, Matrix4x4* model, Matrix4x4* normal))     \
    SLOT(49, GFXSLOT_OPTIONAL, void, DrawSceneLayer3D,                                                           \
        (void* layer, int sx, int sy, int ex, int ey, Matrix4x4* model, Matrix4x4* normal))                      \
    SLOT(50, GFXSLOT_OPTIONAL, void, DrawModel,                                                                  \
        (void* model, uint16 animation, uint32 frame, Matrix4x4* modelMatrix, Matrix4x4* normal))                \
    SLOT(51, GFXSLOT_OPTIONAL, void, DrawModelSkinned,                                                           \
        (void* model, uint16 armature, Matrix4x4* modelMatrix, Matrix4x4* normal))                               \
    SLOT(52, GFXSLOT_OPTIONAL, void, DrawVertexBuffer, (uint32 index, Matrix4x4* model, Matrix4x4* normal))      \
    SLOT(53, GFXSLOT_OPTIONAL, void, BindVertexBuffer, (uint32 index))                                           \
    SLOT(54, GFXSLOT_OPTIONAL, void, UnbindVertexBuffer, ())                                                     \
    SLOT(55, GFXSLOT_OPTIONAL, void, BindScene3D, (uint32 index))                                                \
    SLOT(56, GFXSLOT_OPTIONAL, void, ClearScene3D, (uint32 index))                                               \
    SLOT(57, GFXSLOT_OPTIONAL, void, DrawScene3D, (uint32 index, uint32 drawMode))                               \
    SLOT(58, GFXSLOT_INTERNAL, void*, CreateVertexBuffer, (uint32 capacity))                                     \
    SLOT(59, GFXSLOT_INTERNAL, void, DeleteVertexBuffer, (void* buffer))                                         \
    SLOT(60, GFXSLOT_OPTIONAL, void, MakeFrameBufferID, (ISprite* sprite))                                       \
    SLOT(61, GFXSLOT_OPTIONAL, void, DeleteFrameBufferID, (ISprite* sprite))                                     \
    SLOT(62, GFXSLOT_OPTIONAL, void, SetStencilEnabled, (bool enabled))                                          \
    SLOT(63, GFXSLOT_OPTIONAL, bool, IsStencilEnabled, ())                                                       \
    SLOT(64, GFXSLOT_OPTIONAL, void, SetStencilTestFunc, (int test))                                             \
    SLOT(65, GFXSLOT_OPTIONAL, void, SetStencilPassFunc, (int op))                                               \
    SLOT(66, GFXSLOT_OPTIONAL, void, SetStencilFailFunc, (int op))                                               \
    SLOT(67, GFXSLOT_OPTIONAL, void, SetStencilValue, (int value))                                               \
    SLOT(68, GFXSLOT_OPTIONAL, void, SetStencilMask, (int mask))                                                 \
    SLOT(69, GFXSLOT_OPTIONAL, void, ClearStencil, ())                                                           \
    SLOT(70, GFXSLOT_OPTIONAL, void, SetDepthTesting, (bool enabled))

// GraphicsOperation_<Name>: each slot's function type.
#define ZAVEL_GFX_TYPE(index, kind, result, name, params) typedef result GraphicsOperation_##name params;
#define ZAVEL_GFX_NO_TYPE(index)
ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_TYPE, ZAVEL_GFX_NO_TYPE)
#undef ZAVEL_GFX_TYPE
#undef ZAVEL_GFX_NO_TYPE

// In a back end's class: a static function for every slot, with the slot's
// name and type. Those the class names in EmptySlots stay undefined, so a
// call of one is a link error that names it.
#define ZAVEL_GFX_DECLARE(index, kind, result, name, params) static GraphicsOperation_##name name;
#define ZAVEL_GFX_NO_DECLARE(index)
#define GRAPHICS_OPERATIONS ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_DECLARE, ZAVEL_GFX_NO_DECLARE)

// GraphicsSlot_<Name>: each slot's number.
#define ZAVEL_GFX_INDEX(index, kind, result, name, params) GraphicsSlot_##name = index,
#define ZAVEL_GFX_NO_INDEX(index)
enum GraphicsSlotIndex { ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_INDEX, ZAVEL_GFX_NO_INDEX) };
#undef ZAVEL_GFX_INDEX
#undef ZAVEL_GFX_NO_INDEX

struct GraphicsFunctions {
#define ZAVEL_GFX_MEMBER(index, kind, result, name, params) GraphicsOperation_##name* name;
#define ZAVEL_GFX_RESERVED_MEMBER(index) void (*Reserved##index)();
    ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_MEMBER, ZAVEL_GFX_RESERVED_MEMBER)
#undef ZAVEL_GFX_MEMBER
#undef ZAVEL_GFX_RESERVED_MEMBER

    enum { SLOT_COUNT = 71 };

    // Slot i's name ("Reserved3" for the reserved ones) and kind.
    static const char* const SlotNames[SLOT_COUNT];
    static const GraphicsSlotKind SlotKinds[SLOT_COUNT];

    // Slot i as an untyped pointer: null when the slot is empty.
    void* Slot(int index) const;
};

static_assert(sizeof(GraphicsFunctions) == GraphicsFunctions::SLOT_COUNT * sizeof(void (*)()),
    "the table holds exactly its 71 slots");

// Every slot sits at the position of its number.
#define ZAVEL_GFX_CHECK_OFFSET(index, kind, result, name, params)                  \
    static_assert(offsetof(GraphicsFunctions, name) == (index) * sizeof(void (*)()), \
        "slot " #name " is out of place");
#define ZAVEL_GFX_CHECK_RESERVED_OFFSET(index)                                                  \
    static_assert(offsetof(GraphicsFunctions, Reserved##index) == (index) * sizeof(void (*)()), \
        "reserved slot " #index " is out of place");
ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_CHECK_OFFSET, ZAVEL_GFX_CHECK_RESERVED_OFFSET)
#undef ZAVEL_GFX_CHECK_OFFSET
#undef ZAVEL_GFX_CHECK_RESERVED_OFFSET

// Whether the back end B names the slot among those it leaves empty.
template <typename B>
constexpr bool LeavesSlotEmpty(int slot) {
    for (int empty : B::EmptySlots) {
        if (empty == slot)
            return true;
    }
    return false;
}

// Empties the table, then fills every slot that B does not leave empty
// with B's function of the slot's name.
template <typename B>
void FillGraphicsFunctions(GraphicsFunctions* table) {
    *table = GraphicsFunctions();
#define ZAVEL_GFX_FILL(index, kind, result, name, params) \
    if constexpr (!LeavesSlotEmpty<B>(index))             \
        table->name = &B::name;
#define ZAVEL_GFX_NO_FILL(index)
    ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_FILL, ZAVEL_GFX_NO_FILL)
#undef ZAVEL_GFX_FILL
#undef ZAVEL_GFX_NO_FILL
}

#endif /* ENGINE_RENDERING_GRAPHICSFUNCTIONS_H */
