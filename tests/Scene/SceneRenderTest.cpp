// Scene rendering on the recording back end: view order, the per-group
// order of entities and tile layers, culling, view masks, draw targets and
// their stencil buffers, projections, and where a view lands on the window.

#include "SceneRenderTestUtils.h"

#include <Engine/Math/Matrix4x4.h>

namespace {

using Strings = std::vector<std::string>;

// Fixture for tests that render a scene without a real renderer: RecordedGraphics turns each
// back-end call into a line of text in RecordingBackend::Calls, and SceneDrawing supplies the
// entities, layers and groups. A test sets up views and entities, calls Scene::Render and compares
// the recorded text, so a change in the wording or argument order of a recorded call breaks these
// expectations.
class RecordedScene : public RecordedGraphics, public SceneDrawing {
protected:
    // The base fixture comes first, since the later steps need its graphics set-up. View 0 is
    // active and already has its draw target when a test begins.
    void SetUp() override {
        RecordedGraphics::SetUp();
        ResetSceneDrawing();
        Scene::InitViews();
        // The groups are 0 to 3; a layer put in group 7 therefore has no group to be drawn with.
        MakeDrawGroups(4);
        // The palettes' first upload would add its texture to the calls.
        Graphics::PaletteUpdated = false;
        // Forgetting comes last, so that a test's record holds none of the calls made by the
        // set-up above.
        RecordingBackend::Forget();
    }
    void TearDown() override {
        ResetSceneDrawing();
        Entities.clear();
        // A failed ASSERT leaves a test before its own clean-up, so a window it made is destroyed
        // here. The pointer is then cleared, or the next test would start with a dangling one.
        if (Application::Window)
            SDL_DestroyWindow(Application::Window);
        Application::Window = NULL;
        RecordedGraphics::TearDown();
    }

    // An entity that notes its three drawing events among the back end's
    // calls, with the view being drawn.
    DrawingEntity* AddMarker(const std::string& name, int group, float x = 0.0f, float y = 0.0f) {
        // The notes share one list with the back end's calls, which is what lets a test compare
        // the order of entities and tiles. A test may replace a handler afterwards; the marker
        // then no longer writes that line unless the new handler does it.
        DrawingEntity* entity = AddEntity(group, x, y);
        // The name is captured by value because the handlers outlive this call: they run later,
        // during Scene::Render.
        auto note = [name](const char* event) {
            RecordingBackend::Calls.push_back(std::string(event) + " " + name + " in view " +
                std::to_string(Scene::ViewCurrent));
        };
        entity->OnEarly = [note](DrawingEntity*) { note("early"); };
        entity->OnRender = [note](DrawingEntity*, int, int) { note("render"); };
        entity->OnLate = [note](DrawingEntity*) { note("late"); };
        return entity;
    }
    // The calls of these kinds, in order; "tile N" for a tile of frame N.
    static Strings Trace(const Strings& kinds) {
        // Goes through the recorded calls once and keeps their order, so the order of the kinds
        // asked for does not matter.
        Strings trace;
        for (const std::string& call : RecordingBackend::Calls) {
            // The 15 characters include the opening bracket, so a longer function name with the
            // same beginning does not match.
            if (call.compare(0, 15, "DrawSpritePart(") == 0) {
                // The frame is the third argument: the two searches step over two commas and atoi
                // skips the space. From "DrawSpritePart(T1, 0, 3, ..." it would read 3.
                int frame = atoi(call.c_str() + call.find(',', call.find(',') + 1) + 1);
                if (std::find(kinds.begin(), kinds.end(), "tile") != kinds.end())
                    trace.push_back("tile " + std::to_string(frame));
                continue;
            }
            // The space after the kind keeps "render" from matching a longer word. Back-end calls
            // have a bracket after their name, so they do not match here.
            for (const std::string& kind : kinds)
                if (call.compare(0, kind.size() + 1, kind + " ") == 0)
                    trace.push_back(call);
        }
        return trace;
    }
    // Only these views active, with these priorities.
    static void ActivateViews(const std::vector<std::pair<int, int>>& views) {
        // Only view 0 is switched off, as the one active after the set-up. A test that has
        // activated others must call Scene::ResetViews first; a list that names view 0 switches it
        // on again.
        Scene::SetViewActive(0, false);
        for (const auto& view : views) {
            Scene::SetViewActive(view.first, true);
            Scene::SetViewPriority(view.first, view.second);
        }
    }
};

// One marker is drawn once per active view, so its notes show the order of the views directly.
TEST_F(RecordedScene, ViewsRenderByPriorityThenIndex) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> views; // index, priority
        Strings order;
    } cases[] = {
        {"a lower priority first", {{2, 0}, {0, 5}}, {"render e in view 2", "render e in view 0"}},
        {"equal priorities by index", {{3, 1}, {1, 1}, {5, 0}},
            {"render e in view 5", "render e in view 1", "render e in view 3"}},
        {"a view activated twice", {{4, 0}, {6, 0}, {4, 0}}, {"render e in view 4", "render e in view 6"}},
    };
    AddMarker("e", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the views of the previous case would still be active, as ActivateViews
        // turns off view 0 alone.
        Scene::ResetViews();
        ActivateViews(c.views);
        RecordingBackend::Forget();
        Scene::Render();
        EXPECT_EQ(Trace({"render"}), c.order);
        // Outside a render there is no current view: the index is -1 and the pointer is null.
        EXPECT_EQ(Scene::ViewCurrent, -1);
        EXPECT_EQ(Graphics::CurrentView, nullptr);
    }
    // The last case left views 4 and 6 active, with 4 activated twice. If the second activation
    // had counted, one deactivation would leave a count of 2.
    Scene::SetViewActive(4, false);
    EXPECT_EQ(Scene::ViewsActive, 1) << "a second activation of view 4 counted once";
}

