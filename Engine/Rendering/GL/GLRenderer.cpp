// The OpenGL back end's least form: context, window size, clear, present
// and vsync; the drawing slots are empty.

#include <Engine/Rendering/GL/GLRenderer.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Texture.h>

#include <SDL_opengl.h>

SDL_GLContext GLRenderer::Context = NULL;

void GLRenderer::SetGraphicsFunctions() {
    FillGraphicsFunctions<GLRenderer>(&Graphics::Internal);
    Graphics::PixelOffset = 0.0f;
    // Known before Init: the default palettes are made in this order.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
}

uint32 GLRenderer::GetWindowFlags() {
    // The attributes must be in place before the window exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (Graphics::MultisamplingEnabled) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, Graphics::MultisamplingEnabled);
    }
    return SDL_WINDOW_OPENGL;
}

void GLRenderer::Init() {
    Log::Print(Log::LOG_INFO, "Renderer: OpenGL");
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;

    Context = SDL_GL_CreateContext(Application::Window);
    if (!Context) {
        Log::Print(Log::LOG_ERROR, "Could not create OpenGL context: %s", SDL_GetError());
        return;
    }
    SDL_GL_MakeCurrent(Application::Window, Context);
    SetVSync(Graphics::VsyncEnabled);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0)
        Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = (uint32)maxSize;

    UpdateWindowSize(0, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void GLRenderer::SetVSync(bool enabled) {
    if (!Context)
        return;
    if (!enabled) {
        SDL_GL_SetSwapInterval(0);
        Graphics::VsyncEnabled = false;
        return;
    }
    // Adaptive first: it tears rather than stalls on a missed frame.
    if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) {
        Log::Print(Log::LOG_WARN, "Could not enable V-Sync: %s", SDL_GetError());
        Graphics::VsyncEnabled = false;
        return;
    }
    Graphics::VsyncEnabled = true;
}

void GLRenderer::Dispose() {
    if (Context)
        SDL_GL_DeleteContext(Context);
    Context = NULL;
}

// Kept in memory only until the back end has textures of its own.
Texture* GLRenderer::CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height) {
    return Texture::New(format, access, width, height);
}

int GLRenderer::LockTexture(Texture* texture, void** pixels, int* pitch) {
    return 0;
}

int GLRenderer::UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch) {
    return 0;
}

void GLRenderer::UnlockTexture(Texture* texture) {}
void GLRenderer::DisposeTexture(Texture* texture) {}
void GLRenderer::UseShader(void* shader) {}

void GLRenderer::UpdateViewport() {}
void GLRenderer::UpdateClipRect() {}
void GLRenderer::UpdateOrtho(float left, float top, float right, float bottom) {}
void GLRenderer::UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {}
void GLRenderer::UpdateProjectionMatrix() {}

void GLRenderer::MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect) {
    Matrix4x4::Perspective(out, fov, aspect, nearPlane, farPlane);
}

void GLRenderer::Clear() {
    if (Context)
        glClear(GL_COLOR_BUFFER_BIT);
}

void GLRenderer::Present() {
    if (Context)
        SDL_GL_SwapWindow(Application::Window);
}

void GLRenderer::SetRenderTarget(Texture* texture) {}

void GLRenderer::UpdateWindowSize(int width, int height) {
    if (!Context)
        return;
    // In drawable pixels, which differ from window units on a high-density
    // display.
    int drawableWidth, drawableHeight;
    SDL_GL_GetDrawableSize(Application::Window, &drawableWidth, &drawableHeight);
    glViewport(0, 0, drawableWidth, drawableHeight);
}

void GLRenderer::SetBlendColor(float r, float g, float b, float a) {}
void GLRenderer::SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {}
void GLRenderer::SetTintColor(float r, float g, float b, float a) {}
void GLRenderer::SetTintMode(int mode) {}
void GLRenderer::SetTintEnabled(bool enabled) {}
void GLRenderer::SetLineWidth(float width) {}

void GLRenderer::StrokeLine(float x1, float y1, float x2, float y2) {}
void GLRenderer::StrokeCircle(float x, float y, float radius, float thickness) {}
void GLRenderer::StrokeEllipse(float x, float y, float width, float height) {}
void GLRenderer::StrokeRectangle(float x, float y, float width, float height) {}
void GLRenderer::FillCircle(float x, float y, float radius) {}
void GLRenderer::FillEllipse(float x, float y, float width, float height) {}
void GLRenderer::FillTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {}
void GLRenderer::FillRectangle(float x, float y, float width, float height) {}
void GLRenderer::DrawTexture(Texture* texture, float sx, float sy, float sw, float sh, float x, float y, float w,
    float h) {}
void GLRenderer::DrawSprite(ISprite* sprite, int animation, int frame, int x, int y, bool flipX, bool flipY,
    float scaleW, float scaleH, float rotation, uint32 paletteID) {}
void GLRenderer::DrawSpritePart(ISprite* sprite, int animation, int frame, int sx, int sy, int sw, int sh, int x,
    int y, bool flipX, bool flipY, float scaleW, float scaleH, float rotation, uint32 paletteID) {}
