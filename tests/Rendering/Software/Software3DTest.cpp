// The software back end's 3D scenes: projection by the view depth, face
// order and depth, culling, lighting, fog, polylines, large faces, a scene
// drawn twice, and the golden frames of whole scenes (a lit cube, fog, a
// textured and a skinned model from files).

#include "SoftwareTestUtils.h"

#include "Rendering/FaceBuilder.h"
#include "Rendering/Scenes3D.h"

#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Scene/View.h>

#include <climits>

namespace {

using SR = SoftwareRenderer;

const uint32 RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;

// A scene bound in the software pass of the canvas. Faces added with
// AddFace are in the space the scene drawer reads (after projection): a
// point (x, y, z) lands at column 32 + 64 x / z and row 24 + 48 y / z.
class SoftwareScene : public SoftwareCanvas {
protected:
    void SetUp() override {
        SoftwareCanvas::SetUp();
        Index = Graphics::CreateScene3D(1);
        ASSERT_GE(Index, 0);
        Scene = &Graphics::Scene3Ds[Index];
        Graphics::BindScene3D(Index);
    }
    void AddFace(uint32 drawMode, const FaceCorners& corners, uint32 color, int opacity = 255,
        int blendMode = BlendMode_NORMAL, int cull = FaceCull_None) {
        ASSERT_TRUE(AppendFace(Scene->Buffer, drawMode, corners, color, opacity, blendMode, cull));
    }
    // A rectangle facing the camera: columns and rows of the target at z
    // (exactly, in 16.16, at a z of 48).
    void AddRect(int x1, int y1, int x2, int y2, float z, uint32 color, int opacity = 255,
        uint32 drawMode = DrawMode_POLYGONS) {
        auto X = [&](int column) { return (column - 32) * z / 64.0f; };
        auto Y = [&](int row) { return (row - 24) * z / 48.0f; };
        AddFace(drawMode, {{X(x1), Y(y1), z}, {X(x2), Y(y1), z}, {X(x2), Y(y2), z}, {X(x1), Y(y2), z}}, color,
            opacity);
    }
    std::vector<uint32> Frame() const { return std::vector<uint32>(Target->Pixels, Target->Pixels + WIDTH * HEIGHT); }

    int32 Index = -1;
    Scene3D* Scene = NULL;
};

TEST_F(SoftwareScene, NothingIsDrawnWithoutASceneInUseOrAView) {
    AddRect(0, 0, 64, 48, 4, RED);
    Graphics::DrawScene3D(Graphics::MAX_3D_SCENES, 0);
    Graphics::DrawScene3D(Index + 1, 0); // not in use
    Graphics::CurrentView = NULL;
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT);
}

// The projection divides by the view depth, as OpenGL's does: a quad two
// units high covers 48 / z x 2 rows at every depth. (Dividing by z + 1
// would draw it smaller, the more the nearer.)
TEST_F(SoftwareScene, SizesOnScreenFollowTheViewDepth) {
    struct Case {
        float z;
        int rows; // 2 units at 90 degrees over 48 rows
    } cases[] = {{2, 48}, {4, 24}, {8, 12}};
    for (const Case& c : cases) {
        Fill(0);
        Graphics::ClearScene3D(Index);
        Graphics::BindScene3D(Index);
        VertexAttribute quad[4] = {};
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (int i = 0; i < 4; i++)
            quad[i].Position = {(int64)(corners[i][0] * 65536), (int64)(corners[i][1] * 65536), (int64)(c.z * 65536)};
        SetColor(1, 0, 0);
        Graphics::DrawPolygon3D(quad, 4, 0, NULL, NULL, NULL);
        Graphics::DrawScene3D(Index, 0);
        int rows = 0;
        for (int y = 0; y < HEIGHT; y++)
            rows += Pixel(WIDTH / 2, y) == RED;
        EXPECT_EQ(rows, c.rows) << "z = " << c.z;
        // Square pixels: as many columns as rows.
        int columns = 0;
        for (int x = 0; x < WIDTH; x++)
            columns += Pixel(x, HEIGHT / 2) == RED;
        EXPECT_EQ(columns, c.rows) << "z = " << c.z;
    }
}

