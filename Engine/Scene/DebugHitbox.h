#ifndef ENGINE_SCENE_DEBUGHITBOX_H
#define ENGINE_SCENE_DEBUGHITBOX_H

// A box that an object collision check tested, kept for drawing while the
// scene's hitbox display is on.

#include <Engine/Includes/Standard.h>

class Entity;

enum {
    H_TYPE_TOUCH = 0,
    H_TYPE_CIRCLE = 1,
    H_TYPE_BOX = 2,
    H_TYPE_PLAT = 3,
};

struct DebugHitbox {
    int32 Type = H_TYPE_TOUCH;
    int32 Collision = 0; // sides hit: 1 top, 2 left, 4 right, 8 bottom
    ::Entity* Entity = NULL;
    int32 Left = 0; // a circle keeps its radius here
    int32 Top = 0;
    int32 Right = 0;
    int32 Bottom = 0;
    int32 X = 0; // the entity's position, truncated
    int32 Y = 0;
};

#endif /* ENGINE_SCENE_DEBUGHITBOX_H */
