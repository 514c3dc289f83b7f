// The OpenGL back end's context and start-up, textures and draw targets,
// read-back, viewport, clip and projections, uniforms, clear and present,
// blending and depth, and the choice of program and texture that every
// draw goes through. 2D drawing is GLRenderer2D.cpp, 3D GLRenderer3D.cpp.

#include <Engine/Rendering/GL/GLRenderer.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/GL/GLShader.h>
#include <Engine/Rendering/GL/GLShaderContainer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Scene.h>

#include <vector>

SDL_GLContext GLRenderer::Context = NULL;
GLShader* GLRenderer::CurrentShader = NULL;
GLShaderContainer* GLRenderer::ShaderShape = NULL;
GLShaderContainer* GLRenderer::ShaderShape3D = NULL;
GLShaderContainer* GLRenderer::ShaderFogLinear = NULL;
GLShaderContainer* GLRenderer::ShaderFogExp = NULL;
GLShaderContainer* GLRenderer::ShaderYUV = NULL;
int32 GLRenderer::DefaultFramebuffer = 0;
int32 GLRenderer::DefaultRenderbuffer = 0;
uint32 GLRenderer::BufferCircleFill = 0;
uint32 GLRenderer::BufferCircleStroke = 0;
uint32 GLRenderer::BufferSquareFill = 0;
float GLRenderer::RetinaScale = 1.0f;
float GLRenderer::FogSmoothness = -1.0f;
float GLRenderer::FogTable[256];
uint32 GLRenderer::FrameDrawCalls = 0;
uint32 GLRenderer::LastFrameDrawCalls = 0;

// The platform allows depth testing (not on Android and iOS).
static bool UseDepthTesting = true;

static Texture* GL_LastTexture = NULL;
static bool GL_LastTextureValid = false;

// The framebuffer drawn into now, and those whose depth buffer is known to
// hold only the clear value: depth is written only while the depth test is
// on, so a clear of a buffer nothing has written since its last clear needs
// to clear the colour alone.
static uint32 CurrentFramebuffer = 0;
static bool DepthTestOn = false;
static std::vector<uint32> CleanDepthBuffers;

static bool IsDepthClean(uint32 framebuffer) {
    for (uint32 clean : CleanDepthBuffers)
        if (clean == framebuffer)
            return true;
    return false;
}

static void ForgetDepth(uint32 framebuffer) {
    for (size_t i = 0; i < CleanDepthBuffers.size(); i++) {
        if (CleanDepthBuffers[i] == framebuffer) {
            CleanDepthBuffers.erase(CleanDepthBuffers.begin() + i);
            return;
        }
    }
}

// The projection of drawing outside any view with matrices of its own.
static Matrix4x4 FallbackProjection;

// The factors that 2D drawing blends with, as the front end gave them: 3D
// faces set their own and DrawScene3D puts these back. What reaches GL has
// the source's alpha taken once (CoverageFactor).
static int BlendFactors2D[4] = {BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_ALPHA, BlendFactor_SRC_ALPHA,
    BlendFactor_INV_SRC_ALPHA};

static GLTextureData* DataOf(Texture* texture) {
    return texture ? (GLTextureData*)texture->DriverData : NULL;
}

void GLRenderer::SetGraphicsFunctions() {
    FillGraphicsFunctions<GLRenderer>(&Graphics::Internal);
    Graphics::PixelOffset = 0.0f;
    // Known before Init: the default palettes are made in this order.
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
}

// ---------------------------------------------------------------------------
// Context and start-up