TEST_F(SoftwareScene, DepthTestingDecidesPerPixelAndSortingPerFace) {
    // A square at depth 4 and one slanting through it from depth 3 on the
    // left to 6 on the right (farther on average): added near face first.
    auto add = [&] {
        Graphics::ClearScene3D(Index);
        AddRect(8, 8, 56, 40, 4, RED);
        AddFace(DrawMode_POLYGONS, {{-1.5f, -1, 3}, {3, -1.5f, 6}, {3, 1.5f, 6}, {-1.5f, 1, 3}}, GREEN);
    };
    add();
    Graphics::DrawScene3D(Index, DrawMode_DEPTH_TEST);
    EXPECT_EQ(Pixel(12, 24), GREEN) << "the slanting face is nearer on the left";
    EXPECT_EQ(Pixel(50, 24), RED) << "and farther on the right";

    Fill(0);
    add();
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(Pixel(12, 24), RED) << "sorted: the farther face is drawn first, then covered whole";
    EXPECT_EQ(Pixel(50, 24), RED);
}

TEST_F(SoftwareScene, AVertexNearerThanOneHidesItsFaceInPerspectiveOnly) {
    AddFace(DrawMode_POLYGONS, {{0, 0, 0.5f}, {20, 0, 4}, {20, 20, 4}}, RED);
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(CountPixels(RED), 0);
    // Orthographically the same face is in target pixels from the view's
    // centre, whatever its depth.
    Graphics::DrawScene3D(Index, DrawMode_ORTHOGRAPHIC);
    EXPECT_GT(CountPixels(RED), 100);
    EXPECT_EQ(Pixel(40, 28), RED);
}

TEST_F(SoftwareScene, PointsDrawNothingAndLinesOnSmoothFacesAreLitOutlines) {
    Scene->SetAmbientLighting(1, 1, 1);
    Scene->SetDiffuseLighting(1, 1, 1);
    AddRect(8, 8, 24, 24, 4, 0xFF808080, 255, DrawMode_POINTS);
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(CountPixels(0), WIDTH * HEIGHT);

    Graphics::ClearScene3D(Index);
    AddRect(8, 8, 24, 24, 48, 0xFF808080, 255, DrawMode_POLYGONS_SMOOTH);
    Graphics::DrawScene3D(Index, DrawMode_LINES);
    // Normals of 0: ambient 1 and diffuse 1 leave the colour as it is.
    EXPECT_EQ(Pixel(16, 8), 0xFF808080u) << "the top edge";
    EXPECT_EQ(Pixel(8, 16), 0xFF808080u) << "the left edge";
    EXPECT_EQ(Pixel(16, 16), 0u) << "an outline, not filled";
}

TEST_F(SoftwareScene, PolylinesLeaveTheDrawColourAndBlendStateAsTheyWere) {
    SetColor(0, 0, 1, 0.5f);
    BlendState before = SR::GetBlendState();
    AddRect(8, 8, 24, 24, 48, RED, 255, DrawMode_LINES);
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(Pixel(16, 8), RED);
    EXPECT_EQ(SR::GetBlendColor(), 0xFF0000FFu);
    EXPECT_EQ(SR::GetBlendState().Opacity, before.Opacity);
    // A 2D shape after the scene is drawn in the colour it was given.
    SetColor(0, 1, 0);
    Graphics::FillRectangle(40, 40, 4, 4);
    EXPECT_EQ(Pixel(41, 41), GREEN);
}

// A view moved along x moves the scene's polylines as it moves its
// polygons: the outline of a rectangle lies on the filled one's edge.
TEST_F(SoftwareScene, LinesLandWhereFacesDoInAMovedView) {
    CanvasView.X = 16;
    AddRect(24, 8, 40, 24, 96, RED);
    AddRect(24, 8, 40, 24, 48, GREEN, 255, DrawMode_LINES); // nearer: drawn last
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(Row(8, GREEN, 0, 32), "........#################.......") << "the outline takes its end column";
    EXPECT_EQ(Row(16, RED, 0, 32), ".........###############........");
}

