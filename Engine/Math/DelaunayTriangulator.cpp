// Constrained Delaunay triangulation of polygons with holes.

#include <Engine/Math/DelaunayTriangulator.h>

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

// Edge flags. A ring edge is constrained: flips never remove it. The parity
// bits say which kinds of ring run along the edge an odd number of times,
// so that crossing it toggles "inside the outline" or "inside a hole".
enum {
    EdgeConstrained = 1,
    EdgeOutlineParity = 2,
    EdgeHoleParity = 4,
};
static const uint8 OutlineRing = 1;
static const uint8 HoleRing = 2;

// Largest coordinate accepted: the in-circle test is of degree four in the
// coordinates (with the enclosing triangle twenty times larger), and must
// stay far from double overflow for the exact arithmetic to hold.
static const double CoordinateLimit = 1e60;

// ---------------------------------------------------------------------------
// Exact geometric predicates.
//
// Each test first evaluates its determinant in plain floating point with an
// error bound; only when the sign is uncertain is it recomputed exactly as
// an expansion: a sum of doubles, sorted by magnitude and nonoverlapping,
// whose sign is the sign of its largest term. The triangulation depends on
// these signs agreeing with each other; rounded signs can make a point walk
// circle forever or a flip loop undo itself.
// ---------------------------------------------------------------------------

typedef std::vector<double> Expansion;

static const double Epsilon = 1.1102230246251565e-16; // 2^-53, half an ulp of 1
static const double OrientErrorBound = (3.0 + 16.0 * Epsilon) * Epsilon;
static const double InCircleErrorBound = (10.0 + 96.0 * Epsilon) * Epsilon;

// a + b = x + y exactly.
static inline void TwoSum(double a, double b, double& x, double& y) {
    x = a + b;
    double bv = x - a;
    double av = x - bv;
    y = (a - av) + (b - bv);
}

// a * b = x + y exactly (the fused multiply-add yields the rounding error).
static inline void TwoProduct(double a, double b, double& x, double& y) {
    x = a * b;
    y = std::fma(a, b, -x);
}

// e += b, exactly, dropping zero terms.
static void Grow(Expansion& e, double b) {
    if (b == 0.0)
        return;
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (double term : e) {
        double sum, error;
        TwoSum(q, term, sum, error);
        q = sum;
        if (error != 0.0)
            h.push_back(error);
    }
    if (q != 0.0)
        h.push_back(q);
    e.swap(h);
}

static void AddTo(Expansion& e, const Expansion& f) {
    for (double term : f)
        Grow(e, term);
}

static Expansion Difference(double a, double b) {
    double x, y;
    TwoSum(a, -b, x, y);
    Expansion e;
    if (y != 0.0)
        e.push_back(y);
    if (x != 0.0)
        e.push_back(x);
    return e;
}

static Expansion Product(const Expansion& e, const Expansion& f) {
    Expansion result;
    for (double a : e) {
        for (double b : f) {
            double x, y;
            TwoProduct(a, b, x, y);
            Grow(result, y);
            Grow(result, x);
        }
    }
    return result;
}

static Expansion Negated(Expansion e) {
    for (double& term : e)
        term = -term;
    return e;
}

static int SignOf(const Expansion& e) {
    if (e.empty())
        return 0;
    return e.back() > 0.0 ? 1 : -1;
}

static int SignOf(double v) {
    return (v > 0.0) - (v < 0.0);
}

// > 0 when a, b, c turn counter-clockwise, < 0 clockwise, 0 collinear.
static int OrientExact(const DelaunayTriangulator::Point& a, const DelaunayTriangulator::Point& b,
    const DelaunayTriangulator::Point& c) {
    double left = (a.X - c.X) * (b.Y - c.Y);
    double right = (a.Y - c.Y) * (b.X - c.X);
    double det = left - right;
    double bound = OrientErrorBound * (fabs(left) + fabs(right));
    if (det > bound || -det > bound)
        return SignOf(det);

    Expansion e = Product(Difference(a.X, c.X), Difference(b.Y, c.Y));
    AddTo(e, Negated(Product(Difference(a.Y, c.Y), Difference(b.X, c.X))));
    return SignOf(e);
}

