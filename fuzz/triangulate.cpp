// Feeds arbitrary polygons with holes to the triangulator and the boolean
// operations: crossings, repeats, collinear runs, touching rings, NaN and
// huge coordinates. Neither may crash or hang; grid-only input must give
// counter-clockwise, non-degenerate triangles.
#include <Engine/Math/Geometry.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A bounded cursor over the fuzzer's bytes; reads past the end give 0.
struct Cursor {
    const uint8_t* Data;
    size_t Size;
    size_t Position = 0;
    uint8_t Byte() { return Position < Size ? Data[Position++] : 0; }
    float Float() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; i++)
            bits |= (uint32_t)Byte() << (8 * i);
        float f;
        memcpy(&f, &bits, sizeof f);
        return f;
    }
};

const int MaxRings = 4;
const int MaxPointsPerRing = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Cursor cursor = {data, size};
    int ringCount = 1 + cursor.Byte() % MaxRings;
    bool gridOnly = true;
    std::vector<Polygon2D> rings;
    for (int r = 0; r < ringCount; r++) {
        Polygon2D ring;
        int count = cursor.Byte() % (MaxPointsPerRing + 1);
        for (int i = 0; i < count; i++) {
            uint8_t mode = cursor.Byte();
            if (mode & 0x80) {
                gridOnly = false;
                float x = cursor.Float();
                float y = cursor.Float();
                ring.AddPoint(x, y);
            }
            else {
                // A small grid: most points collinear or cocircular with others.
                ring.AddPoint((float)(mode & 7), (float)((mode >> 3) & 7));
            }
        }
        rings.push_back(ring);
    }

    std::vector<Polygon2D> holes(rings.begin() + 1, rings.end());
    std::vector<Polygon2D>* triangles = Geometry::Triangulate(rings[0], holes);
    if (triangles && gridOnly) {
        for (const Polygon2D& t : *triangles) {
            if (t.Points.size() != 3)
                __builtin_trap();
            const FVector2& a = t.Points[0];
            const FVector2& b = t.Points[1];
            const FVector2& c = t.Points[2];
            double cross = ((double)b.X - a.X) * ((double)c.Y - a.Y) - ((double)b.Y - a.Y) * ((double)c.X - a.X);
            if (!(cross > 0))
                __builtin_trap();
        }
    }
    delete triangles;

    int operation = cursor.Byte() % 5;
    int fillRule = cursor.Byte() % 5;
    delete Geometry::Intersect(operation, fillRule, {rings[0]}, holes);
    return 0;
}
