#ifndef ENGINE_RENDERING_GRAPHICSSTATE_H
#define ENGINE_RENDERING_GRAPHICSSTATE_H

// Where drawing lands (viewport, clip) and the whole drawing state that
// Graphics::PushState saves and Graphics::PopState puts back.

#include <Engine/Includes/Standard.h>

struct Viewport {
    float X, Y, Width, Height; // pixels
};

struct ClipArea {
    bool Enabled;
    float X, Y, Width, Height;
};

struct GraphicsState {
    Viewport CurrentViewport;
    ClipArea CurrentClip;
    float BlendColors[4];
    float TintColors[4];
    int32 BlendMode;
    int32 TintMode;
    bool TextureBlend;
    bool UseTinting;
    bool UseDepthTesting;
    bool UsePalettes;
    bool UsePaletteIndexLines;
};

#endif /* ENGINE_RENDERING_GRAPHICSSTATE_H */
