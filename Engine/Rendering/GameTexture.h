#ifndef ENGINE_RENDERING_GAMETEXTURE_H
#define ENGINE_RENDERING_GAMETEXTURE_H

// A texture held by a script object. The scene's resource lists read its
// unload scope and delete it when that scope ends; an owned texture goes
// with it.

#include <Engine/Includes/Standard.h>

struct Texture;

class GameTexture {
public:
    Texture* HeldTexture = NULL;
    int32 UnloadPolicy = 0; // resource scope of the script object: 0 scene, 1 game
    bool Owned = true;      // HeldTexture is disposed with the wrapper

    // No texture.
    GameTexture();
    // A draw-target texture of that size, made through Graphics.
    GameTexture(uint32 width, uint32 height, int unloadPolicy);
    // Virtual: the scene deletes view textures through this type.
    virtual ~GameTexture();
    GameTexture(const GameTexture&) = delete;
    GameTexture& operator=(const GameTexture&) = delete;

    virtual Texture* GetTexture();
    // The texture's back-end ID; 0 without a texture.
    virtual uint32 GetID();
};

#endif /* ENGINE_RENDERING_GAMETEXTURE_H */
