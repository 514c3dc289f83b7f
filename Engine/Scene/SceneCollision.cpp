// Tile collision queries: whether a point lies in solid tiles, the nearest
// surface along a line, and whether an entity's point can be pushed out of
// or gripped onto a surface; and the collision configuration that the
// movement code reads.
#include <Engine/Scene.h>
#include <Engine/Scene/CollisionTiles.h>
#include <Engine/Types/Entity.h>

#include <climits>
#include <cmath>
#include <cstdlib>

using namespace CollisionTiles;

float Scene::CollisionMinimumDistance = 14.0f;
float Scene::LowCollisionTolerance = 8.0f;
float Scene::HighCollisionTolerance = 14.0f;
int Scene::FloorAngleTolerance = 32;
int Scene::WallAngleTolerance = 32;
int Scene::RoofAngleTolerance = 32;

namespace {

// How far into a surface an entity's point may be and still be pushed out.
const int64 ObjectReach = 14;

int ClampToInt(int64 value) {
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : (int)value;
}

// The angle that CollisionAt answers for a set of sides: the low four bits
// as a whole pick one side, anything else the top.
uint8 AngleForSides(const TileConfig* record, int sides) {
    switch (sides & 15) {
    case 2:
        return record->AngleRight;
    case 4:
        return record->AngleBottom;
    case 8:
        return record->AngleLeft;
    default:
        return record->AngleTop;
    }
}

bool CountsForSides(uint32 solid, int sides) {
    bool topSolid = (solid & 1) != 0, sideSolid = (solid & 2) != 0;
    return (topSolid && (sides & 1)) || ((sides & 16) && topSolid && (sides & (2 | 8))) || (sideSolid && (sides & 14));
}

// The k range [first, last] of probe tiles start + k * step, k below
// count, that lie in 0 .. cells - 1; empty when first > last.
void TilesInside(int64 start, int step, int64 count, int64 cells, int64* first, int64* last) {
    if (step > 0) {
        *first = start < 0 ? -start : 0;
        *last = cells - 1 - start;
    }
    else if (step < 0) {
        *first = start >= cells ? start - (cells - 1) : 0;
        *last = start;
    }
    else {
        bool inside = start >= 0 && start < cells;
        *first = 0;
        *last = inside ? count - 1 : -1;
    }
    if (*last > count - 1)
        *last = count - 1;
}

} // namespace

int Scene::CollisionAt(int x, int y, int plane, int sides, int* angle) {
    Plane tables = GetPlane(plane);
    if (!tables.Table)
        return -1;
    for (const SceneLayer& layer : Layers) {
        if (!IsCollidable(layer))
            continue;
        int64 lx = (int64)x - layer.OffsetX, ly = (int64)y - layer.OffsetY;
        if (lx < 0 || ly < 0 || lx >= (int64)layer.Width * 16 || ly >= (int64)layer.Height * 16)
            continue;
        uint32 word;
        if (!CellAt(layer, lx >> 4, ly >> 4, &word))
            continue;
        const TileConfig* record = Record(tables, word);
        if (!record)
            continue;
        int column = (int)(lx & 15);
        uint8 top = record->CollisionTop[column], bottom = record->CollisionBottom[column];
        if (top >= 240 || bottom >= 240 || !CountsForSides(SolidBits(tables, word), sides))
            continue;
        int64 tileTop = (ly >> 4) * 16;
        if (tileTop + top <= ly && ly <= tileTop + bottom)
            return AngleForSides(record, sides);
    }
    return -1;
}

