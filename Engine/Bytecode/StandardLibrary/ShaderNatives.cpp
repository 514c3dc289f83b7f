// The natives of the Shader class: the current shader, which scripts can
// only give as an array of colours, a filter table for the software renderer
// (each element the 0xRRGGBB drawn for the RGB555 colour of its index). A
// hardware back end ignores an array, which is no shader of its own.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Graphics.h>

// Anything but an array is reported and removes the shader.
VMValue Shader_Set(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    Graphics::UseShader(LOCAL::GetArray(args, 0, threadID));
    return NULL_VAL;
}

VMValue Shader_Unset(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Graphics::UseShader(NULL);
    return NULL_VAL;
}