// > 0 when d lies inside the circle through the counter-clockwise a, b, c.
static int InCircleExact(const DelaunayTriangulator::Point& a, const DelaunayTriangulator::Point& b,
    const DelaunayTriangulator::Point& c, const DelaunayTriangulator::Point& d) {
    double adx = a.X - d.X, ady = a.Y - d.Y;
    double bdx = b.X - d.X, bdy = b.Y - d.Y;
    double cdx = c.X - d.X, cdy = c.Y - d.Y;

    double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    double cdxady = cdx * ady, adxcdy = adx * cdy;
    double adxbdy = adx * bdy, bdxady = bdx * ady;
    double alift = adx * adx + ady * ady;
    double blift = bdx * bdx + bdy * bdy;
    double clift = cdx * cdx + cdy * cdy;

    double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    double permanent = (fabs(bdxcdy) + fabs(cdxbdy)) * alift + (fabs(cdxady) + fabs(adxcdy)) * blift
        + (fabs(adxbdy) + fabs(bdxady)) * clift;
    double bound = InCircleErrorBound * permanent;
    if (det > bound || -det > bound)
        return SignOf(det);

    Expansion eadx = Difference(a.X, d.X), eady = Difference(a.Y, d.Y);
    Expansion ebdx = Difference(b.X, d.X), ebdy = Difference(b.Y, d.Y);
    Expansion ecdx = Difference(c.X, d.X), ecdy = Difference(c.Y, d.Y);

    Expansion ealift = Product(eadx, eadx);
    AddTo(ealift, Product(eady, eady));
    Expansion eblift = Product(ebdx, ebdx);
    AddTo(eblift, Product(ebdy, ebdy));
    Expansion eclift = Product(ecdx, ecdx);
    AddTo(eclift, Product(ecdy, ecdy));

    Expansion bc = Product(ebdx, ecdy);
    AddTo(bc, Negated(Product(ecdx, ebdy)));
    Expansion ca = Product(ecdx, eady);
    AddTo(ca, Negated(Product(eadx, ecdy)));
    Expansion ab = Product(eadx, ebdy);
    AddTo(ab, Negated(Product(ebdx, eady)));

    Expansion total = Product(ealift, bc);
    AddTo(total, Product(eblift, ca));
    AddTo(total, Product(eclift, ab));
    return SignOf(total);
}

// ---------------------------------------------------------------------------
// Mesh primitives.
// ---------------------------------------------------------------------------

static inline int Next(int i) {
    return i == 2 ? 0 : i + 1;
}
static inline int Prev(int i) {
    return i == 0 ? 2 : i - 1;
}

bool DelaunayTriangulator::Fail(const char* message) {
    Error = message;
    Points.clear();
    Triangles.clear();
    return false;
}

int DelaunayTriangulator::Orient(int a, int b, int c) const {
    return OrientExact(Verts[a], Verts[b], Verts[c]);
}

int DelaunayTriangulator::InCircle(int a, int b, int c, int d) const {
    return InCircleExact(Verts[a], Verts[b], Verts[c], Verts[d]);
}

int DelaunayTriangulator::IndexOf(int t, int v) const {
    const Tri& tri = Tris[t];
    for (int i = 0; i < 3; i++)
        if (tri.V[i] == v)
            return i;
    return -1;
}

void DelaunayTriangulator::ReplaceNeighbour(int t, int from, int to) {
    if (t < 0)
        return;
    for (int i = 0; i < 3; i++) {
        if (Tris[t].N[i] == from) {
            Tris[t].N[i] = to;
            return;
        }
    }
}