int Scene::CollisionInLine(int x, int y, int direction, int length, int plane, bool compareAngle, Sensor* sensor) {
    Plane tables = GetPlane(plane);
    if (!tables.Table || length < 0 || !sensor)
        return -1;
    sensor->Collided = 0;
    // Lines probe with the mode whose surface faces them: down meets floors
    // (top-solid), right meets left sides, up roofs, left right sides.
    static const struct {
        int StepX, StepY, Mode;
        uint32 Solid;
    } Directions[4] = {
        {0, 1, CMODE_FLOOR, 1},
        {1, 0, CMODE_LWALL, 2},
        {0, -1, CMODE_ROOF, 2},
        {-1, 0, CMODE_RWALL, 2},
    };
    if (direction < 0 || direction > 3)
        return -1;
    const auto& way = Directions[direction];
    int64 probes = (((int64)length + 15) >> 4) + 1;
    int64 best = INT_MAX;

    for (const SceneLayer& layer : Layers) {
        if (!IsCollidable(layer))
            continue;
        // The layer offset is added here, where the point tests subtract it.
        int64 px = (int64)x + layer.OffsetX, py = (int64)y + layer.OffsetY;
        int64 column = px >> 4, row = py >> 4;
        // Only the probe tiles inside the layer can hold a surface, so the
        // walk is bounded by the layer whatever the length.
        int64 first, last, firstRow, lastRow;
        TilesInside(column, way.StepX, probes, layer.Width, &first, &last);
        TilesInside(row, way.StepY, probes, layer.Height, &firstRow, &lastRow);
        if (firstRow > first)
            first = firstRow;
        if (lastRow < last)
            last = lastRow;

        for (int64 k = first; k <= last; k++) {
            int64 tileColumn = column + k * way.StepX, tileRow = row + k * way.StepY;
            const TileConfig* record = SolidTileAt(layer, tileColumn, tileRow, tables, way.Solid);
            if (!record)
                continue;
            bool vertical = IsVertical(way.Mode);
            uint8 mask = SideMask(record, way.Mode, vertical ? px : py);
            if (mask >= 240)
                continue;
            int64 surface = (vertical ? tileRow * 16 : tileColumn * 16) + mask;
            int64 distance = 0;
            switch (direction) {
            case SensorDirection_Down:
                distance = surface - py;
                break;
            case SensorDirection_Right:
                distance = surface - px;
                break;
            case SensorDirection_Up:
                distance = py - surface;
                break;
            default:
                distance = px - surface;
                break;
            }
            if (distance < 0 || distance > length)
                continue;
            int angle = SideAngle(record, way.Mode);
            if (compareAngle && abs(angle - sensor->Angle) > 32)
                continue;
            if (distance < best) {
                best = distance;
                sensor->Angle = angle;
                sensor->Collided = 1;
                sensor->X = ClampToInt((vertical ? px : surface) - layer.OffsetX);
                sensor->Y = ClampToInt((vertical ? surface : py) - layer.OffsetY);
            }
            if (direction == SensorDirection_Down)
                break;
        }
    }
    return sensor->Collided ? sensor->Angle : -1;
}

void Scene::SetupCollisionConfig(float minimumDistance, float lowTolerance, float highTolerance,
    int floorAngleTolerance, int wallAngleTolerance, int roofAngleTolerance) {
    CollisionMinimumDistance = minimumDistance;
    LowCollisionTolerance = lowTolerance;
    HighCollisionTolerance = highTolerance;
    FloorAngleTolerance = floorAngleTolerance;
    WallAngleTolerance = wallAngleTolerance;
    RoofAngleTolerance = roofAngleTolerance;
}

