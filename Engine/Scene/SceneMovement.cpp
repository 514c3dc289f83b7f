// Path-grip movement: one step of an entity by its velocity along the tile
// surfaces. On the ground it follows floors, walls and roofs round slopes
// and loops in steps of at most 4 pixels; in the air it stops at walls and
// lands on floors or roofs. Angles are 256 units per turn; speeds are
// pixels per step.
#include <Engine/Math/Math.h>
#include <Engine/Scene.h>
#include <Engine/Scene/CollisionTiles.h>
#include <Engine/Types/Entity.h>

#include <cmath>
#include <cstdlib>

using namespace CollisionTiles;

Entity* Scene::CollisionEntity = NULL;
CollisionBox Scene::CollisionOuter = {0, 0, 0, 0};
CollisionBox Scene::CollisionInner = {0, 0, 0, 0};
CollisionSensor Scene::Sensors[6];
float Scene::CollisionTolerance = 0.0f;
bool Scene::UseCollisionOffset = false;
float Scene::CollisionMaskAir = 8.0f;

namespace {

// The length of a full ground step: short enough that no surface of a
// 16-pixel tile is stepped over.
const float GroundStep = 4.0f;
// How far a wall probe reaches into a wall.
const int64 WallReach = 14;
// Leaving the ground never throws an entity faster than this vertically,
// and landing never gives it more ground speed than this.
const float MaxLeaveSpeedY = 16.0f;
const float MaxLandingSpeed = 24.0f;

float CapSpeed(float speed) {
    return Math::Clamp(speed, -Scene::MaxMovementSpeed, Scene::MaxMovementSpeed);
}

// Sensor coordinates as the tile tests take them: truncated, and never
// undefined however far out a sensor lies.
int64 Truncated(float value) {
    return SaturateCast<int32>(value);
}

// The layers the moving entity collides with, in order.
template <typename Visit>
void ForEachCollisionLayer(Visit&& visit) {
    int mask = Scene::CollisionEntity->CollisionLayers;
    for (size_t i = 0; i < Scene::Layers.size(); i++) {
        const SceneLayer& layer = Scene::Layers[i];
        if (IsCollidable(layer) && IsSelected(mask, i))
            visit(layer);
    }
}

Plane MovingPlane() {
    return GetPlane(Scene::CollisionEntity->CollisionPlane);
}

// Where a grounded finder starts and which way it walks: one tile beyond
// the sensor on the open side of the surface, moving into the solid side,
// so that the outermost surface within reach is met first.
struct FinderProbe {
    int Mode;
    uint32 Solid;
    int First, Step;
    bool Vertical;
};

const FinderProbe FloorFinder = {CMODE_FLOOR, 1, -1, 1, true};
const FinderProbe LWallFinder = {CMODE_LWALL, 2, -1, 1, false};
const FinderProbe RoofFinder = {CMODE_ROOF, 2, 1, -1, true};
const FinderProbe RWallFinder = {CMODE_RWALL, 2, 1, -1, false};

bool AngleWithin(int sensorAngle, int tileAngle, int tolerance) {
    return abs(sensorAngle - tileAngle) <= tolerance;
}

// The grounded finders: snap the sensor onto the outermost surface of the
// mode within CollisionTolerance whose angle is near the sensor's.
void FindPosition(CollisionSensor* sensor, const FinderProbe& probe) {
    Plane plane = MovingPlane();
    if (!plane.Table)
        return;
    int64 px = Truncated(sensor->X), py = Truncated(sensor->Y);
    int64 tileHeight = TileHeight();
    ForEachCollisionLayer([&](const SceneLayer& layer) {
        int64 lx = px - layer.OffsetX, ly = py - layer.OffsetY;
        if (lx < 0 || ly < 0 || lx >= (int64)layer.Width * 16 || ly >= (int64)layer.Height * 16)
            return;
        int64 point = probe.Vertical ? ly : lx;
        int64 offset = probe.Vertical ? layer.OffsetY : layer.OffsetX;
        ProbeTiles(layer, plane, probe.Solid, probe.Mode, lx, ly, probe.First, probe.Step, 3,
            [&](int64 surface, const TileConfig* record, uint8 mask) {
                if (mask >= 255)
                    return false;
                float found = (float)(surface + offset);
                float current = probe.Vertical ? sensor->Y : sensor->X;
                // A surface found on an earlier layer wins over one further in.
                bool furtherIn = probe.Step > 0 ? found > current : found < current;
                if (sensor->Collided && furtherIn)
                    return false;
                if (fabsf((float)(point - surface)) > Scene::CollisionTolerance)
                    return false;
                int angle = SideAngle(record, probe.Mode);
                bool reachable;
                if (probe.Mode == CMODE_FLOOR) {
                    // Floors also match across the wrap of the angle, so that
                    // a slope of 0xF0 meets a sensor at 0x08.
                    reachable = AngleWithin(sensor->Angle, angle, 2 * (int)tileHeight) ||
                                AngleWithin(sensor->Angle, angle - 256, Scene::FloorAngleTolerance) ||
                                AngleWithin(sensor->Angle, angle + 256, Scene::FloorAngleTolerance);
                }
                else {
                    int tolerance = probe.Mode == CMODE_ROOF ? Scene::RoofAngleTolerance : Scene::WallAngleTolerance;
                    reachable = AngleWithin(sensor->Angle, angle, tolerance);
                }
                if (!reachable)
                    return false;
                sensor->Collided = 1;
                sensor->Angle = angle;
                if (probe.Vertical)
                    sensor->Y = found;
                else
                    sensor->X = found;
                return true;
            });
    });
}

// The solid bits a floor or roof probe of the moving entity looks for:
// with gravity up, what lies below is its roof.
uint32 FloorSolid() {
    return Scene::CollisionEntity->TileCollisions == TILECOLLISION_DOWN ? 1 : 2;
}
uint32 RoofSolid() {
    return Scene::CollisionEntity->TileCollisions == TILECOLLISION_DOWN ? 2 : 1;
}

// Floor and roof probes of the wall and air sensors: over the layers, the
// first surface of each layer in two rows starting beyond the sensor on the
// open side; a hit needs the sensor at most CollisionMinimumDistance inside
// the best one.
void VerticalCollision(CollisionSensor* sensor, bool roof) {
    Plane plane = MovingPlane();
    if (!plane.Table)
        return;
    int64 px = Truncated(sensor->X), py = Truncated(sensor->Y);
    int mode = roof ? CMODE_ROOF : CMODE_FLOOR;
    uint32 solid = roof ? RoofSolid() : FloorSolid();
    bool found = false;
    float best = 0.0f;
    int bestAngle = 0;
    ForEachCollisionLayer([&](const SceneLayer& layer) {
        int64 lx = px - layer.OffsetX, ly = py - layer.OffsetY;
        ProbeTiles(layer, plane, solid, mode, lx, ly, roof ? 1 : -1, roof ? -1 : 1, 2,
            [&](int64 surface, const TileConfig* record, uint8 mask) {
                if (mask >= 255)
                    return false;
                float y = (float)(surface + layer.OffsetY);
                // A later layer's surface counts only while the sensor is not
                // yet inside the best one.
                if (!found || (roof ? sensor->Y > best : sensor->Y < best)) {
                    found = true;
                    best = y;
                    bestAngle = SideAngle(record, mode);
                }
                return true;
            });
    });
    if (!found)
        return;
    float depth = roof ? best - sensor->Y : sensor->Y - best;
    if (depth >= 0.0f && depth <= Scene::CollisionMinimumDistance) {
        sensor->Collided = 1;
        sensor->Angle = bestAngle;
        sensor->Y = best;
    }
}

// Wall probes: three columns starting beyond the sensor on the open side;
// a hit needs the sensor at most 14 pixels inside the wall.
void WallCollision(CollisionSensor* sensor, bool rightSide) {
    Plane plane = MovingPlane();
    if (!plane.Table)
        return;
    int64 px = Truncated(sensor->X), py = Truncated(sensor->Y);
    int mode = rightSide ? CMODE_RWALL : CMODE_LWALL;
    ForEachCollisionLayer([&](const SceneLayer& layer) {
        int64 lx = px - layer.OffsetX, ly = py - layer.OffsetY;
        ProbeTiles(layer, plane, 2, mode, lx, ly, rightSide ? 1 : -1, rightSide ? -1 : 1, 3,
            [&](int64 surface, const TileConfig*, uint8 mask) {
                if (mask >= 255)
                    return false;
                bool inside = rightSide ? lx <= surface : lx >= surface;
                if (!inside || llabs(lx - surface) > WallReach)
                    return false;
                sensor->Collided = 1;
                sensor->X = (float)(surface + layer.OffsetX);
                return true;
            });
    });
}

void Move(CollisionSensor* sensor, float dx, float dy) {
    sensor->X += dx;
    sensor->Y += dy;
}

// Ground speed after landing with gravity down on a floor of that angle:
// the horizontal speed on gentle floors, half or all of the fall on steep
// ones when it is the larger.
float LandingSpeed(int angle, float velocityX, float velocityY) {
    float speed = velocityX;
    if (angle < 0x80) {
        if (angle <= 0x0F)
            speed = velocityX;
        else if (angle < 0x20)
            speed = fabsf(velocityY / 2) >= fabsf(velocityX) ? velocityY / 2 : velocityX;
        else
            speed = fabsf(velocityX) <= fabsf(velocityY) ? velocityY : velocityX;
    }
    else {
        if (angle >= 0xF1)
            speed = velocityX;
        else if (angle > 0xE0)
            speed = fabsf(velocityY / 2) >= fabsf(velocityX) ? -velocityY / 2 : velocityX;
        else
            speed = fabsf(velocityX) <= fabsf(velocityY) ? -velocityY : velocityX;
    }
    return Math::Clamp(speed, -MaxLandingSpeed, MaxLandingSpeed);
}

// The same with gravity up on a roof: the floor case turned upside down.
// A roof of angle a is a floor of 0x80 - a seen with y flipped, and the
// ground speed along it runs the other way.
float UpsideDownLandingSpeed(int angle, float velocityX, float velocityY) {
    return -LandingSpeed((0x80 - angle) & 255, velocityX, -velocityY);
}

// Index among s[a] and s[b] of the collided one nearest the open side
// (smallest y, or largest when `lowest`); ties go to s[b]; -1 for none.
int PickCollided(const CollisionSensor* s, int a, int b, bool lowest) {
    if (!s[a].Collided)
        return s[b].Collided ? b : -1;
    if (!s[b].Collided)
        return a;
    bool aWins = lowest ? s[a].Y > s[b].Y : s[a].Y < s[b].Y;
    return aWins ? a : b;
}

// Entering a wall mode from the air shifts the entity 4 pixels towards the
// wall's open side, once.
void EnterWallMode(Entity* entity, int mode) {
    if (entity->CollisionMode == mode)
        return;
    entity->CollisionMode = mode;
    entity->X += mode == CMODE_LWALL ? -4.0f : 4.0f;
}

// The grounded steps, one per mode. Each probes ahead with the wall
// sensor (s[3], already moved), moves the surface sensors by (dx, dy) less
// the part a wall stops, snaps them onto the mode's surface, and puts the
// entity's point (s[4]) on the best of them, changing the mode when the
// surface's angle has turned far enough. They return the best sensor, or
// -1 when none of them found the surface.

// The collided sensor among 0-2 with the smallest (or largest) x (or y);
// the first one on ties.
int BestSensor(const CollisionSensor* s, bool onY, bool largest) {
    int best = -1;
    for (int i = 0; i < 3; i++) {
        if (!s[i].Collided)
            continue;
        float at = onY ? s[i].Y : s[i].X, bestAt = best < 0 ? 0.0f : onY ? s[best].Y : s[best].X;
        if (best < 0 || (largest ? at > bestAt : at < bestAt))
            best = i;
    }
    return best;
}

// The surface sensors take the best one's height over the surface and its
// angle.
void AlignTo(CollisionSensor* s, int best, bool onY) {
    for (int i = 0; i < 3; i++) {
        if (onY)
            s[i].Y = s[best].Y;
        else
            s[i].X = s[best].X;
        s[i].Angle = s[best].Angle;
    }
}

void MoveSurfaceSensors(CollisionSensor* s, float dx, float dy, void (*find)(CollisionSensor*)) {
    for (int i = 0; i < 3; i++) {
        Move(&s[i], dx, dy);
        find(&s[i]);
    }
}

int StepOnFloor(Entity* entity, CollisionSensor* s, float dx, float dy, bool forwards, bool backwards) {
    if (forwards) {
        Scene::LWallCollision(&s[3]);
        if (s[3].Collided)
            s[0].X = s[3].X - 2;
    }
    if (backwards) {
        Scene::RWallCollision(&s[3]);
        if (s[3].Collided)
            s[0].X = s[3].X + 2;
    }
    MoveSurfaceSensors(s, s[3].Collided ? 0.0f : dx, dy, Scene::FindFloorPosition);
    int best = -1;
    for (int i = 0; i < 3; i++) {
        if (!s[i].Collided)
            continue;
        // The highest wins; of equal heights the flatter one further along.
        if (best < 0 || s[i].Y < s[best].Y || ((int)s[i].Y == (int)s[best].Y && (s[i].Angle < 8 || s[i].Angle > 248)))
            best = i;
    }
    if (best < 0)
        return -1;
    AlignTo(s, best, true);
    s[4].X = s[1].X;
    s[4].Y = s[0].Y - Scene::CollisionOuter.Bottom;
    if (s[0].Angle > 0x80 && s[0].Angle < 0xDE)
        entity->CollisionMode = CMODE_LWALL;
    if (s[0].Angle > 0x22 && s[0].Angle < 0x80)
        entity->CollisionMode = CMODE_RWALL;
    return best;
}

int StepOnLWall(Entity* entity, CollisionSensor* s, float dx, float dy, bool forwards, bool backwards) {
    if (forwards)
        Scene::RoofCollision(&s[3]);
    if (backwards)
        Scene::FloorCollision(&s[3]);
    MoveSurfaceSensors(s, dx, s[3].Collided ? 0.0f : dy, Scene::FindLWallPosition);
    int best = BestSensor(s, false, false);
    if (best < 0)
        return -1;
    AlignTo(s, best, false);
    s[4].X = s[0].X - Scene::CollisionOuter.Bottom;
    s[4].Y = s[1].Y;
    if (s[0].Angle > 0xE2)
        entity->CollisionMode = CMODE_FLOOR;
    if (s[0].Angle < 0x9E)
        entity->CollisionMode = CMODE_ROOF;
    return best;
}

int StepOnRoof(Entity* entity, CollisionSensor* s, float dx, float dy, bool forwards, bool backwards) {
    if (forwards) {
        Scene::RWallCollision(&s[3]);
        if (s[3].Collided)
            s[2].X = s[3].X + 2;
    }
    if (backwards) {
        Scene::LWallCollision(&s[3]);
        if (s[3].Collided)
            s[0].X = s[3].X - 2;
    }
    MoveSurfaceSensors(s, s[3].Collided ? 0.0f : dx, dy, Scene::FindRoofPosition);
    int best = BestSensor(s, true, true);
    if (best < 0)
        return -1;
    AlignTo(s, best, true);
    s[4].X = s[1].X;
    s[4].Y = s[0].Y + Scene::CollisionOuter.Bottom + 1;
    if (s[0].Angle > 0xA2)
        entity->CollisionMode = CMODE_LWALL;
    if (s[0].Angle < 0x5E)
        entity->CollisionMode = CMODE_RWALL;
    return best;
}

int StepOnRWall(Entity* entity, CollisionSensor* s, float dx, float dy, bool forwards, bool backwards) {
    if (forwards)
        Scene::FloorCollision(&s[3]);
    if (backwards)
        Scene::RoofCollision(&s[3]);
    MoveSurfaceSensors(s, dx, s[3].Collided ? 0.0f : dy, Scene::FindRWallPosition);
    int best = BestSensor(s, false, true);
    if (best < 0)
        return -1;
    AlignTo(s, best, false);
    s[4].X = s[0].X + Scene::CollisionOuter.Bottom + 1;
    s[4].Y = s[1].Y;
    if (s[0].Angle < 0x1E)
        entity->CollisionMode = CMODE_FLOOR;
    if (s[0].Angle > 0x62)
        entity->CollisionMode = CMODE_ROOF;
    return best;
}

// Where the steps left the entity: on the surface at the entity's point,
// or off its end into the air along the last angle; and, when the wall
// sensor hit, stopped with its front against the wall.
void FinishPathGrip(Entity* entity, const CollisionSensor* s, bool forwards) {
    const CollisionBox& outer = Scene::CollisionOuter;
    int mode = entity->CollisionMode;
    bool wall = s[3].Collided != 0;
    bool surface = s[0].Collided || s[1].Collided || s[2].Collided;
    if (surface) {
        entity->Angle = s[0].Angle;
    }
    else {
        int airMode = entity->TileCollisions == TILECOLLISION_DOWN ? CMODE_FLOOR : CMODE_ROOF;
        entity->OnGround = 0;
        entity->CollisionMode = airMode;
        entity->VelocityX = Math::Cos256(entity->Angle) * entity->GroundVel / 256.0f;
        entity->VelocityY =
            Math::Clamp(Math::Sin256(entity->Angle) * entity->GroundVel / 256.0f, -MaxLeaveSpeedY, MaxLeaveSpeedY);
        entity->GroundVel = entity->VelocityX;
        entity->Angle = airMode * 64;
    }

    if (mode == CMODE_FLOOR && !surface) {
        entity->Y += entity->VelocityY;
        if (!wall)
            entity->X += entity->VelocityX;
    }
    else {
        entity->X = s[4].X;
        entity->Y = s[4].Y;
    }
    if (!wall)
        return;

    switch (mode) {
    case CMODE_FLOOR:
        entity->X = forwards ? s[3].X - outer.Right : s[3].X - outer.Left + 1;
        entity->VelocityX = 0.0f;
        break;
    case CMODE_LWALL:
        entity->Y = forwards ? s[3].Y + outer.Right + 1 : s[3].Y - outer.Left;
        break;
    case CMODE_ROOF:
        entity->X = forwards ? s[3].X + outer.Right : s[3].X + outer.Left - 1;
        break;
    case CMODE_RWALL:
        entity->Y = forwards ? s[3].Y - outer.Right : s[3].Y - outer.Left + 1;
        break;
    }
    entity->GroundVel = 0.0f;
}

// What the air steps met.
struct AirSteps {
    bool WallHit = false;
    bool FloorHit = false; // sensor 2 or 3
    bool RoofHit = false;  // sensor 4 or 5
};

// The airborne steps of the moving entity, shared by both gravities: the
// velocity in steps of at most CollisionMaskAir pixels, wall sensors 0
// (right) and 1 (left) first, then the floor pair 2-3, then the roof pair
// 4-5, until a floor or roof is met. A wall stops the entity's horizontal
// motion on the spot; X has then been set, else it has moved by VelocityX.
AirSteps RunAirSteps(bool floorActive, bool roofActive) {
    Entity* entity = Scene::CollisionEntity;
    CollisionSensor* s = Scene::Sensors;
    const CollisionBox& outer = Scene::CollisionOuter;
    const CollisionBox& inner = Scene::CollisionInner;
    float velocityX = entity->VelocityX, velocityY = entity->VelocityY;
    float offset = Scene::UseCollisionOffset ? 4.0f : 0.0f;

    bool active[6] = {velocityX >= 0.0f, velocityX <= 0.0f, floorActive, floorActive, roofActive, roofActive};
    for (int i = 0; i < 6; i++)
        s[i].Collided = 0;
    s[0].X = entity->X + outer.Right;
    s[1].X = entity->X + outer.Left - 1;
    s[0].Y = s[1].Y = entity->Y + offset;
    s[2].X = s[4].X = entity->X + inner.Left;
    s[3].X = s[5].X = entity->X + inner.Right;
    s[2].Y = s[3].Y = entity->Y + outer.Bottom;
    s[4].Y = s[5].Y = entity->Y + outer.Top - 1;

    // Speeds are capped, so the count stays small.
    float larger = fabsf(velocityX) > fabsf(velocityY) ? fabsf(velocityX) : fabsf(velocityY);
    int total = (int)(larger / Scene::CollisionMaskAir) + 1;
    float stepX = velocityX / (float)total, stepY = velocityY / (float)total;
    AirSteps steps;
    for (int n = total; n > 0;) {
        float dx = stepX, dy = stepY;
        if (n < 2) {
            // The last step takes what the equal steps left over.
            dx = velocityX - stepX * (float)(total - 1);
            dy = velocityY - stepY * (float)(total - 1);
        }
        if (steps.WallHit)
            dx = 0.0f;
        for (int w = 0; w < 2; w++) {
            if (!active[w] || s[w].Collided)
                continue;
            Move(&s[w], dx, dy);
            if (w == 0)
                Scene::LWallCollision(&s[0]);
            else
                Scene::RWallCollision(&s[1]);
            if (!s[w].Collided)
                continue;
            entity->X = w == 0 ? s[0].X - outer.Right : s[1].X - outer.Left + 1;
            entity->VelocityX = entity->GroundVel = 0.0f;
            s[2].X = s[4].X = entity->X + outer.Left + 1;
            s[3].X = s[5].X = entity->X + outer.Right - 2;
            steps.WallHit = true;
            dx = 0.0f;
        }
        n--;

        for (int i = 2; i < 4; i++) {
            if (active[i] && !s[i].Collided) {
                Move(&s[i], dx, dy);
                Scene::FloorCollision(&s[i]);
            }
        }
        if (s[2].Collided || s[3].Collided) {
            steps.FloorHit = true;
            break;
        }
        for (int i = 4; i < 6; i++) {
            if (active[i] && !s[i].Collided) {
                Move(&s[i], dx, dy);
                Scene::RoofCollision(&s[i]);
            }
        }
        if (s[4].Collided || s[5].Collided) {
            steps.RoofHit = true;
            break;
        }
    }
    if (!steps.WallHit)
        entity->X += velocityX;
    return steps;
}

} // namespace