// Flips the edge opposite V[i] of t. With t = (x, u, v) and its neighbour
// (y, v, u), the two become (x, u, y) and (y, v, x); the outer edges keep
// their neighbours and flags, and the new diagonal x-y is unconstrained.
void DelaunayTriangulator::Flip(int t, int i) {
    int o = Tris[t].N[i];
    int j = IndexOf(o, Tris[t].V[Next(i)]);
    j = Next(j); // the neighbour's vertex opposite the shared edge
    Tri a = Tris[t];
    Tri b = Tris[o];

    int x = a.V[i], u = a.V[Next(i)], v = a.V[Prev(i)];
    int y = b.V[j];
    int na = a.N[Next(i)], nb = a.N[Prev(i)]; // across v-x and x-u
    uint8 ea = a.E[Next(i)], eb = a.E[Prev(i)];
    int nc = b.N[Next(j)], nd = b.N[Prev(j)]; // across u-y and y-v
    uint8 ec = b.E[Next(j)], ed = b.E[Prev(j)];

    Tris[t] = {{x, u, y}, {nc, o, nb}, {ec, 0, eb}};
    Tris[o] = {{y, v, x}, {na, t, nd}, {ea, 0, ed}};
    ReplaceNeighbour(na, t, o);
    ReplaceNeighbour(nc, o, t);
    VertTri[x] = t;
    VertTri[u] = t;
    VertTri[y] = o;
    VertTri[v] = o;
}

// Whether the two triangles across the edge opposite V[i] of t form a
// strictly convex quadrilateral, so that the flip gives two proper triangles.
bool DelaunayTriangulator::IsConvexQuad(int t, int i) const {
    int o = Tris[t].N[i];
    if (o < 0)
        return false;
    int u = Tris[t].V[Next(i)], v = Tris[t].V[Prev(i)];
    int x = Tris[t].V[i];
    int y = Tris[o].V[Next(IndexOf(o, u))];
    return Orient(x, y, u) * Orient(x, y, v) < 0;
}

// The triangles around v, walking both ways from VertTri so that the open
// fans of the enclosing corners are complete too. False on a broken mesh.
bool DelaunayTriangulator::Fan(int v, std::vector<int>& fan) const {
    fan.clear();
    int start = VertTri[v];
    if (start < 0 || IndexOf(start, v) < 0)
        return false;
    size_t limit = Tris.size() + 1;
    int t = start;
    do {
        fan.push_back(t);
        if (fan.size() > limit)
            return false;
        t = Tris[t].N[Next(IndexOf(t, v))]; // counter-clockwise around v
    } while (t >= 0 && t != start);
    if (t == start)
        return true;
    // An open fan: collect the clockwise side as well.
    t = Tris[start].N[Prev(IndexOf(start, v))];
    while (t >= 0) {
        fan.push_back(t);
        if (fan.size() > limit)
            return false;
        t = Tris[t].N[Prev(IndexOf(t, v))];
    }
    return true;
}

bool DelaunayTriangulator::FindEdge(int u, int v, int& t, int& i) const {
    std::vector<int> fan;
    if (!Fan(u, fan))
        return false;
    for (int f : fan) {
        int k = IndexOf(f, u);
        if (Tris[f].V[Next(k)] == v) {
            t = f;
            i = Prev(k);
            return true;
        }
        if (Tris[f].V[Prev(k)] == v) {
            t = f;
            i = Next(k);
            return true;
        }
    }
    return false;
}

void DelaunayTriangulator::MarkConstraint(int t, int i, uint8 parity) {
    uint8 toggle = (uint8)(parity << 1);
    Tris[t].E[i] = (uint8)((Tris[t].E[i] | EdgeConstrained) ^ toggle);
    int o = Tris[t].N[i];
    if (o >= 0) {
        int j = Next(IndexOf(o, Tris[t].V[Next(i)]));
        Tris[o].E[j] = (uint8)((Tris[o].E[j] | EdgeConstrained) ^ toggle);
    }
}

