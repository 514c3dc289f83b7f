#ifndef ENGINE_SCENE_TILEANIMATOR_H
#define ENGINE_SCENE_TILEANIMATOR_H

#include <Engine/Includes/Standard.h>

class ISprite;
struct Animation;

// Plays a sprite animation on one global tile by rewriting the tile's
// entry of Scene::TileSpriteInfos.
//
// The tile and the animation are held by index, never by pointer: the
// tile list grows as tilesets are added and a sprite's animation list
// grows as sequences are added, and either may move its elements. Every
// read checks both indices against the lists as they are now.
class TileAnimator {
public:
    int32 TileIndex;  // entry of Scene::TileSpriteInfos
    ISprite* Sprite;
    int32 AnimationIndex = -1; // -1 until set
    int32 FrameIndex = -1;
    int32 FrameCount = 0;
    int32 LoopIndex = 0;
    float Speed = 0.0f;
    float Timer = 0.0f;
    float FrameDuration = 0.0f; // 0 or less holds the frame
    bool Paused = false;

    // At most this many frames pass in one Animate, however far the timer
    // ran ahead; the rest of the timer is dropped.
    enum { MAX_CATCH_UP_FRAMES = 1024 };

    TileAnimator(int tileIndex, ISprite* sprite, int animation);

    // The sprite's animation AnimationIndex, or null when it has none.
    Animation* GetCurrentAnimation() const;
    // Starts the animation at the frame when both exist; otherwise nothing.
    void SetAnimation(int animation, int frame);
    void RestartAnimation();
    void Animate();
    // Shows the current frame on the tile, when tile and frame exist.
    void UpdateTile();
};

#endif /* ENGINE_SCENE_TILEANIMATOR_H */
