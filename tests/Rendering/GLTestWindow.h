#ifndef TESTS_RENDERING_GLTESTWINDOW_H
#define TESTS_RENDERING_GLTESTWINDOW_H

// The window of the tests that the OpenGL back end draws for real (run
// in a child on a private X server, see XServer.h): opened with the front
// end started on OpenGL and the software table beside it, and closed again.

#include "GraphicsTestUtils.h"

#include <Engine/Application.h>
#include <Engine/Rendering/GL/GLRenderer.h>

// Set in the child that has the window.
static inline bool InGLWindow() {
    return getenv("ZAVEL_GL_WINDOW") != NULL;
}

static inline void OpenGLTestWindow(const char* title, int width, int height) {
    ResetGraphicsSettings();
    // Started once for the whole run: taking the X11 video driver down
    // and up again between tests, while the GL driver's threads wind
    // down, now and then leaves SDL unable to open the display.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    GLRenderer::SetGraphicsFunctions();
    SoftwareRenderer::SetGraphicsFunctions();
    Graphics::VsyncEnabled = false;
    Application::Window =
        SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_SHOWN | Graphics::GetWindowFlags());
    ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
    Graphics::Init();
}

// The front end and the window go as the SDL2 tests' do.
static inline void CloseGLTestWindow() {
    StopSDL2Graphics();
}

#endif /* TESTS_RENDERING_GLTESTWINDOW_H */
