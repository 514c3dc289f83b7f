#ifndef ENGINE_SCENE_VIEW_H
#define ENGINE_SCENE_VIEW_H

#include <Engine/Includes/Standard.h>

class Matrix4x4;
struct Texture;

// A camera on the scene: what part of it is drawn, into which draw target,
// and where on the window. A plain record: the scene makes and frees its
// draw target, matrices and stencil buffer (Scene::InitViews and
// Scene::DisposeViews), and a copy shares them.
struct View {
    bool Active = false;
    // A view without a draw target is drawn straight to the window only
    // when visible; one with a target is copied to the window only then.
    bool Visible = true;
    bool Software = false; // drawn by the software renderer into CPU pixels
    int32 Priority = 0;    // render order, ascending
    float X = 0.0f;        // top-left corner in scene pixels
    float Y = 0.0f;
    float Z = 0.0f;
    float RotateX = 0.0f; // radians; perspective views only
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
    int32 Stride = 1; // the integer width rounded up to a power of two: a software view's target width
    float FOV = 45.0f;
    float NearPlane = 0.1f;
    float FarPlane = 1000.0f;
    bool UsePerspective = false;
    bool UseDrawTarget = false;
    bool UseStencil = false;
    Texture* DrawTarget = NULL;
    // One byte per pixel of the draw target, in the target's pixel order;
    // never smaller than the target once the view has rendered with its
    // stencil on. A view without one passes the software stencil test.
    uint8* StencilBuffer = NULL;
    uint64 StencilBufferSize = 0; // bytes
    Matrix4x4* ProjectionMatrix = NULL;     // the projection with the camera applied
    Matrix4x4* BaseProjectionMatrix = NULL; // the bare projection, written by the back end

    // Width, Height and Stride; with the stencil on, the buffer is grown to
    // the draw target as it is now (the target itself is re-made at the
    // next render, which grows the buffer again).
    void SetSize(float width, float height);
    // Grows the buffer to the draw target's pixels, cleared; a buffer that
    // is already large enough is kept as it is, and so is the old one when
    // memory runs out. Nothing without a target.
    void ReallocStencil();
    void SetStencilEnabled(bool enabled);
    // Zero-fills the buffer, when there is one.
    void ClearStencil();
    void DeleteStencil();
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
    double LayerTileRenderTime[MAX_TIMED_LAYERS]; // by layer index; later layers are not timed
    double RenderFinishTime;
    double RenderTime; // the whole view
};

static_assert(sizeof(ViewRenderPerformance) == 40 * 8, "a view's timing record is forty 8-byte slots");

#endif /* ENGINE_SCENE_VIEW_H */