// Layers and markers are added out of group order, so the result can only come from the groups.
// The early pass goes through all groups before anything is rendered, and the late pass starts
// only after the last layer. Group 2, for instance, gives "render a" and then "tile 2" before
// group 3 begins.
TEST_F(RecordedScene, EachGroupDrawsItsEntitiesThenItsLayersBetweenTheEarlyAndLatePasses) {
    TestTileSheet sheet(4, 1);
    AddTestLayer(1, 1, 3, {3});
    AddTestLayer(1, 1, 2, {2});
    AddTestLayer(1, 1, 7, {1}); // a group the scene does not have
    AddMarker("c", 0);
    AddMarker("b", 3);
    AddMarker("a", 2);
    Scene::Render();
    EXPECT_EQ(Trace({"early", "render", "late", "tile"}),
        (Strings{"early c in view 0", "early a in view 0", "early b in view 0", "render c in view 0",
            "render a in view 0", "tile 2", "render b in view 0", "tile 3", "late c in view 0", "late a in view 0",
            "late b in view 0"}));
    EXPECT_EQ(Scene::CurrentDrawGroup, -1);
}

// The entity with the greater depth is added first, so only a sort by rising depth can put "near"
// (-1) before "deep" (1). The early notes are checked because they show that the sort has happened
// before the first pass.
TEST_F(RecordedScene, DrawGroupsAreSortedBeforeTheEarlyPassUnlessEntitiesAreOff) {
    DrawingEntity* deep = AddMarker("deep", 1);
    AddMarker("near", 1)->Depth = -1.0f;
    deep->Depth = 1.0f;
    Scene::PriorityLists[1].NeedsSorting = true;
    Scene::DEV_NoObjectRender = true;
    Scene::Render();
    EXPECT_EQ(Trace({"early", "render", "late"}), Strings{});
    // The skipped frame must leave the request standing, or the order would stay wrong once
    // entities are drawn again.
    EXPECT_TRUE(Scene::PriorityLists[1].NeedsSorting);

    Scene::DEV_NoObjectRender = false;
    Scene::Render();
    EXPECT_EQ(Trace({"early"}), (Strings{"early near in view 0", "early deep in view 0"}));
    EXPECT_FALSE(Scene::PriorityLists[1].NeedsSorting);
}

// The first entity's new handler only removes it and writes no note. If the removal shifted the
// list under the walk, the second would be stepped over and the trace would be empty.
TEST_F(RecordedScene, AnEntityThatRemovesItselfWhileDrawnDoesNotHideTheNext) {
    DrawingEntity* first = AddMarker("first", 0);
    AddMarker("second", 0);
    first->OnRender = [](DrawingEntity* self, int, int) { Scene::PriorityLists[0].Remove(self); };
    Scene::Render();
    EXPECT_EQ(Trace({"render"}), (Strings{"render second in view 0"}));
}

