#ifndef ENGINE_RENDERING_GAMETEXTURE_H
#define ENGINE_RENDERING_GAMETEXTURE_H

#include <Engine/Includes/Standard.h>

struct Texture;

// A texture that a script holds, kept in the scene's texture list.
//
// Least form: what the scene's texture list reads (its scope and ID). The
// textures themselves come with the graphics front end.
class GameTexture {
public:
    Texture* HeldTexture = NULL;
    int32 UnloadPolicy = 0; // 0 or less: freed at the next scene load
    bool Owned = true;

    GameTexture() {}
    virtual ~GameTexture();
    GameTexture(const GameTexture&) = delete;
    GameTexture& operator=(const GameTexture&) = delete;

    virtual Texture* GetTexture() { return HeldTexture; }
    virtual uint32 GetID() { return 0; }
};

#endif /* ENGINE_RENDERING_GAMETEXTURE_H */
