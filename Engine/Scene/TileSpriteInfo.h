#ifndef ENGINE_SCENE_TILESPRITEINFO_H
#define ENGINE_SCENE_TILESPRITEINFO_H

#include <Engine/Includes/Standard.h>

class ISprite;

// What draws one global tile index: a frame of an animation of a sprite.
// Tile animation rewrites these, so every cell showing the tile changes.
struct TileSpriteInfo {
    ISprite* Sprite = NULL;
    int32 AnimationIndex = 0;
    int32 FrameIndex = 0;
    int32 TilesetIndex = 0; // index in Scene::Tilesets of the tile's tileset
};

#endif /* ENGINE_SCENE_TILESPRITEINFO_H */
