#ifndef TESTS_RENDERING_RECORDINGBACKEND_H
#define TESTS_RENDERING_RECORDINGBACKEND_H

// A back end for tests: every slot of the table, filled from the table's
// one list, logs its call as "Name(arguments)" and answers with a plain
// result. Textures it makes are real CPU textures with a marker as driver
// data, so the front end treats them as the hardware back end's; vertex
// buffers are real ones.
//
// Arguments print as: integers in decimal, floats with %g, bools as
// true/false, a texture as T<ID>, a rectangle as {x,y,w,h}, a sprite as
// "sprite", any other pointer as "ptr"; a null pointer as "null".

#include <Engine/Rendering/GraphicsFunctions.h>

#include <string>
#include <vector>

class RecordingBackend {
public:
    static std::vector<std::string> Calls;
    // Answers of the int and bool slots by slot number; UpdateTexture's 0
    // is success, as every back end reports it.
    static int Results[GraphicsFunctions::SLOT_COUNT];
    static uint32 NextTextureID; // the next texture's ID, from 1

    // Fills every slot of the table (Graphics::Internal unless given) and
    // forgets earlier calls. Into Graphics::Internal it also points
    // GfxFunctions there.
    static void Install(GraphicsFunctions* table = NULL);
    static void Forget();
    // The calls of one slot, in order.
    static std::vector<std::string> CallsOf(const char* name);
    // The calls, one a line.
    static std::string Text();

    static void Record(int slot, const std::string& arguments);
};

#endif /* TESTS_RENDERING_RECORDINGBACKEND_H */
