// Tilesets and the sequences of their animated tiles.
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Scene/Tileset.h>
#include <Engine/Utilities/StringUtils.h>

Tileset::Tileset(ISprite* sprite, int tileWidth, int tileHeight, uint64 firstGID, uint64 startTile,
    uint64 tileCount, const char* filename) {
    if (!sprite || sprite->Spritesheets.empty() || !sprite->Spritesheets[0])
        return;
    Texture* sheet = sprite->Spritesheets[0];
    Sprite = sprite;
    Columns = tileWidth > 0 ? (int32)(sheet->Width / (uint32)tileWidth) : 0;
    Rows = tileHeight > 0 ? (int32)(sheet->Height / (uint32)tileHeight) : 0;
    TileWidth = tileWidth;
    TileHeight = tileHeight;
    TileCount = tileCount;
    StartTile = startTile;
    FirstGID = firstGID;
    Filename = filename ? StringUtils::Duplicate(filename) : NULL;
}

void Tileset::RunAnimations() {
    for (auto& entry : AnimatorMap) {
        if (!entry.second.Paused)
            entry.second.Animate();
    }
}

void Tileset::RestartAnimations() {
    for (auto& entry : AnimatorMap) {
        entry.second.RestartAnimation();
        entry.second.Paused = false;
    }
}

bool Tileset::HoldsTile(int tileID) const {
    return tileID >= 0 && (uint64)tileID >= StartTile && (uint64)tileID - StartTile < TileCount &&
        tileID < (int)Scene::TileSpriteInfos.size();
}

void Tileset::AddTileAnimSequence(int tileID, const std::vector<int>& tileIDs, const std::vector<int>& durations) {
    if (!Sprite || !HoldsTile(tileID) || Columns <= 0)
        return;

    auto existing = AnimatorMap.find(tileID);
    // Animation 0 cuts the tiles; every later one is some tile's sequence.
    bool ownSequence = existing != AnimatorMap.end() && existing->second.Sprite == Sprite &&
        existing->second.AnimationIndex > 0;

    int positions = Columns * Rows;
    std::vector<std::pair<int, int>> frames;
    for (size_t i = 0; i < tileIDs.size(); i++) {
        int position = tileIDs[i];
        if (position < 0 || position >= positions)
            continue;
        frames.push_back({position, i < durations.size() ? durations[i] : (int)DEFAULT_FRAME_DURATION});
    }

    if (frames.empty()) {
        if (ownSequence)
            Sprite->RemoveFrames(existing->second.AnimationIndex);
        if (existing != AnimatorMap.end())
            AnimatorMap.erase(existing);
        return;
    }
    if (existing != AnimatorMap.end() && !ownSequence)
        return;

    int animation;
    if (ownSequence) {
        animation = existing->second.AnimationIndex;
        Sprite->RemoveFrames(animation);
    }
    else {
        Sprite->AddAnimation("TileAnimation", 1, 0, (int)frames.size());
        animation = (int)Sprite->Animations.size() - 1;
    }
    for (const auto& frame : frames) {
        int position = frame.first;
        Sprite->AddFrame(animation, frame.second, (position % Columns) * TileWidth, (position / Columns) * TileHeight,
            TileWidth, TileHeight, -TileWidth / 2, -TileHeight / 2, 0);
    }
    Sprite->RefreshGraphicsID();

    if (ownSequence) {
        existing->second.RestartAnimation();
        return;
    }
    TileAnimator animator(tileID, Sprite, animation);
    animator.RestartAnimation();
    AnimatorMap.emplace(tileID, animator);
}

void Tileset::AddTileAnimSequence(int tileID, ISprite* sprite, int animation) {
    if (!HoldsTile(tileID))
        return;
    if (!sprite) {
        AnimatorMap.erase(tileID);
        return;
    }
    if (AnimatorMap.count(tileID))
        return;
    TileAnimator animator(tileID, sprite, animation);
    animator.RestartAnimation();
    AnimatorMap.emplace(tileID, animator);
}

TileAnimator* Tileset::GetTileAnimSequence(int tileID) {
    auto found = AnimatorMap.find(tileID);
    return found == AnimatorMap.end() ? NULL : &found->second;
}