TEST_F(SoftwareScene, BlendedFacesNeitherTestNorWriteDepth) {
    Graphics::TextureBlend = true;
    AddRect(16, 16, 48, 32, 2, RED, 128);   // near, translucent
    AddRect(0, 0, 64, 48, 8, BLUE);         // far, opaque
    AddRect(24, 20, 40, 28, 6, GREEN, 0);   // transparent normal: not drawn at all
    Graphics::DrawScene3D(Index, DrawMode_DEPTH_TEST);
    uint32 mixed = Pixel(20, 20);
    EXPECT_NEAR((int)((mixed >> 16) & 0xFF), 128, 2) << "blue behind, drawn first";
    EXPECT_NEAR((int)(mixed & 0xFF), 127, 2);
    EXPECT_EQ(Pixel(32, 24), mixed) << "the transparent face drew nothing";
    EXPECT_EQ(PolygonRasterizer::DepthBuffer[20 * WIDTH + 20], 8u * 65536) << "only the opaque face wrote depth";
}

TEST_F(SoftwareScene, CullingKeepsTheFacesTheCameraSees) {
    // Clockwise on screen is the front, as on the OpenGL back end.
    const FaceCorners clockwise = {{-1, -1, 4}, {1, -1, 4}, {1, 1, 4}, {-1, 1, 4}};
    const FaceCorners counter = {{-1, -1, 4}, {-1, 1, 4}, {1, 1, 4}, {1, -1, 4}};
    struct Case {
        int cull;
        const FaceCorners* corners;
        bool drawn;
    } cases[] = {
        {FaceCull_None, &clockwise, true},
        {FaceCull_None, &counter, true},
        {FaceCull_Back, &clockwise, true},
        {FaceCull_Back, &counter, false},
        {FaceCull_Front, &clockwise, false},
        {FaceCull_Front, &counter, true},
    };
    for (const Case& c : cases) {
        Fill(0);
        Graphics::ClearScene3D(Index);
        AddFace(DrawMode_POLYGONS, *c.corners, RED, 255, BlendMode_NORMAL, c.cull);
        Graphics::DrawScene3D(Index, 0);
        EXPECT_EQ(Pixel(32, 24) == RED, c.drawn) << "cull " << c.cull << (c.corners == &clockwise ? " cw" : " ccw");
    }
}

TEST_F(SoftwareScene, AFaceAroundTheViewIsDrawnThoughNoCornerIsInside) {
    AddRect(-40, -40, 104, 88, 4, RED);
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(CountPixels(RED), WIDTH * HEIGHT);
    // Wholly beyond one edge: nothing, without a fill.
    Fill(0);
    Graphics::ClearScene3D(Index);
    AddRect(70, 0, 90, 48, 4, RED);
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(CountPixels(RED), 0);
}

TEST_F(SoftwareScene, PolygonsOfMoreThanSixteenVerticesAreFilledWhole) {
    FaceCorners circle;
    for (int i = 0; i < 40; i++)
        circle.push_back({1.5f * cosf(i * (float)M_PI / 20), 1.5f * sinf(i * (float)M_PI / 20), 4});
    AddFace(DrawMode_POLYGONS, circle, BLUE);
    Graphics::DrawScene3D(Index, 0);
    // 1.5 units at depth 4: 24 columns and 18 rows from the centre.
    for (int x = 16; x < 48; x++)
        ASSERT_EQ(Pixel(x, 24), BLUE) << x;
    for (int y = 8; y < 40; y++)
        ASSERT_EQ(Pixel(32, y), BLUE) << y;
    EXPECT_EQ(Pixel(32, 4), 0u);
}

// On a back end whose native order is not ARGB the colours are converted
// as they are read: a second draw converts nothing twice, and the sorted
// order leaves every face with its own vertices.
TEST_F(SoftwareScene, ASceneDrawnTwiceDrawsTheSamePicture) {
    Graphics::PreferredPixelFormat = SDL_PIXELFORMAT_ABGR8888;
    AddRect(4, 4, 30, 30, 6, RED);
    AddRect(20, 10, 60, 44, 3, GREEN);
    AddRect(10, 20, 40, 40, 9, BLUE, 255, DrawMode_LINES);
    Graphics::DrawScene3D(Index, 0);
    std::vector<uint32> first = Frame();
    EXPECT_EQ(Pixel(8, 8), 0xFF0000FFu) << "red in the target's order";
    Fill(0);
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(Frame(), first);
    EXPECT_EQ(Scene->Buffer->Vertices[0].Color, RED) << "the scene keeps its colours";
    EXPECT_EQ(Scene->Buffer->Faces[2].DrawMode, (uint32)DrawMode_LINES) << "and its faces in their order";
}

