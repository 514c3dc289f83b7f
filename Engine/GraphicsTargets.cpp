// Where drawing lands: draw targets, read-back, viewports, clip, the
// projections the back end computes, and the model-view and state stacks.

#include <Engine/Graphics.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Texture.h>

#include <memory>
#include <vector>

// Keeps the current target, viewport and clip in static fields, and tells the back end to apply
// them through update slots that take no arguments, so the fields must be written before the slot
// is called. Binding a texture sets the window's viewport and clip aside, and binding null brings
// them back. CopyScreen scales framebuffer pixels into a texture through a reusable buffer.
// ModelViewMatrix points at the top of the matrix stack, where transforms change it in place.
// PushState and PopState carry drawing settings together with one matrix.
void Graphics::SetRenderTarget(Texture* target) {
    // Binding a second target over a first keeps the window's saved values.
    if (target && !CurrentRenderTarget) {
        // After window, A, B and then null, the window's values return. There is no way back to A,
        // since only one set is held.
        BackupViewport = CurrentViewport;
        BackupClip = CurrentClip;
    }

    CurrentRenderTarget = target;
    GfxFunctions->SetRenderTarget(target);

    if (target) {
        // Only the viewport follows the new target's size; the clip keeps its current value.
        CurrentViewport = {0.0f, 0.0f, (float)target->Width, (float)target->Height};
    }
    else {
        CurrentViewport = BackupViewport;
        CurrentClip = BackupClip;
    }
    GfxFunctions->UpdateViewport();
    GfxFunctions->UpdateClipRect();
}

void Graphics::CopyScreen(int srcX, int srcY, int srcWidth, int srcHeight, int dstX, int dstY, int dstWidth,
    int dstHeight, Texture* destination) {
    if (!GfxFunctions->ReadFramebuffer || !destination || !destination->Pixels)
        return;
    // The sizes are divisors below and are cast to unsigned, so zero or negative ones must stop
    // here.
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;

    int64 textureWidth = destination->Width, textureHeight = destination->Height;
    // Straight into the texture only when its rows are exactly the rows read.
    if (srcX == 0 && srcY == 0 && dstX == 0 && dstY == 0 && dstWidth == srcWidth && dstHeight == srcHeight &&
        dstWidth == textureWidth && dstHeight <= textureHeight) {
        GfxFunctions->ReadFramebuffer(destination->Pixels, dstWidth, dstHeight);
        return;
    }

    // 16.16 steps, source pixels per destination pixel.
    uint64 stepXInverse = ((uint64)dstWidth << 32) / ((uint64)srcWidth << 16);
    // From 320 source to 640 destination pixels the inverse is 131072, or 2.0, and the step is
    // 2^32 / 131072 = 32768, half a source pixel per destination pixel.
    uint64 stepYInverse = ((uint64)dstHeight << 32) / ((uint64)srcHeight << 16);
    if (stepXInverse == 0 || stepYInverse == 0)
        return; // more than 65536 source pixels per destination pixel
    int64 stepX = (int64)((1ull << 32) / stepXInverse);
    int64 stepY = (int64)((1ull << 32) / stepYInverse);

    size_t size = (size_t)srcWidth * (size_t)srcHeight * sizeof(uint32);
    // The buffer outlives the call, so repeated copies of one size allocate once. Any change of
    // size, smaller included, reallocates it.
    if (!FramebufferPixels || size != FramebufferSize) {
        uint32* buffer = FramebufferPixels
            ? (uint32*)Memory::Realloc(FramebufferPixels, size)
            : (uint32*)Memory::TrackedCalloc("Graphics::FramebufferPixels", 1, size);
        // Pointer and size are assigned only after success, so a failed allocation leaves the two
        // fields agreeing with each other.
        if (!buffer)
            return;
        FramebufferPixels = buffer;
        FramebufferSize = size;
    }
    // No origin is passed, so srcX and srcY are offsets into this block and srcWidth and srcHeight
    // act as end coordinates: srcX 100 with srcWidth 320 can use columns 100..319.
    GfxFunctions->ReadFramebuffer(FramebufferPixels, srcWidth, srcHeight);

    // dstWidth and dstHeight end the loops as coordinates; the texture's
    // own size bounds them too.
    int64 endX = dstWidth < textureWidth ? dstWidth : textureWidth;
    int64 endY = dstHeight < textureHeight ? dstHeight : textureHeight;
    // Multiplied rather than shifted because srcY may be negative.
    int64 sourceY = (int64)srcY * 65536;
    for (int64 row = dstY; row < endY; row++, sourceY += stepY) {
        int64 sy = sourceY >> 16;
        // The source row only grows, so no later row can come back into range.
        if (sy >= srcHeight)
            break;
        // Skipped rows still advance sourceY in the loop header, which keeps the visible part
        // aligned when dstY or srcY is negative. The test also has to precede the pointer
        // arithmetic below.
        if (row < 0 || sy < 0)
            continue;
        uint32* out = destination->Pixels + row * textureWidth;
        const uint32* in = FramebufferPixels + sy * srcWidth;
        int64 sourceX = (int64)srcX * 65536;
        for (int64 column = dstX; column < endX; column++, sourceX += stepX) {
            int64 sx = sourceX >> 16;
            if (sx >= srcWidth)
                break;
            // The same rule for columns: those off the left edge are passed over while sourceX
            // keeps stepping.
            if (column >= 0 && sx >= 0)
                out[column] = in[sx];
        }
    }
}

