#ifndef ENGINE_MATH_GEOMETRY_H
#define ENGINE_MATH_GEOMETRY_H

#include <Engine/Math/Polygon2D.h>

#include <vector>

// Whole-polygon operations for the geometry natives. Both return a new list
// that the caller deletes.
class Geometry {
public:
    // Constrained Delaunay triangulation of the outline minus the holes;
    // each triangle is a three-point polygon, counter-clockwise. Null when
    // the outline has fewer than three distinct points. Repeated points are
    // dropped and holes of fewer than three points skipped; input that
    // cannot be triangulated (crossing edges, non-finite coordinates) is
    // logged and gives an empty list.
    static std::vector<Polygon2D>* Triangulate(const Polygon2D& outline,
        const std::vector<Polygon2D>& holes);

    // Boolean operation of all subjects with all clips. clipType: 0
    // intersection, 1 union, 2 difference, 3 exclusive or; anything else
    // gives an empty list. fillRule: 1 non-zero, 2 positive, 3 negative,
    // anything else even-odd. Coordinates are kept to two decimal places;
    // ones too large for that give an empty list.
    static std::vector<Polygon2D>* Intersect(int clipType, int fillRule,
        const std::vector<Polygon2D>& subjects, const std::vector<Polygon2D>& clips);
};

#endif /* ENGINE_MATH_GEOMETRY_H */
