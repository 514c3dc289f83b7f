// The drawing front end's state, back-end choice, start-up, frame calls,
// the software pass bracket and shutdown. Textures, targets and stacks, and
// the drawing calls live in the Graphics*.cpp files beside this one.

#include <Engine/Graphics.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/GL/GLRenderer.h>
#include <Engine/Rendering/SDL2/SDL2Renderer.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/TextFormats/INI/INI.h>

// Holds the front end's shared drawing state and switches the table that drawing calls go through.
// ChooseBackend fills the tables and names the renderer, then Init builds the matrix stack, the
// default palettes and the viewport before it starts the back end through GfxFunctions. Each frame
// runs through Clear and Present. SoftwareStart and SoftwareEnd point GfxFunctions at the software
// table for one view and back again. Dispose releases the resources in dependency order, with the
// back end itself after the buffers and textures that belong to it.
GraphicsFunctions Graphics::Internal;
// Points at Internal from the start, so the pointer can be followed before ChooseBackend has run.
GraphicsFunctions* Graphics::GfxFunctions = &Graphics::Internal;
const char* Graphics::Renderer = "default";

bool Graphics::VsyncEnabled = true;
int Graphics::MultisamplingEnabled = 0;
uint32 Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ARGB8888;
uint32 Graphics::MaxTextureWidth = 1;
uint32 Graphics::MaxTextureHeight = 1;
bool Graphics::SupportsBatching = false;
float Graphics::PixelOffset = 0.0f;
void* Graphics::CurrentShader = NULL;

HashMap<Texture*>* Graphics::TextureMap = NULL;
Texture* Graphics::TextureHead = NULL;
std::map<std::string, TextureReference*> Graphics::SpriteSheetTextureMap;
Texture* Graphics::PaletteTexture = NULL;
uint32 Graphics::PaletteColors[PALETTE_COUNT][PALETTE_SIZE];
uint8 Graphics::PaletteIndexLines[PALETTE_INDEX_LINES];
bool Graphics::PaletteUpdated = false;
bool Graphics::UsePalettes = false;
bool Graphics::UsePaletteIndexLines = false;
bool Graphics::UseSoftwareRenderer = false;
bool Graphics::NoInternalTextures = false;
bool Graphics::TextureInterpolate = false;
bool Graphics::TextureBlend = false;

bool Graphics::UseTinting = false;
bool Graphics::UseDepthTesting = false;
bool Graphics::SmoothFill = false;
bool Graphics::SmoothStroke = false;
float Graphics::BlendColors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float Graphics::TintColors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
int Graphics::BlendMode = BlendMode_NORMAL;
int Graphics::TintMode = TintMode_SRC_NORMAL;
int Graphics::StencilTest = StencilTest_Always;
int Graphics::StencilOpPass = StencilOp_Keep;
int Graphics::StencilOpFail = StencilOp_Keep;

Texture* Graphics::CurrentRenderTarget = NULL;
View* Graphics::CurrentView = NULL;
Viewport Graphics::CurrentViewport = {0.0f, 0.0f, 848.0f, 480.0f};
Viewport Graphics::BackupViewport = {0.0f, 0.0f, 848.0f, 480.0f};
ClipArea Graphics::CurrentClip = {false, 0.0f, 0.0f, 0.0f, 0.0f};
ClipArea Graphics::BackupClip = {false, 0.0f, 0.0f, 0.0f, 0.0f};
Matrix4x4* Graphics::ModelViewMatrix = NULL;
std::vector<Matrix4x4*> Graphics::MatrixStack;
std::vector<GraphicsState> Graphics::StateStack;
uint32* Graphics::FramebufferPixels = NULL;
size_t Graphics::FramebufferSize = 0;
uint32 Graphics::CurrentFrame = 0;

// ---------------------------------------------------------------------------
// Start-up

bool Graphics::ForceSoftwareTextures() {
    // This false is the answer when no settings are loaded.
    bool force = false;
    if (Application::Settings)
        Application::Settings->GetBool("display", "forceSoftwareTextures", &force);
    return force;
}

