#ifndef ENGINE_RENDERING_TEXTUREREFERENCE_H
#define ENGINE_RENDERING_TEXTUREREFERENCE_H

// A sheet texture shared by sprites through Graphics::SpriteSheetTextureMap,
// with the number of sprites that hold it.

#include <Engine/Includes/Standard.h>

struct Texture;

class TextureReference {
public:
    Texture* SheetTexture;
    int32 References;

    // One user to begin with.
    explicit TextureReference(Texture* texture);

    void AddRef();
    // One user fewer; true when none is left. A reference released more
    // often than it was taken is a fault in the caller: the process ends.
    bool TakeRef();
};

#endif /* ENGINE_RENDERING_TEXTUREREFERENCE_H */
