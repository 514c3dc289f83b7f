#ifndef ENGINE_MATH_DELAUNAYTRIANGULATOR_H
#define ENGINE_MATH_DELAUNAYTRIANGULATOR_H

#include <Engine/Includes/Standard.h>

#include <utility>
#include <vector>

// Constrained Delaunay triangulation of a polygon with holes.
//
// Every ring's edges are constraints: they appear in the result as triangle
// edges, and apart from them the triangles are Delaunay (no triangle's
// circumcircle holds a vertex that it can see). The area kept is the
// outline's interior under the even-odd rule minus the holes' interior under
// the same rule, so holes may touch the outline or each other, share
// vertices or edges, or lie outside the outline (and then take nothing away);
// rings may also touch themselves at a vertex.
//
// How it works: every point goes into a Delaunay triangulation inside a
// large enclosing triangle (incremental insertion with Lawson flips); each
// ring edge is then forced in by flipping the edges that cross it; a final
// round of flips restores the Delaunay property away from constraints; and a
// flood fill that toggles an inside parity at each ring edge picks the
// triangles to keep. The geometric tests are exact (floating-point filters
// with an exact fallback), so collinear and cocircular input cannot make
// the walks or flip loops disagree with themselves, and every loop still has
// a hard step limit: bad input fails with a message, never a hang.
//
// Input that cannot be triangulated: non-finite or huge coordinates, and
// ring edges that properly cross each other (self-intersecting rings, or a
// hole edge crossing the outline); Triangulate returns false and Error says
// why. Points are merged when exactly equal; a point lying exactly on a ring
// edge splits that edge.
class DelaunayTriangulator {
public:
    struct Point {
        double X, Y;
    };

    // Ring 0 is the outline, the others are holes. Repeated points are
    // allowed; rings of fewer than 3 distinct points add no area.
    bool Triangulate(const std::vector<std::vector<Point>>& rings);

    // After success: the distinct input points and, three indices per
    // triangle into them, the kept triangles in counter-clockwise order.
    std::vector<Point> Points;
    std::vector<int> Triangles;
    // After failure: what went wrong, a static text.
    const char* Error = "";

private:
    struct Tri {
        int V[3];     // counter-clockwise
        int N[3];     // N[i]: the neighbour across the edge opposite V[i], or -1
        uint8 E[3];   // flags of the edge opposite V[i] (EdgeConstrained, parities)
    };

    std::vector<Point> Verts; // the input points, then the three enclosing corners
    std::vector<Tri> Tris;
    std::vector<int> VertTri; // one triangle touching each vertex
    int NumInput = 0;
    int LastTri = 0;

    bool Fail(const char* message);
    int Orient(int a, int b, int c) const;
    int InCircle(int a, int b, int c, int d) const;
    int IndexOf(int t, int v) const;
    void ReplaceNeighbour(int t, int from, int to);
    void Flip(int t, int i);
    bool IsConvexQuad(int t, int i) const;
    bool WantsFlip(int t, int i, int& o) const;
    bool Fan(int v, std::vector<int>& fan) const;
    bool FindEdge(int u, int v, int& t, int& i) const;
    void MarkConstraint(int t, int i, uint8 parity);

    bool InsertPoint(int p);
    void SplitTriangle(int t, int p, std::vector<std::pair<int, int>>& stack);
    bool SplitEdge(int t, int i, int p, std::vector<std::pair<int, int>>& stack);
    bool Legalize(std::vector<std::pair<int, int>>& stack, size_t limit);
    bool InsertConstraint(int a, int b, uint8 parity);
    bool ForceEdge(int a, int b, std::vector<std::pair<int, int>>& crossed);
    bool RestoreDelaunay();
    bool Classify();
};

#endif /* ENGINE_MATH_DELAUNAYTRIANGULATOR_H */
