// The OpenGL entry point table, filled from the driver through SDL.

#include <Engine/Rendering/GL/GLApi.h>

#include <Engine/Diagnostics/Log.h>

GLApiTable GLApi::Table;

bool GLApi::Load() {
    bool complete = true;
// Stringizing builds the driver's name: the row Enable looks up "glEnable". A missing entry does
// not stop the run, so one call logs each missing name.
#define ZAVEL_GL_LOAD(result, name, params)                                                  \
    Table.name = (result(APIENTRY*) params)SDL_GL_GetProcAddress("gl" #name);                \
    if (!Table.name) {                                                                      \
        Log::Print(Log::LOG_ERROR, "OpenGL function %s is not available!", "gl" #name);      \
        complete = false;                                                                   \
    }
    ZAVEL_GL_FUNCTIONS(ZAVEL_GL_LOAD)
#undef ZAVEL_GL_LOAD
    return complete;
}

void GLApi::Unload() {
    // Value-initialization nulls every pointer, including entries that a test replaced.
    Table = GLApiTable();
}
