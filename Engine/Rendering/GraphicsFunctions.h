#ifndef ENGINE_RENDERING_GRAPHICSFUNCTIONS_H
#define ENGINE_RENDERING_GRAPHICSFUNCTIONS_H

// The one interface between the drawing front end (Graphics) and a renderer
// back end: a record of 71 function pointers in a fixed order. The list
// below is the only place the operations are written down; the record, the
// slot names, the installers of every back end and the tests' recording
// back end are all stamped out of it.
//
// A back end is a class of static functions. Its installer fills a slot
// exactly when the class has a static function of the slot's name and type
// (FillGraphicsFunctions below), so adding an operation to a back end is
// writing the function, and a signature that drifts from the table leaves
// the slot null, which the tests of each back end's slot set catch.

#include <Engine/Includes/Standard.h>

#include <type_traits>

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

// SLOT(index, kind, result, Name, (parameter types)); RESERVED(index).
// The 3D slots take their records as void*: vertex data, layers and models
// are the 3D renderers' own types, which this table does not know.
#define ZAVEL_GRAPHICS_FUNCTIONS(SLOT, RESERVED)                                                        \
    SLOT(0, GFXSLOT_REQUIRED, void, Init, ())                                                           \
    SLOT(1, GFXSLOT_REQUIRED, uint32, GetWindowFlags, ())                                               \
    SLOT(2, GFXSLOT_HARDWARE, void, SetVSync, (bool))                                                   \
    RESERVED(3)                                                                                         \
    SLOT(4, GFXSLOT_REQUIRED, void, Dispose, ())                                                        \
    SLOT(5, GFXSLOT_REQUIRED, Texture*, CreateTexture, (uint32, uint32, uint32, uint32))                \
    RESERVED(6)                                                                                         \
    RESERVED(7)                                                                                         \
    SLOT(8, GFXSLOT_REQUIRED, int, LockTexture, (Texture*, void**, int*))                               \
    SLOT(9, GFXSLOT_REQUIRED, int, UpdateTexture, (Texture*, SDL_Rect*, void*, int))                    \
    SLOT(10, GFXSLOT_OPTIONAL, int, UpdateTextureYUV,                                                   \
        (Texture*, SDL_Rect*, uint8*, int, uint8*, int, uint8*, int))                                   \
    SLOT(11, GFXSLOT_OPTIONAL, int, SetTexturePalette, (Texture*, void*, uint32))                       \
    SLOT(12, GFXSLOT_REQUIRED, void, UnlockTexture, (Texture*))                                         \
    SLOT(13, GFXSLOT_REQUIRED, void, DisposeTexture, (Texture*))                                        \
    SLOT(14, GFXSLOT_REQUIRED, void, UseShader, (void*))                                                \
    RESERVED(15)                                                                                        \
    SLOT(16, GFXSLOT_UNCALLED, void, SetUniformTexture, (Texture*, int, int))                           \
    SLOT(17, GFXSLOT_UNCALLED, void, SetUniformF, (int, int, float*))                                   \
    SLOT(18, GFXSLOT_UNCALLED, void, SetUniformI, (int, int, int*))                                     \
    SLOT(19, GFXSLOT_OPTIONAL, void, UpdateGlobalPalette, ())                                           \
    SLOT(20, GFXSLOT_REQUIRED, void, UpdateViewport, ())                                                \
    SLOT(21, GFXSLOT_REQUIRED, void, UpdateClipRect, ())                                                \
    SLOT(22, GFXSLOT_REQUIRED, void, UpdateOrtho, (float, float, float, float))                         \
    SLOT(23, GFXSLOT_REQUIRED, void, UpdatePerspective, (float, float, float, float))                   \
    SLOT(24, GFXSLOT_REQUIRED, void, UpdateProjectionMatrix, ())                                        \
    SLOT(25, GFXSLOT_REQUIRED, void, MakePerspectiveMatrix, (Matrix4x4*, float, float, float, float))   \
    SLOT(26, GFXSLOT_REQUIRED, void, Clear, ())                                                         \
    SLOT(27, GFXSLOT_REQUIRED, void, Present, ())                                                       \
    SLOT(28, GFXSLOT_REQUIRED, void, SetRenderTarget, (Texture*))                                       \
    SLOT(29, GFXSLOT_OPTIONAL, void, ReadFramebuffer, (void*, int, int))                                \
    SLOT(30, GFXSLOT_REQUIRED, void, UpdateWindowSize, (int, int))                                      \
    SLOT(31, GFXSLOT_REQUIRED, void, SetBlendColor, (float, float, float, float))                       \
    SLOT(32, GFXSLOT_REQUIRED, void, SetBlendMode, (int, int, int, int))                                \
    SLOT(33, GFXSLOT_REQUIRED, void, SetTintColor, (float, float, float, float))                        \
    SLOT(34, GFXSLOT_REQUIRED, void, SetTintMode, (int))                                                \
    SLOT(35, GFXSLOT_REQUIRED, void, SetTintEnabled, (bool))                                            \
    SLOT(36, GFXSLOT_REQUIRED, void, SetLineWidth, (float))                                             \
    SLOT(37, GFXSLOT_REQUIRED, void, StrokeLine, (float, float, float, float))                          \
    SLOT(38, GFXSLOT_REQUIRED, void, StrokeCircle, (float, float, float, float))                        \
    SLOT(39, GFXSLOT_REQUIRED, void, StrokeEllipse, (float, float, float, float))                       \
    SLOT(40, GFXSLOT_REQUIRED, void, StrokeRectangle, (float, float, float, float))                     \
    SLOT(41, GFXSLOT_REQUIRED, void, FillCircle, (float, float, float))                                 \
    SLOT(42, GFXSLOT_REQUIRED, void, FillEllipse, (float, float, float, float))                         \
    SLOT(43, GFXSLOT_REQUIRED, void, FillTriangle, (float, float, float, float, float, float))          \
    SLOT(44, GFXSLOT_REQUIRED, void, FillRectangle, (float, float, float, float))                       \
    SLOT(45, GFXSLOT_REQUIRED, void, DrawTexture,                                                       \
        (Texture*, float, float, float, float, float, float, float, float))                             \
    SLOT(46, GFXSLOT_REQUIRED, void, DrawSprite,                                                        \
        (ISprite*, int, int, int, int, bool, bool, float, float, float, uint32))                        \
    SLOT(47, GFXSLOT_REQUIRED, void, DrawSpritePart,                                                    \
        (ISprite*, int, int, int, int, int, int, int, int, bool, bool, float, float, float, uint32))    \
    SLOT(48, GFXSLOT_OPTIONAL, void, DrawPolygon3D, (void*, int, int, Texture*, Matrix4x4*, Matrix4x4*)) \
    SLOT(49, GFXSLOT_OPTIONAL, void, DrawSceneLayer3D,                                                  \
        (void*, int, int, int, int, Matrix4x4*, Matrix4x4*))                                            \
    SLOT(50, GFXSLOT_OPTIONAL, void, DrawModel, (void*, uint16, uint32, Matrix4x4*, Matrix4x4*))        \
    SLOT(51, GFXSLOT_OPTIONAL, void, DrawModelSkinned, (void*, uint16, Matrix4x4*, Matrix4x4*))         \
    SLOT(52, GFXSLOT_OPTIONAL, void, DrawVertexBuffer, (uint32, Matrix4x4*, Matrix4x4*))                \
    SLOT(53, GFXSLOT_OPTIONAL, void, BindVertexBuffer, (uint32))                                        \
    SLOT(54, GFXSLOT_OPTIONAL, void, UnbindVertexBuffer, ())                                            \
    SLOT(55, GFXSLOT_OPTIONAL, void, BindScene3D, (uint32))                                             \
    SLOT(56, GFXSLOT_OPTIONAL, void, ClearScene3D, (uint32))                                            \
    SLOT(57, GFXSLOT_OPTIONAL, void, DrawScene3D, (uint32, uint32))                                     \
    SLOT(58, GFXSLOT_INTERNAL, void*, CreateVertexBuffer, (uint32))                                     \
    SLOT(59, GFXSLOT_INTERNAL, void, DeleteVertexBuffer, (void*))                                       \
    SLOT(60, GFXSLOT_OPTIONAL, void, MakeFrameBufferID, (ISprite*))                                     \
    SLOT(61, GFXSLOT_OPTIONAL, void, DeleteFrameBufferID, (ISprite*))                                   \
    SLOT(62, GFXSLOT_OPTIONAL, void, SetStencilEnabled, (bool))                                         \
    SLOT(63, GFXSLOT_OPTIONAL, bool, IsStencilEnabled, ())                                              \
    SLOT(64, GFXSLOT_OPTIONAL, void, SetStencilTestFunc, (int))                                         \
    SLOT(65, GFXSLOT_OPTIONAL, void, SetStencilPassFunc, (int))                                         \
    SLOT(66, GFXSLOT_OPTIONAL, void, SetStencilFailFunc, (int))                                         \
    SLOT(67, GFXSLOT_OPTIONAL, void, SetStencilValue, (int))                                            \
    SLOT(68, GFXSLOT_OPTIONAL, void, SetStencilMask, (int))                                             \
    SLOT(69, GFXSLOT_OPTIONAL, void, ClearStencil, ())                                                  \
    SLOT(70, GFXSLOT_OPTIONAL, void, SetDepthTesting, (bool))

