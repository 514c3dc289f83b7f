#include "TestUtils.h"

#include <Engine/Math/Clipper.h>

namespace {

const int64 One = 65536;

VertexAttribute Vertex(int64 x, int64 y, int64 z, int64 u = 0, uint32 color = 0xFFFFFFFF) {
    VertexAttribute v;
    memset(&v, 0, sizeof v);
    v.Position = {x, y, z, One};
    v.Normal = {0, 0, One, 0};
    v.UV = {u, 0};
    v.Color = color;
    return v;
}

// The plane z = 1, keeping z >= 1.
const Frustum Near = {{0, 0, One, 0}, {0, 0, One, 0}};

class ClipperTest : public ::testing::Test {
protected:
    void SetUp() override {
        memset(&Out, 0, sizeof Out);
        Out.NumPoints = 0;
        Out.MaxPoints = 16;
    }
    int Clip(std::vector<Frustum> planes, std::vector<VertexAttribute> vertices) {
        return Clipper::FrustumClip(&Out, planes.data(), (int)planes.size(), vertices.data(), (int)vertices.size());
    }
    PolygonClipBuffer Out;
};

TEST_F(ClipperTest, InsidePolygonRotatesByOnePerPlane) {
    // Vertices told apart by their x.
    std::vector<VertexAttribute> pqr = {Vertex(1, 0, 2 * One), Vertex(2, 0, 2 * One), Vertex(3, 0, 2 * One)};
    ASSERT_EQ(Clip({Near}, pqr), 3);
    EXPECT_EQ(Out.Buffer[0].Position.X, 2);
    EXPECT_EQ(Out.Buffer[1].Position.X, 3);
    EXPECT_EQ(Out.Buffer[2].Position.X, 1);

    ASSERT_EQ(Clip({Near, Near, Near}, pqr), 3);
    EXPECT_EQ(Out.Buffer[0].Position.X, 1);
    EXPECT_EQ(Out.Buffer[1].Position.X, 2);
    EXPECT_EQ(Out.Buffer[2].Position.X, 3);
    EXPECT_EQ(Out.NumPoints, 0); // the caller's count is left alone
}

TEST_F(ClipperTest, OutsidePolygonVanishes) {
    EXPECT_EQ(Clip({Near}, {Vertex(0, 0, 0), Vertex(One, 0, 0), Vertex(0, One, One / 2)}), 0);
    // A later plane gets nothing to clip.
    EXPECT_EQ(Clip({Near, Near}, {Vertex(0, 0, 0), Vertex(One, 0, 0), Vertex(0, One, One / 2)}), 0);
}

TEST_F(ClipperTest, OneVertexOutsideGivesFourVertices) {
    // Inside at z = 2, outside at z = -2: the plane cuts a quarter of the way.
    std::vector<VertexAttribute> polygon = {
        Vertex(0, 0, 2 * One, 0), Vertex(4 * One, 0, -2 * One, One), Vertex(0, 4 * One, 2 * One, 0)};
    ASSERT_EQ(Clip({Near}, polygon), 4);
    // Leaving crossing, entering crossing, the inside vertex after it, and
    // the inside vertex the closing edge ends on.
    EXPECT_EQ(Out.Buffer[0].Position.X, One);
    EXPECT_EQ(Out.Buffer[0].Position.Z, One);
    EXPECT_EQ(Out.Buffer[1].Position.X, One); // a quarter from (0, 4) toward (4, 0)
    EXPECT_EQ(Out.Buffer[1].Position.Y, 3 * One);
    EXPECT_EQ(Out.Buffer[1].Position.Z, One);
    EXPECT_EQ(Out.Buffer[2].Position.Y, 4 * One);
    EXPECT_EQ(Out.Buffer[3].Position.X, 0);
    EXPECT_EQ(Out.Buffer[3].Position.Y, 0);

    // A quarter of the way from the inside vertex, whichever direction the
    // edge runs: the texture coordinate is a quarter of 65536 both times.
    EXPECT_EQ(Out.Buffer[0].UV.X, 16384);
    EXPECT_EQ(Out.Buffer[1].UV.X, 16384);
    for (int i = 0; i < 4; i++)
        EXPECT_GE(Out.Buffer[i].Position.Z, One) << i;
}

TEST_F(ClipperTest, CrossingVertexInterpolatesEveryAttribute) {
    VertexAttribute inside = Vertex(0, 0, 2 * One, 0, 0xFF000000);
    VertexAttribute outside = Vertex(0, 0, -2 * One, One, 0xFF0000FF);
    inside.Normal = {0, 0, One, 0};
    outside.Normal = {4 * One, -4 * One, -One, 400};
    inside.UV.Y = 100;
    outside.UV.Y = -100;

    VertexAttribute crossing;
    Clipper::AddPoint(&crossing, &inside, &outside, inside.Position, outside.Position, 16384);
    EXPECT_EQ(crossing.Position.Z, One);
    EXPECT_EQ(crossing.Normal.X, One);
    EXPECT_EQ(crossing.Normal.Y, -One);
    EXPECT_EQ(crossing.Normal.Z, One / 2);
    EXPECT_EQ(crossing.Normal.W, 100);
    EXPECT_EQ(crossing.UV.X, 16384);
    EXPECT_EQ(crossing.UV.Y, 50);
    EXPECT_EQ(crossing.Color, 0xFF00003Fu); // 255 / 4 = 63.75, cut toward zero; alpha stays

    // Equal colours stay exactly that colour.
    inside.Color = outside.Color = 0x80C0FF01;
    Clipper::AddPoint(&crossing, &inside, &outside, inside.Position, outside.Position, 12345);
    EXPECT_EQ(crossing.Color, 0x80C0FF01u);
}

TEST_F(ClipperTest, PolygonTouchingAPlaneIsKept) {
    // A vertex exactly on the plane, next to one outside: the crossing is
    // that vertex itself, emitted once, and the polygon stays.
    struct Case {
        const char* name;
        std::vector<VertexAttribute> polygon;
    } cases[] = {
        {"leaving from the plane", {Vertex(0, 0, One), Vertex(One, 0, -One), Vertex(0, One, 3 * One)}},
        {"entering onto the plane", {Vertex(0, 0, -One), Vertex(One, 0, One), Vertex(0, One, 3 * One)}},
        {"resting on the plane", {Vertex(0, 0, One), Vertex(One, 0, One), Vertex(0, One, 3 * One)}},
    };
    for (const Case& c : cases) {
        int count = Clip({Near}, c.polygon);
        EXPECT_EQ(count, 3) << c.name;
        for (int i = 0; i < count; i++)
            EXPECT_GE(Out.Buffer[i].Position.Z, One) << c.name << " vertex " << i;
    }
}

TEST_F(ClipperTest, NoPlanesCopiesTheInput) {
    std::vector<VertexAttribute> polygon = {Vertex(1, 2, 3), Vertex(4, 5, 6), Vertex(7, 8, 9), Vertex(1, 1, 1)};
    ASSERT_EQ(Clip({}, polygon), 4);
    EXPECT_EQ(memcmp(Out.Buffer, polygon.data(), 4 * sizeof(VertexAttribute)), 0);
}

// A convex polygon of n vertices around the z axis, tilted so that exactly
// the first vertex lies behind the plane z = 1.
std::vector<VertexAttribute> FanWithOneVertexBehind(int n) {
    std::vector<VertexAttribute> polygon;
    for (int i = 0; i < n; i++) {
        double a = 2 * M_PI * i / n;
        int64 z = i == 0 ? -One : 4 * One;
        polygon.push_back(Vertex((int64)(cos(a) * 10 * One), (int64)(sin(a) * 10 * One), z));
    }
    return polygon;
}

TEST_F(ClipperTest, ResultsThatWouldNotFitGiveZero) {
    // One vertex behind the plane adds one vertex: 15 become 16, which
    // fits; 16 would become 17, which does not.
    EXPECT_EQ(Clip({Near}, FanWithOneVertexBehind(15)), 16);
    EXPECT_EQ(Clip({Near}, FanWithOneVertexBehind(16)), 0);

    // A smaller limit is honoured too.
    Out.MaxPoints = 3;
    EXPECT_EQ(Clip({Near}, FanWithOneVertexBehind(3)), 0);
    Out.MaxPoints = 4;
    EXPECT_EQ(Clip({Near}, FanWithOneVertexBehind(3)), 4);
}

TEST_F(ClipperTest, BufferSizeIsGuarded) {
    // A limit beyond the 16-entry array is held to the array.
    Out.MaxPoints = 1000;
    EXPECT_EQ(Clip({Near}, FanWithOneVertexBehind(16)), 0);

    // Without planes, an input longer than the buffer is refused rather
    // than copied past its end.
    Out.MaxPoints = 16;
    std::vector<VertexAttribute> many(40, Vertex(0, 0, 2 * One));
    EXPECT_EQ(Clip({}, many), 0);

    // Bad counts.
    EXPECT_EQ(Clipper::FrustumClip(&Out, nullptr, 0, many.data(), -5), 0);
    Out.MaxPoints = -1;
    EXPECT_EQ(Clip({Near}, FanWithOneVertexBehind(3)), 0);
}

TEST_F(ClipperTest, AnyNumberOfPlanes) {
    std::vector<VertexAttribute> pqr = {Vertex(1, 0, 2 * One), Vertex(2, 0, 2 * One), Vertex(3, 0, 2 * One)};
    std::vector<Frustum> planes(8, Near);
    ASSERT_EQ(Clip(planes, pqr), 3);
    // Eight rotations by one of three vertices: two steps on.
    EXPECT_EQ(Out.Buffer[0].Position.X, 3);
    EXPECT_EQ(Out.Buffer[1].Position.X, 1);
    EXPECT_EQ(Out.Buffer[2].Position.X, 2);
}

TEST_F(ClipperTest, CallersPlanesAreNotChanged) {
    Frustum plane = {{0, 0, One, 0}, {0, 0, 5 * One, 0}};
    std::vector<VertexAttribute> pqr = {Vertex(1, 0, 2 * One), Vertex(2, 0, 2 * One), Vertex(3, 0, 2 * One)};
    ASSERT_EQ(Clipper::FrustumClip(&Out, &plane, 1, pqr.data(), 3), 3);
    EXPECT_EQ(plane.Normal.Z, 5 * One);
}

TEST_F(ClipperTest, NearAndFarPlanesOfTheRenderer) {
    // The renderer's pair: keep 1 <= z <= 100.
    Frustum planes[2] = {{{0, 0, One, 0}, {0, 0, One, 0}}, {{0, 0, 100 * One, 0}, {0, 0, -One, 0}}};
    std::vector<VertexAttribute> polygon = {
        Vertex(0, 0, 0), Vertex(One, 0, 200 * One), Vertex(0, One, 50 * One)};
    int count = Clipper::FrustumClip(&Out, planes, 2, polygon.data(), 3);
    EXPECT_GE(count, 3);
    for (int i = 0; i < count; i++) {
        EXPECT_GE(Out.Buffer[i].Position.Z, One) << i;
        EXPECT_LE(Out.Buffer[i].Position.Z, 100 * One) << i;
    }
}

} // namespace
