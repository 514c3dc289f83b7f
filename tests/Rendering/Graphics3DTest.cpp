// The front end's vertex buffers and 3D scenes: slots, binding, unload
// policies, the scene's settings, and the records' growth, on the
// recording back end.

#include "GraphicsTestUtils.h"

#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/Scene/View.h>

#include <climits>

namespace {

// Adds nothing to the fixture; the name groups these tests in a suite of their own.
class Graphics3D : public RecordedGraphics {};

TEST_F(Graphics3D, VertexBufferSlotsAreReusedAndLimited) {
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(Graphics::CreateVertexBuffer(0, 1), i);
    // Deleting leaves a null entry and does not shrink the array, so the indices of the other
    // buffers stay valid. The next create fills the hole at 3 before the array grows.
    Graphics::DeleteVertexBuffer(3);
    EXPECT_EQ(Graphics::VertexBuffers[3], nullptr);
    EXPECT_EQ(Graphics::CreateVertexBuffer(10, 1), 3);
    EXPECT_EQ(Graphics::VertexBuffers.size(), 5u);
    Graphics::DeleteVertexBuffer(99); // past the array: nothing
    // One call only, the one for slot 3: the delete of 99 ended in the front end.
    EXPECT_EQ(RecordingBackend::CallsOf("DeleteVertexBuffer").size(), 1u);

    // Each create has to lengthen the array by one here, as no holes are left. The ASSERT also
    // ends the loop when a create fails, which would otherwise repeat without end.
    while (Graphics::VertexBuffers.size() < Graphics::MAX_VERTEX_BUFFERS)
        ASSERT_GE(Graphics::CreateVertexBuffer(1, 1), 0);
    EXPECT_EQ(Graphics::CreateVertexBuffer(1, 1), -1);
    EXPECT_EQ(Graphics::VertexBuffers.size(), (size_t)Graphics::MAX_VERTEX_BUFFERS);
}

// A size of 0 stands for 192 vertices. The face room follows from the vertices as count / 3 + 1,
// here 192 / 3 + 1 = 65. The back end is still told the 0 that was asked for, not 192.
TEST_F(Graphics3D, ABufferOfNoSizeHoldsTheDefault) {
    int32 index = Graphics::CreateVertexBuffer(0, 1);
    VertexBuffer* buffer = Graphics::VertexBuffers[index];
    EXPECT_EQ(buffer->Capacity, 192u);
    EXPECT_EQ(buffer->FaceCapacity, 65u);
    EXPECT_EQ(buffer->UnloadPolicy, 1u);
    EXPECT_EQ(RecordingBackend::CallsOf("CreateVertexBuffer"), std::vector<std::string>({"CreateVertexBuffer(0)"}));
}

TEST_F(Graphics3D, BindingRecordsTheIndexAndUnbindsPastTheLimit) {
    Graphics::BindVertexBuffer(7); // no check that the entry holds a buffer
    EXPECT_EQ(Graphics::CurrentVertexBuffer, 7u);
    // MAX_VERTEX_BUFFERS is the first index past the valid range. It is stored as NO_BINDING and
    // reaches the back end as an unbind, not as a bind.
    Graphics::BindVertexBuffer(Graphics::MAX_VERTEX_BUFFERS);
    EXPECT_EQ(Graphics::CurrentVertexBuffer, Graphics::NO_BINDING);
    EXPECT_EQ(RecordingBackend::Text(), "BindVertexBuffer(7)\nUnbindVertexBuffer()\n");

    // An empty or missing entry gives the polygon renderer no output.
    PolygonRenderer renderer;
    // Binding accepts the empty entry, so SetBuffers is the place where the missing buffer shows:
    // it returns false, and a caller must check that before writing vertices.
    Graphics::BindVertexBuffer(7);
    EXPECT_FALSE(renderer.SetBuffers());
    int32 index = Graphics::CreateVertexBuffer(0, 1);
    Graphics::BindVertexBuffer(index);
    EXPECT_TRUE(renderer.SetBuffers());
    EXPECT_EQ(renderer.VertexBuf, Graphics::VertexBuffers[index]);
    // With a plain vertex buffer bound there is output but no scene, so code that uses the
    // renderer has to allow for a null Scene.
    EXPECT_EQ(renderer.Scene, nullptr);
}

TEST_F(Graphics3D, ScenesTakeTheLowestFreeSlot) {
    for (int i = 0; i < Graphics::MAX_3D_SCENES; i++)
        ASSERT_EQ(Graphics::CreateScene3D(1), i);
    // With every slot taken the result is -1, so callers must check it before using it as an
    // index.
    EXPECT_EQ(Graphics::CreateScene3D(1), -1);
    Graphics::DeleteScene3D(4);
    EXPECT_EQ(Graphics::CreateScene3D(1), 4);
    EXPECT_EQ(Graphics::Scene3Ds[4].Buffer->Capacity, 192u);
    EXPECT_TRUE(Graphics::Scene3Ds[4].ClipPolygons);
}

TEST_F(Graphics3D, ADeletedSceneKeepsNoBufferAndIsIgnored) {
    int32 index = Graphics::CreateScene3D(1);
    Graphics::DeleteScene3D(index);
    EXPECT_FALSE(Graphics::Scene3Ds[index].Initialized);
    EXPECT_EQ(Graphics::Scene3Ds[index].Buffer, nullptr);

    // Drops the calls of the create and the delete above, so that the empty text below speaks for
    // the three ignored calls alone: two on a freed slot and one just past the last slot.
    RecordingBackend::Forget();
    Graphics::ClearScene3D(index);
    Graphics::DeleteScene3D(index);
    Graphics::ClearScene3D(Graphics::MAX_3D_SCENES);
    EXPECT_EQ(RecordingBackend::Text(), "");

    // A freed slot can still be bound, as with vertex buffers; SetBuffers then refuses it.
    Graphics::BindScene3D(index);
    PolygonRenderer renderer;
    EXPECT_FALSE(renderer.SetBuffers());
}

// A slot freed and made again is a new scene: the last user's lights, fog
// and planes stay behind; taking it again while in use keeps them.
// A slot taken again starts unlit and without fog; its camera settings
// (planes, modes, field of view) carry over.
TEST_F(Graphics3D, ANewSceneStartsWithoutThePreviousUsersLightsAndFog) {
    int32 index = Graphics::CreateScene3D(1);
    // The reference is to the slot, not to one scene in it, so it still reads the right place
    // after the delete and the second create.
    Scene3D& scene = Graphics::Scene3Ds[index];
    scene.SetAmbientLighting(1, 1, 1);
    scene.SetFogColor(1, 0, 0);
    scene.FarClippingPlane = 10;
    scene.DrawMode = DrawMode_FOG;
    // The slot is in use here, so this is the case of taking it again without a delete: the far
    // plane of 10 must survive.
    Graphics::InitScene3D(index, 0);
    EXPECT_EQ(scene.FarClippingPlane, 10.0f);
    Graphics::DeleteScene3D(index);
    ASSERT_EQ(Graphics::CreateScene3D(1), index);
    EXPECT_EQ(scene.AmbientLighting[0], 0.0f);
    EXPECT_EQ(scene.FogColor[0], 0.0f);
    EXPECT_EQ(scene.FarClippingPlane, 10.0f);
    EXPECT_EQ(scene.DrawMode, (uint32)DrawMode_FOG);
}

TEST_F(Graphics3D, TakingASlotAgainFreesItsOldBuffer) {
    int32 index = Graphics::CreateScene3D(1);
    // The slot still holds the buffer of the create above. The single delete call shows that it is
    // released rather than leaked, and the new one has exactly the 50 vertices asked for.
    Graphics::InitScene3D(index, 50);
    EXPECT_EQ(RecordingBackend::CallsOf("DeleteVertexBuffer").size(), 1u);
    EXPECT_NE(Graphics::Scene3Ds[index].Buffer, nullptr);
    EXPECT_EQ(Graphics::Scene3Ds[index].Buffer->Capacity, 50u);
}

// The second argument of each create is the unload policy. Scenes with 0 or a negative policy go
// at a scene load and those with 1 stay; vertex buffers are tried with 1 and 0.
TEST_F(Graphics3D, SceneLoadsFreeOnlySceneScopedData) {
    int32 kept = Graphics::CreateScene3D(1);
    int32 zero = Graphics::CreateScene3D(0);
    int32 negative = Graphics::CreateScene3D(-1);
    int32 keptBuffer = Graphics::CreateVertexBuffer(0, 1);
    int32 sceneBuffer = Graphics::CreateVertexBuffer(0, 0);
    Graphics::UnloadSceneData();
    EXPECT_TRUE(Graphics::Scene3Ds[kept].Initialized);
    EXPECT_FALSE(Graphics::Scene3Ds[zero].Initialized);
    EXPECT_FALSE(Graphics::Scene3Ds[negative].Initialized);
    EXPECT_NE(Graphics::VertexBuffers[keptBuffer], nullptr);
    EXPECT_EQ(Graphics::VertexBuffers[sceneBuffer], nullptr);
}

TEST_F(Graphics3D, BindingMakesTheProjectionUnlessItIsCustom) {
    int32 index = Graphics::CreateScene3D(1);
    View view;
    view.Width = 320;
    view.Height = 160;
    // The front end keeps a pointer to this local view, so it has to be set back to NULL before
    // the test returns, as the last part does.
    Graphics::CurrentView = &view;
    Graphics::BindScene3D(index);
    // 90 degrees, near 1, far 32768, the view's aspect.
    EXPECT_EQ(RecordingBackend::CallsOf("MakePerspectiveMatrix"),
        std::vector<std::string>({"MakePerspectiveMatrix(ptr, 1.5708, 1, 32768, 2)"}));
    EXPECT_EQ(Graphics::CurrentScene3D, (uint32)index);

    Matrix4x4 custom;
    Matrix4x4::Identity(&custom);
    // These two values describe near 2 and far 10: (10 + 2) / (10 - 2) = 1.5 and 2 * 10 * 2 / (10
    // - 2) = 5. Backwards, 5 / (1.5 + 1) = 2 and 5 / (1.5 - 1) = 10, which is what the scene must
    // work out.
    custom.Values[10] = 1.5f;
    custom.Values[14] = 5.0f;
    Graphics::Scene3Ds[index].SetCustomProjectionMatrix(&custom);
    EXPECT_FLOAT_EQ(Graphics::Scene3Ds[index].NearClippingPlane, 2.0f);
    EXPECT_FLOAT_EQ(Graphics::Scene3Ds[index].FarClippingPlane, 10.0f);
    RecordingBackend::Forget();
    // Bound twice, since a custom matrix has to outlast the first bind as well. Neither bind may
    // make a projection over it.
    Graphics::BindScene3D(index);
    Graphics::BindScene3D(index);
    EXPECT_TRUE(RecordingBackend::CallsOf("MakePerspectiveMatrix").empty());
    EXPECT_TRUE(Matrix4x4::Equals(&Graphics::Scene3Ds[index].ProjectionMatrix, &custom));

    // Outside a view (or in one of no height) no projection is made.
    Graphics::Scene3Ds[index].SetCustomProjectionMatrix(NULL);
    // The custom matrix has been taken away by now, so only the view can be the reason that
    // nothing is made. A height of 0 gives no usable aspect, which is width / height.
    view.Height = 0;
    Graphics::BindScene3D(index);
    Graphics::CurrentView = NULL;
    Graphics::BindScene3D(index);
    EXPECT_TRUE(RecordingBackend::CallsOf("MakePerspectiveMatrix").empty());
}

TEST_F(Graphics3D, ClearingASceneEmptiesItsBufferBeforeTheBackEndHears) {
    int32 index = Graphics::CreateScene3D(1);
    VertexBuffer* buffer = Graphics::Scene3Ds[index].Buffer;
    // Counts and a vertex colour are set by hand so that the clear has something to remove. It
    // must wipe the vertices too, not only reset the counts.
    buffer->VertexCount = 5;
    buffer->FaceCount = 2;
    buffer->Vertices[0].Color = 0xFF00FF00;
    RecordingBackend::Forget();
    Graphics::ClearScene3D(index);
    EXPECT_EQ(buffer->VertexCount, 0u);
    EXPECT_EQ(buffer->FaceCount, 0u);
    EXPECT_EQ(buffer->Vertices[0].Color, 0u);
    EXPECT_EQ(RecordingBackend::Text(), "ClearScene3D(" + std::to_string(index) + ")\n");
}

TEST(VertexBufferRecord, FacesGrowWithTheFaceCountAndKeepTheirContents) {
    VertexBuffer buffer(6); // room for 3 faces by vertex count
    EXPECT_EQ(buffer.FaceCapacity, 3u);
    for (uint32 i = 0; i < 200; i++) {
        // Room is asked for one face at a time, so the array starts at 3 and has to grow several
        // times on the way to 200. Faces is read afresh after each call, because growing may move
        // the array.
        ASSERT_TRUE(buffer.ReserveFaces(buffer.FaceCount + 1));
        buffer.Faces[buffer.FaceCount].NumVertices = 1;
        buffer.Faces[buffer.FaceCount].Depth = (int32)i;
        buffer.FaceCount++;
    }
    EXPECT_GE(buffer.FaceCapacity, 200u);
    for (uint32 i = 0; i < 200; i++)
        ASSERT_EQ(buffer.Faces[i].Depth, (int32)i);

    // Growing the vertices keeps the faces in use.
    ASSERT_TRUE(buffer.Resize(9));
    // By vertex count alone 9 vertices would give 9 / 3 + 1 = 4 faces, so the resize must not
    // bring the face room down to that.
    EXPECT_GE(buffer.FaceCapacity, 200u);
    EXPECT_EQ(buffer.Faces[199].Depth, 199);
}

TEST(VertexBufferRecord, ShrinkingCutsTheCountsToTheCapacity) {
    VertexBuffer buffer(30);
    buffer.VertexCount = 30;
    ASSERT_TRUE(buffer.Resize(12));
    EXPECT_EQ(buffer.Capacity, 12u);
    EXPECT_EQ(buffer.VertexCount, 12u);
    buffer.Init(12); // the same capacity: nothing
    EXPECT_EQ(buffer.VertexCount, 12u);
    buffer.Clear();
    EXPECT_EQ(buffer.VertexCount, 0u);
}

TEST(FaceSort, DeeperFacesComeFirstWithoutOverflow) {
    // Negative means that a is drawn before b. For the last case a plain b - a would be
    // 4000000000, which wraps to -294967296 in 32 bits and would put the nearer face first.
    struct Case {
        int32 a, b;
        int expected; // sign of FaceSortFunction(a, b)
    } cases[] = {
        {5, 3, -1},
        {3, 5, 1},
        {7, 7, 0},
        {INT_MAX, INT_MIN, -1}, // a subtraction would wrap to the wrong sign
        {INT_MIN, INT_MAX, 1},
        {-2000000000, 2000000000, 1},
    };
    for (const Case& c : cases) {
        FaceInfo a = {}, b = {};
        a.Depth = c.a;
        b.Depth = c.b;
        int result = PolygonRenderer::FaceSortFunction(&a, &b);
        // Only the sign is compared, as a sort function may return any size of number.
        EXPECT_EQ((result > 0) - (result < 0), c.expected) << c.a << " vs " << c.b;
    }
}

} // namespace
