#ifndef ENGINE_SCENE_SCROLLINGINFO_H
#define ENGINE_SCENE_SCROLLINGINFO_H

#include <Engine/Includes/Standard.h>

// One parallax entry of a tile layer; the layer's scroll indexes say which
// pixel lines it scrolls.
struct ScrollingInfo {
    int32 RelativeParallax = 0; // 8.8 fixed point factor on the view position
    int32 ConstantParallax = 0; // 8.8 fixed point pixels per frame
    uint8 CanDeform = 0;        // the lines take the layer's deform tables
    // Written by the renderers each frame: the entry's scroll position and
    // its frame-driven offset. 0 when read from a file.
    int32 Position = 0;
    int32 Offset = 0;
};

#endif /* ENGINE_SCENE_SCROLLINGINFO_H */
