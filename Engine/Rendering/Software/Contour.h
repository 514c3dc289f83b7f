#ifndef ENGINE_RENDERING_SOFTWARE_CONTOUR_H
#define ENGINE_RENDERING_SOFTWARE_CONTOUR_H

#include <Engine/Includes/Standard.h>

// One pixel row of a shape or polygon being filled: its leftmost and
// rightmost edge crossings with the attributes there. The span is
// [MinX, MaxX); a row is empty while MaxX < MinX. Colours are channel
// values in 16.16 (or divided by z by the perspective walker), U and V
// 16.16 texture coordinates (divided by z when perspective), Z is 1 / z.
struct Contour {
    int32 LeftX;
    int32 MinX;
    int32 LeftR, LeftG, LeftB;
    float LeftU, LeftV;
    float LeftZ;
    int32 RightX;
    int32 MaxX;
    int32 RightR, RightG, RightB;
    float RightU, RightV;
    float RightZ;
};

static_assert(sizeof(Contour) == 64, "a contour row is sixteen 32-bit slots");

#endif /* ENGINE_RENDERING_SOFTWARE_CONTOUR_H */
