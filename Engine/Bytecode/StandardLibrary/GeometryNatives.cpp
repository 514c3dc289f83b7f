// The natives of the Geometry class: 2D polygons held in script arrays (a
// polygon is an array of [x, y] vertices, closed from its last vertex to its
// first) triangulated, combined and hit-tested by the engine's Geometry and
// Polygon2D.

#include <Engine/Bytecode/StandardLibrary/Natives.h>
#include <Engine/Math/Geometry.h>

#include <algorithm>
#include <memory>

namespace {

// Operation and fill rule numbers of Geometry::Intersect, as the scripts'
// GeoBooleanOp_ and GeoFillRule_ constants give them.
enum { OpIntersection = 0, OpUnion = 1, OpLast = 3 };
enum { FillEvenOdd = 0, FillNonZero = 1, FillLast = 3 };

// One coordinate of a vertex: a plain integer or decimal. A linked number
// is refused like any other value, and so is a missing one, reported as
// the null it reads as.
bool ReadCoordinate(ObjArray* vertex, size_t which, size_t vertexIndex, const char* what, float* out,
    uint32 threadID) {
    VMValue value = which < vertex->Values->size() ? (*vertex->Values)[which] : NULL_VAL;
    if (IS_DECIMAL(value)) {
        *out = AS_DECIMAL(value);
        return true;
    }
    if (IS_INTEGER(value)) {
        *out = (float)AS_INTEGER(value);
        return true;
    }
    LOCAL::ThrowError(threadID, "Expected %s value (index %d) at vertex index %d of %s to be of type %s instead of %s.",
        which == 0 ? "X" : "Y", (int)which, (int)vertexIndex, what, GetTypeString(VAL_DECIMAL),
        GetValueTypeString(value));
    return false;
}

// The points of a polygon array. Any malformed vertex is reported and
// empties the whole polygon, which then takes part as an empty one.
Polygon2D GetPolygonPoints(ObjArray* array, const char* what, uint32 threadID) {
    std::vector<FVector2> points;
    points.reserve(array->Values->size());
    for (size_t i = 0; i < array->Values->size(); i++) {
        VMValue element = (*array->Values)[i];
        if (!IsObjectType(element, OBJ_ARRAY)) {
            LOCAL::ThrowError(threadID, "Expected value at index %d of %s to be of type %s instead of %s.", (int)i,
                what, GetObjectTypeString(OBJ_ARRAY), GetValueTypeString(element));
            return Polygon2D();
        }
        FVector2 point;
        ObjArray* vertex = AS_ARRAY(element);
        if (!ReadCoordinate(vertex, 0, i, what, &point.X, threadID)
            || !ReadCoordinate(vertex, 1, i, what, &point.Y, threadID))
            return Polygon2D();
        points.push_back(point);
    }
    return Polygon2D(points);
}

// The polygons of a list; false after "Expected value at index %d of
// <listName> ..." for an element that is no array.
bool GetPolygonList(ObjArray* list, const char* listName, const char* what, std::vector<Polygon2D>* out,
    uint32 threadID) {
    for (size_t i = 0; i < list->Values->size(); i++) {
        VMValue element = (*list->Values)[i];
        if (!IsObjectType(element, OBJ_ARRAY)) {
            LOCAL::ThrowError(threadID, "Expected value at index %d of %s to be of type %s instead of %s.", (int)i,
                listName, GetObjectTypeString(OBJ_ARRAY), GetValueTypeString(element));
            return false;
        }
        out->push_back(GetPolygonPoints(AS_ARRAY(element), what, threadID));
    }
    return true;
}

// A new array of polygons, each a new array of [x, y] decimal pairs, made
// under the script lock.
VMValue NewPolygonArray(const std::vector<Polygon2D>& polygons) {
    if (!ScriptManager::Lock())
        return NULL_VAL;
    ObjArray* result = NewArray();
    result->Values->reserve(polygons.size());
    for (const Polygon2D& polygon : polygons) {
        ObjArray* points = NewArray();
        points->Values->reserve(polygon.Points.size());
        for (const FVector2& p : polygon.Points) {
            ObjArray* vertex = NewArray();
            vertex->Values->push_back(DECIMAL_VAL(p.X));
            vertex->Values->push_back(DECIMAL_VAL(p.Y));
            points->Values->push_back(OBJECT_VAL(vertex));
        }
        result->Values->push_back(OBJECT_VAL(points));
    }
    ScriptManager::Unlock();
    return OBJECT_VAL(result);
}

typedef std::unique_ptr<std::vector<Polygon2D>> PolygonList;

// Twice the area enclosed, positive when the points turn counter-clockwise
// (with y up).
double SignedArea(const Polygon2D& polygon) {
    double sum = 0.0;
    size_t count = polygon.Points.size();
    for (size_t i = 0; i < count; i++) {
        const FVector2& a = polygon.Points[i];
        const FVector2& b = polygon.Points[(i + 1) % count];
        sum += (double)a.X * b.Y - (double)b.X * a.Y;
    }
    return sum;
}

} // namespace

