#ifndef ENGINE_GRAPHICS_H
#define ENGINE_GRAPHICS_H

#include <Engine/Includes/Standard.h>

#include <SDL.h>

// The drawing front end: chooses the hardware back end before the window
// exists, starts it on the window, and clears and presents each frame.
class Graphics {
public:
    enum Backend { BACKEND_NONE, BACKEND_OPENGL, BACKEND_SDL2 };

    static Backend ChosenBackend;
    static const char* Renderer; // "opengl" or "sdl2" once chosen

    static bool VsyncEnabled;
    static int MultisamplingEnabled; // sample count, 0 for none
    static bool UseSoftwareRenderer;
    static bool UsePalettes;
    // While set, textures are made in memory only, without the back end.
    static bool NoInternalTextures;

    static uint32 PreferredPixelFormat;
    static uint32 MaxTextureWidth;
    static uint32 MaxTextureHeight;
    static uint32 CurrentFrame; // frames presented

    static SDL_Renderer* SDLRenderer; // the SDL2 back end's renderer
    static SDL_GLContext GLContext;   // the OpenGL back end's context

    // Reads [dev] "renderer" of the user settings: "opengl" or "sdl2";
    // anything else, or nothing, gives OpenGL.
    static void ChooseBackend();
    // SDL window flags the chosen back end needs; sets the GL attributes
    // that must be in place before the window is made.
    static uint32 GetWindowFlags();
    static void Init();
    static void Clear();
    static void Present();
    static void Resize(int width, int height);
    static void Dispose();
};

#endif /* ENGINE_GRAPHICS_H */