namespace {

// The tiles an entity test probes in a mode: three rows or columns,
// starting one tile before the point's own on the side the surface faces,
// so that the outermost surface is met first.
struct EntityProbe {
    uint32 Solid;
    int First, Step;
};

EntityProbe ProbeFor(int mode) {
    switch (mode) {
    case CMODE_LWALL:
        return {2, -1, 1};
    case CMODE_ROOF:
        // A roof faces down: the probe starts a row below the point and
        // moves up, finding roofs at or below the point as the hit test asks.
        return {2, 1, -1};
    case CMODE_RWALL:
        return {2, -1, -1};
    default:
        return {1, -1, 1};
    }
}

// The entity's point, truncated, as the entity tests take it.
int64 EntityPoint(float offset, float position) {
    return SaturateCast<int32>(offset + position);
}

// The layer walk of both entity tests: each collidable layer of the mask,
// in order, probed by probe(layer, lx, ly, point) from the entity's point in
// that layer's terms, where point is lx for the walls and ly for floors and
// roofs and a hit moves it. A later layer starts from where an earlier one
// moved the point. True when any layer hit; the point ends in (posX, posY).
template <typename Probe>
bool ProbeEntityLayers(int layers, int mode, int64* posX, int64* posY, Probe&& probe) {
    bool any = false;
    for (size_t i = 0; i < Scene::Layers.size(); i++) {
        const SceneLayer& layer = Scene::Layers[i];
        if (!IsCollidable(layer) || !IsSelected(layers, i))
            continue;
        int64 lx = *posX - layer.OffsetX, ly = *posY - layer.OffsetY;
        any |= probe(layer, lx, ly, IsVertical(mode) ? ly : lx);
        *posX = layer.OffsetX + lx;
        *posY = layer.OffsetY + ly;
    }
    return any;
}

} // namespace

bool Scene::ObjectTileCollision(Entity* entity, int layers, int mode, int plane, int xOffset, int yOffset,
    bool setPos) {
    Plane tables = GetPlane(plane);
    if (!tables.Table || !entity || mode < CMODE_FLOOR || mode > CMODE_RWALL)
        return false;
    int64 posX = EntityPoint((float)xOffset, entity->X), posY = EntityPoint((float)yOffset, entity->Y);
    EntityProbe probe = ProbeFor(mode);
    bool any = ProbeEntityLayers(layers, mode, &posX, &posY,
        [&](const SceneLayer& layer, int64 lx, int64 ly, int64& point) {
            bool hit = false;
            ProbeTiles(layer, tables, probe.Solid, mode, lx, ly, probe.First, probe.Step, 3,
                [&](int64 surface, const TileConfig*, uint8) {
                    // Floors and left sides are entered from above or the
                    // left, roofs from below; the right-wall test takes a
                    // point at or right of a right side, as stored games
                    // expect.
                    bool inside = mode == CMODE_ROOF ? point <= surface : point >= surface;
                    if (!inside || llabs(point - surface) > ObjectReach)
                        return false;
                    point = surface;
                    hit = true;
                    return true;
                });
            return hit;
        });
    if (setPos && any) {
        if (IsVertical(mode))
            entity->Y = (float)(posY - yOffset);
        else
            entity->X = (float)(posX - xOffset);
    }
    return any;
}

bool Scene::ObjectTileGrip(Entity* entity, int layers, int mode, int plane, float xOffset, float yOffset,
    float tolerance) {
    Plane tables = GetPlane(plane);
    if (!tables.Table || !entity || mode < CMODE_FLOOR || mode > CMODE_RWALL)
        return false;
    int64 posX = EntityPoint(xOffset, entity->X), posY = EntityPoint(yOffset, entity->Y);
    uint32 solid = mode == CMODE_FLOOR ? 1 : 2;
    // No side condition here, so every mode starts one tile up or left.
    int step = mode == CMODE_FLOOR || mode == CMODE_LWALL ? 1 : -1;
    bool any = ProbeEntityLayers(layers, mode, &posX, &posY,
        [&](const SceneLayer& layer, int64 lx, int64 ly, int64& point) {
            bool hit = false;
            ProbeTiles(layer, tables, solid, mode, lx, ly, -1, step, 3,
                [&](int64 surface, const TileConfig*, uint8 mask) {
                    if (mask == 255)
                        return false; // an empty column or row: look further
                    // The first column with a mask byte ends the probe; a
                    // flipped empty one (240 and up) holds no surface to grip.
                    if (mask < 240 && fabsf((float)point - (float)surface) <= tolerance) {
                        point = surface;
                        hit = true;
                    }
                    return true;
                });
            return hit;
        });
    if (any) {
        if (IsVertical(mode))
            entity->Y = (float)posY - yOffset;
        else
            entity->X = (float)posX - xOffset;
    }
    return any;
}