void Scene::FindFloorPosition(CollisionSensor* sensor) {
    FindPosition(sensor, FloorFinder);
}

void Scene::FindLWallPosition(CollisionSensor* sensor) {
    FindPosition(sensor, LWallFinder);
}

void Scene::FindRoofPosition(CollisionSensor* sensor) {
    FindPosition(sensor, RoofFinder);
}

void Scene::FindRWallPosition(CollisionSensor* sensor) {
    FindPosition(sensor, RWallFinder);
}

void Scene::FloorCollision(CollisionSensor* sensor) {
    VerticalCollision(sensor, false);
}

void Scene::RoofCollision(CollisionSensor* sensor) {
    VerticalCollision(sensor, true);
}

void Scene::LWallCollision(CollisionSensor* sensor) {
    WallCollision(sensor, false);
}

void Scene::RWallCollision(CollisionSensor* sensor) {
    WallCollision(sensor, true);
}

void Scene::SetPathGripSensors(CollisionSensor* s) {
    const CollisionBox& outer = CollisionOuter;
    const CollisionBox& inner = CollisionInner;
    float offset = UseCollisionOffset ? 4.0f : 0.0f;
    bool forwards = CollisionEntity->GroundVel > 0.0f;
    float x = s[4].X, y = s[4].Y;
    switch (CollisionEntity->CollisionMode) {
    case CMODE_FLOOR:
        s[0].Y = s[1].Y = s[2].Y = y + outer.Bottom;
        s[0].X = x + inner.Left - 1;
        s[1].X = x;
        s[2].X = x + inner.Right;
        s[3].Y = y + offset;
        s[3].X = forwards ? x + outer.Right : x + outer.Left - 1;
        break;
    case CMODE_LWALL:
        s[0].X = s[1].X = s[2].X = x + outer.Bottom;
        s[0].Y = y + inner.Left - 1;
        s[1].Y = y;
        s[2].Y = y + inner.Right;
        s[3].X = x;
        s[3].Y = forwards ? y - outer.Right - 1 : y - outer.Left;
        break;
    case CMODE_ROOF:
        s[0].Y = s[1].Y = s[2].Y = y - outer.Bottom - 1;
        s[0].X = x + inner.Left - 1;
        s[1].X = x;
        s[2].X = x + inner.Right;
        s[3].Y = y - offset;
        s[3].X = forwards ? x - outer.Right - 1 : x - outer.Left;
        break;
    case CMODE_RWALL:
        s[0].X = s[1].X = s[2].X = x - outer.Bottom - 1;
        s[0].Y = y + inner.Left - 1;
        s[1].Y = y;
        s[2].Y = y + inner.Right;
        s[3].X = x;
        s[3].Y = forwards ? y + outer.Right : y + outer.Left - 1;
        break;
    }
}

