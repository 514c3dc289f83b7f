#ifndef TESTS_SCENE_PATHGRIPLEVEL_H
#define TESTS_SCENE_PATHGRIPLEVEL_H

// The fixture level of the movement traces, and the runner that moves one
// entity over it frame by frame as a game's player object would.

#include "CollisionLevel.h"

#include <Engine/Types/Entity.h>

#include <string>

// 70 x 24 tiles, the ground's top at row 20 (y 320) unless said: flat
// ground (columns 0-9), a ramp up 8 pixels a tile (10-13) to a plateau at
// y 288 (14-19) that ends in a 32-pixel ledge, flat ground (20-34), a loop
// of radius 128 (35-50: lower left quadrant on plane B only, lower right on
// plane A only, so an entity on plane A enters it from the left and one on
// plane B leaves it to the right), flat ground (51-64) and a wall 12 tiles
// high (65-66).
CollisionLevel MakePathGripLevel();

// One moving entity: body boxes of a 20 x 40 player, gravity 0.21875 a
// step in the air, constant ground speed, and the plane switch a loop's
// top carries (to RoofPlane once on a roof).
struct PathGripRunner {
    Entity Body;
    CollisionBox Outer = {-10, -20, 10, 20};
    CollisionBox Inner = {-8, -16, 8, 16};
    float Gravity = 0.21875f;
    int RoofPlane = 1; // the plane the entity takes on a roof, -1 for none

    void Start(float x, float y, float groundSpeed, int plane = 0);
    void Step();
    // "frame x y angle mode onGround groundVel plane" of the entity now.
    std::string TraceLine(int frame) const;
};

#endif /* TESTS_SCENE_PATHGRIPLEVEL_H */
