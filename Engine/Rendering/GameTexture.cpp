// Script-held textures (least form).
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/Rendering/Texture.h>

// Releases an owned texture, calling Dispose before freeing the record itself.
GameTexture::~GameTexture() {
    if (Owned && HeldTexture) {
        HeldTexture->Dispose();
        Memory::Free(HeldTexture);
    }
}