// Enough entities leave the group while it is drawn to leave it more gaps
// than entities: every one still there is drawn once, in order, and one
// joining it during the walk is drawn at the end.
TEST_F(RecordedScene, EntitiesLeavingAndJoiningAGroupWhileItIsDrawnKeepItsOrder) {
    // Of 60 markers the multiples of four are 15; without m4 itself 14 stay and 46 leave, so the
    // gaps far outnumber the entities.
    std::vector<DrawingEntity*> markers;
    for (int i = 0; i < 60; i++)
        markers.push_back(AddMarker("m" + std::to_string(i), 2));
    // AddMarker needs a group, so this entity is put into group 3 and taken out at once. It then
    // belongs to no group until the handler adds it.
    DrawingEntity* late = AddMarker("joined", 3);
    Scene::PriorityLists[3].Remove(late);
    // The fifth takes out itself and every entity whose number four does not
    // divide.
    markers[4]->OnRender = [markers, late](DrawingEntity*, int, int) {
        // This handler replaced the marker's own, so it has to write the note itself.
        RecordingBackend::Calls.push_back("render m4 in view 0");
        for (size_t i = 0; i < markers.size(); i++) {
            if (i % 4 != 0 || i == 4)
                Scene::PriorityLists[2].Remove(markers[i]);
        }
        Scene::PriorityLists[2].Add(late);
    };
    Scene::Render();
    // m1 to m3 still appear because they were drawn before m4 removed them.
    Strings expected = {"render m0 in view 0", "render m1 in view 0", "render m2 in view 0", "render m3 in view 0",
        "render m4 in view 0"};
    // From m8 on only multiples of four are left, up to m56.
    for (int i = 8; i < 60; i += 4)
        expected.push_back("render m" + std::to_string(i) + " in view 0");
    expected.push_back("render joined in view 0");
    EXPECT_EQ(Trace({"render"}), expected);
    // The 14 markers that stayed and the one that joined make 15, with the newcomer at index 14.
    // The gaps must not show in the count or in the indices.
    EXPECT_EQ(Scene::PriorityLists[2].Count(), 15);
    EXPECT_EQ(Scene::PriorityLists[2].GetEntityIndex(late), 14);
}

// A region is centred on the entity, and its near edges count while its far edges do not. At x =
// 84 a width of 32 ends at 84 + 16 = 100, the view's left edge, and is drawn; at x = 436 it starts
// at 420, the right edge, and is not. With an explicit right extent of 10, x = 89 ends at 99 and
// is culled, though the width of 64 would have reached 121.
TEST_F(RecordedScene, EntitiesWithARenderRegionOnBothAxesAreCulledAgainstTheView) {
    struct Case {
        const char* name;
        float x, y;                    // scene position
        float w, h;                    // RenderRegionW and H
        float left, right, top, bottom; // explicit extents
        bool drawn;
    } cases[] = {
        {"no region, far away", -5000, -5000, 0, 0, 0, 0, 0, 0, true},
        {"a width but no height, far away", -5000, -5000, 32, 0, 0, 0, 0, 0, true},
        {"inside", 110, 60, 32, 32, 0, 0, 0, 0, true},
        {"right edge one pixel left of the view", 83, 60, 32, 32, 0, 0, 0, 0, false},
        {"right edge on the view's left edge", 84, 60, 32, 32, 0, 0, 0, 0, true},
        {"left edge on the view's right edge", 436, 60, 32, 32, 0, 0, 0, 0, false},
        {"left edge just inside the right edge", 435.5f, 60, 32, 32, 0, 0, 0, 0, true},
        {"below the view", 200, 306, 32, 32, 0, 0, 0, 0, false},
        {"explicit extents win over the size", 89, 60, 64, 32, 0, 10, 0, 0, false},
        {"an explicit top edge wins over the height", 200, 290.5f, 32, 100, 0, 0, 0.5f, 0, false},
    };
    // The view covers x from 100 to 420 and y from 50 to 290; the positions in the table are
    // chosen around these edges.
    Scene::Views[0].X = 100.0f;
    Scene::Views[0].Y = 50.0f;
    Scene::Views[0].SetSize(320, 240);
    // All the cases share one group and one render, so the names drawn must also come out in table
    // order.
    for (const Case& c : cases) {
        DrawingEntity* entity = AddMarker(c.name, 0, c.x, c.y);
        entity->RenderRegionW = c.w;
        entity->RenderRegionH = c.h;
        entity->RenderRegionLeft = c.left;
        entity->RenderRegionRight = c.right;
        entity->RenderRegionTop = c.top;
        entity->RenderRegionBottom = c.bottom;
    }
    Scene::Render();
    Strings drawn, expected;
    // Cuts "render " (7 characters) from the front and " in view 0" (10 characters) from the end,
    // which leaves the case's name.
    for (const std::string& call : Trace({"render"}))
        drawn.push_back(call.substr(7, call.size() - 7 - 10));
    for (const Case& c : cases)
        if (c.drawn)
            expected.push_back(c.name);
    EXPECT_EQ(drawn, expected);
}

