#ifndef ENGINE_TYPES_COLLISIONBOX_H
#define ENGINE_TYPES_COLLISIONBOX_H

#include <Engine/Includes/Standard.h>

// A box in whole pixels, its edges relative to an entity's position (left
// and top usually negative). Sprite frames carry their hitboxes in this
// form.
struct CollisionBox {
    int32 Left;
    int32 Top;
    int32 Right;
    int32 Bottom;
};

// The side of a solid entity that another one touches.
enum CollisionSide {
    C_NONE = 0,
    C_TOP = 1, // the other is on top of this one
    C_LEFT = 2,
    C_RIGHT = 3,
    C_BOTTOM = 4,
};

#endif /* ENGINE_TYPES_COLLISIONBOX_H */
