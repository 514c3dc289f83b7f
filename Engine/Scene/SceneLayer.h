#ifndef ENGINE_SCENE_SCENELAYER_H
#define ENGINE_SCENE_SCENELAYER_H

#include <Engine/Includes/Standard.h>

// One tile layer of the scene.
struct SceneLayer {
    char Name[50] = {0}; // at most 49 characters
};

#endif /* ENGINE_SCENE_SCENELAYER_H */
