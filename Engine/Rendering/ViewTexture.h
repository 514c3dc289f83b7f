#ifndef ENGINE_RENDERING_VIEWTEXTURE_H
#define ENGINE_RENDERING_VIEWTEXTURE_H

// A script's handle on the draw target of one scene view. It owns nothing:
// the view makes and frees its draw target.

#include <Engine/Rendering/GameTexture.h>

class ViewTexture : public GameTexture {
public:
    int32 ViewIndex; // 0..7

    explicit ViewTexture(int viewIndex);

    // The view's draw target; null for an index outside 0..7 or a view
    // without one.
    Texture* GetTexture() override;
    // The complement of the view index (view 0 gives 0xFFFFFFFF), so a
    // view's ID never meets a back-end texture's.
    uint32 GetID() override;
};

#endif /* ENGINE_RENDERING_VIEWTEXTURE_H */
