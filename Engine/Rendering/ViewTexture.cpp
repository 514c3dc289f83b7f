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
    // Whatever target the view has now: the scene re-makes it when the
    // view's size changes.
    return Scene::Views[ViewIndex].DrawTarget;
}

uint32 ViewTexture::GetID() {
    return ~(uint32)ViewIndex;
}
