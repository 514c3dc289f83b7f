// Views and scene rendering: the views' set-up and order, a view's draw
// target and projection, the pass over the draw groups (each group's
// entities, culled and masked per view, then its tile layers), and the copy
// of each view's target to the window, letterboxed when it is alone.

#include <Engine/Scene.h>

#include <Engine/Application.h>
#include <Engine/Diagnostics/Clock.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Scene/DrawGroupList.h>
#include <Engine/Types/RegionExtent.h>

#include <algorithm>

int Scene::ViewRenderList[MAX_SCENE_VIEWS];
int Scene::CurrentDrawGroup = -1;
int Scene::ObjectViewRenderFlag = -1;
int Scene::TileViewRenderFlag = -1;
bool Scene::ShowObjectRegions = false;

namespace {

// Graphics::Dispose frees every texture it made, draw targets included;
// a target is the scene's to free only while the front end still lists it.
bool IsLiveTexture(Texture* texture) {
    if (!Graphics::TextureMap)
        return false;
    for (Texture* t = Graphics::TextureHead; t; t = t->Next) {
        if (t == texture)
            return true;
    }
    return false;
}

Texture* CreateDrawTarget(float width, float height) {
    uint32 w = SaturateCast<uint32>(width), h = SaturateCast<uint32>(height);
    return Graphics::CreateTexture(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
}

bool ValidView(int index) {
    return index >= 0 && index < Scene::MAX_SCENE_VIEWS;
}

// Clock reads for a view's timing record; nothing is read when the record
// is not kept.
struct Stopwatch {
    bool On;
    double Started = 0.0;
    explicit Stopwatch(bool on) : On(on) { Start(); }
    void Start() {
        if (On)
            Started = Clock::GetTicks();
    }
    // Milliseconds since Start, which restarts.
    double Lap() {
        if (!On)
            return 0.0;
        double now = Clock::GetTicks();
        double elapsed = now - Started;
        Started = now;
        return elapsed;
    }
};

// The entities of draw group g, or null when there is no such group now.
EntitySequence* DrawGroupEntities(int g) {
    return Scene::PriorityLists && g < Scene::PriorityPerLayer ? Scene::PriorityLists[g].Entities : NULL;
}

// Calls fn on every active entity of draw group g, in list order. The
// group is looked up anew each time: fn runs scripts, which may add
// entities to it (they are reached in this walk), remove them (no slot
// moves while the walk is open, so it goes on at the next entity) or
// rebuild the groups. A view drawn from a render event sorts the groups
// under the walk: it then goes on after the entity wherever that now
// stands, or, when it left, at the entity that took its slot.
template <typename F>
void ForEachInDrawGroup(int g, F&& fn) {
    EntitySequence::Walk walk;
    for (size_t k = 0;; k++) {
        EntitySequence* entities = DrawGroupEntities(g);
        if (!entities || k >= entities->Slots().size())
            return;
        Entity* entity = entities->Slots()[k];
        if (!entity || !entity->Active)
            continue;
        uint32 layout = entities->Layout();
        fn(entity);
        entities = DrawGroupEntities(g);
        if (entities && entities->Layout() != layout) {
            int slot = entities->SlotOf(entity);
            k = slot >= 0 ? (size_t)slot : k - 1;
        }
    }
}

void FillRegion(const RegionExtent& x, const RegionExtent& y, float offsetX, float offsetY) {
    Graphics::FillRectangle(x.Low + offsetX, y.Low + offsetY, x.High - x.Low, y.High - y.Low);
}

// Culls, marks the regions when asked, and draws one entity in view i.
void RenderEntity(Entity* entity, const View& view, int mask) {
    float sx = entity->X - view.X, sy = entity->Y - view.Y;
    RegionExtent x = GetRegionExtent(sx, entity->RenderRegionLeft, entity->RenderRegionRight, entity->RenderRegionW);
    RegionExtent y = GetRegionExtent(sy, entity->RenderRegionTop, entity->RenderRegionBottom, entity->RenderRegionH);
    // Without a region on both axes an entity is drawn wherever it is.
    if (x.Sized && y.Sized) {
        if (x.High < 0.0f || x.Low >= view.Width || y.High < 0.0f || y.Low >= view.Height)
            return;
        if (Scene::ShowObjectRegions) {
            Graphics::SetBlendColor(0.0f, 0.0f, 1.0f, 0.5f);
            FillRegion(x, y, view.X, view.Y);
        }
    }
    if (Scene::ShowObjectRegions) {
        Graphics::SetBlendColor(1.0f, 0.0f, 0.0f, 0.5f);
        RegionExtent ux =
            GetRegionExtent(entity->X, entity->UpdateRegionLeft, entity->UpdateRegionRight, entity->UpdateRegionW);
        RegionExtent uy =
            GetRegionExtent(entity->Y, entity->UpdateRegionTop, entity->UpdateRegionBottom, entity->UpdateRegionH);
        FillRegion(ux, uy, 0.0f, 0.0f);
    }

    if (!entity->Visible || !(entity->ViewRenderFlag & mask))
        return;
    if (!((entity->ViewOverrideFlag | Scene::ObjectViewRenderFlag) & mask))
        return;
    double start = Clock::GetTicks();
    ObjectList* list = entity->List;
    entity->Render(SaturateCast<int>(view.X), SaturateCast<int>(view.Y));
    // The entity may have left its class list while drawing itself.
    if (list && entity->List == list)
        list->Performance.Render.DoAverage(Clock::GetTicks() - start);
}

// The view's projection: the back end writes the bare one into
// BaseProjectionMatrix, and the camera is applied on top of it.
void SetViewProjection(View& view, float cx, float cy, float cz) {
    if (view.UsePerspective) {
        Graphics::UpdatePerspective(view.FOV, view.Width / view.Height, view.NearPlane, view.FarPlane);
        if (view.ProjectionMatrix) {
            Matrix4x4* p = view.ProjectionMatrix;
            Matrix4x4::Rotate(p, p, view.RotateX, 1.0f, 0.0f, 0.0f);
            Matrix4x4::Rotate(p, p, view.RotateY, 0.0f, 1.0f, 0.0f);
            Matrix4x4::Rotate(p, p, view.RotateZ, 0.0f, 0.0f, 1.0f);
            Matrix4x4::Translate(p, p, -view.X, -view.Y, -view.Z);
            if (view.BaseProjectionMatrix)
                Matrix4x4::Copy(view.BaseProjectionMatrix, p);
        }
    }
    else {
        // A 2D view is never rotated.
        Graphics::UpdateOrtho(view.Width, view.Height);
        if (!view.UseDrawTarget)
            Graphics::UpdateOrthoFlipped(view.Width, view.Height);
        if (view.ProjectionMatrix && view.BaseProjectionMatrix)
            Matrix4x4::Translate(view.ProjectionMatrix, view.BaseProjectionMatrix, -cx, -cy, -cz);
    }
    Graphics::UpdateProjectionMatrix();
}

// The tile layers of draw group g, each timed into its slot when it has one.
void RenderLayersOfGroup(int g, View& view, float cx, float cy, float cz, ViewRenderPerformance* perf,
    Stopwatch& watch) {
    bool savedTextureBlend = Graphics::TextureBlend;
    // A layer's script function may change the layer list: it is read anew
    // for every layer.
    for (size_t j = 0; j < Scene::Layers.size(); j++) {
        SceneLayer* layer = &Scene::Layers[j];
        if (layer->DrawGroup != g || !layer->Visible)
            continue;
        watch.Start();
        Graphics::Save();
        Graphics::Translate(cx, cy, cz);
        Graphics::TextureBlend = layer->Blending;
        if (layer->Blending) {
            Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, layer->Opacity);
            Graphics::SetBlendMode(layer->BlendMode);
        }
        else {
            Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
        Graphics::DrawSceneLayer(layer, &view, (int)j, true);
        Graphics::ClearClip();
        Graphics::Restore();
        double elapsed = watch.Lap();
        if (perf && j < ViewRenderPerformance::MAX_TIMED_LAYERS)
            perf->LayerTileRenderTime[j] = elapsed;
    }
    Graphics::TextureBlend = savedTextureBlend;
}

// Where a view's draw target lands on a window of ww x wh points: its
// output rectangle scaled by the window over the configured size when
// several views are active; alone, as large as fits with its aspect kept,
// centred.
SDL_FRect GetViewDestination(const View& view, int views, float ww, float wh) {
    SDL_FRect rect;
    if (views > 1) {
        float scaleX = ww / (float)Application::WindowWidth, scaleY = wh / (float)Application::WindowHeight;
        rect.x = view.OutputX * scaleX;
        rect.y = view.OutputY * scaleY;
        rect.w = view.OutputWidth * scaleX;
        rect.h = view.OutputHeight * scaleY;
        return rect;
    }
    if (ww / view.Width < wh / view.Height) {
        rect.w = ww;
        rect.h = ww * view.Height / view.Width;
    }
    else {
        rect.w = wh * view.Width / view.Height;
        rect.h = wh;
    }
    rect.x = (ww - rect.w) / 2;
    rect.y = (wh - rect.h) / 2;
    return rect;
}

} // namespace

// ---------------------------------------------------------------- the view list

void Scene::InitViews() {
    DisposeViews();
    // Draw targets are made with nearest filtering.
    Graphics::SetTextureInterpolation(false);
    ViewCurrent = 0;
    float width = (float)Application::WindowWidth, height = (float)Application::WindowHeight;
    for (View& view : Views) {
        view = View();
        view.Software = Graphics::UseSoftwareRenderer;
        view.SetSize(width, height);
        view.OutputWidth = width;
        view.OutputHeight = height;
        // Without the front end (a script runtime alone) the views draw
        // into whatever is bound.
        if (Graphics::TextureMap)
            view.DrawTarget = CreateDrawTarget(width, height);
        view.UseDrawTarget = true;
        view.ProjectionMatrix = Matrix4x4::Create();
        view.BaseProjectionMatrix = Matrix4x4::Create();
    }
    Views[0].Active = true;
    ViewsActive = 1;
    SortViews();
    ObjectViewRenderFlag = TileViewRenderFlag = -1;
    memset(PERF_ViewRender, 0, sizeof PERF_ViewRender);
}

void Scene::DisposeViews() {
    for (View& view : Views) {
        if (view.DrawTarget && IsLiveTexture(view.DrawTarget))
            Graphics::DisposeTexture(view.DrawTarget);
        view.DrawTarget = NULL;
        delete view.ProjectionMatrix;
        delete view.BaseProjectionMatrix;
        view.ProjectionMatrix = view.BaseProjectionMatrix = NULL;
        // Also a buffer whose stencil was switched off again.
        view.DeleteStencil();
        view.UseStencil = false;
    }
    if (Graphics::CurrentView >= Views && Graphics::CurrentView < Views + MAX_SCENE_VIEWS)
        Graphics::CurrentView = NULL;
}

void Scene::SetViewActive(int index, bool active) {
    if (!ValidView(index) || Views[index].Active == active)
        return;
    Views[index].Active = active;
    ViewsActive += active ? 1 : -1;
    SortViews();
}

void Scene::SetViewPriority(int index, int priority) {
    if (!ValidView(index))
        return;
    Views[index].Priority = priority;
    SortViews();
}

void Scene::SortViews() {
    int count = 0;
    for (int i = 0; i < MAX_SCENE_VIEWS; i++) {
        if (Views[i].Active)
            ViewRenderList[count++] = i;
    }
    std::stable_sort(ViewRenderList, ViewRenderList + count,
        [](int a, int b) { return Views[a].Priority < Views[b].Priority; });
}

void Scene::ResetViews() {
    ViewsActive = 0;
    for (View& view : Views) {
        view.Active = false;
        view.Priority = 0;
    }
    SetViewActive(0, true);
}

// SetView, telling whether it made the view a new draw target. A new
// texture may well land where the old one was freed, so comparing the
// pointers would not tell.
static bool BindView(int index) {
    View* view = &Scene::Views[index];
    Graphics::CurrentView = view;
    bool remade = false;
    if (view->UseDrawTarget && view->DrawTarget) {
        // The width compares as an integer, the height as a float: a height
        // with a fraction never matches, and re-makes the target each time.
        float width = view->Software ? (float)view->Stride : view->Width;
        Texture* target = view->DrawTarget;
        if (SaturateCast<uint32>(width) != target->Width || (float)target->Height != view->Height) {
            Graphics::GfxFunctions = &Graphics::Internal;
            Graphics::DisposeTexture(target);
            Graphics::SetTextureInterpolation(false);
            view->DrawTarget = CreateDrawTarget(width, view->Height);
            remade = true;
            // The stencil covers the target's pixels, so it follows it.
            if (view->UseStencil)
                view->ReallocStencil();
        }
        // A target that could not be made leaves the view drawing into
        // the window.
        if (view->DrawTarget) {
            Graphics::SetRenderTarget(view->DrawTarget);
            if (view->Software)
                Graphics::SoftwareStart();
            else
                Graphics::Clear();
        }
    }
    Scene::ViewCurrent = index;
    return remade;
}

void Scene::SetView(int index) {
    if (ValidView(index))
        BindView(index);
}

bool Scene::CheckPosOnScreen(float x, float y, float w, float h) {
    for (const View& view : Views) {
        if (view.Active && view.X <= x + w && view.Y <= y + h && x < view.X + view.Width &&
            y < view.Y + view.Height)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- rendering

void Scene::RenderView(int index, bool recordPerf) {
    if (!ValidView(index))
        return;
    View* view = &Views[index];
    ViewRenderPerformance* perf = recordPerf ? &PERF_ViewRender[index] : NULL;
    Stopwatch watch(recordPerf);
    int mask = 1 << index;

    if (perf)
        perf->RecreatedDrawTarget = false;
    bool useTarget = view->UseDrawTarget && view->DrawTarget;
    if (!useTarget && !view->Visible)
        return;

    bool remade = BindView(index);
    // Re-making the target may have failed.
    useTarget = useTarget && view->DrawTarget;
    if (perf) {
        perf->RecreatedDrawTarget = remade;
        perf->RenderSetupTime = watch.Lap();
    }

    float cx = floorf(view->X), cy = floorf(view->Y), cz = floorf(view->Z);
    SetViewProjection(*view, cx, cy, cz);
    if (perf)
        perf->ProjectionSetupTime = watch.Lap();

    if (!DEV_NoObjectRender) {
        for (int g = 0; PriorityLists && g < PriorityPerLayer; g++) {
            if (PriorityLists[g].NeedsSorting)
                PriorityLists[g].Sort();
            CurrentDrawGroup = g;
            ForEachInDrawGroup(g, [](Entity* entity) { entity->RenderEarly(); });
        }
    }
    if (perf) {
        perf->ObjectRenderEarlyTime = watch.Lap();
        perf->ObjectRenderTime = 0.0;
    }

    bool drawTiles = !DEV_NoTiles && !Tilesets.empty() && (TileViewRenderFlag & mask);
    for (int g = 0; PriorityLists && g < PriorityPerLayer; g++) {
        if (!DEV_NoObjectRender) {
            watch.Start();
            CurrentDrawGroup = g;
            ForEachInDrawGroup(g, [view, mask](Entity* entity) { RenderEntity(entity, *view, mask); });
            if (perf)
                perf->ObjectRenderTime += watch.Lap();
        }
        if (drawTiles)
            RenderLayersOfGroup(g, *view, cx, cy, cz, perf, watch);
    }

    watch.Start();
    if (!DEV_NoObjectRender) {
        for (int g = 0; PriorityLists && g < PriorityPerLayer; g++) {
            CurrentDrawGroup = g;
            ForEachInDrawGroup(g, [](Entity* entity) { entity->RenderLate(); });
        }
    }
    if (perf)
        perf->ObjectRenderLateTime = watch.Lap();

    CurrentDrawGroup = -1;
    if (useTarget && view->Software)
        Graphics::SoftwareEnd();
    if (perf)
        perf->RenderFinishTime = watch.Lap();
}

void Scene::Render() {
    if (!PriorityLists)
        return;
    Graphics::ResetViewport();
    if (Graphics::PaletteUpdated) {
        Graphics::UpdateGlobalPalette();
        Graphics::PaletteUpdated = false;
    }

    int ww = Application::WindowWidth, wh = Application::WindowHeight;
    if (Application::Window)
        SDL_GetWindowSize(Application::Window, &ww, &wh);

    int views = std::max(0, std::min((int)ViewsActive, (int)MAX_SCENE_VIEWS));
    for (int k = 0; k < views; k++) {
        int v = ViewRenderList[k];
        if (!ValidView(v))
            continue;
        double started = Clock::GetTicks();
        RenderView(v, true);
        double copyStarted = Clock::GetTicks();

        View& view = Views[v];
        if (view.UseDrawTarget && view.DrawTarget) {
            Graphics::SetRenderTarget(NULL);
            if (view.Visible) {
                Graphics::UpdateOrthoFlipped((float)ww, (float)wh);
                Graphics::UpdateProjectionMatrix();
                Graphics::SetDepthTesting(false);
                SDL_FRect to = GetViewDestination(view, views, (float)ww, (float)wh);
                float offset = Graphics::PixelOffset;
                Graphics::TextureBlend = false;
                Graphics::SetBlendMode(BlendMode_NORMAL);
                Graphics::DrawTexture(view.DrawTarget, 0.0f, 0.0f, view.Width, view.Height, to.x, to.y + offset,
                    to.w, to.h + offset);
                Graphics::SetDepthTesting(Graphics::UseDepthTesting);
            }
        }

        double finished = Clock::GetTicks();
        PERF_ViewRender[v].RenderFinishTime += finished - copyStarted;
        PERF_ViewRender[v].RenderTime = finished - started;
    }
    Graphics::CurrentView = NULL;
    ViewCurrent = -1;
}
