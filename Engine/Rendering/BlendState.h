#ifndef ENGINE_RENDERING_BLENDSTATE_H
#define ENGINE_RENDERING_BLENDSTATE_H

// The values shared by every renderer for blending, tinting, filtering and
// stencil, with the numbers that the script constants of the same names
// carry, and BlendState, the packed snapshot of blend and tint settings
// that one face or one software draw carries.

#include <Engine/Includes/Standard.h>

enum BlendModes {
    BlendMode_NORMAL = 0,
    BlendMode_ADD = 1,
    BlendMode_MAX = 2,
    BlendMode_SUBTRACT = 3,
    BlendMode_MATCH_EQUAL = 4,
    BlendMode_MATCH_NOT_EQUAL = 5,
};

enum TintModes {
    TintMode_SRC_NORMAL = 0,
    TintMode_DST_NORMAL = 1,
    TintMode_SRC_BLEND = 2,
    TintMode_DST_BLEND = 3,
};

enum Filters {
    Filter_NONE = 0,
    Filter_BLACK_AND_WHITE = 1,
    Filter_INVERT = 2,
};

enum BlendFactors {
    BlendFactor_ZERO = 0,
    BlendFactor_ONE = 1,
    BlendFactor_SRC_COLOR = 2,
    BlendFactor_INV_SRC_COLOR = 3,
    BlendFactor_SRC_ALPHA = 4,
    BlendFactor_INV_SRC_ALPHA = 5,
    BlendFactor_DST_COLOR = 6,
    BlendFactor_INV_DST_COLOR = 7,
    BlendFactor_DST_ALPHA = 8,
    BlendFactor_INV_DST_ALPHA = 9,
    BLENDFACTOR_COUNT = 10,
};

enum StencilTests {
    StencilTest_Never = 0,
    StencilTest_Always = 1,
    StencilTest_Equal = 2,
    StencilTest_NotEqual = 3,
    StencilTest_Less = 4,
    StencilTest_Greater = 5,
    StencilTest_LEqual = 6,
    StencilTest_GEqual = 7,
};

enum StencilOps {
    StencilOp_Keep = 0,
    StencilOp_Zero = 1,
    StencilOp_Incr = 2,
    StencilOp_Decr = 3,
    StencilOp_Invert = 4,
    StencilOp_Replace = 5,
    StencilOp_IncrWrap = 6,
    StencilOp_DecrWrap = 7,
};

struct BlendState {
    int32 Opacity; // 0..255
    int32 Mode;    // a BlendMode number
    bool TintEnabled;
    uint32 TintColor; // packed colour word
    uint16 TintAmount;
    uint8 TintMode;       // a TintMode number
    const uint32* Filter; // 32768-entry RGB555 colour table, or null
};

static_assert(sizeof(BlendState) == 32, "a blend state is a 32-byte value");

#endif /* ENGINE_RENDERING_BLENDSTATE_H */