void Scene::ProcessObjectMovement(Entity* entity, CollisionBox* outer, CollisionBox* inner) {
    if (!entity || !outer || !inner)
        return;
    if (entity->TileCollisions == TILECOLLISION_NONE) {
        entity->X += entity->VelocityX;
        entity->Y += entity->VelocityY;
        return;
    }
    // The step loops below run once per few pixels of speed: a position or
    // speed that is not a number would place every probe at 0, and a huge
    // one would make the loops endless.
    if (!std::isfinite(entity->X) || !std::isfinite(entity->Y) || !std::isfinite(entity->VelocityX) ||
        !std::isfinite(entity->VelocityY) || !std::isfinite(entity->GroundVel))
        return;
    entity->VelocityX = CapSpeed(entity->VelocityX);
    entity->VelocityY = CapSpeed(entity->VelocityY);
    entity->GroundVel = CapSpeed(entity->GroundVel);

    entity->Angle &= 255;
    CollisionTolerance = HighCollisionTolerance;
    if (fabsf(entity->GroundVel) < 6.0f && entity->Angle == 0)
        CollisionTolerance = LowCollisionTolerance;
    CollisionOuter = *outer;
    CollisionInner = *inner;
    CollisionEntity = entity;
    CollisionMaskAir = outer->Bottom >= 14 ? 8.0f : 2.0f;

    if (entity->OnGround) {
        int flat = entity->TileCollisions == TILECOLLISION_DOWN ? 0x00 : 0x80;
        UseCollisionOffset = entity->Angle == flat && outer->Bottom >= 14;
        ProcessPathGrip();
    }
    else {
        UseCollisionOffset = false;
        if (entity->TileCollisions == TILECOLLISION_DOWN)
            ProcessAirCollision_Down();
        else
            ProcessAirCollision_Up();
    }

    if (entity->OnGround) {
        entity->VelocityX = entity->GroundVel * Math::Cos256(entity->Angle) / 256.0f;
        entity->VelocityY = entity->GroundVel * Math::Sin256(entity->Angle) / 256.0f;
    }
    else {
        entity->GroundVel = entity->VelocityX;
    }
}