// ---------------------------------------------------------------------------
// Point insertion.
// ---------------------------------------------------------------------------

// Splits t = (a, b, c) at its interior point p into (p, b, c), (p, c, a) and
// (p, a, b).
void DelaunayTriangulator::SplitTriangle(int t, int p, std::vector<std::pair<int, int>>& stack) {
    Tri old = Tris[t];
    int a = old.V[0], b = old.V[1], c = old.V[2];
    int t0 = t;
    int t1 = (int)Tris.size();
    int t2 = t1 + 1;
    Tris.push_back(Tri());
    Tris.push_back(Tri());

    Tris[t0] = {{p, b, c}, {old.N[0], t1, t2}, {old.E[0], 0, 0}};
    Tris[t1] = {{p, c, a}, {old.N[1], t2, t0}, {old.E[1], 0, 0}};
    Tris[t2] = {{p, a, b}, {old.N[2], t0, t1}, {old.E[2], 0, 0}};
    ReplaceNeighbour(old.N[1], t, t1);
    ReplaceNeighbour(old.N[2], t, t2);

    VertTri[p] = t0;
    VertTri[a] = t1;
    VertTri[b] = t0;
    VertTri[c] = t0;
    LastTri = t0;
    stack.push_back({t0, 0});
    stack.push_back({t1, 0});
    stack.push_back({t2, 0});
}

// Splits the edge opposite V[i] of t at the point p lying on it, together
// with the triangle on its other side: four triangles around p.
bool DelaunayTriangulator::SplitEdge(int t, int i, int p, std::vector<std::pair<int, int>>& stack) {
    int o = Tris[t].N[i];
    if (o < 0)
        return false;
    Tri tt = Tris[t];
    Tri ot = Tris[o];
    int a = tt.V[i], b = tt.V[Next(i)], c = tt.V[Prev(i)];
    int j = Next(IndexOf(o, b));
    int d = ot.V[j];
    uint8 split = tt.E[i]; // both halves keep the flags of the edge b-c

    int na1 = tt.N[Next(i)], na2 = tt.N[Prev(i)]; // across c-a and a-b
    uint8 ea1 = tt.E[Next(i)], ea2 = tt.E[Prev(i)];
    int nb1 = ot.N[Next(j)], nb2 = ot.N[Prev(j)]; // across b-d and d-c
    uint8 eb1 = ot.E[Next(j)], eb2 = ot.E[Prev(j)];

    int t1 = t, t3 = o;
    int t2 = (int)Tris.size();
    int t4 = t2 + 1;
    Tris.push_back(Tri());
    Tris.push_back(Tri());

    Tris[t1] = {{a, b, p}, {t4, t2, na2}, {split, 0, ea2}};
    Tris[t2] = {{a, p, c}, {t3, na1, t1}, {split, ea1, 0}};
    Tris[t3] = {{d, c, p}, {t2, t4, nb2}, {split, 0, eb2}};
    Tris[t4] = {{d, p, b}, {t1, nb1, t3}, {split, eb1, 0}};
    ReplaceNeighbour(na1, t, t2);
    ReplaceNeighbour(nb1, o, t4);

    VertTri[a] = t1;
    VertTri[b] = t1;
    VertTri[p] = t1;
    VertTri[c] = t2;
    VertTri[d] = t3;
    LastTri = t1;
    stack.push_back({t1, 2});
    stack.push_back({t2, 1});
    stack.push_back({t3, 2});
    stack.push_back({t4, 1});
    return true;
}

// Whether the edge opposite corner i of triangle t is unconstrained and
// not locally Delaunay: the far corner of the triangle `o` across it lies
// inside t's circumcircle.
bool DelaunayTriangulator::WantsFlip(int t, int i, int& o) const {
    o = Tris[t].N[i];
    if (o < 0 || (Tris[t].E[i] & EdgeConstrained))
        return false;
    int y = Tris[o].V[Next(IndexOf(o, Tris[t].V[Next(i)]))];
    return InCircle(Tris[t].V[0], Tris[t].V[1], Tris[t].V[2], y) > 0;
}

