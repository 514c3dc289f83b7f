#ifndef ENGINE_SCENE_COLLISIONBOX_H
#define ENGINE_SCENE_COLLISIONBOX_H

#include <Engine/Includes/Standard.h>

// A box of four edges relative to an entity's position, in pixels; left and
// top are usually negative. Sprite frames carry them as hitboxes.
struct CollisionBox {
    int32 Left;
    int32 Top;
    int32 Right;
    int32 Bottom;
};

#endif /* ENGINE_SCENE_COLLISIONBOX_H */