void Scene::ProcessPathGrip() {
    Entity* entity = CollisionEntity;
    CollisionSensor* s = Sensors;
    float groundVel = entity->GroundVel;
    bool forwards = groundVel > 0.0f, backwards = groundVel < 0.0f;

    s[4].X = entity->X;
    s[4].Y = entity->Y;
    for (int i = 0; i < 6; i++) {
        s[i].Angle = entity->Angle;
        s[i].Collided = 0;
    }
    SetPathGripSensors(s);

    // Full steps of GroundStep pixels along the surface, then the rest of
    // the speed; each step goes along the angle the step before found.
    float speed = fabsf(groundVel);
    int fullSteps = (int)(speed / GroundStep);
    float rest = speed - GroundStep * (float)fullSteps;
    float sign = backwards ? -1.0f : 1.0f;
    for (int count = fullSteps; count > -1;) {
        float length = GroundStep;
        if (count >= 1) {
            count--;
        }
        else {
            length = rest;
            count = -1;
        }
        float dx = sign * length * Math::Cos256(entity->Angle) / 256.0f;
        float dy = sign * length * Math::Sin256(entity->Angle) / 256.0f;
        for (int i = 0; i < 3; i++)
            s[i].Collided = 0;
        Move(&s[4], dx, dy);
        Move(&s[3], dx, dy);

        int best = -1;
        switch (entity->CollisionMode) {
        case CMODE_FLOOR:
            best = StepOnFloor(entity, s, dx, dy, forwards, backwards);
            break;
        case CMODE_LWALL:
            best = StepOnLWall(entity, s, dx, dy, forwards, backwards);
            break;
        case CMODE_ROOF:
            best = StepOnRoof(entity, s, dx, dy, forwards, backwards);
            break;
        case CMODE_RWALL:
            best = StepOnRWall(entity, s, dx, dy, forwards, backwards);
            break;
        }
        if (best >= 0)
            entity->Angle = s[0].Angle;
        else
            count = -1; // nothing underfoot: the entity leaves the surface here
        if (s[3].Collided)
            break;
        SetPathGripSensors(s);
    }
    FinishPathGrip(entity, s, forwards);
}