// Lawson flips from the new point outward; the stack holds edges opposite
// the new point.
bool DelaunayTriangulator::Legalize(std::vector<std::pair<int, int>>& stack, size_t limit) {
    size_t flips = 0;
    while (!stack.empty()) {
        int t = stack.back().first, i = stack.back().second;
        stack.pop_back();
        int o;
        if (!WantsFlip(t, i, o))
            continue;
        if (++flips > limit)
            return false;
        Flip(t, i);
        stack.push_back({t, 0});
        stack.push_back({o, 2});
    }
    return true;
}

bool DelaunayTriangulator::InsertPoint(int p) {
    // Straight visibility walk from the last triangle made: step across any
    // edge that has p strictly on its outer side. In a Delaunay
    // triangulation this cannot cycle; the limit is a safety net.
    int t = LastTri;
    size_t limit = Tris.size() * 2 + 16;
    for (size_t steps = 0;; steps++) {
        if (steps > limit)
            return Fail("point location did not converge");
        int crossed = -1;
        for (int k = 0; k < 3; k++) {
            int i = (int)((k + steps) % 3);
            if (Orient(Tris[t].V[Next(i)], Tris[t].V[Prev(i)], p) < 0) {
                crossed = i;
                break;
            }
        }
        if (crossed < 0)
            break;
        t = Tris[t].N[crossed];
        if (t < 0)
            return Fail("point outside the enclosing triangle");
    }

    int onEdge = -1, zeros = 0;
    for (int i = 0; i < 3; i++) {
        if (Orient(Tris[t].V[Next(i)], Tris[t].V[Prev(i)], p) == 0) {
            onEdge = i;
            zeros++;
        }
    }
    // Two zero tests mean p is a vertex already; equal points were merged
    // before insertion, so this is a broken mesh.
    if (zeros >= 2)
        return Fail("duplicate point");

    std::vector<std::pair<int, int>> stack;
    if (zeros == 1) {
        if (!SplitEdge(t, onEdge, p, stack))
            return Fail("point on the enclosing triangle");
    }
    else {
        SplitTriangle(t, p, stack);
    }
    if (!Legalize(stack, Tris.size() * 4 + 16))
        return Fail("point insertion did not converge");
    return true;
}

// ---------------------------------------------------------------------------
// Constraints.
// ---------------------------------------------------------------------------

// Whether x-y crosses a-b at a single interior point of both.
static bool ProperlyCrosses(const DelaunayTriangulator::Point& x, const DelaunayTriangulator::Point& y,
    const DelaunayTriangulator::Point& a, const DelaunayTriangulator::Point& b) {
    return OrientExact(a, b, x) * OrientExact(a, b, y) < 0
        && OrientExact(x, y, a) * OrientExact(x, y, b) < 0;
}

// Whether p, collinear with a and b, lies on the ray from a through b. The
// signs of exact coordinate differences decide it without rounding.
static bool SameDirection(const DelaunayTriangulator::Point& a, const DelaunayTriangulator::Point& b,
    const DelaunayTriangulator::Point& p) {
    if (b.X != a.X)
        return (b.X > a.X) == (p.X > a.X) && p.X != a.X;
    return (b.Y > a.Y) == (p.Y > a.Y) && p.Y != a.Y;
}