void Graphics::UpdateOrtho(float width, float height) {
    GfxFunctions->UpdateOrtho(0.0f, 0.0f, width, height);
}

void Graphics::UpdateOrthoFlipped(float width, float height) {
    // Exchanges the second and fourth arguments of UpdateOrtho, which turns the y axis over.
    GfxFunctions->UpdateOrtho(0.0f, height, width, 0.0f);
}

void Graphics::UpdatePerspective(float fov, float aspect, float nearPlane, float farPlane) {
    GfxFunctions->UpdatePerspective(fov, aspect, nearPlane, farPlane);
}

void Graphics::UpdateProjectionMatrix() {
    GfxFunctions->UpdateProjectionMatrix();
}

// The aspect ratio comes last here but second in UpdatePerspective. All are floats, so the
// compiler will not catch a mix-up.
void Graphics::MakePerspectiveMatrix(Matrix4x4* out, float fov, float nearPlane, float farPlane, float aspect) {
    GfxFunctions->MakePerspectiveMatrix(out, fov, nearPlane, farPlane, aspect);
}

void Graphics::CalculateMVPMatrix(Matrix4x4* out, Matrix4x4* model, Matrix4x4* view, Matrix4x4* projection) {
    // View and projection count only as a pair. If either is missing the other is ignored, and the
    // result is the model matrix or the identity.
    if (!view || !projection) {
        if (model)
            Matrix4x4::Copy(out, model);
        else
            Matrix4x4::Identity(out);
        return;
    }
    // Multiplies model, then view, then projection. A null model stands for the identity and saves
    // one product.
    if (model) {
        Matrix4x4 modelView;
        Matrix4x4::Multiply(&modelView, model, view);
        Matrix4x4::Multiply(out, &modelView, projection);
    }
    else {
        Matrix4x4::Multiply(out, view, projection);
    }
}

void Graphics::SetViewport(float x, float y, float width, float height) {
    // A negative x asks for the whole target, or the whole window when none is bound; the other
    // three arguments are then ignored.
    if (x < 0.0f) {
        if (CurrentRenderTarget) {
            CurrentViewport = {0.0f, 0.0f, (float)CurrentRenderTarget->Width, (float)CurrentRenderTarget->Height};
        }
        else {
            // These sizes stand when there is no window to ask.
            int windowWidth = Application::WindowWidth, windowHeight = Application::WindowHeight;
            if (Application::Window)
                SDL_GetWindowSize(Application::Window, &windowWidth, &windowHeight);
            CurrentViewport = {0.0f, 0.0f, (float)windowWidth, (float)windowHeight};
        }
    }
    else {
        CurrentViewport = {x, y, width, height};
    }
    GfxFunctions->UpdateViewport();
}

void Graphics::ResetViewport() {
    // Only the sign of the first argument matters.
    SetViewport(-1.0f, 0.0f, 0.0f, 0.0f);
}

void Graphics::Resize(int width, int height) {
    GfxFunctions->UpdateWindowSize(width, height);
}

void Graphics::SetClip(int x, int y, int width, int height) {
    CurrentClip = {true, (float)x, (float)y, (float)width, (float)height};
    GfxFunctions->UpdateClipRect();
}

void Graphics::ClearClip() {
    // Drops the flag alone; the old rectangle stays in the field.
    CurrentClip.Enabled = false;
    GfxFunctions->UpdateClipRect();
}

// ---------------------------------------------------------------------------
// The model-view stack

// Matrices that Restore took off the stack, for the next Save: a game
// saves and restores around each of thousands of draws a frame.
static std::vector<std::unique_ptr<Matrix4x4>> SpareMatrices;

void Graphics::Save() {
    // A refused call pushes nothing, so a Restore meant for it would remove an earlier matrix.
    if (MatrixStack.size() >= MAX_MATRIX_STACK) {
        Log::Print(Log::LOG_ERROR, "Draw.Save stack too big!");
        return;
    }
    Matrix4x4* top;
    if (SpareMatrices.empty())
        top = new Matrix4x4;
    else {
        // The stack holds plain pointers, so ownership is released first; otherwise pop_back would
        // delete the matrix about to be used.
        top = SpareMatrices.back().release();
        SpareMatrices.pop_back();
    }
    // Starts the new top as a copy of the current matrix, which must happen before ModelViewMatrix
    // is moved to it.
    Matrix4x4::Copy(top, ModelViewMatrix);
    MatrixStack.push_back(top);
    ModelViewMatrix = top;
}