// GraphicsSlot_<Name>: each slot's number.
#define ZAVEL_GFX_INDEX(index, kind, result, name, params) GraphicsSlot_##name = index,
#define ZAVEL_GFX_NO_INDEX(index)
enum GraphicsSlotIndex { ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_INDEX, ZAVEL_GFX_NO_INDEX) };
#undef ZAVEL_GFX_INDEX
#undef ZAVEL_GFX_NO_INDEX

struct GraphicsFunctions {
#define ZAVEL_GFX_MEMBER(index, kind, result, name, params) result(*name) params;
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

// For each slot, GraphicsFunctionProvided_<Name><B>::value is true when the
// class B has a static function of that name whose type is the slot's.
#define ZAVEL_GFX_DETECTOR(index, kind, result, name, params)                                     \
    template <typename B, typename = void>                                                        \
    struct GraphicsFunctionProvided_##name : std::false_type {};                                  \
    template <typename B>                                                                         \
    struct GraphicsFunctionProvided_##name<B,                                                     \
        std::void_t<decltype(static_cast<result(*) params>(&B::name))>> : std::true_type {};
#define ZAVEL_GFX_NO_DETECTOR(index)
ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_DETECTOR, ZAVEL_GFX_NO_DETECTOR)
#undef ZAVEL_GFX_DETECTOR
#undef ZAVEL_GFX_NO_DETECTOR

// Empties the table, then stores every static function of B that bears a
// slot's name and type into that slot.
template <typename B>
void FillGraphicsFunctions(GraphicsFunctions* table) {
    *table = GraphicsFunctions();
#define ZAVEL_GFX_FILL(index, kind, result, name, params)         \
    if constexpr (GraphicsFunctionProvided_##name<B>::value)      \
        table->name = static_cast<result(*) params>(&B::name);
#define ZAVEL_GFX_NO_FILL(index)
    ZAVEL_GRAPHICS_FUNCTIONS(ZAVEL_GFX_FILL, ZAVEL_GFX_NO_FILL)
#undef ZAVEL_GFX_FILL
#undef ZAVEL_GFX_NO_FILL
}

#endif /* ENGINE_RENDERING_GRAPHICSFUNCTIONS_H */