// Flips the crossing edges until a-b is an edge of the mesh. Every vertex of
// the crossed region lies strictly off the line a-b, and some crossing edge
// always bounds a convex quadrilateral, so the queue empties.
bool DelaunayTriangulator::ForceEdge(int a, int b, std::vector<std::pair<int, int>>& crossed) {
    std::deque<std::pair<int, int>> queue(crossed.begin(), crossed.end());
    size_t k = crossed.size() + 1;
    size_t limit = 8 * k * k + 64;
    for (size_t steps = 0; !queue.empty(); steps++) {
        if (steps > limit)
            return Fail("edge recovery did not converge");
        std::pair<int, int> edge = queue.front();
        queue.pop_front();
        int t, i;
        if (!FindEdge(edge.first, edge.second, t, i))
            return Fail("lost an edge during edge recovery");
        if (!IsConvexQuad(t, i)) {
            queue.push_back(edge);
            continue;
        }
        int o = Tris[t].N[i];
        int x = Tris[t].V[i];
        int y = Tris[o].V[Next(IndexOf(o, Tris[t].V[Next(i)]))];
        Flip(t, i);
        if (x != a && x != b && y != a && y != b
            && ProperlyCrosses(Verts[x], Verts[y], Verts[a], Verts[b]))
            queue.push_back({x, y});
    }
    return true;
}

bool DelaunayTriangulator::InsertConstraint(int a0, int b0, uint8 parity) {
    std::vector<std::pair<int, int>> pending;
    pending.push_back({a0, b0});
    std::vector<int> fan;
    std::vector<std::pair<int, int>> crossed;
    // Each split consumes a vertex lying on the segment and adds at most two
    // pieces, so the pieces are bounded by the vertex count.
    size_t pieces = 0;
    while (!pending.empty()) {
        if (++pieces > 3 * Verts.size() + 8)
            return Fail("edge insertion did not converge");
        int a = pending.back().first, b = pending.back().second;
        pending.pop_back();
        if (a == b)
            continue;

        int t, i;
        if (FindEdge(a, b, t, i)) {
            MarkConstraint(t, i, parity);
            continue;
        }

        // The triangle around a that the segment leaves a through, or a
        // vertex lying on the segment, which splits it.
        if (!Fan(a, fan))
            return Fail("broken mesh around a ring point");
        int start = -1, split = -1;
        for (int f : fan) {
            int k = IndexOf(f, a);
            int p = Tris[f].V[Next(k)], q = Tris[f].V[Prev(k)];
            int op = Orient(a, b, p), oq = Orient(a, b, q);
            if (op == 0 && SameDirection(Verts[a], Verts[b], Verts[p])) {
                split = p;
                break;
            }
            if (oq == 0 && SameDirection(Verts[a], Verts[b], Verts[q])) {
                split = q;
                break;
            }
            if (op < 0 && oq > 0) {
                start = f;
                break;
            }
        }
        if (split >= 0) {
            pending.push_back({split, b});
            pending.push_back({a, split});
            continue;
        }
        if (start < 0)
            return Fail("ring edge leaves the mesh");

        // Walk along the segment, collecting the crossed edges as (right,
        // left) vertex pairs, until b or a vertex on the segment is reached.
        crossed.clear();
        t = start;
        int e = IndexOf(t, a);
        int p = Tris[t].V[Next(e)], q = Tris[t].V[Prev(e)];
        int end = b;
        size_t limit = Tris.size() + 1;
        for (;;) {
            if (Tris[t].E[e] & EdgeConstrained)
                return Fail("polygon edges cross");
            crossed.push_back({p, q});
            if (crossed.size() > limit)
                return Fail("edge walk did not converge");
            int o = Tris[t].N[e];
            if (o < 0)
                return Fail("ring edge leaves the mesh");
            int j = Next(IndexOf(o, p)); // opposite the edge p-q
            int r = Tris[o].V[j];
            if (r == b)
                break;
            int side = Orient(a, b, r);
            if (side == 0) {
                end = r;
                pending.push_back({r, b});
                break;
            }
            t = o;
            if (side < 0) {
                p = r;
                e = Prev(j); // the edge r-q
            }
            else {
                q = r;
                e = Next(j); // the edge p-r
            }
        }

        if (!ForceEdge(a, end, crossed))
            return false;
        if (!FindEdge(a, end, t, i))
            return Fail("edge recovery left no edge");
        MarkConstraint(t, i, parity);
    }
    return true;
}

