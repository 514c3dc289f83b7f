// The intersection of two float line segments.

#include <Engine/Math/FLineSegment.h>

bool FLineSegment::DoIntersection(FVector2 p1, FVector2 p2, FVector2 p3, FVector2 p4,
    FVector2& out) {
    float s1x = p2.X - p1.X, s1y = p2.Y - p1.Y;
    float s2x = p4.X - p3.X, s2y = p4.Y - p3.Y;
    float d = s1x * s2y - s1y * s2x;
    if (d == 0.0f)
        return false;

    float dx = p1.X - p3.X, dy = p1.Y - p3.Y;
    float t = (dy * s2x - dx * s2y) / d;
    if (t < 0.0f || t > 1.0f)
        return false;
    float u = (dy * s1x - dx * s1y) / d;
    if (u < 0.0f || u > 1.0f)
        return false;

    out = FVector2(p1.X + t * s1x, p1.Y + t * s1y);
    return true;
}
