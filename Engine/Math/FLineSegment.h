#ifndef ENGINE_MATH_FLINESEGMENT_H
#define ENGINE_MATH_FLINESEGMENT_H

#include <Engine/Math/FVector2.h>

// A line segment between two float points.
class FLineSegment {
public:
    FVector2 A;
    FVector2 B;

    FLineSegment() {}
    FLineSegment(float x1, float y1, float x2, float y2) : A(x1, y1), B(x2, y2) {}

    // Whether p1-p2 meets p3-p4, end points included; the meeting point goes
    // to out. Parallel segments never meet (even overlapping ones), and then
    // out is left as it was.
    static bool DoIntersection(FVector2 p1, FVector2 p2, FVector2 p3, FVector2 p4, FVector2& out);
};

#endif /* ENGINE_MATH_FLINESEGMENT_H */
