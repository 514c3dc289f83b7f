#ifndef ENGINE_SCENE_TILESET_H
#define ENGINE_SCENE_TILESET_H

#include <Engine/Includes/Standard.h>
#include <Engine/Scene/TileAnimator.h>

#include <map>
#include <vector>

class ISprite;

// A sprite cut into equal tiles that owns a range of consecutive global
// tile indices, with the animators of its animated tiles.
//
// Copies share the sprite and the file name; scene clean-up frees them
// once (Scene::UnloadTilesets), never the destructor.
class Tileset {
public:
    ISprite* Sprite = NULL; // animation 0 holds one frame per tile
    char* Filename = NULL;  // image path
    int32 Columns = 0;      // tiles across and down the image
    int32 Rows = 0;
    int32 TileWidth = 0;
    int32 TileHeight = 0;
    uint64 StartTile = 0; // global index of the first tile
    uint64 FirstGID = 0;  // first tile ID of a Tiled tileset, 0 otherwise
    uint64 TileCount = 0;
    int32 PaletteIndex = 0;
    std::map<int, TileAnimator> AnimatorMap; // by global tile index

    // Empty (null sprite and name) when the sprite has no sheet.
    Tileset(ISprite* sprite, int tileWidth, int tileHeight, uint64 firstGID, uint64 startTile, uint64 tileCount,
        const char* filename);

    // Animates every animator that is not paused, in tile order.
    void RunAnimations();
    void RestartAnimations();

    // Makes the tile tileID play the listed tiles of this tileset's image
    // (positions in the image, row-major) for the listed durations. Each
    // animated tile plays its own animation of the tileset's sprite: a
    // second sequence for the same tile replaces that tile's frames and
    // restarts it, and leaves every other tile's sequence alone. Positions
    // outside the image are dropped; a list left empty removes the tile's
    // animator. A tile outside this tileset, or one animated from another
    // sprite, is left as it is. Pass vectors: bare braces ({} or {0}) pick
    // the sprite form below.
    void AddTileAnimSequence(int tileID, const std::vector<int>& tileIDs, const std::vector<int>& durations);
    // Makes the tile tileID follow an animation of a sprite; a null sprite
    // removes its animator. An animator the tile already has is kept.
    void AddTileAnimSequence(int tileID, ISprite* sprite, int animation);
    TileAnimator* GetTileAnimSequence(int tileID);

    // Missing durations of a sequence.
    enum { DEFAULT_FRAME_DURATION = 30 };

private:
    bool HoldsTile(int tileID) const;
};

#endif /* ENGINE_SCENE_TILESET_H */
