// The natives of the Texture class: blank textures that scripts make, in the
// scene's texture list by scope, and pixel copies between textures.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/GameTexture.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Scene.h>

#include <algorithm>

// A size the back end can make: from 1 to its largest texture, so that a
// script's typo cannot ask for gigabytes.
VMValue Texture_Create(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    int32 width = LOCAL::GetInteger(args, 0, threadID);
    int32 height = LOCAL::GetInteger(args, 1, threadID);
    int32 scope = LOCAL::GetInteger(args, 2, threadID);
    int32 maxWidth = (int32)std::min<uint32>(Graphics::MaxTextureWidth, INT32_MAX);
    int32 maxHeight = (int32)std::min<uint32>(Graphics::MaxTextureHeight, INT32_MAX);
    if (!LOCAL::CheckRange("Texture width", width, 1, maxWidth, threadID) ||
        !LOCAL::CheckRange("Texture height", height, 1, maxHeight, threadID))
        return NULL_VAL;
    GameTexture* texture = new GameTexture((uint32)width, (uint32)height, scope);
    if (!texture->GetTexture()) {
        delete texture;
        THROW_ERROR("Could not create texture of size %d x %d.", width, height);
        return NULL_VAL;
    }
    return INTEGER_VAL((int32)Scene::AddGameTexture(texture));
}

// The overlapping top-left part, CPU pixels only: nothing is uploaded.
VMValue Texture_Copy(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    GameTexture* destination = LOCAL::GetTexture(args, 0, threadID);
    GameTexture* source = LOCAL::GetTexture(args, 1, threadID);
    if (!destination || !source)
        return NULL_VAL;
    Texture* to = destination->GetTexture();
    Texture* from = source->GetTexture();
    if (to && from)
        to->Copy(from);
    return NULL_VAL;
}
