// The movement fixture level and its runner.
#include "PathGripLevel.h"

#include <cstdio>

// Builds the level that the movement traces run over and drives one entity across it. Start stands
// the entity on the ground with its speed set and must come before the first Step; each Step then
// moves it through Scene::ProcessObjectMovement, and TraceLine formats the state that leaves
// behind.
CollisionLevel MakePathGripLevel() {
    CollisionLevel level(70, 24);
    level.AddFlatGround(0, 10, 20);
    level.AddRamp(10, 4, 20, 8);
    level.AddFlatGround(14, 6, 18);
    level.AddFlatGround(20, 15, 20);
    CollisionLevel::LoopPlanes planes;
    planes.LowerLeft = CollisionLevel::PLANE_B;
    planes.LowerRight = CollisionLevel::PLANE_A;
    level.AddLoop(35, 4, 8, planes);
    // The rock round the loop: a cap above it and walls beside it, each
    // lower half on the plane of the quadrant it backs.
    level.AddBlocks(33, 2, 52, 3);
    level.AddBlocks(33, 4, 34, 11);
    level.AddBlocks(51, 4, 52, 11);
    level.AddBlocks(33, 12, 34, 19, CollisionLevel::PLANE_B);
    level.AddBlocks(51, 12, 52, 19, CollisionLevel::PLANE_A);
    level.AddFlatGround(35, 16, 20);
    level.AddFlatGround(51, 19, 20);
    level.AddBlocks(65, 8, 66, 19);
    return level;
}

void PathGripRunner::Start(float x, float y, float groundSpeed, int plane) {
    Body.X = x;
    Body.Y = y;
    Body.TileCollisions = TILECOLLISION_DOWN;
    Body.CollisionLayers = 1;
    Body.CollisionPlane = plane;
    Body.CollisionMode = CMODE_FLOOR;
    Body.OnGround = 1;
    Body.Angle = 0;
    Body.GroundVel = groundSpeed;
    Body.VelocityX = groundSpeed;
    Body.VelocityY = 0.0f;
}

void PathGripRunner::Step() {
    // Tested before the move, so the step that leaves the ground adds no gravity; the fall begins
    // with the next one.
    if (!Body.OnGround)
        Body.VelocityY += Gravity;
    Scene::ProcessObjectMovement(&Body, &Outer, &Inner);
    // Done after the move, so the new plane counts from the next step. A leftward run on plane 1
    // climbs the lower left quadrant, then needs plane 0 to come down the lower right.
    if (RoofPlane >= 0 && Body.OnGround && Body.CollisionMode == CMODE_ROOF)
        Body.CollisionPlane = RoofPlane;
}

std::string PathGripRunner::TraceLine(int frame) const {
    char line[160];
    snprintf(line, sizeof line, "%d %.3f %.3f %d %d %d %.3f %d", frame, Body.X, Body.Y, Body.Angle, Body.CollisionMode,
        Body.OnGround, Body.GroundVel, Body.CollisionPlane);
    return line;
}
