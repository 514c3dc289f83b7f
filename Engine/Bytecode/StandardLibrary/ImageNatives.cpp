// The natives of the Image class: the size of a loaded image, 0 for a handle
// that names none.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Rendering/Texture.h>

VMValue Image_GetWidth(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Texture* texture = LOCAL::GetImageTexture(args, 0, threadID);
    return INTEGER_VAL(texture ? (int32)texture->Width : 0);
}

VMValue Image_GetHeight(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Texture* texture = LOCAL::GetImageTexture(args, 0, threadID);
    return INTEGER_VAL(texture ? (int32)texture->Height : 0);
}