void Graphics::Restore() {
    // The bottom matrix is never removed, so ModelViewMatrix has something to point at after any
    // number of calls.
    if (MatrixStack.size() <= 1)
        return;
    // The spare list takes ownership here, and the matrix is reused rather than freed.
    SpareMatrices.emplace_back(MatrixStack.back());
    MatrixStack.pop_back();
    ModelViewMatrix = MatrixStack.back();
}

void Graphics::Translate(float x, float y, float z) {
    Matrix4x4::Translate(ModelViewMatrix, ModelViewMatrix, x, y, z);
}

// A turn by 0 about an axis multiplies by the identity exactly; 2D draws
// turn about z alone.
void Graphics::Rotate(float x, float y, float z) {
    // The turns are applied about x, then y, then z; rotations do not commute, so another order
    // gives another result.
    if (x != 0.0f)
        Matrix4x4::Rotate(ModelViewMatrix, ModelViewMatrix, x, 1.0f, 0.0f, 0.0f);
    if (y != 0.0f)
        Matrix4x4::Rotate(ModelViewMatrix, ModelViewMatrix, y, 0.0f, 1.0f, 0.0f);
    if (z != 0.0f)
        Matrix4x4::Rotate(ModelViewMatrix, ModelViewMatrix, z, 0.0f, 0.0f, 1.0f);
}

void Graphics::Scale(float x, float y, float z) {
    Matrix4x4::Scale(ModelViewMatrix, ModelViewMatrix, x, y, z);
}

// ---------------------------------------------------------------------------
// The state stack

void Graphics::PushState() {
    // Both limits are tested before anything is stored, so a refused call changes neither stack.
    if (StateStack.size() >= MAX_STATE_STACK) {
        Log::Print(Log::LOG_ERROR, "Graphics::PushState stack too big!");
        return;
    }
    // A pushed state also saves the matrix; refusing both keeps each
    // PopState's Restore paired with its own Save.
    if (MatrixStack.size() >= MAX_MATRIX_STACK) {
        Log::Print(Log::LOG_ERROR, "Draw.Save stack too big!");
        return;
    }

    // Shader, stencil settings, line width and render target are not part of the saved state and
    // pass through PopState unchanged.
    GraphicsState state;
    state.CurrentViewport = CurrentViewport;
    state.CurrentClip = CurrentClip;
    memcpy(state.BlendColors, BlendColors, sizeof BlendColors);
    memcpy(state.TintColors, TintColors, sizeof TintColors);
    state.BlendMode = BlendMode;
    state.TintMode = TintMode;
    state.TextureBlend = TextureBlend;
    state.UseTinting = UseTinting;
    state.UseDepthTesting = UseDepthTesting;
    state.UsePalettes = UsePalettes;
    state.UsePaletteIndexLines = UsePaletteIndexLines;
    StateStack.push_back(state);

    // Cannot be refused, since the matrix limit was tested above.
    Save();
}

void Graphics::PopState() {
    if (StateStack.empty())
        return;
    GraphicsState state = StateStack.back();

    // Settings that have a setter go back through it, so the back end hears of them as well as the
    // fields.
    SetBlendMode(state.BlendMode);
    SetBlendColor(state.BlendColors[0], state.BlendColors[1], state.BlendColors[2], state.BlendColors[3]);
    SetTintEnabled(state.UseTinting);
    SetTintMode(state.TintMode);
    SetTintColor(state.TintColors[0], state.TintColors[1], state.TintColors[2], state.TintColors[3]);

    CurrentViewport = state.CurrentViewport;
    CurrentClip = state.CurrentClip;
    TextureBlend = state.TextureBlend;
    UsePalettes = state.UsePalettes;
    UsePaletteIndexLines = state.UsePaletteIndexLines;
    UseDepthTesting = state.UseDepthTesting;
    SetDepthTesting(UseDepthTesting);

    // The viewport and clip were assigned directly, so the back end is told of them here, after
    // both fields are in place.
    GfxFunctions->UpdateViewport();
    GfxFunctions->UpdateClipRect();

    StateStack.pop_back();
    // Takes off one matrix only. Any Save made since the PushState needs its own Restore first, or
    // the wrong matrix becomes current.
    Restore();
}

ProjectedPoint Graphics::ProjectToScreen(float x, float y, float z) {
    float point[4] = {x, y, z, 1.0f};
    Matrix4x4::Multiply(ModelViewMatrix, point);
    // Maps -1..1 to the viewport's size with y turned downwards: in 640 x 480, a transformed (0.5,
    // 0.5) gives x = 1.5 / 2 * 640 = 480 and y = -0.5 / -2 * 480 = 120. The viewport's own X and Y
    // are not added.
    return {(point[0] + 1.0f) / 2.0f * CurrentViewport.Width, (point[1] - 1.0f) / -2.0f * CurrentViewport.Height,
        point[2]};
}