TEST_F(SoftwareScene, TheDrawModeArgumentJoinsEachFaceForOneDrawOnly) {
    AddRect(8, 8, 24, 24, 4, RED);
    Graphics::DrawScene3D(Index, DrawMode_LINES);
    EXPECT_EQ(Pixel(16, 16), 0u) << "drawn as an outline";
    Fill(0);
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(Pixel(16, 16), RED) << "filled again";
}

// The lighting function: the figures that hold whatever the light's scale,
// and a unit normal facing up, which lights in full.
TEST(SoftwareLighting, VertexColoursFollowTheSceneLightsAndTheNormal) {
    struct Case {
        float ambient, diffuse, specular;
        int light;
        uint32 color, expected;
    } cases[] = {
        {1.0f, 1.0f, 0.0f, 0, 0xFFFFFF, 0xFFFFFF},
        {0.5f, 1.0f, 0.0f, 0, 0xFFFFFF, 0x7F7F7F},
        {1.0f, 0.5f, 0.0f, 0, 0xFFFFFF, 0xFFFFFF}, // shift 7: saturates
        {0.0f, 1.0f, 0.0f, -2048, 0xFFFFFF, 0x000000},
        {0.0f, 1.0f, 0.0f, 256, 0x804020, 0x804020},  // a unit normal facing up: the colour in full
        {0.0f, 1.0f, 0.0f, 128, 0x804020, 0x402010},  // at 60 degrees: half
        {0.0f, 1.0f, 0.0f, -256, 0x804020, 0x000000}, // facing down: dark
        {0.25f, 1.0f, 0.0f, 128, 0x808080, 0x606060}, // ambient adds to the light
        {0.0f, 0.0f, 0.0f, 256, 0xFFFFFF, 0x000000},  // no diffuse: shift 31
        {0.0f, 1.0f, 1.0f / 256, 256, 0x000000, 0x404040}, // specular of a unit normal
        {0.0f, 1.0f, 0.0f, INT_MAX, 0x010101, 0xFFFFFF},   // a long normal saturates, never wraps
    };
    for (const Case& c : cases) {
        Scene3D scene;
        scene.SetAmbientLighting(c.ambient, c.ambient, c.ambient);
        scene.SetDiffuseLighting(c.diffuse, c.diffuse, c.diffuse);
        scene.SetSpecularLighting(c.specular, c.specular, c.specular);
        VertexAttribute vertex = {};
        vertex.Color = 0xFF000000 | c.color;
        EXPECT_EQ(CalcVertexColor(&scene, &vertex, c.light), c.expected)
            << c.ambient << " " << c.diffuse << " " << c.specular << " L " << c.light;
    }
    // Each channel pairs with its own component.
    Scene3D scene;
    scene.SetAmbientLighting(1, 0, 0.5f);
    scene.SetDiffuseLighting(1, 1, 1);
    VertexAttribute vertex = {};
    vertex.Color = 0xFFFFFFFF;
    EXPECT_EQ(CalcVertexColor(&scene, &vertex, 0), 0xFF007Fu);
}

TEST_F(SoftwareScene, FlatAndSmoothLightingReadTheNormalsY) {
    Scene->SetAmbientLighting(0, 0, 0);
    Scene->SetDiffuseLighting(1, 1, 1);
    AddRect(4, 4, 28, 44, 4, 0xFFC0C0C0, 255, DrawMode_POLYGONS_FLAT);
    AddRect(36, 4, 60, 44, 4, 0xFFC0C0C0, 255, DrawMode_POLYGONS_SMOOTH);
    VertexAttribute* v = Scene->Buffer->Vertices;
    for (int i = 0; i < 4; i++)
        v[i].Normal.Y = 0x10000 / 2; // flat: half lit
    // Smooth: the top vertices face up, the bottom ones sideways.
    v[4].Normal.Y = v[5].Normal.Y = 0x10000;
    Graphics::DrawScene3D(Index, 0);
    EXPECT_EQ(Pixel(16, 24), 0xFF606060u);
    EXPECT_GT(Pixel(48, 5) & 0xFF, 0xB0u) << "near the lit top";
    EXPECT_LT(Pixel(48, 42) & 0xFF, 0x10u) << "near the unlit bottom";
}

