// One 3D scene, the same picture on both back ends: the scenes of the
// software golden files drawn by the OpenGL back end in a window on a
// private X server, and by the software back end in the same process (on
// OpenGL's pixel order), compared silhouette for silhouette and, where
// both light alike, colour for colour. The OpenGL back end does not light
// faces, so the lit cube is compared by its outline only. A spinning model
// is compared frame by frame.

#include "GLTestWindow.h"
#include "Scenes3D.h"
#include "XServer.h"

#include <Engine/Application.h>
#include <Engine/Rendering/GL/GLRenderer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Scene/View.h>

#include <functional>
#include <memory>

namespace {

using namespace Scenes3D;

// Between ARGB and R, G, B, A bytes in memory (OpenGL's order).
void SwapRedAndBlue(std::vector<uint32>& pixels) {
    for (uint32& c : pixels)
        c = (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | ((c >> 16) & 0xFFu);
}

class BackEnds3D : public ::testing::Test {
protected:
    void SetUp() override {
        if (!InGLWindow())
            GTEST_SKIP() << "drawn in an Xvfb window by BackEnds3DWindow.ScenesAreDrawnInAnXvfbWindow";
        Log.reset(new LogCapture());
        OpenGLTestWindow("3d", Width, Height);
        if (HasFatalFailure())
            return;
        WindowView.Width = SoftwareView.Width = Width;
        WindowView.Height = SoftwareView.Height = Height;
        Index = Graphics::CreateScene3D(1);
        ASSERT_GE(Index, 0);
        Target = Texture::New(SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, Width, Height);
        ASSERT_NE(Target, nullptr);
        SoftwareView.DrawTarget = Target;
        SoftwareView.UseDrawTarget = true;
    }
    void TearDown() override {
        if (!InGLWindow())
            return;
        Models.Clear();
        if (Target) {
            Target->Dispose();
            Memory::Free(Target);
        }
        Graphics::CurrentView = NULL;
        CloseGLTestWindow();
        std::string text = Log ? Log->Text() : "";
        EXPECT_EQ(text.find("OpenGL error"), std::string::npos) << text;
        if (HasFailure())
            fprintf(stderr, "%s", text.c_str());
    }

    // The scene drawn into the window by OpenGL.
    ARGBImage DrawWithGL(const std::function<void()>& draw) {
        Graphics::CurrentView = &WindowView;
        Graphics::Clear();
        Graphics::SetBlendColor(1, 0, 1, 1);
        Graphics::FillRectangle(0, 0, Width, Height);
        Graphics::BindScene3D(Index);
        draw();
        ARGBImage frame;
        frame.Width = Width;
        frame.Height = Height;
        frame.Pixels.resize((size_t)Width * Height);
        Graphics::Internal.ReadFramebuffer(frame.Pixels.data(), Width, Height);
        SwapRedAndBlue(frame.Pixels);
        Graphics::Present();
        return frame;
    }

    // The same scene drawn by the software back end into a target in
    // OpenGL's pixel order, as a software view is.
    ARGBImage DrawWithSoftware(const std::function<void()>& draw) {
        Graphics::CurrentView = &SoftwareView;
        Graphics::CurrentRenderTarget = Target;
        Graphics::SoftwareStart();
        Graphics::SetBlendColor(1, 0, 1, 1);
        Graphics::FillRectangle(0, 0, Width, Height);
        Graphics::BindScene3D(Index);
        draw();
        // Not uploaded: the target is the test's own.
        Graphics::CurrentRenderTarget = NULL;
        Graphics::SoftwareEnd();
        Graphics::CurrentView = NULL;
        ARGBImage frame;
        frame.Width = Width;
        frame.Height = Height;
        frame.Pixels.assign(Target->Pixels, Target->Pixels + Width * Height);
        SwapRedAndBlue(frame.Pixels);
        return frame;
    }

    // Both back ends draw the scene; the outlines may differ along the
    // edges only (each back end rounds its edges its own way), and, with
    // colourTolerance >= 0, the colours where both drew by that much. With
    // a golden name the software frame must also match that file.
    void ExpectSamePicture(const std::function<void()>& draw, const char* golden, int colourTolerance) {
        ARGBImage gl = DrawWithGL(draw);
        ARGBImage software = DrawWithSoftware(draw);
        const char* name = golden ? golden : "scene";
        int drawn = CountDrawn(software);
        ASSERT_GT(drawn, 200) << name;
        EXPECT_LE(SilhouetteDifference(gl, software), drawn / 12)
            << name << ": OpenGL drew " << Bounds(gl) << ", software " << Bounds(software);
        if (colourTolerance >= 0)
            EXPECT_LE(ColourDifference(gl, software, colourTolerance), drawn / 12) << name;
        // On OpenGL's pixel order the software frame is still its golden one.
        if (golden)
            ExpectMatchesGoldenImage(golden, software, false);
        // The child's working directory goes with it: the frames of a
        // failure are kept in the temporary folder.
        if (HasFailure()) {
            const char* tmp = getenv("TMPDIR");
            std::string base = std::string(tmp ? tmp : "/tmp") + "/" + name;
            WritePNG(base + ".gl.png", gl);
            WritePNG(base + ".software.png", software);
            fprintf(stderr, "the frames are in %s.gl.png and %s.software.png\n", base.c_str(), base.c_str());
        }
    }

    std::unique_ptr<LogCapture> Log;
    View WindowView, SoftwareView;
    Texture* Target = NULL;
    int32 Index = -1;
    TestModels Models;
};

TEST_F(BackEnds3D, ALitCubeHasOneOutlineOnBoth) {
    ExpectSamePicture([&] { DrawLitCube(Index); }, "software_3d_lit_cube", -1);
}

// Both back ends take the same winding for the front: culled either way,
// the cube shows the same faces in the same colours.
TEST_F(BackEnds3D, CullingKeepsTheSameFacesOnBoth) {
    for (int cull : {FaceCull_Back, FaceCull_Front}) {
        SCOPED_TRACE(cull);
        ExpectSamePicture([&] { DrawCulledCube(Index, cull); }, NULL, 12);
    }
}

// The view matrix moves the scene in the directions a model matrix does:
// right, up (to the top of the picture) and away, on both back ends.
TEST_F(BackEnds3D, AViewMatrixMovesTheSceneAlikeOnBoth) {
    ExpectSamePicture([&] { DrawCubeFromAMovedCamera(Index, 1.0f, 0.8f, 5.0f); }, NULL, 12);
    ARGBImage software = DrawWithSoftware([&] { DrawCubeFromAMovedCamera(Index, 1.0f, 0.8f, 5.0f); });
    long sumX = 0, sumY = 0, drawn = 0;
    for (int y = 0; y < Height; y++) {
        for (int x = 0; x < Width; x++) {
            if ((software.Pixels[y * Width + x] & 0xFFFFFF) == (Background & 0xFFFFFF))
                continue;
            sumX += x;
            sumY += y;
            drawn++;
        }
    }
    ASSERT_GT(drawn, 200);
    EXPECT_GT(sumX / drawn, Width / 2);
    EXPECT_LT(sumY / drawn, Height / 2);
}

TEST_F(BackEnds3D, FogHidesFarFacesAlike) {
    ExpectSamePicture([&] { DrawFoggedQuads(Index); }, "software_3d_fog", 12);
}

TEST_F(BackEnds3D, ATexturedModelIsTheSameOnBoth) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/BoxTextured-glTF");
    IModel* model = Models.Load("gltf2/BoxTextured-glTF/BoxTextured.gltf");
    ASSERT_NE(model, nullptr);
    ExpectSamePicture([&] { DrawTexturedModel(Index, model, 0.6f); }, "software_3d_textured_model", 40);
}

TEST_F(BackEnds3D, ASkinnedModelIsPosedAlike) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/simple_skin");
    IModel* model = Models.Load("gltf2/simple_skin/simple_skin.gltf");
    ASSERT_NE(model, nullptr);
    ExpectSamePicture([&] { DrawSkinnedModel(Index, model, 3 << 8); }, "software_3d_skinned_model", 12);
}