// Lawson flips over every unconstrained edge until all are locally Delaunay.
bool DelaunayTriangulator::RestoreDelaunay() {
    std::vector<std::pair<int, int>> stack;
    for (int t = 0; t < (int)Tris.size(); t++)
        for (int i = 0; i < 3; i++)
            if (Tris[t].N[i] > t)
                stack.push_back({t, i});

    size_t n = Tris.size() + 16;
    size_t limit = n * n < n * 64 ? n * 64 : n * n;
    size_t flips = 0;
    while (!stack.empty()) {
        int t = stack.back().first, i = stack.back().second;
        stack.pop_back();
        int o;
        if (!WantsFlip(t, i, o))
            continue;
        if (!IsConvexQuad(t, i))
            continue;
        if (++flips > limit)
            return Fail("Delaunay restoration did not converge");
        Flip(t, i);
        // The four outer edges of the quadrilateral may have become illegal.
        stack.push_back({t, 0});
        stack.push_back({t, 2});
        stack.push_back({o, 0});
        stack.push_back({o, 2});
    }
    return true;
}

// Flood fill from the enclosing corner: crossing an edge toggles the parity
// bits it carries. A triangle is kept when inside the outline and not inside
// a hole.
bool DelaunayTriangulator::Classify() {
    std::vector<int8> state(Tris.size(), -1);
    std::vector<int> queue;
    int first = VertTri[NumInput];
    state[first] = 0;
    queue.push_back(first);
    for (size_t head = 0; head < queue.size(); head++) {
        int t = queue[head];
        for (int i = 0; i < 3; i++) {
            int o = Tris[t].N[i];
            if (o < 0)
                continue;
            int8 next = (int8)(state[t] ^ ((Tris[t].E[i] >> 1) & 3));
            if (state[o] < 0) {
                state[o] = next;
                queue.push_back(o);
            }
            else if (state[o] != next) {
                return Fail("inconsistent inside test");
            }
        }
    }

    Triangles.clear();
    for (size_t t = 0; t < Tris.size(); t++) {
        if (state[t] != OutlineRing)
            continue;
        const Tri& tri = Tris[t];
        if (tri.V[0] >= NumInput || tri.V[1] >= NumInput || tri.V[2] >= NumInput)
            continue;
        Triangles.push_back(tri.V[0]);
        Triangles.push_back(tri.V[1]);
        Triangles.push_back(tri.V[2]);
    }
    return true;
}

// Position of the grid cell (x, y), 16 bits each, along a Hilbert curve.
static uint64 HilbertIndex(uint32 x, uint32 y) {
    uint64 d = 0;
    for (uint32 s = 1u << 15; s > 0; s >>= 1) {
        uint32 rx = (x & s) ? 1 : 0;
        uint32 ry = (y & s) ? 1 : 0;
        d += (uint64)s * s * ((3 * rx) ^ ry);
        if (ry == 0) {
            if (rx == 1) {
                x = 0xFFFFu - x;
                y = 0xFFFFu - y;
            }
            std::swap(x, y);
        }
    }
    return d;
}

// ---------------------------------------------------------------------------