void Scene::ProcessAirCollision_Down() {
    Entity* entity = CollisionEntity;
    CollisionSensor* s = Sensors;
    const CollisionBox& outer = CollisionOuter;
    AirSteps steps = RunAirSteps(entity->VelocityY >= 0.0f,
        fabsf(entity->VelocityX) > 1.0f || entity->VelocityY < 0.0f);
    if (!steps.FloorHit && !steps.RoofHit) {
        entity->Y += entity->VelocityY;
        return;
    }

    float velocityX = entity->VelocityX, velocityY = entity->VelocityY;
    if (steps.FloorHit) {
        const CollisionSensor& floor = s[PickCollided(s, 2, 3, false)];
        entity->OnGround = 1;
        entity->Y = floor.Y - outer.Bottom;
        entity->Angle = floor.Angle;
        if (entity->Angle > 0xA0 && entity->Angle < 0xDE)
            EnterWallMode(entity, CMODE_LWALL);
        if (entity->Angle > 0x22 && entity->Angle < 0x60)
            EnterWallMode(entity, CMODE_RWALL);
        entity->GroundVel = entity->VelocityX = LandingSpeed(entity->Angle, velocityX, velocityY);
        entity->VelocityY = 0.0f;
        return;
    }

    // A roof: a steep one met while rising fast carries the entity on as a
    // wall; any roof stops the rise.
    const CollisionSensor& roof = s[PickCollided(s, 4, 5, true)];
    entity->Y = roof.Y - outer.Top + 1;
    int angle = roof.Angle;
    bool risingFast = velocityY < -fabsf(velocityX);
    if (angle < 0x62 && risingFast) {
        entity->OnGround = 1;
        entity->CollisionMode = CMODE_RWALL;
        entity->Angle = angle;
        entity->X += 4.0f;
        entity->Y -= 2.0f;
        entity->GroundVel = entity->Angle > 0x60 ? velocityY / 2 : velocityY;
    }
    else if (angle > 0x9E && angle < 0xC1 && risingFast) {
        entity->OnGround = 1;
        entity->CollisionMode = CMODE_LWALL;
        entity->Angle = angle;
        entity->X -= 4.0f;
        entity->Y -= 2.0f;
        entity->GroundVel = entity->Angle < 0xA0 ? -velocityY / 2 : -velocityY;
    }
    if (entity->VelocityY < 0.0f)
        entity->VelocityY = 0.0f;
}