void Graphics::ChooseBackend() {
    // Built whatever the hardware back end: any view may be drawn by it.
    SoftwareRenderer::SetGraphicsFunctions();

    // NULL marks that nothing is chosen yet, and the test after the settings lookup relies on it.
    // The initial "default" would pass that test as if a back end had been installed.
    Renderer = NULL;
    char name[64];
    if (Application::Settings && Application::Settings->GetString("dev", "renderer", name, sizeof name)) {
        // The comparison is case-sensitive: "SDL2" matches neither name, so it logs the warning,
        // leaves Renderer NULL and ends up with OpenGL.
        if (strcmp(name, "opengl") == 0) {
            GLRenderer::SetGraphicsFunctions();
            Renderer = "opengl";
        }
        else if (strcmp(name, "sdl2") == 0) {
            SDL2Renderer::SetGraphicsFunctions();
            Renderer = "sdl2";
        }
        else {
            Log::Print(Log::LOG_WARN, "Could not find renderer \"%s\" on this platform!", name);
        }
    }
    if (!Renderer) {
        GLRenderer::SetGraphicsFunctions();
        Renderer = "opengl";
    }
    GfxFunctions = &Internal;
}

uint32 Graphics::GetWindowFlags() {
    // Asks Internal rather than the active table, since the window belongs to the hardware back
    // end. A back end without this entry needs no special flags.
    return Internal.GetWindowFlags ? Internal.GetWindowFlags() : 0;
}

// Needs ChooseBackend first, because the table's Init entry is called without a check. Pair it
// with Dispose: a second Init alone would replace TextureMap and push another base matrix.
void Graphics::Init() {
    GfxFunctions = &Internal;
    CurrentFrame = 0;
    CurrentRenderTarget = NULL;

    TextureMap = new HashMap<Texture*>(NULL, 32);
    ModelViewMatrix = Matrix4x4::Create();
    // The stack owns the base matrix and ModelViewMatrix only aliases its top, so Dispose deletes
    // matrices through the stack alone.
    MatrixStack.push_back(ModelViewMatrix);

    CurrentClip.Enabled = false;
    BackupClip.Enabled = false;
    Reset();

    int width = Application::WindowWidth, height = Application::WindowHeight;
    // With a window, SDL's actual size replaces the configured one, which otherwise stands.
    if (Application::Window)
        SDL_GetWindowSize(Application::Window, &width, &height);
    CurrentViewport = {0.0f, 0.0f, (float)width, (float)height};
    BackupViewport = CurrentViewport;

    // Comes before the logging below, since the back end's Init sets the maximum texture size.
    GfxFunctions->Init();

    Log::Print(Log::LOG_VERBOSE, "Window Size: %d x %d", width, height);
    Log::Print(Log::LOG_INFO, "Window Pixel Format: %s",
        SDL_GetPixelFormatName(Application::Window ? SDL_GetWindowPixelFormat(Application::Window)
                                                   : (Uint32)SDL_PIXELFORMAT_UNKNOWN));
    Log::Print(Log::LOG_INFO, "VSync: %s", VsyncEnabled ? "true" : "false");
    if (MultisamplingEnabled)
        Log::Print(Log::LOG_VERBOSE, "Multisample: %d", MultisamplingEnabled);
    else
        Log::Print(Log::LOG_VERBOSE, "Multisample: false");
    Log::Print(Log::LOG_VERBOSE, "Max Texture Size: %u x %u", MaxTextureWidth, MaxTextureHeight);
}

// The palette formula keeps each channel's bits at the top of its byte: before conversion, index 0
// is opaque black, 0xE0 is 0xFFE00000 and 0xFF is 0xFFE0C0E0, not full white.
void Graphics::Reset() {
    UseSoftwareRenderer = false;
    UsePalettes = false;
    UsePaletteIndexLines = false;

    for (int i = 0; i < 4; i++)
        BlendColors[i] = TintColors[i] = 1.0f;

    // The default palette spreads 3 bits of red, 2 of green and 3 of blue
    // over the 256 indices.
    for (uint32 j = 0; j < PALETTE_SIZE; j++)
        PaletteColors[0][j] = 0xFF000000 | ((j & 0xE0) << 16) | ((j & 0x18) << 11) | ((j & 7) << 5);
    // The palettes are kept in the back end's order, as everything that
    // reads them (the palette texture, the software renderer) expects.
    ConvertFromARGBtoNative(PaletteColors[0], PALETTE_SIZE);
    // Copies the row after its conversion, so the other 255 palettes are already in native order
    // and must not be converted again.
    for (int p = 1; p < PALETTE_COUNT; p++)
        memcpy(PaletteColors[p], PaletteColors[0], sizeof PaletteColors[0]);

    memset(PaletteIndexLines, 0, sizeof PaletteIndexLines);
    // Only flags the change; the upload is left to UpdateGlobalPalette.
    PaletteUpdated = true;

    StencilTest = StencilTest_Always;
    StencilOpPass = StencilOp_Keep;
    StencilOpFail = StencilOp_Keep;
}