// The fraction is cut off towards zero, so -20.9 becomes -20 and not -21. The orthographic view
// matrix rounds down instead.
TEST_F(RecordedScene, EntitiesAreToldTheViewPositionInWholePixels) {
    std::vector<std::pair<int, int>> told;
    AddEntity(0)->OnRender = [&told](DrawingEntity*, int x, int y) { told.push_back({x, y}); };
    Scene::Views[0].X = 100.7f;
    Scene::Views[0].Y = -20.9f;
    Scene::Render();
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{100, -20}}));
}

// The rectangles are in scene coordinates, without the view's position taken off. The render
// region of 20 by 10 around (150, 80) starts at (140, 75). The update region runs from 150 - 5 to
// 150 + 15, so it starts at 145 and is 20 wide; its height of 4 is centred, from 78.
TEST_F(RecordedScene, RegionOverlayMarksTheRenderAndUpdateRegions) {
    DrawingEntity* entity = AddEntity(0, 150, 80);
    entity->RenderRegionW = 20;
    entity->RenderRegionH = 10;
    entity->UpdateRegionLeft = 5;
    entity->UpdateRegionRight = 15;
    entity->UpdateRegionH = 4;
    Scene::Views[0].X = 100;
    Scene::Views[0].Y = 50;
    Scene::ShowObjectRegions = true;
    Scene::Render();
    Strings overlay;
    for (const std::string& call : RecordingBackend::Calls)
        if (call.compare(0, 13, "SetBlendColor") == 0 || call.compare(0, 13, "FillRectangle") == 0)
            overlay.push_back(call);
    // Only the first four calls matter here. The minimum keeps resize from padding a shorter list
    // with empty strings, so a failure prints just what was recorded.
    overlay.resize(std::min(overlay.size(), (size_t)4));
    EXPECT_EQ(overlay, (Strings{"SetBlendColor(0, 0, 1, 0.5)", "FillRectangle(140, 75, 20, 10)",
                           "SetBlendColor(1, 0, 0, 0.5)", "FillRectangle(145, 78, 20, 4)"}));
}