void Scene::ProcessAirCollision_Up() {
    Entity* entity = CollisionEntity;
    CollisionSensor* s = Sensors;
    const CollisionBox& outer = CollisionOuter;
    // Upside down the roof sensors are the feet and the floor sensors the
    // far side.
    AirSteps steps = RunAirSteps(fabsf(entity->VelocityX) > 1.0f || entity->VelocityY > 0.0f,
        entity->VelocityY <= 0.0f);
    if (!steps.FloorHit && !steps.RoofHit) {
        entity->Y += entity->VelocityY;
        return;
    }

    float velocityX = entity->VelocityX, velocityY = entity->VelocityY;
    if (steps.RoofHit) {
        const CollisionSensor& roof = s[PickCollided(s, 4, 5, true)];
        entity->OnGround = 1;
        entity->Y = roof.Y - outer.Top + 1;
        entity->Angle = roof.Angle;
        if (entity->Angle > 0xA2 && entity->Angle < 0xE0)
            EnterWallMode(entity, CMODE_LWALL);
        if (entity->Angle > 0x20 && entity->Angle < 0x5E)
            EnterWallMode(entity, CMODE_RWALL);
        entity->GroundVel = entity->VelocityX = UpsideDownLandingSpeed(entity->Angle, velocityX, velocityY);
        entity->VelocityY = 0.0f;
        return;
    }

    const CollisionSensor& floor = s[PickCollided(s, 2, 3, false)];
    entity->Y = floor.Y - outer.Bottom;
    int angle = floor.Angle;
    bool notRising = velocityY > -fabsf(velocityX);
    if (angle >= 0x21 && angle <= 0x40 && notRising) {
        entity->OnGround = 1;
        entity->CollisionMode = CMODE_RWALL;
        entity->Angle = angle;
        entity->X += 4.0f;
        entity->Y -= 2.0f;
        entity->GroundVel = entity->Angle > 0x20 ? velocityY / 2 : velocityY;
    }
    else if (angle > 0xC0 && angle < 0xE2 && notRising) {
        entity->OnGround = 1;
        entity->CollisionMode = CMODE_LWALL;
        entity->Angle = angle;
        entity->X -= 4.0f;
        entity->Y -= 2.0f;
        entity->GroundVel = entity->Angle > 0xE0 ? -velocityY / 2 : -velocityY;
    }
    if (entity->VelocityY > 0.0f)
        entity->VelocityY = 0.0f;
}