VMValue Geometry_Triangulate(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    ObjArray* polygonArray = LOCAL::GetArray(args, 0, threadID);
    ObjArray* holesArray = argCount >= 2 ? LOCAL::GetArray(args, 1, threadID) : NULL;
    if (!polygonArray || (argCount >= 2 && !holesArray))
        return NULL_VAL;

    Polygon2D polygon = GetPolygonPoints(polygonArray, "polygon array", threadID);
    if (polygon.Points.empty())
        return NULL_VAL;

    std::vector<Polygon2D> holes;
    if (holesArray) {
        if (!GetPolygonList(holesArray, "holes array", "holes array", &holes, threadID))
            return NULL_VAL;
        // Overlapping holes become one, and every hole is cut to the
        // outline, so the triangulation sees disjoint holes inside it. The
        // union counts windings: with every hole turned the same way, an
        // overlap is covered twice and stays a hole (under even-odd, or
        // with holes turned opposite ways, it would drop out of both).
        for (Polygon2D& hole : holes) {
            if (SignedArea(hole) < 0.0)
                std::reverse(hole.Points.begin(), hole.Points.end());
        }
        PolygonList merged(Geometry::Intersect(OpUnion, FillNonZero, holes, {}));
        PolygonList inside(Geometry::Intersect(OpIntersection, FillEvenOdd, *merged, {polygon}));
        holes = *inside;
    }

    PolygonList triangles(Geometry::Triangulate(polygon, holes));
    if (!triangles)
        return NULL_VAL;
    return NewPolygonArray(*triangles);
}

VMValue Geometry_Intersect(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(2);
    ObjArray* subjectsArray = LOCAL::GetArray(args, 0, threadID);
    ObjArray* clipsArray = LOCAL::GetArray(args, 1, threadID);
    int32 operation = argCount >= 3 ? LOCAL::GetInteger(args, 2, threadID) : 0;
    int32 fillRule = argCount >= 4 ? LOCAL::GetInteger(args, 3, threadID) : 0;
    if (!subjectsArray || !clipsArray)
        return NULL_VAL;
    if (!LOCAL::CheckRange("Boolean operation", operation, OpIntersection, OpLast, threadID)
        || !LOCAL::CheckRange("Fill rule", fillRule, FillEvenOdd, FillLast, threadID))
        return NULL_VAL;

    std::vector<Polygon2D> subjects, clips;
    if (!GetPolygonList(subjectsArray, "subjects array", "subject array", &subjects, threadID)
        || !GetPolygonList(clipsArray, "clips array", "clip array", &clips, threadID))
        return NULL_VAL;
    PolygonList result(Geometry::Intersect(operation, fillRule, subjects, clips));
    return NewPolygonArray(*result);
}

VMValue Geometry_IsPointInsidePolygon(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    ObjArray* polygonArray = LOCAL::GetArray(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    if (!polygonArray)
        return NULL_VAL;
    Polygon2D polygon = GetPolygonPoints(polygonArray, "polygon array", threadID);
    return INTEGER_VAL(polygon.IsPointInside(x, y));
}

VMValue Geometry_IsLineIntersectingPolygon(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    ObjArray* polygonArray = LOCAL::GetArray(args, 0, threadID);
    float x1 = LOCAL::GetDecimal(args, 1, threadID);
    float y1 = LOCAL::GetDecimal(args, 2, threadID);
    float x2 = LOCAL::GetDecimal(args, 3, threadID);
    float y2 = LOCAL::GetDecimal(args, 4, threadID);
    if (!polygonArray)
        return NULL_VAL;
    Polygon2D polygon = GetPolygonPoints(polygonArray, "polygon array", threadID);
    return INTEGER_VAL(polygon.IsLineSegmentIntersecting(x1, y1, x2, y2));
}