// ---------------------------------------------------------------------------
// Frames

// Before a back end is installed (scripts run by tests) there is no
// swap to synchronise.
void Graphics::SetVSync(bool enabled) {
    if (GfxFunctions->SetVSync)
        GfxFunctions->SetVSync(enabled);
}

void Graphics::Clear() {
    // Called unchecked, as in Present, so unlike SetVSync this needs an installed back end.
    GfxFunctions->Clear();
}

void Graphics::Present() {
    GfxFunctions->Present();
    CurrentFrame++;
}

void Graphics::UpdateGlobalPalette() {
    if (!GfxFunctions->UpdateGlobalPalette)
        return;
    // Made on first use and kept for later uploads.
    if (!PaletteTexture)
        PaletteTexture = CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, PALETTE_SIZE, PALETTE_COUNT);
    if (!PaletteTexture)
        Log::Fatal("Couldn't create palette texture!");
    // The array is contiguous, so palette p lands in texture row p, with a pitch of 256 * 4 = 1024
    // bytes.
    UpdateTexture(PaletteTexture, NULL, PaletteColors, PALETTE_SIZE * sizeof(uint32));
    GfxFunctions->UpdateGlobalPalette();
}

// Each table keeps its own copy of the blend and tint state, which only
// the table in front hears of: the one brought in front is told the state
// as it stands, or a software view would draw with the mode and opacity of
// whatever it last drew, frames ago.
static void SendBlendAndTint() {
    Graphics::SetBlendMode(Graphics::BlendMode);
    Graphics::SetBlendColor(Graphics::BlendColors[0], Graphics::BlendColors[1], Graphics::BlendColors[2],
        Graphics::BlendColors[3]);
    Graphics::SetTintEnabled(Graphics::UseTinting);
    Graphics::SetTintMode(Graphics::TintMode);
    Graphics::SetTintColor(Graphics::TintColors[0], Graphics::TintColors[1], Graphics::TintColors[2],
        Graphics::TintColors[3]);
}

void Graphics::SoftwareStart() {
    // Switched first, because the setters in SendBlendAndTint reach whichever table is active.
    GfxFunctions = &SoftwareRenderer::BackendFunctions;
    SoftwareRenderer::RenderStart();
    SendBlendAndTint();
}

void Graphics::SoftwareEnd() {
    SoftwareRenderer::RenderEnd();
    // Returns straight to Internal rather than to a remembered table, so these brackets do not
    // nest.
    GfxFunctions = &Internal;
    // The source is the target's own CPU copy, tightly packed: a target 848 pixels wide has a
    // pitch of 3392 bytes. With no target bound there is nothing to upload.
    if (CurrentRenderTarget) {
        UpdateTexture(CurrentRenderTarget, NULL, CurrentRenderTarget->Pixels,
            (int)(CurrentRenderTarget->Width * sizeof(uint32)));
    }
    SendBlendAndTint();
}

// ---------------------------------------------------------------------------
// Shutdown

void Graphics::Dispose() {
    // Before the back end goes: it frees the buffers it made.
    Dispose3D();
    DeleteSpriteSheetMap();

    for (Texture* texture = TextureHead; texture;) {
        // Read before the texture is disposed, as its Next link cannot be relied on afterwards.
        Texture* next = texture->Next;
        DisposeTexture(texture);
        texture = next;
    }
    TextureHead = NULL;
    // The palette texture came from CreateTexture and was disposed with the list, so the pointer
    // is only cleared. A later UpdateGlobalPalette then makes a new one.
    PaletteTexture = NULL;
    CurrentRenderTarget = NULL;

    // Runs after the texture loop, because disposing a hardware texture still needs its back end.
    if (GfxFunctions->Dispose)
        GfxFunctions->Dispose();

    delete TextureMap;
    TextureMap = NULL;

    for (Matrix4x4* matrix : MatrixStack)
        delete matrix;
    MatrixStack.clear();
    ModelViewMatrix = NULL;
    StateStack.clear();

    Memory::Free(FramebufferPixels);
    // Pointer and size are cleared together, so the size never describes a freed buffer.
    FramebufferPixels = NULL;
    FramebufferSize = 0;
}
