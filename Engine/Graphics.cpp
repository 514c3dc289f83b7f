#include <Engine/Graphics.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/TextFormats/INI/INI.h>

#include <SDL_opengl.h>

Graphics::Backend Graphics::ChosenBackend = Graphics::BACKEND_NONE;
const char* Graphics::Renderer = "default";

bool Graphics::VsyncEnabled = true;
int Graphics::MultisamplingEnabled = 0;
bool Graphics::UseSoftwareRenderer = false;
bool Graphics::UsePalettes = false;
bool Graphics::NoInternalTextures = false;

uint32 Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
uint32 Graphics::MaxTextureWidth = 1;
uint32 Graphics::MaxTextureHeight = 1;
uint32 Graphics::CurrentFrame = 0;

SDL_Renderer* Graphics::SDLRenderer = NULL;
SDL_GLContext Graphics::GLContext = NULL;

void Graphics::ChooseBackend() {
    ChosenBackend = BACKEND_NONE;
    Renderer = NULL;

    char name[64];
    if (Application::Settings && Application::Settings->GetString("dev", "renderer", name, sizeof name)) {
        if (strcmp(name, "opengl") == 0)
            ChosenBackend = BACKEND_OPENGL;
        else if (strcmp(name, "sdl2") == 0)
            ChosenBackend = BACKEND_SDL2;
        else
            Log::Print(Log::LOG_WARN, "Could not find renderer \"%s\" on this platform!", name);
    }
    if (ChosenBackend == BACKEND_NONE)
        ChosenBackend = BACKEND_OPENGL;

    if (ChosenBackend == BACKEND_OPENGL) {
        Renderer = "opengl";
        PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    }
    else {
        Renderer = "sdl2";
        PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
    }
}

uint32 Graphics::GetWindowFlags() {
    if (ChosenBackend != BACKEND_OPENGL)
        return 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (MultisamplingEnabled) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, MultisamplingEnabled);
    }
    return SDL_WINDOW_OPENGL;
}

static void InitOpenGL() {
    Graphics::GLContext = SDL_GL_CreateContext(Application::Window);
    if (!Graphics::GLContext) {
        Log::Print(Log::LOG_ERROR, "Could not create OpenGL context: %s", SDL_GetError());
        return;
    }
    SDL_GL_MakeCurrent(Application::Window, Graphics::GLContext);

    if (Graphics::VsyncEnabled) {
        // Adaptive first: it tears rather than stalls on a missed frame.
        if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) {
            Log::Print(Log::LOG_WARN, "Could not enable V-Sync: %s", SDL_GetError());
            Graphics::VsyncEnabled = false;
        }
    }
    else {
        SDL_GL_SetSwapInterval(0);
    }

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0)
        Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = (uint32)maxSize;

    int width, height;
    SDL_GL_GetDrawableSize(Application::Window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

static void InitSDL2() {
    Uint32 flags = Graphics::VsyncEnabled ? SDL_RENDERER_PRESENTVSYNC : 0;
    Graphics::SDLRenderer = SDL_CreateRenderer(Application::Window, -1, flags);
    if (!Graphics::SDLRenderer) {
        Log::Print(Log::LOG_ERROR, "Could not create renderer: %s", SDL_GetError());
        return;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(Graphics::SDLRenderer, &info) == 0) {
        Graphics::MaxTextureWidth = info.max_texture_width > 0 ? (uint32)info.max_texture_width : 1;
        Graphics::MaxTextureHeight = info.max_texture_height > 0 ? (uint32)info.max_texture_height : 1;
    }
    SDL_SetRenderDrawColor(Graphics::SDLRenderer, 0, 0, 0, 255);
}

void Graphics::Init() {
    CurrentFrame = 0;
    if (!Application::Window) {
        Log::Print(Log::LOG_ERROR, "There is no window to draw to!");
        return;
    }

    if (ChosenBackend == BACKEND_OPENGL)
        InitOpenGL();
    else if (ChosenBackend == BACKEND_SDL2)
        InitSDL2();

    int width, height;
    SDL_GetWindowSize(Application::Window, &width, &height);
    Log::Print(Log::LOG_VERBOSE, "Window Size: %d x %d", width, height);
    Log::Print(Log::LOG_INFO, "Window Pixel Format: %s",
        SDL_GetPixelFormatName(SDL_GetWindowPixelFormat(Application::Window)));
    Log::Print(Log::LOG_INFO, "VSync: %s", VsyncEnabled ? "true" : "false");
    if (MultisamplingEnabled)
        Log::Print(Log::LOG_VERBOSE, "Multisample: %d", MultisamplingEnabled);
    else
        Log::Print(Log::LOG_VERBOSE, "Multisample: false");
    Log::Print(Log::LOG_VERBOSE, "Max Texture Size: %u x %u", MaxTextureWidth, MaxTextureHeight);
}

void Graphics::Clear() {
    if (GLContext)
        glClear(GL_COLOR_BUFFER_BIT);
    else if (SDLRenderer)
        SDL_RenderClear(SDLRenderer);
}

void Graphics::Present() {
    if (GLContext)
        SDL_GL_SwapWindow(Application::Window);
    else if (SDLRenderer)
        SDL_RenderPresent(SDLRenderer);
    CurrentFrame++;
}

void Graphics::Resize(int width, int height) {
    if (GLContext) {
        // The viewport is in drawable pixels, which differ from window
        // units on a high-density display.
        int drawableWidth, drawableHeight;
        SDL_GL_GetDrawableSize(Application::Window, &drawableWidth, &drawableHeight);
        glViewport(0, 0, drawableWidth, drawableHeight);
    }
}

void Graphics::Dispose() {
    if (SDLRenderer) {
        SDL_DestroyRenderer(SDLRenderer);
        SDLRenderer = NULL;
    }
    if (GLContext) {
        SDL_GL_DeleteContext(GLContext);
        GLContext = NULL;
    }
}
