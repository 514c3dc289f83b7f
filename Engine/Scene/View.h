#ifndef ENGINE_SCENE_VIEW_H
#define ENGINE_SCENE_VIEW_H

#include <Engine/Includes/Standard.h>

class Matrix4x4;
struct Texture;

// A camera on the scene: what part of it is drawn, and where on the window.
struct View {
    bool Active = false;
    bool Visible = true;
    bool Software = false; // drawn by the software renderer into CPU pixels
    int32 Priority = 0;
    float X = 0.0f; // top-left corner in scene pixels
    float Y = 0.0f;
    float Z = 0.0f;
    float RotateX = 0.0f; // radians, in perspective mode
    float RotateY = 0.0f;
    float RotateZ = 0.0f;
    float Width = 1.0f; // pixels
    float Height = 1.0f;
    // Placement on the window when several views are active, in units of
    // the configured window size.
    float OutputX = 0.0f;
    float OutputY = 0.0f;
    float OutputWidth = 1.0f;
    float OutputHeight = 1.0f;
    int32 Stride = 1; // width of a software view's draw target
    float FOV = 45.0f;
    float NearPlane = 0.1f;
    float FarPlane = 1000.0f;
    bool UsePerspective = false;
    bool UseDrawTarget = false;
    bool UseStencil = false; // a stencil buffer exists for the view
    Texture* DrawTarget = NULL;
    uint8* StencilBuffer = NULL; // one byte per pixel of the draw target
    uint64 StencilBufferSize = 0; // bytes

    // Without a draw target nothing happens; otherwise the buffer grows to
    // the target's width x height when smaller, and is cleared when it does.
    void ReallocStencil();
    void SetStencilEnabled(bool enabled);
    // Zero-fills the buffer, when there is one.
    void ClearStencil();
    void DeleteStencil();
    // The projection with the camera applied, and the bare projection that
    // the back end writes; null until the scene gives the view its own.
    Matrix4x4* ProjectionMatrix = NULL;
    Matrix4x4* BaseProjectionMatrix = NULL;
};

// Timings of one view's latest render, in milliseconds; forty 8-byte slots.
struct ViewRenderPerformance {
    enum { MAX_TIMED_LAYERS = 32 };

    double RenderSetupTime;
    bool RecreatedDrawTarget; // the view's draw target was made anew this frame
    double ProjectionSetupTime;
    double ObjectRenderEarlyTime;
    double ObjectRenderTime;
    double ObjectRenderLateTime;
    double LayerTileRenderTime[MAX_TIMED_LAYERS]; // by layer index
    double RenderFinishTime;
    double RenderTime; // the whole view
};

static_assert(sizeof(ViewRenderPerformance) == 40 * 8, "a view's timing record is forty 8-byte slots");

#endif /* ENGINE_SCENE_VIEW_H */
