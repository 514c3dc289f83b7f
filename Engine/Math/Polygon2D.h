#ifndef ENGINE_MATH_POLYGON2D_H
#define ENGINE_MATH_POLYGON2D_H

#include <Engine/Math/FLineSegment.h>
#include <Engine/Math/FVector2.h>

#include <vector>

// A closed float polygon (the last point joins the first) with its bounding
// box. It is valid from three points on; the bounds are kept up to date from
// then on and mean nothing before.
class Polygon2D {
public:
    std::vector<FVector2> Points;
    float MinX = 0.0f;
    float MinY = 0.0f;
    float MaxX = 0.0f;
    float MaxY = 0.0f;

    Polygon2D() {}
    Polygon2D(const std::vector<FVector2>& points);

    void AddPoint(float x, float y);
    void AddPoint(FVector2 point);
    bool IsValid() const;
    void CalcBounds();

    // Even-odd test; strict on the right and top edges of the crossing rule,
    // so a point on such an edge is outside.
    bool IsPointInside(float x, float y) const;
    bool IsPointInside(FVector2 point) const;

    // Whether the segment meets any edge, the closing edge included.
    bool IsLineSegmentIntersecting(float x1, float y1, float x2, float y2) const;
    bool IsLineSegmentIntersecting(FLineSegment segment) const;
    bool IsLineSegmentIntersecting(FVector2 a, FVector2 b) const;

    // x0, y0, x1, y1, ... in point order.
    std::vector<double> ToList() const;
};

#endif /* ENGINE_MATH_POLYGON2D_H */