// Each mask has one bit per view, and ~2 clears the bit of view 1. The entity needs its own bit
// set, and besides that either the scene's bit or its override's; Visible at 0 hides it even with
// every mask open.
TEST_F(RecordedScene, ViewMasksPickWhatIsDrawnInEachView) {
    struct Case {
        const char* name;
        int objectFlag, viewRender, viewOverride, visible;
        bool drawn;
    } cases[] = {
        {"every mask open", -1, -1, 0, 1, true},
        {"the scene hides entities in view 1", ~2, -1, 0, 1, false},
        {"the entity's override shows it", ~2, -1, 2, 1, true},
        {"the entity's own mask hides it whatever the others say", -1, ~2, 2, 1, false},
        {"not visible", -1, -1, 0, 0, false},
    };
    ActivateViews({{1, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entities.clear();
        // New groups go with the new entity, so that the marker of the previous case is not listed
        // beside it.
        MakeDrawGroups(1);
        DrawingEntity* entity = AddMarker("e", 0);
        entity->ViewRenderFlag = c.viewRender;
        entity->ViewOverrideFlag = c.viewOverride;
        entity->Visible = c.visible;
        Scene::ObjectViewRenderFlag = c.objectFlag;
        RecordingBackend::Forget();
        Scene::Render();
        EXPECT_EQ(Trace({"render"}), c.drawn ? Strings{"render e in view 1"} : Strings{});
    }
}

TEST_F(RecordedScene, TileMaskHidesTheLayersInOneViewOnly) {
    TestTileSheet sheet(2, 1);
    AddTestLayer(1, 1, 0, {1});
    ActivateViews({{0, 0}, {1, 1}});
    Scene::TileViewRenderFlag = ~2;
    AddMarker("e", 0);
    Scene::Render();
    EXPECT_EQ(Trace({"render", "tile"}), (Strings{"render e in view 0", "tile 1", "render e in view 1"}));

    // The mask is opened again for this frame, so the missing tile can only be due to DEV_NoTiles.
    Scene::DEV_NoTiles = true;
    Scene::TileViewRenderFlag = -1;
    RecordingBackend::Forget();
    Scene::Render();
    EXPECT_EQ(Trace({"tile"}), Strings{});
}

TEST_F(RecordedScene, ALayerWithBlendingDrawsWithItsOpacityAndModeAndTheOldBlendIsKept) {
    TestTileSheet sheet(2, 1);
    SceneLayer* layer = AddTestLayer(1, 1, 0, {1});
    layer->Blending = true;
    layer->Opacity = 0.25f;
    layer->BlendMode = BlendMode_ADD;
    // Blending starts off and the flag below starts as true, so the final check fails both when
    // the layer leaves blending on and when the handler never runs.
    Graphics::TextureBlend = false;
    bool blendWhileDrawn = true;
    // An entity of the next group sees what the layer left.
    AddEntity(1)->OnRender = [&blendWhileDrawn](DrawingEntity*, int, int) {
        blendWhileDrawn = Graphics::TextureBlend;
    };
    Scene::Render();
    Strings calls = RecordingBackend::Calls;
    auto tile = std::find_if(
        calls.begin(), calls.end(), [](const std::string& s) { return s.compare(0, 15, "DrawSpritePart(") == 0; });
    // Stops the test when no tile was drawn, since the next line steps back from this position to
    // the two calls before it.
    ASSERT_NE(tile, calls.end());
    EXPECT_EQ(Strings(tile - 2, tile), (Strings{"SetBlendColor(1, 1, 1, 0.25)", "SetBlendMode(4, 1, 4, 1)"}));
    EXPECT_FALSE(blendWhileDrawn);
}

// A single view is scaled by the smaller of the two window ratios and centred. For 424 by 240 in a
// window of 848 by 600 these are 2 and 2.5, so it covers 848 by 480 with (600 - 480) / 2 = 60
// pixels above. With several views each one goes to its own output rectangle.
TEST_F(RecordedScene, OneViewIsLetterboxedAndSeveralFillTheirOutputRectangles) {
    struct Case {
        const char* name;
        int windowWidth, windowHeight;
        std::vector<SDL_FRect> views; // per active view: OutputX, OutputY, and the view's size
        std::vector<SDL_FRect> copies; // where each lands
    } cases[] = {
        {"wider window", 848, 600, {{0, 0, 424, 240}}, {{0, 60, 848, 480}}},
        {"taller window", 1000, 480, {{0, 0, 424, 240}}, {{76, 0, 848, 480}}},
        {"same aspect", 848, 480, {{0, 0, 848, 480}}, {{0, 0, 848, 480}}},
        {"two views side by side", 848, 480, {{0, 0, 424, 480}, {424, 0, 424, 480}},
            {{0, 0, 424, 480}, {424, 0, 424, 480}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Application::WindowWidth = c.windowWidth;
        Application::WindowHeight = c.windowHeight;
        Scene::ResetViews();
        for (size_t i = 0; i < c.views.size(); i++) {
            View& view = Scene::Views[i];
            Scene::SetViewActive((int)i, true);
            view.SetSize(c.views[i].w, c.views[i].h);
            view.OutputX = c.views[i].x;
            view.OutputY = c.views[i].y;
            view.OutputWidth = c.views[i].w;
            view.OutputHeight = c.views[i].h;
        }
        Scene::Render(); // makes the targets of the new sizes
        RecordingBackend::Forget();
        Scene::Render();
        Strings expected;
        for (size_t i = 0; i < c.copies.size(); i++) {
            char text[160];
            // The first rectangle is the part of the target that is copied, the second is where it
            // lands. The texture number is read from the view because resizing can have made a new
            // target.
            snprintf(text, sizeof text, "DrawTexture(T%u, 0, 0, %g, %g, %g, %g, %g, %g)",
                Scene::Views[i].DrawTarget->ID, c.views[i].w, c.views[i].h, c.copies[i].x, c.copies[i].y,
                c.copies[i].w, c.copies[i].h);
            expected.push_back(text);
        }
        EXPECT_EQ(RecordingBackend::CallsOf("DrawTexture"), expected);
    }
}

// The window is 1696 by 720 and the configured size 848 by 480, which gives factors of 2 across
// and 1.5 down. View 0's single pixel thus becomes 2 by 1.5, and view 1's rectangle at (424, 240)
// moves to (848, 360).
TEST_F(RecordedScene, SeveralViewsAreScaledByTheWindowOverTheConfiguredSize) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Application::Window = SDL_CreateWindow("views", 0, 0, 1696, 720, 0);
    ASSERT_NE(Application::Window, nullptr) << SDL_GetError();
    Scene::SetViewActive(1, true);
    Scene::Views[0].OutputWidth = Scene::Views[0].OutputHeight = 1; // one configured pixel
    Scene::Views[1].OutputX = 424;
    Scene::Views[1].OutputY = 240;
    Scene::Views[1].OutputWidth = 424;
    Scene::Views[1].OutputHeight = 240;
    Scene::Render();
    EXPECT_EQ(RecordingBackend::CallsOf("DrawTexture"),
        (Strings{"DrawTexture(T1, 0, 0, 848, 480, 0, 0, 2, 1.5)",
            "DrawTexture(T2, 0, 0, 848, 480, 848, 360, 848, 360)"}));
    // The window has to go before the video subsystem is shut down, and clearing the pointer keeps
    // TearDown from destroying it a second time.
    SDL_DestroyWindow(Application::Window);
    Application::Window = NULL;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(RecordedScene, AViewWithoutATargetDrawsStraightToTheWindowOnlyWhenVisible) {
    Scene::Views[0].UseDrawTarget = false;
    AddMarker("e", 0);
    Scene::Render();
    EXPECT_EQ(Trace({"render"}), (Strings{"render e in view 0"}));
    EXPECT_EQ(RecordingBackend::CallsOf("DrawTexture"), Strings{});
    EXPECT_EQ(RecordingBackend::CallsOf("SetRenderTarget"), Strings{});

    Scene::Views[0].Visible = false;
    RecordingBackend::Forget();
    Scene::Render();
    EXPECT_EQ(Trace({"render"}), Strings{});

    // With a target it is drawn but not shown.
    Scene::Views[0].UseDrawTarget = true;
    RecordingBackend::Forget();
    Scene::Render();
    EXPECT_EQ(Trace({"render"}), (Strings{"render e in view 0"}));
    EXPECT_EQ(RecordingBackend::CallsOf("DrawTexture"), Strings{});
}

// The view's size is compared with its target's at render time, so SetSize alone creates nothing.
TEST_F(RecordedScene, ADrawTargetIsRemadeWhenTheViewNoLongerMatchesIt) {
    View& view = Scene::Views[0];
    uint32 first = view.DrawTarget->ID;
    Scene::Render();
    EXPECT_EQ(RecordingBackend::CallsOf("CreateTexture"), Strings{});
    EXPECT_FALSE(Scene::PERF_ViewRender[0].RecreatedDrawTarget);
    EXPECT_EQ(RecordingBackend::CallsOf("SetRenderTarget").front(), "SetRenderTarget(T" + std::to_string(first) + ")");

    view.SetSize(400, 200);
    RecordingBackend::Forget();
    Scene::Render();
    EXPECT_EQ(RecordingBackend::CallsOf("CreateTexture"), (Strings{"CreateTexture(372645892, 2, 400, 200)"}));
    EXPECT_TRUE(Scene::PERF_ViewRender[0].RecreatedDrawTarget);
    RecordingBackend::Forget();
    Scene::Render();
    EXPECT_FALSE(Scene::PERF_ViewRender[0].RecreatedDrawTarget);

    // A height with a fraction never matches a texture's.
    view.SetSize(400, 240.5f);
    // Two frames show that this is not a one-time change: the texture gets a height of 240, which
    // again differs from 240.5 in the next frame.
    for (int frame = 0; frame < 2; frame++) {
        RecordingBackend::Forget();
        Scene::Render();
        EXPECT_EQ(RecordingBackend::CallsOf("CreateTexture"), (Strings{"CreateTexture(372645892, 2, 400, 240)"}));
    }

    // A software view's target is as wide as its stride.
    view.Software = true;
    // A width of 300 has a stride of 512 pixels, so the target is 512 wide. The upload's row
    // length of 2048 bytes is 512 pixels of 4 bytes.
    view.SetSize(300, 200);
    RecordingBackend::Forget();
    Scene::Render();
    EXPECT_EQ(RecordingBackend::CallsOf("CreateTexture"), (Strings{"CreateTexture(372645892, 2, 512, 200)"}));
    EXPECT_EQ(Graphics::GfxFunctions, &Graphics::Internal) << "the software pass ended";
    // Must hold before back() is called, which is undefined on an empty list.
    ASSERT_FALSE(RecordingBackend::CallsOf("UpdateTexture").empty());
    EXPECT_EQ(RecordingBackend::CallsOf("UpdateTexture").back(),
        "UpdateTexture(T" + std::to_string(view.DrawTarget->ID) + ", null, ptr, 2048)")
        << "and uploaded the target";
}

TEST_F(RecordedScene, TheStencilBufferFollowsTheDrawTargetWhenItIsRemade) {
    View& view = Scene::Views[0];
    EXPECT_EQ(view.StencilBuffer, nullptr);
    view.SetStencilEnabled(true);
    EXPECT_EQ(view.StencilBufferSize, 848u * 480u);
    // A mark to tell a cleared buffer from one whose contents were carried over when it grew.
    view.StencilBuffer[100] = 7;

    // The new size reaches the target only at the next render, and the
    // buffer with it: the software renderer reads it by target pixel.
    view.SetSize(1000, 600);
    EXPECT_EQ(view.StencilBufferSize, 848u * 480u);
    Scene::Render();
    EXPECT_EQ(view.StencilBufferSize, 1000u * 600u);
    EXPECT_EQ(view.StencilBuffer[100], 0) << "a grown buffer starts cleared";

    // A smaller target keeps the larger buffer.
    view.SetSize(100, 100);
    Scene::Render();
    EXPECT_EQ(view.StencilBufferSize, 1000u * 600u);
    view.StencilBuffer[5] = 9;
    view.ClearStencil();
    EXPECT_EQ(view.StencilBuffer[5], 0);

    view.SetStencilEnabled(false);
    view.SetSize(2000, 100);
    Scene::Render();
    EXPECT_EQ(view.StencilBufferSize, 1000u * 600u) << "a view whose stencil is off keeps its buffer as it is";
}

// View 1 is not active, so nothing should write to its record. Its memory is filled with a known
// pattern, and a time stored past the end of view 0's table would change those bytes.
TEST_F(RecordedScene, LayersPastTheThirtySecondAreDrawnButNotTimed) {
    TestTileSheet sheet(2, 1);
    for (int j = 0; j < 40; j++)
        AddTestLayer(1, 1, 0, {1});
    // The next view's record lies right after this one's.
    double sentinel[40];
    for (double& slot : sentinel)
        slot = 777.0;
    memcpy(&Scene::PERF_ViewRender[1], sentinel, sizeof sentinel);
    Scene::Render();
    EXPECT_EQ(RecordingBackend::CallsOf("DrawSpritePart").size(), 40u);
    // Compares raw bytes, so a change anywhere in the 40 values is seen, whatever fields lie
    // there.
    EXPECT_EQ(memcmp(&Scene::PERF_ViewRender[1], sentinel, sizeof sentinel), 0);
}

TEST_F(RecordedScene, AnOrthographicViewIsTranslatedByItsWholePixelPositionAndNeverRotated) {
    View& view = Scene::Views[0];
    view.X = 10.7f;
    view.Y = -3.2f;
    view.Z = 0.5f;
    view.RotateX = view.RotateY = view.RotateZ = 1.0f;
    view.SetSize(424, 240);
    Scene::RenderView(0, false);
    Matrix4x4 expected;
    // The position is rounded down and then negated: 10.7 gives -10, and -3.2 goes to -4 and so
    // gives 4. Z and the three rotations are set on the view but must leave no trace in the
    // matrix.
    Matrix4x4::Translate(Matrix4x4::Identity(&expected), &expected, -10.0f, 4.0f, 0.0f);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(view.ProjectionMatrix->Values[i], expected.Values[i]) << "element " << i;
    EXPECT_EQ(RecordingBackend::CallsOf("UpdateOrtho"), (Strings{"UpdateOrtho(0, 0, 424, 240)"}));

    // Drawn straight to the window, the picture is flipped.
    view.UseDrawTarget = false;
    RecordingBackend::Forget();
    Scene::RenderView(0, false);
    // The second call has the top and bottom edges swapped, 240 and 0, which turns the picture
    // over.
    EXPECT_EQ(RecordingBackend::CallsOf("UpdateOrtho"),
        (Strings{"UpdateOrtho(0, 0, 424, 240)", "UpdateOrtho(0, 240, 424, 0)"}));
}

// The order of the two steps matters, as moving first and rotating afterwards gives a different
// matrix. Unlike the orthographic view, this one keeps the fraction of 10.5.
TEST_F(RecordedScene, APerspectiveViewIsRotatedThenMovedByItsExactPosition) {
    View& view = Scene::Views[0];
    view.UsePerspective = true;
    view.X = 10.5f;
    view.RotateZ = 0.5f;
    Scene::RenderView(0, false);
    Matrix4x4 expected;
    Matrix4x4::Identity(&expected);
    Matrix4x4::Rotate(&expected, &expected, 0.5f, 0.0f, 0.0f, 1.0f);
    Matrix4x4::Translate(&expected, &expected, -10.5f, 0.0f, 0.0f);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(view.ProjectionMatrix->Values[i], expected.Values[i]) << "element " << i;
        EXPECT_FLOAT_EQ(view.BaseProjectionMatrix->Values[i], expected.Values[i]) << "element " << i;
    }
    // The aspect ratio comes from the view's size: 848 / 480 = 1.76667.
    EXPECT_EQ(RecordingBackend::CallsOf("UpdatePerspective"), (Strings{"UpdatePerspective(45, 1.76667, 0.1, 1000)"}));
}

// The whole record must be empty, so not even a render target may be set or a view copied.
TEST_F(RecordedScene, NothingIsDrawnBeforeTheSceneHasDrawGroups) {
    Scene::FreePriorityLists();
    Scene::Render();
    EXPECT_EQ(RecordingBackend::Calls, Strings{});
}

// Here x and y are the top left corner, not the centre as with render regions, but the edges
// follow the same rule. View 0 covers x from 100 to 420: a box from 90 to 100 touches it and
// counts, while one that starts at 420 does not.
TEST_F(RecordedScene, PositionsOnScreenAreThoseThatMeetAnActiveView) {
    Scene::Views[0].X = 100;
    Scene::Views[0].SetSize(320, 240);
    Scene::Views[3].X = -1000;
    Scene::Views[3].SetSize(10, 10);
    struct Case {
        float x, y, w, h;
        bool on;
    } cases[] = {
        {90, 0, 10, 10, true},  // touching the left edge
        {89, 0, 10, 10, false},
        {420, 0, 10, 10, false}, // at the right edge
        {419, 239, 1, 1, true},
        {-995, 0, 1, 1, false},  // in view 3, which is not active
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scene::CheckPosOnScreen(c.x, c.y, c.w, c.h), c.on) << c.x << ", " << c.y;
    // The same position is now found, which shows that the earlier answer depended on view 3 being
    // inactive and not on where it lies.
    Scene::SetViewActive(3, true);
    EXPECT_TRUE(Scene::CheckPosOnScreen(-995, 0, 1, 1));
}

} // namespace
