// Script handles on the draw targets of scene views.

#include <Engine/Rendering/ViewTexture.h>

#include <Engine/Scene.h>

ViewTexture::ViewTexture(int viewIndex) : ViewIndex(viewIndex) {
    Owned = false;
    UnloadPolicy = 1;
}

Texture* ViewTexture::GetTexture() {
    if (ViewIndex < 0 || ViewIndex >= Scene::MAX_SCENE_VIEWS)
        return NULL;
    // Views do not keep draw targets yet: they draw straight to the window.
    return NULL;
}

uint32 ViewTexture::GetID() {
    return ~(uint32)ViewIndex;
}