// The attributes that choose the window's pixel format must be in place
// before the window exists; Init sets them again for the context.
static void SetContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (Graphics::MultisamplingEnabled) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, Graphics::MultisamplingEnabled);
    }
    if (Application::Platform == Application::PLATFORM_IOS)
        SDL_GL_SetAttribute(SDL_GL_RETAINED_BACKING, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

uint32 GLRenderer::GetWindowFlags() {
    SetContextAttributes();
    return SDL_WINDOW_OPENGL;
}

static void LogGLString(const char* format, GLenum name) {
    const GLubyte* text = GLCALL(GetString, name);
    Log::Print(Log::LOG_INFO, format, text ? (const char*)text : "");
}

void GLRenderer::Init() {
    Graphics::SupportsBatching = true;
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    Log::Print(Log::LOG_INFO, "Renderer: OpenGL");

    SetContextAttributes();
    Context = SDL_GL_CreateContext(Application::Window);
    if (!Context)
        Log::Fatal("Could not create OpenGL context: %s", SDL_GetError());
    if (!GLApi::Load())
        Log::Fatal("Could not create OpenGL context: %s", "the driver lacks OpenGL 2.1");

    // Set either way: a driver's own default may be to wait for the
    // display, which a game with vsync turned off must not.
    SetVSync(Graphics::VsyncEnabled);

    GLint maxSize = 0;
    GLCALL(GetIntegerv, GL_MAX_TEXTURE_SIZE, &maxSize);
    Graphics::MaxTextureWidth = Graphics::MaxTextureHeight = maxSize > 0 ? (uint32)maxSize : 1;

    int drawableWidth = 0, drawableHeight = 0, windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(Application::Window, &drawableWidth, &drawableHeight);
    SDL_GetWindowSize(Application::Window, &windowWidth, &windowHeight);
    RetinaScale = 1.0f;
    if (windowHeight > 0 && drawableHeight > windowHeight)
        RetinaScale = (float)(drawableHeight / windowHeight);

    LogGLString("OpenGL Version: %s", GL_VERSION);
    LogGLString("GLSL Version: %s", GL_SHADING_LANGUAGE_VERSION);
    const GLubyte* vendor = GLCALL(GetString, GL_VENDOR);
    const GLubyte* renderer = GLCALL(GetString, GL_RENDERER);
    Log::Print(Log::LOG_INFO, "Graphics Card: %s %s", vendor ? (const char*)vendor : "",
        renderer ? (const char*)renderer : "");
    Log::Print(Log::LOG_INFO, "Drawable Size: %d x %d", drawableWidth, drawableHeight);

    UseDepthTesting = Application::Platform != Application::PLATFORM_ANDROID && Application::Platform != Application::PLATFORM_IOS;

    GLCALL(Enable, GL_BLEND);
    SetDepthTesting(Graphics::UseDepthTesting);
    GLCALL(DepthMask, GL_TRUE);
    if (Graphics::MultisamplingEnabled)
        GLCALL(Enable, GL_MULTISAMPLE);
    int normal[4] = {BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_ALPHA, BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_ALPHA};
    memcpy(BlendFactors2D, normal, sizeof normal);
    GL_RestoreBlendMode();
    GLCALL(BlendEquationSeparate, GL_FUNC_ADD, GL_FUNC_ADD);
    GLCALL(DepthFunc, GL_LEQUAL);
    GLCALL(Enable, GL_LINE_SMOOTH);
    GLCALL(Hint, GL_LINE_SMOOTH_HINT, GL_NICEST);
    GLCALL(Hint, GL_POLYGON_SMOOTH_HINT, GL_NICEST);

    ShaderShape = GLShaderContainer::Make();
    ShaderYUV = GLShaderContainer::MakeYUV();
    ShaderShape3D = GLShaderContainer::Make(true, true);
    ShaderFogLinear = GLShaderContainer::MakeFog(0);
    ShaderFogExp = GLShaderContainer::MakeFog(1);
    GL_MakeShapeBuffers();
    // No program yet: each is compiled when a draw first needs it, so that
    // the first frame, often a clear alone, is shown without waiting for
    // the compiler.
    CurrentShader = NULL;
    GL_InvalidateTextureBinding();
    GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_POSITION);

    GLint framebuffer = 0, renderbuffer = 0;
    GLCALL(GetIntegerv, GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLCALL(GetIntegerv, GL_RENDERBUFFER_BINDING, &renderbuffer);
    DefaultFramebuffer = framebuffer;
    DefaultRenderbuffer = renderbuffer;
    Log::Print(Log::LOG_INFO, "Default Framebuffer: %d", DefaultFramebuffer);
    Log::Print(Log::LOG_INFO, "Default Renderbuffer: %d", DefaultRenderbuffer);

    GLCALL(ClearColor, 0.0f, 0.0f, 0.0f, 0.0f);
    FrameDrawCalls = LastFrameDrawCalls = 0;
    CurrentFramebuffer = (uint32)DefaultFramebuffer;
    CleanDepthBuffers.clear();
    UpdateViewport();
}

void GLRenderer::SetVSync(bool enabled) {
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

void GLRenderer::SetDepthTesting(bool enabled) {
    if (!UseDepthTesting)
        return;
    GL_Flush();
    DepthTestOn = enabled;
    if (enabled)
        GLCALL(Enable, GL_DEPTH_TEST);
    else
        GLCALL(Disable, GL_DEPTH_TEST);
}

void GLRenderer::GL_NoteDraw() {
    if (DepthTestOn)
        ForgetDepth(CurrentFramebuffer);
}

void GLRenderer::Dispose() {
    if (!Context)
        return;
    GL_Flush();
    GLuint buffers[3] = {BufferCircleFill, BufferCircleStroke, BufferSquareFill};
    GLCALL(DeleteBuffers, 3, buffers);
    BufferCircleFill = BufferCircleStroke = BufferSquareFill = 0;
    GLShaderContainer** sets[5] = {&ShaderShape, &ShaderShape3D, &ShaderFogLinear, &ShaderFogExp, &ShaderYUV};
    for (GLShaderContainer** set : sets) {
        delete *set;
        *set = NULL;
    }
    CurrentShader = NULL;
    GL_InvalidateTextureBinding();
    SDL_GL_DeleteContext(Context);
    Context = NULL;
    GLApi::Unload();
}

// ---------------------------------------------------------------------------
// Textures

static bool IsPlanarYUV(uint32 format) {
    return format == SDL_PIXELFORMAT_YV12 || format == SDL_PIXELFORMAT_IYUV || format == SDL_PIXELFORMAT_NV12 ||
        format == SDL_PIXELFORMAT_NV21;
}

// SDL's rule: the low byte of a packed format, 2 for the packed YUV
// formats, 1 for the other four-character ones.
static uint32 BytesPerPixel(uint32 format) {
    if (format == SDL_PIXELFORMAT_YUY2 || format == SDL_PIXELFORMAT_UYVY || format == SDL_PIXELFORMAT_YVYU)
        return 2;
    if (SDL_ISPIXELFORMAT_FOURCC(format))
        return 1;
    return format & 0xFF;
}

// Streaming textures keep a pixel block of their own pitch (and the two
// chroma planes of the planar formats). False when memory ran out.
static bool MakeStreamingBlock(Texture* texture) {
    uint64 pitch = (uint64)texture->Width * BytesPerPixel(texture->Format);
    uint64 size = pitch * texture->Height;
    if (IsPlanarYUV(texture->Format))
        size += 2 * (((uint64)texture->Height + 1) / 2) * ((pitch + 1) / 2);
    // Never smaller than the words the front end treats as the pixels.
    uint64 words = (uint64)texture->Width * texture->Height * sizeof(uint32);
    if (size < words)
        size = words;
    if (pitch > INT32_MAX || size > SIZE_MAX)
        return false;
    uint32* block = (uint32*)Memory::TrackedCalloc("Texture::Pixels", 1, (size_t)size);
    if (!block)
        return false;
    Memory::Free(texture->Pixels);
    texture->Pixels = block;
    texture->Pitch = (int32)pitch;
    return true;
}

static void SetTextureParameters(GLenum target) {
    GLint filter = Graphics::TextureInterpolate ? GL_LINEAR : GL_NEAREST;
    GLCALL(TexParameteri, target, GL_TEXTURE_MIN_FILTER, filter);
    GLCALL(TexParameteri, target, GL_TEXTURE_MAG_FILTER, filter);
    GLCALL(TexParameteri, target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GLCALL(TexParameteri, target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

static void FreeTexture(Texture* texture) {
    Memory::Free(texture->DriverData);
    texture->DriverData = NULL;
    texture->Dispose();
    Memory::Free(texture);
}

Texture* GLRenderer::CreateTexture(uint32 format, uint32 access, uint32 width, uint32 height) {
    Texture* texture = Texture::New(format, access, width, height);
    if (!texture)
        return NULL;
    GLTextureData* data = (GLTextureData*)Memory::TrackedCalloc("Texture::DriverData", 1, sizeof(GLTextureData));
    if (!data) {
        FreeTexture(texture);
        return NULL;
    }
    texture->DriverData = data;
    data->TextureTarget = GL_TEXTURE_2D;
    data->TextureStorageFormat = data->PixelDataFormat = IsPlanarYUV(format) ? GL_RED : GL_RGBA;
    data->PixelDataType = GL_UNSIGNED_BYTE;

    if (access == SDL_TEXTUREACCESS_STREAMING && !MakeStreamingBlock(texture)) {
        Log::Print(Log::LOG_ERROR, "Could not allocate memory for a texture of %u x %u!", width, height);
        FreeTexture(texture);
        return NULL;
    }

    GL_Flush();
    // The binds below leave the cache of the last texture wrong.
    GL_InvalidateTextureBinding();
    GLCALL(ActiveTexture, GL_TEXTURE0);

    GLsizei storageWidth = (GLsizei)width, storageHeight = (GLsizei)height;
    if (access == SDL_TEXTUREACCESS_TARGET) {
        data->Framebuffer = true;
        // The colour is in drawable pixels; the depth buffer follows it, so
        // that the two always match.
        storageWidth = SaturateCast<GLsizei>(width * RetinaScale);
        storageHeight = SaturateCast<GLsizei>(height * RetinaScale);
        GLCALL(GenFramebuffers, 1, &data->FBO);
        GLCALL(GenRenderbuffers, 1, &data->RBO);
        data->StoragePending = true;
        data->StorageWidth = storageWidth;
        data->StorageHeight = storageHeight;
    }

    GLCALL(GenTextures, 1, &data->TextureID);
    GLCALL(BindTexture, data->TextureTarget, data->TextureID);
    if (!data->StoragePending)
        GLCALL(TexImage2D, data->TextureTarget, 0, (GLint)data->TextureStorageFormat, storageWidth, storageHeight,
            0, data->PixelDataFormat, data->PixelDataType, (const void*)NULL);
    SetTextureParameters(data->TextureTarget);
    data->Nearest = !Graphics::TextureInterpolate;

    if (format == SDL_PIXELFORMAT_YV12 || format == SDL_PIXELFORMAT_IYUV) {
        data->YUV = true;
        GLuint* planes[2] = {&data->TextureU, &data->TextureV};
        for (GLuint* plane : planes) {
            GLCALL(GenTextures, 1, plane);
            GLCALL(BindTexture, data->TextureTarget, *plane);
            SetTextureParameters(data->TextureTarget);
            GLCALL(TexImage2D, data->TextureTarget, 0, (GLint)data->TextureStorageFormat,
                (GLsizei)((width + 1) / 2), (GLsizei)((height + 1) / 2), 0, data->PixelDataFormat,
                data->PixelDataType, (const void*)NULL);
        }
    }

    GLCALL(BindTexture, data->TextureTarget, 0);
    texture->ID = data->TextureID;
    if (Graphics::TextureMap)
        Graphics::TextureMap->Put(texture->ID, texture);
    return texture;
}

void GLRenderer::GL_MakePendingStorage(Texture* texture) {
    GLTextureData* data = DataOf(texture);
    if (!data || !data->StoragePending || !Context)
        return;
    data->StoragePending = false;
    GLCALL(BindRenderbuffer, GL_RENDERBUFFER, data->RBO);
    GLCALL(RenderbufferStorage, GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, data->StorageWidth, data->StorageHeight);
    GLCALL(BindRenderbuffer, GL_RENDERBUFFER, (GLuint)DefaultRenderbuffer);
    GLCALL(ActiveTexture, GL_TEXTURE0);
    GLCALL(BindTexture, data->TextureTarget, data->TextureID);
    GLCALL(TexImage2D, data->TextureTarget, 0, (GLint)data->TextureStorageFormat, data->StorageWidth,
        data->StorageHeight, 0, data->PixelDataFormat, data->PixelDataType, (const void*)NULL);
    GL_InvalidateTextureBinding();
}

int GLRenderer::LockTexture(Texture* texture, void** pixels, int* pitch) {
    return 0;
}

void GLRenderer::UnlockTexture(Texture* texture) {}

static SDL_Rect WholeOrArea(Texture* texture, SDL_Rect* area) {
    if (area)
        return *area;
    return {0, 0, (int)texture->Width, (int)texture->Height};
}

// Binds a texture name on unit 0 outside GL_BindTexture, keeping its cache
// true.
static void BindForUpload(Texture* texture, GLuint name) {
    GLCALL(ActiveTexture, GL_TEXTURE0);
    GLCALL(BindTexture, GL_TEXTURE_2D, name);
    GLRenderer::GL_InvalidateTextureBinding();
}

// Every alpha byte of the R, G, B, A pixels is 0 or 255.
static bool AlphaIsBinary(const uint8* pixels, int width, int height, int stride) {
    for (int y = 0; y < height; y++) {
        const uint8* alpha = pixels + (size_t)y * stride + 3;
        for (int x = 0; x < width; x++, alpha += 4) {
            if (*alpha != 0 && *alpha != 0xFF)
                return false;
        }
    }
    return true;
}

int GLRenderer::UpdateTexture(Texture* texture, SDL_Rect* area, void* pixels, int pitch) {
    GLTextureData* data = DataOf(texture);
    if (!data || !pixels)
        return 0;
    GL_Flush();
    SDL_Rect r = WholeOrArea(texture, area);
    if (Graphics::NoInternalTextures) {
        if ((uint32)r.w > Graphics::MaxTextureWidth)
            r.w = (int)Graphics::MaxTextureWidth;
        if ((uint32)r.h > Graphics::MaxTextureHeight)
            r.h = (int)Graphics::MaxTextureHeight;
    }
    GL_MakePendingStorage(texture);
    data->TextureStorageFormat = data->PixelDataFormat = GL_RGBA;
    data->PixelDataType = GL_UNSIGNED_BYTE;
    BindForUpload(texture, data->TextureID);
    // Rows `pitch` bytes apart when the caller's rows are padded, as the
    // front end's own copy reads them.
    int rowLength = pitch > r.w * 4 && pitch % 4 == 0 ? pitch / 4 : 0;
    if (rowLength)
        GLCALL(PixelStorei, GL_UNPACK_ROW_LENGTH, rowLength);
    GLCALL(TexSubImage2D, data->TextureTarget, 0, r.x, r.y, r.w, r.h, data->PixelDataFormat, data->PixelDataType,
        (const void*)pixels);
    if (rowLength)
        GLCALL(PixelStorei, GL_UNPACK_ROW_LENGTH, 0);

    bool whole = r.x <= 0 && r.y <= 0 && r.x + r.w >= (int)texture->Width && r.y + r.h >= (int)texture->Height;
    if (texture->Access == SDL_TEXTUREACCESS_TARGET)
        data->AlphaIsBinary = false;
    else if (whole || data->AlphaIsBinary)
        data->AlphaIsBinary = AlphaIsBinary((const uint8*)pixels, r.w, r.h, rowLength ? pitch : r.w * 4);
    return 0;
}

int GLRenderer::UpdateTextureYUV(Texture* texture, SDL_Rect* area, uint8* planeY, int pitchY, uint8* planeU,
    int pitchU, uint8* planeV, int pitchV) {
    GLTextureData* data = DataOf(texture);
    if (!data || !data->YUV)
        return 0;
    GL_Flush();
    SDL_Rect r = WholeOrArea(texture, area);
    BindForUpload(texture, data->TextureID);
    GLCALL(TexSubImage2D, data->TextureTarget, 0, r.x, r.y, r.w, r.h, data->PixelDataFormat, data->PixelDataType,
        (const void*)planeY);
    bool yv12 = texture->Format == SDL_PIXELFORMAT_YV12;
    GLuint first = yv12 ? data->TextureU : data->TextureV;
    GLuint second = yv12 ? data->TextureV : data->TextureU;
    uint8* planes[2] = {planeU, planeV};
    GLuint names[2] = {first, second};
    for (int i = 0; i < 2; i++) {
        BindForUpload(texture, names[i]);
        GLCALL(TexSubImage2D, data->TextureTarget, 0, r.x / 2, r.y / 2, (r.w + 1) / 2, (r.h + 1) / 2,
            data->PixelDataFormat, data->PixelDataType, (const void*)planes[i]);
    }
    return 0;
}

void GLRenderer::DisposeTexture(Texture* texture) {
    GLTextureData* data = DataOf(texture);
    if (!data)
        return;
    GL_Flush();
    // A new texture may come to have this one's address or GL name.
    GL_InvalidateTextureBinding();
    if (Context) {
        if (texture->Access == SDL_TEXTUREACCESS_TARGET) {
            if (texture == Graphics::CurrentRenderTarget)
                SetRenderTarget(NULL);
            ForgetDepth(data->FBO);
            GLCALL(DeleteFramebuffers, 1, &data->FBO);
            GLCALL(DeleteRenderbuffers, 1, &data->RBO);
        }
        if (data->YUV) {
            GLCALL(DeleteTextures, 1, &data->TextureU);
            GLCALL(DeleteTextures, 1, &data->TextureV);
        }
        if (data->TextureID)
            GLCALL(DeleteTextures, 1, &data->TextureID);
    }
    if (Graphics::TextureMap && Graphics::TextureMap->Get(texture->ID) == texture)
        Graphics::TextureMap->Remove(texture->ID);
    Memory::Free(data);
    texture->DriverData = NULL;
}

// ---------------------------------------------------------------------------
// Programs and textures of a draw

void GLRenderer::UseShader(void* shader) {
    if (!GLShader::IsMade(shader))
        return;
    GL_Flush();
    GL_UseShader((GLShader*)shader);
}

void GLRenderer::GL_UseShader(GLShader* shader) {
    if (!shader || shader == CurrentShader)
        return;
    CurrentShader = shader;
    shader->Use();
    GLCALL(ActiveTexture, GL_TEXTURE0);
    GLCALL(Uniform1i, shader->LocTexture, 0);
}

void GLRenderer::SetUniformTexture(Texture* texture, int location, int unit) {
    GLTextureData* data = DataOf(texture);
    GL_Flush();
    GL_MakePendingStorage(texture);
    GLCALL(ActiveTexture, (GLenum)(GL_TEXTURE0 + unit));
    GLCALL(Uniform1i, location, unit);
    GLCALL(BindTexture, GL_TEXTURE_2D, data ? data->TextureID : 0);
    GLCALL(ActiveTexture, GL_TEXTURE0);
    GL_InvalidateTextureBinding();
}

void GLRenderer::SetUniformF(int location, int count, float* values) {
    GL_Flush();
    switch (count) {
    case 1:
        GLCALL(Uniform1f, location, values[0]);
        break;
    case 2:
        GLCALL(Uniform2f, location, values[0], values[1]);
        break;
    case 3:
        GLCALL(Uniform3f, location, values[0], values[1], values[2]);
        break;
    case 4:
        GLCALL(Uniform4f, location, values[0], values[1], values[2], values[3]);
        break;
    default:
        break;
    }
}

void GLRenderer::SetUniformI(int location, int count, int* values) {
    GL_Flush();
    GLCALL(Uniform1iv, location, count, values);
}

// The palette texture is read when a paletted texture is drawn.
void GLRenderer::UpdateGlobalPalette() {}

void GLRenderer::GL_InvalidateTextureBinding() {
    GL_LastTexture = NULL;
    GL_LastTextureValid = false;
}

void GLRenderer::GL_BindTexture(Texture* texture) {
    if (GL_LastTextureValid && texture == GL_LastTexture)
        return;
    GL_MakePendingStorage(texture);
    GLTextureData* data = DataOf(texture);
    GLCALL(ActiveTexture, GL_TEXTURE0);
    GLCALL(BindTexture, GL_TEXTURE_2D, data ? data->TextureID : 0);
    GL_LastTexture = texture;
    GL_LastTextureValid = true;
}

void GLRenderer::GL_SetTexture(Texture* texture) {
    GL_SetTexture(texture, texture && texture->Paletted && Graphics::UsePalettes);
}

void GLRenderer::GL_SetTexture(Texture* texture, bool palette) {
    GLTextureData* data = DataOf(texture);
    if (data && data->YUV) {
        GLShader* shader = ShaderYUV->Get(true);
        GL_UseShader(shader);
        int32 locations[3] = {shader->LocTexture, shader->LocTextureU, shader->LocTextureV};
        GLuint names[3] = {data->TextureID, data->TextureU, data->TextureV};
        for (int i = 0; i < 3; i++) {
            GLCALL(ActiveTexture, (GLenum)(GL_TEXTURE0 + i));
            GLCALL(Uniform1i, locations[i], i);
            GLCALL(BindTexture, GL_TEXTURE_2D, names[i]);
        }
        GLCALL(ActiveTexture, GL_TEXTURE0);
        // Unit 0 now holds plane Y, which is the texture's own name.
        GL_LastTexture = texture;
        GL_LastTextureValid = true;
        GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
    }
    else if (texture && palette) {
        GL_UseShader(ShaderShape->Get(true, true));
        GL_PreparePaletteShader();
        GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
    }
    else if (texture) {
        GL_UseShader(ShaderShape->Get(true));
        GLCALL(EnableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
    }
    else {
        // The variants as made so far: a program not compiled yet is not
        // the current one.
        if (CurrentShader &&
            (CurrentShader == ShaderShape->Textured || CurrentShader == ShaderShape3D->Textured ||
                CurrentShader == ShaderYUV->Textured))
            GLCALL(DisableVertexAttribArray, (GLuint)GLShader::ATTRIB_TEXCOORD);
        GL_UseShader(ShaderShape->Get());
    }
    GL_BindTexture(texture);
}

void GLRenderer::GL_PreparePaletteShader() {
    GLTextureData* palette = DataOf(Graphics::PaletteTexture);
    GLCALL(ActiveTexture, GL_TEXTURE1);
    GLCALL(Uniform1i, CurrentShader ? CurrentShader->LocPalette : -1, 1);
    GLCALL(BindTexture, GL_TEXTURE_2D, palette ? palette->TextureID : 0);
    GLCALL(ActiveTexture, GL_TEXTURE0);
}

// ---------------------------------------------------------------------------
// Draw targets and read-back

void GLRenderer::SetRenderTarget(Texture* target) {
    GL_Flush();
    if (!target) {
        GLCALL(BindFramebuffer, GL_FRAMEBUFFER, (GLuint)DefaultFramebuffer);
        GLCALL(BindRenderbuffer, GL_RENDERBUFFER, (GLuint)DefaultRenderbuffer);
        CurrentFramebuffer = (uint32)DefaultFramebuffer;
        return;
    }
    GLTextureData* data = DataOf(target);
    if (!data || !data->Framebuffer) {
        Log::Print(Log::LOG_WARN, "Cannot render to non-framebuffer texture!");
        return;
    }
    GL_MakePendingStorage(target);
    GLCALL(BindFramebuffer, GL_FRAMEBUFFER, data->FBO);
    CurrentFramebuffer = data->FBO;
    GLCALL(FramebufferTexture2D, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, data->TextureTarget, data->TextureID, 0);
    GLCALL(BindRenderbuffer, GL_RENDERBUFFER, data->RBO);
    GLCALL(FramebufferRenderbuffer, GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, data->RBO);
    if (GLCALL(CheckFramebufferStatus, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Print(Log::LOG_ERROR, "glFramebufferTexture2D() failed");
}

void GLRenderer::ReadFramebuffer(void* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0)
        return;
    GL_Flush();
    // GL counts rows from the bottom; the window's top-left corner is the
    // row height pixels below its top.
    int y = 0;
    if (!Graphics::CurrentRenderTarget) {
        int drawableWidth = 0, drawableHeight = 0;
        SDL_GL_GetDrawableSize(Application::Window, &drawableWidth, &drawableHeight);
        y = drawableHeight - height;
    }
    GLCALL(ReadPixels, 0, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (Graphics::CurrentRenderTarget)
        return;
    size_t rowBytes = (size_t)width * 4;
    std::vector<uint8> row(rowBytes);
    uint8* bytes = (uint8*)pixels;
    for (int i = 0; i < height / 2; i++) {
        uint8* top = bytes + (size_t)i * rowBytes;
        uint8* bottom = bytes + (size_t)(height - 1 - i) * rowBytes;
        memcpy(row.data(), top, rowBytes);
        memcpy(top, bottom, rowBytes);
        memcpy(bottom, row.data(), rowBytes);
    }
}

// ---------------------------------------------------------------------------
// Viewport, clip, projections

// The window's size in points.
static void GetWindowSize(int* width, int* height) {
    *width = Application::WindowWidth;
    *height = Application::WindowHeight;
    if (Application::Window)
        SDL_GetWindowSize(Application::Window, width, height);
}

static GLint Scaled(float value) {
    return SaturateCast<GLint>(value);
}

void GLRenderer::UpdateViewport() {
    GL_Flush();
    const Viewport& v = Graphics::CurrentViewport;
    float rs = RetinaScale;
    if (Graphics::CurrentRenderTarget) {
        GLCALL(Viewport, Scaled(v.X * rs), Scaled(v.Y * rs), Scaled(v.Width * rs), Scaled(v.Height * rs));
    }
    else {
        int windowWidth, windowHeight;
        GetWindowSize(&windowWidth, &windowHeight);
        GLCALL(Viewport, Scaled(v.X * rs), Scaled((windowHeight - v.Y - v.Height) * rs), Scaled(v.Width * rs),
            Scaled(v.Height * rs));
    }
    // Drawing outside a view works in viewport pixels.
    if (Graphics::CurrentRenderTarget)
        Matrix4x4::Ortho(&FallbackProjection, 0.0f, v.Width, 0.0f, v.Height, -500.0f, 500.0f);
    else
        Matrix4x4::Ortho(&FallbackProjection, 0.0f, v.Width, v.Height, 0.0f, -500.0f, 500.0f);
    UpdateProjectionMatrix();
}

// The view being drawn when it is one of the scene's with matrices of its
// own; null outside views (the scene sets -1 between frames).
static View* CurrentSceneView() {
    int index = Scene::ViewCurrent;
    if (index < 0 || index >= Scene::MAX_SCENE_VIEWS)
        return NULL;
    View* view = &Scene::Views[index];
    if (!view->ProjectionMatrix || !view->BaseProjectionMatrix)
        return NULL;
    return view;
}

void GLRenderer::UpdateClipRect() {
    GL_Flush();
    const ClipArea& c = Graphics::CurrentClip;
    if (!c.Enabled) {
        GLCALL(Disable, GL_SCISSOR_TEST);
        return;
    }
    GLCALL(Enable, GL_SCISSOR_TEST);
    const Viewport& v = Graphics::CurrentViewport;
    float rs = RetinaScale;
    if (Graphics::CurrentRenderTarget) {
        GLCALL(Scissor, Scaled((v.X + c.X) * rs), Scaled((v.Y + c.Y) * rs), Scaled(c.Width * rs),
            Scaled(c.Height * rs));
        return;
    }
    int windowWidth, windowHeight;
    GetWindowSize(&windowWidth, &windowHeight);
    // The clip is in units of the view being drawn, stretched over the
    // window; outside a view (or for one without a size) they are points.
    float sx = rs, sy = rs;
    View* view = Graphics::CurrentView;
    if (view && view->Width > 0.0f && view->Height > 0.0f) {
        sx = rs * (windowWidth / view->Width);
        sy = rs * (windowHeight / view->Height);
    }
    GLCALL(Scissor, Scaled((v.X + c.X) * sx), Scaled(windowHeight * rs - (v.Y + c.Y + c.Height) * sy),
        Scaled(c.Width * sx), Scaled(c.Height * sy));
}

// Writes a projection into the current view's two matrices, or into the
// back end's own outside views.
static void StoreProjection(Matrix4x4* base) {
    View* view = CurrentSceneView();
    if (!view) {
        Matrix4x4::Copy(&FallbackProjection, base);
        return;
    }
    Matrix4x4::Copy(view->BaseProjectionMatrix, base);
    Matrix4x4::Copy(view->ProjectionMatrix, base);
}

void GLRenderer::UpdateOrtho(float left, float top, float right, float bottom) {
    GL_Flush();
    Matrix4x4 projection;
    Matrix4x4::Ortho(&projection, left, right, top, bottom, -500.0f, 500.0f);
    StoreProjection(&projection);
}

void GLRenderer::UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {
    GL_Flush();
    Matrix4x4 projection;
    MakePerspectiveMatrix(&projection, fov, nearPlane, farPlane, aspect);
    StoreProjection(&projection);
}

void GLRenderer::UpdateProjectionMatrix() {}

void GLRenderer::MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect) {
    float f = 2.0f / tanf(fov / 2.0f);
    float depth = farPlane - nearPlane;
    memset(out->Values, 0, sizeof out->Values);
    out->Values[0] = f / aspect;
    out->Values[5] = -f;
    out->Values[10] = -nearPlane / depth;
    out->Values[11] = -1.0f;
    out->Values[14] = -(nearPlane * farPlane) / depth;
}

Matrix4x4* GLRenderer::GL_GetProjectionMatrix() {
    View* view = CurrentSceneView();
    return view ? view->ProjectionMatrix : &FallbackProjection;
}

// ---------------------------------------------------------------------------
// Frames

void GLRenderer::Clear() {
    GL_Flush();
    if (UseDepthTesting && !IsDepthClean(CurrentFramebuffer)) {
        GLCALL(ClearDepth, 1.0);
        GLCALL(Clear, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A clip limits the clear to its rectangle.
        if (!Graphics::CurrentClip.Enabled)
            CleanDepthBuffers.push_back(CurrentFramebuffer);
    }
    else {
        GLCALL(Clear, GL_COLOR_BUFFER_BIT);
    }
}

void GLRenderer::Present() {
    GL_Flush();
    SDL_GL_SwapWindow(Application::Window);
    LastFrameDrawCalls = FrameDrawCalls;
    FrameDrawCalls = 0;
}

void GLRenderer::UpdateWindowSize(int width, int height) {
    UpdateViewport();
}

// ---------------------------------------------------------------------------
// Blending. Draws read Graphics::BlendColors themselves; tint is not drawn
// by this back end.

void GLRenderer::SetBlendColor(float r, float g, float b, float a) {}
void GLRenderer::SetTintColor(float r, float g, float b, float a) {}
void GLRenderer::SetTintMode(int mode) {}
void GLRenderer::SetTintEnabled(bool enabled) {}

void GLRenderer::SetLineWidth(float width) {
    GL_Flush();
    GLCALL(LineWidth, width);
}

GLenum GLRenderer::GL_GetBlendFactorFromZavelEnum(int factor) {
    static const GLenum factors[BLENDFACTOR_COUNT] = {
        GL_ZERO,
        GL_ONE,
        GL_SRC_COLOR,
        GL_ONE_MINUS_SRC_COLOR,
        GL_SRC_ALPHA,
        GL_ONE_MINUS_SRC_ALPHA,
        GL_DST_COLOR,
        GL_ONE_MINUS_DST_COLOR,
        GL_DST_ALPHA,
        GL_ONE_MINUS_DST_ALPHA,
    };
    if (factor < 0 || factor >= BLENDFACTOR_COUNT)
        return GL_ZERO;
    return factors[factor];
}

static void SendBlendFactors(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    GLCALL(BlendFuncSeparate, GLRenderer::GL_GetBlendFactorFromZavelEnum(srcColor),
        GLRenderer::GL_GetBlendFactorFromZavelEnum(dstColor), GLRenderer::GL_GetBlendFactorFromZavelEnum(srcAlpha),
        GLRenderer::GL_GetBlendFactorFromZavelEnum(dstAlpha));
}

static void ApplyBlendFactors(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    GLRenderer::GL_Flush();
    SendBlendFactors(srcColor, dstColor, srcAlpha, dstAlpha);
}

// A target's alpha says how much of each pixel is covered: a source adds
// its own alpha to it once, as the colour channels take it once. Weighted
// by itself again (SRC_ALPHA) a draw at 0.5 over opaque pixels would leave
// them at 0.75, and showing the target would dim them a second time.
static int CoverageFactor(int srcAlpha) {
    return srcAlpha == BlendFactor_SRC_ALPHA ? BlendFactor_ONE : srcAlpha;
}

// The 2D factors for a source whose colours are premultiplied by their
// alpha, or not.
static void Send2DBlendFactors(bool premultiplied) {
    int srcColor = BlendFactors2D[0];
    if (premultiplied && srcColor == BlendFactor_SRC_ALPHA)
        srcColor = BlendFactor_ONE;
    SendBlendFactors(srcColor, BlendFactors2D[1], CoverageFactor(BlendFactors2D[2]), BlendFactors2D[3]);
}

void GLRenderer::SetBlendMode(int srcColor, int dstColor, int srcAlpha, int dstAlpha) {
    GL_Flush();
    int factors[4] = {srcColor, dstColor, srcAlpha, dstAlpha};
    memcpy(BlendFactors2D, factors, sizeof factors);
    Send2DBlendFactors(false);
}

bool GLRenderer::GL_BlendKeepsOpaqueSource() {
    // At source alpha 1 these factors are 1 for the source and 0 for the
    // target; the equation is always an addition.
    auto one = [](int factor) { return factor == BlendFactor_ONE || factor == BlendFactor_SRC_ALPHA; };
    auto zero = [](int factor) { return factor == BlendFactor_ZERO || factor == BlendFactor_INV_SRC_ALPHA; };
    return one(BlendFactors2D[0]) && zero(BlendFactors2D[1]) && one(BlendFactors2D[2]) && zero(BlendFactors2D[3]);
}

bool GLRenderer::GL_TextureIsCutOut(Texture* texture) {
    GLTextureData* data = DataOf(texture);
    return data && !data->YUV && data->Nearest && data->AlphaIsBinary;
}

bool GLRenderer::GL_TextureIsPremultiplied(Texture* texture) {
    GLTextureData* data = DataOf(texture);
    return data && data->Framebuffer;
}

void GLRenderer::GL_SetPremultipliedSource(bool premultiplied) {
    Send2DBlendFactors(premultiplied);
}

void GLRenderer::GL_RestoreBlendMode() {
    GL_Flush();
    Send2DBlendFactors(false);
}

void GLRenderer::GL_SetBlendFuncByMode(int blendMode) {
    switch (blendMode) {
    case BlendMode_ADD:
        ApplyBlendFactors(BlendFactor_SRC_ALPHA, BlendFactor_ONE, BlendFactor_ONE, BlendFactor_ONE);
        break;
    case BlendMode_MAX:
        ApplyBlendFactors(BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_COLOR, BlendFactor_ONE, BlendFactor_ONE);
        break;
    case BlendMode_SUBTRACT:
        ApplyBlendFactors(BlendFactor_ZERO, BlendFactor_INV_SRC_COLOR, BlendFactor_ONE, BlendFactor_ONE);
        break;
    default:
        ApplyBlendFactors(BlendFactor_SRC_ALPHA, BlendFactor_INV_SRC_ALPHA, BlendFactor_ONE, BlendFactor_ONE);
        break;
    }
}