// The frames of a model turning in a view, as the demo shows one: each
// frame the same through both back ends.
TEST_F(BackEnds3D, ASpinningModelTurnsAlikeFrameByFrame) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/BoxTextured-glTF");
    IModel* model = Models.Load("gltf2/BoxTextured-glTF/BoxTextured.gltf");
    ASSERT_NE(model, nullptr);
    std::string previous;
    for (int frame = 0; frame < 6; frame++) {
        float yaw = frame * 0.5f;
        ARGBImage gl = DrawWithGL([&] { DrawTexturedModel(Index, model, yaw); });
        ARGBImage software = DrawWithSoftware([&] { DrawTexturedModel(Index, model, yaw); });
        int drawn = CountDrawn(software);
        ASSERT_GT(drawn, 200) << frame;
        EXPECT_LE(SilhouetteDifference(gl, software), drawn / 12)
            << "frame " << frame << ": OpenGL drew " << Bounds(gl) << ", software " << Bounds(software);
        EXPECT_LE(ColourDifference(gl, software, 40), drawn / 12) << frame;
        // It turns: no two frames alike.
        std::string bounds = Bounds(software) + std::to_string(drawn);
        EXPECT_NE(bounds, previous) << frame;
        previous = bounds;
    }
}

} // namespace

TEST(BackEnds3DWindow, ScenesAreDrawnInAnXvfbWindow) {
    if (InGLWindow())
        GTEST_SKIP() << "already in the window";
    if (!PrivateXServer::Available())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb); 3D scenes are not compared across back ends";
    WindowRun run = RunGLTestsOnXvfb("BackEnds3D.*");
    ASSERT_TRUE(run.Started) << run.Output;
    EXPECT_EQ(run.Status, 0) << run.Output;
    // Only the scenes of model files may skip, when the test data is absent.
    if (access((TestDataDir() + "/models").c_str(), R_OK) == 0)
        EXPECT_EQ(run.Output.find("[  SKIPPED ]"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("[  PASSED  ]"), std::string::npos) << run.Output;
}