// A model's colours may live in its materials alone (an OBJ file's Kd
// lines, with white vertices): the diffuse colour tints every fill type,
// as the OpenGL back end's shader tints it.
TEST_F(SoftwareScene, AMaterialsDiffuseColourTintsItsFaces) {
    Scene->SetAmbientLighting(1, 1, 1);
    Scene->SetDiffuseLighting(1, 1, 1);
    const uint32 tinted = 0xFFFF7F00; // white times (1, 0.5, 0)
    struct Case {
        uint32 drawMode;
        int x, y; // a pixel the face covers
    } cases[] = {
        {DrawMode_POLYGONS, 32, 24},
        {DrawMode_POLYGONS_FLAT, 32, 24},
        {DrawMode_POLYGONS_SMOOTH, 32, 24},
        {DrawMode_LINES, 32, 8},
        {DrawMode_LINES_FLAT, 32, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawMode);
        Fill(0);
        Graphics::ClearScene3D(Index);
        AddRect(8, 8, 56, 40, 4, 0xFFFFFFFF, 255, c.drawMode);
        FaceInfo& face = Scene->Buffer->Faces[0];
        face.UseMaterial = true;
        face.MaterialTexture = NULL;
        const int32 diffuse[4] = {256, 128, 0, 256};
        memcpy(face.MaterialDiffuse, diffuse, sizeof diffuse);
        Graphics::DrawScene3D(Index, 0);
        EXPECT_EQ(Pixel(c.x, c.y), tinted);
    }
}

// ---------------------------------------------------------------------------
// Whole scenes, from the front end's adding calls to the frame

class SoftwareSceneFrames : public SoftwareCanvas {
protected:
    void SetUp() override {
        SoftwareCanvas::SetUp();
        Frame = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, Scenes3D::Width, Scenes3D::Height);
        Owned.push_back(Frame);
        Bind(Frame);
        Index = Graphics::CreateScene3D(1);
        ASSERT_GE(Index, 0);
        Graphics::BindScene3D(Index);
        for (int i = 0; i < Scenes3D::Width * Scenes3D::Height; i++)
            Frame->Pixels[i] = Scenes3D::Background;
    }
    void TearDown() override {
        Models.Clear();
        SoftwareCanvas::TearDown();
    }
    ARGBImage Picture() const {
        ARGBImage image;
        image.Width = Scenes3D::Width;
        image.Height = Scenes3D::Height;
        image.Pixels.assign(Frame->Pixels, Frame->Pixels + image.Width * image.Height);
        return image;
    }
    Texture* Frame = NULL;
    int32 Index = -1;
    Scenes3D::TestModels Models;
};

TEST_F(SoftwareSceneFrames, ALitCubeMatchesItsGoldenFrame) {
    Scenes3D::DrawLitCube(Index);
    ExpectMatchesGoldenImage("software_3d_lit_cube", Picture(), getenv("ZAVEL_UPDATE_GOLDEN") != NULL);
}

TEST_F(SoftwareSceneFrames, FoggedQuadsMatchTheirGoldenFrame) {
    Scenes3D::DrawFoggedQuads(Index);
    ExpectMatchesGoldenImage("software_3d_fog", Picture(), getenv("ZAVEL_UPDATE_GOLDEN") != NULL);
}

TEST_F(SoftwareSceneFrames, ATexturedModelMatchesItsGoldenFrame) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/BoxTextured-glTF");
    IModel* model = Models.Load("gltf2/BoxTextured-glTF/BoxTextured.gltf");
    ASSERT_NE(model, nullptr);
    Scenes3D::DrawTexturedModel(Index, model, 0.6f);
    ExpectMatchesGoldenImage("software_3d_textured_model", Picture(), getenv("ZAVEL_UPDATE_GOLDEN") != NULL);
}

TEST_F(SoftwareSceneFrames, ASkinnedModelPosedMatchesItsGoldenFrame) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/simple_skin");
    IModel* model = Models.Load("gltf2/simple_skin/simple_skin.gltf");
    ASSERT_NE(model, nullptr);
    Scenes3D::DrawSkinnedModel(Index, model, 3 << 8);
    ExpectMatchesGoldenImage("software_3d_skinned_model", Picture(), getenv("ZAVEL_UPDATE_GOLDEN") != NULL);
}

} // namespace