bool DelaunayTriangulator::Triangulate(const std::vector<std::vector<Point>>& rings) {
    Error = "";
    Points.clear();
    Triangles.clear();
    Verts.clear();
    Tris.clear();
    VertTri.clear();

    // Merge exactly equal points (0.0 and -0.0 are one), and turn each ring
    // into vertex indices.
    std::map<std::pair<double, double>, int> index;
    std::vector<std::vector<int>> ringVerts(rings.size());
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (size_t r = 0; r < rings.size(); r++) {
        for (const Point& point : rings[r]) {
            if (!std::isfinite(point.X) || !std::isfinite(point.Y) || fabs(point.X) > CoordinateLimit
                || fabs(point.Y) > CoordinateLimit)
                return Fail("coordinate out of range");
            Point p = {point.X + 0.0, point.Y + 0.0}; // -0.0 becomes 0.0
            auto found = index.find({p.X, p.Y});
            int v;
            if (found == index.end()) {
                v = (int)Points.size();
                index[{p.X, p.Y}] = v;
                if (Points.empty()) {
                    minX = maxX = p.X;
                    minY = maxY = p.Y;
                }
                minX = std::min(minX, p.X);
                minY = std::min(minY, p.Y);
                maxX = std::max(maxX, p.X);
                maxY = std::max(maxY, p.Y);
                Points.push_back(p);
            }
            else {
                v = found->second;
            }
            ringVerts[r].push_back(v);
        }
    }
    if (Points.size() < 3)
        return true; // no area: nothing to keep

    // The enclosing triangle, far outside every point. Its exact corners do
    // not matter; the exact tests only need every point strictly inside.
    NumInput = (int)Points.size();
    Verts = Points;
    double cx = (minX + maxX) * 0.5, cy = (minY + maxY) * 0.5;
    double size = std::max(std::max(maxX - minX, maxY - minY), 1.0);
    Verts.push_back({cx - 20.0 * size, cy - size});
    Verts.push_back({cx + 20.0 * size, cy - size});
    Verts.push_back({cx, cy + 20.0 * size});
    VertTri.assign(Verts.size(), -1);
    Tris.push_back({{NumInput, NumInput + 1, NumInput + 2}, {-1, -1, -1}, {0, 0, 0}});
    VertTri[NumInput] = VertTri[NumInput + 1] = VertTri[NumInput + 2] = 0;
    LastTri = 0;

    // Insertion order: ring points come in along lines and circles, the
    // order in which each new point flips a whole fan of edges, while a plain
    // shuffle makes every point walk across the mesh to find its triangle.
    // So the points are shuffled, split into rounds of doubling size, and
    // each round is sorted along a Hilbert curve: few flips and short walks.
    // The shuffle is our own, so the result is the same on every platform.
    std::vector<int> order(NumInput);
    for (int p = 0; p < NumInput; p++)
        order[p] = p;
    uint32 state = 0x9E3779B9u;
    for (int p = NumInput - 1; p > 0; p--) {
        state = state * 1664525u + 1013904223u;
        int other = (int)((uint64)(state >> 8) * (uint64)(p + 1) >> 24);
        std::swap(order[p], order[other]);
    }
    std::vector<uint64> curve(NumInput);
    double spanX = maxX - minX, spanY = maxY - minY;
    for (int p = 0; p < NumInput; p++) {
        uint32 x = spanX > 0 ? SaturateCast<uint32>((Points[p].X - minX) / spanX * 65535.0) : 0;
        uint32 y = spanY > 0 ? SaturateCast<uint32>((Points[p].Y - minY) / spanY * 65535.0) : 0;
        curve[p] = HilbertIndex(x, y);
    }
    for (size_t end = order.size(); end > 0; end /= 2) {
        size_t begin = end / 2 < 16 ? 0 : end / 2;
        std::sort(order.begin() + begin, order.begin() + end,
            [&](int a, int b) { return curve[a] < curve[b]; });
        if (begin == 0)
            break;
    }
    for (int p : order)
        if (!InsertPoint(p))
            return false;

    for (size_t r = 0; r < ringVerts.size(); r++) {
        const std::vector<int>& ring = ringVerts[r];
        uint8 parity = r == 0 ? OutlineRing : HoleRing;
        for (size_t i = 0; i < ring.size(); i++) {
            int a = ring[i], b = ring[(i + 1) % ring.size()];
            if (a != b && !InsertConstraint(a, b, parity))
                return false;
        }
    }

    if (!RestoreDelaunay())
        return false;
    return Classify();
}
