// The shared 3D front end: the visibility test and frustum clipping, the
// vertex transforms and face records of polygons, tile-layer rectangles,
// models and stored vertex buffers.

#include "GraphicsTestUtils.h"
#include "Models/SkinnedFixture.h"

#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneLayer.h>

namespace {

// Feeds small polygons, tile layers, models and stored buffers to PolygonRenderer and checks the
// vertices and faces that come out, without drawing an image. PolygonAdding points the renderer at
// a buffer of its own, and LayerAdding adds a four-tile sheet and a 3 x 2 layer. Draws append to
// the buffer, so within a test later results follow earlier ones unless the buffer is cleared.
// Positions, normals and UVs are 16.16 fixed point, which is why expected values are written as
// multiples of this constant.
const int64 F = 65536; // 1.0 in 16.16

// Fractions below 1/65536 are cut off by the casts; 0.5 becomes 32768. Normal, UV and colour stay
// zero until a test sets them.
VertexAttribute Vertex(double x, double y, double z, double w = 1) {
    VertexAttribute v = {};
    v.Position = {(int64)(x * F), (int64)(y * F), (int64)(z * F), (int64)(w * F)};
    return v;
}

// A renderer writing into its own buffer with the given options and no
// matrices (positions as given, w from the identity's last row: 1.0).
class PolygonAdding : public RecordedGraphics {
protected:
    // The fixture is built anew for each test, so the buffer starts empty and face and vertex
    // numbers count from 0.
    void SetUp() override {
        RecordedGraphics::SetUp();
        Renderer.VertexBuf = &Buffer;
        Renderer.CurrentColor = 0xFFFFFFFF;
    }
    // The two switches are separate: visibility alone drops polygons that reach past the near
    // plane, both together cut them, and frustum without visibility changes nothing. The planes
    // are rebuilt on each call from the distances given.
    void Clip(bool visibility, bool frustum, float nearPlane = 1, float farPlane = 100) {
        Renderer.DoClipping = visibility;
        Renderer.ClipPolygons = frustum;
        Renderer.BuildFrustumPlanes(nearPlane, farPlane);
    }
    // Created for 16 vertices, fewer than the 20 and 24 that some tests add.
    VertexBuffer Buffer{16};
    PolygonRenderer Renderer;
};

// A polygon goes only when all its corners lie beyond the same side. In "left and above" one
// corner is only left and another only above, so no single side rejects all three and the polygon
// stays. Positive y is downwards.
TEST(PolygonVisibility, OnlyPolygonsWhollyBeyondOneSideAreDropped) {
    struct Case {
        const char* what;
        std::vector<VertexAttribute> vertices;
        bool visible;
    } cases[] = {
        {"inside", {Vertex(0, 0, 4), Vertex(0.5, 0, 4), Vertex(0, 0.5, 4)}, true},
        {"all left", {Vertex(-2, 0, 4), Vertex(-3, 0, 4), Vertex(-2, 1, 4)}, false},
        {"all below", {Vertex(0, 2, 4), Vertex(1, 3, 4), Vertex(0, 4, 4)}, false},
        {"all behind", {Vertex(0, 0, 0), Vertex(0.5, 0, -1), Vertex(0, 0.5, -2)}, false},
        // Corners left and right of the view but none inside: the polygon
        // crosses the view and is kept.
        {"across the view", {Vertex(-2, 0, 4), Vertex(2, 0, 4), Vertex(2, 0.5, 4)}, true},
        {"left and above", {Vertex(-2, 0, 4), Vertex(0, -2, 4), Vertex(-2, -2, 4)}, true},
        {"one corner inside", {Vertex(-2, 0, 4), Vertex(0, 0, 4), Vertex(-2, 1, 4)}, true},
    };
    for (Case& c : cases)
        EXPECT_EQ(PolygonRenderer::CheckPolygonVisible(c.vertices.data(), (int)c.vertices.size()), c.visible) << c.what;
    // With no vertices the answer is false, and the null pointer must not be read.
    EXPECT_FALSE(PolygonRenderer::CheckPolygonVisible(NULL, 0));
}

TEST_F(PolygonAdding, NearVerticesDropAPolygonUnlessItIsClipped) {
    VertexAttribute triangle[3] = {Vertex(0, 0, 0.5), Vertex(0.5, 0, 4), Vertex(0, 0.5, 4)};
    Clip(true, false);
    Renderer.DrawPolygon3D(triangle, 3, 0, NULL);
    // The one corner at depth 0.5 lies before the near plane at 1. Both counts are checked, since
    // a dropped polygon must not leave vertices behind without a face.
    EXPECT_EQ(Buffer.FaceCount, 0u);
    EXPECT_EQ(Buffer.VertexCount, 0u);

    // Cut at the near plane: a quad, every vertex at z >= 1.
    Clip(true, true);
    Renderer.DrawPolygon3D(triangle, 3, 0, NULL);
    ASSERT_EQ(Buffer.FaceCount, 1u);
    // The near corner goes and each of the two edges leaving it gains a point on the plane: 3 - 1
    // + 2 = 4.
    EXPECT_EQ(Buffer.Faces[0].NumVertices, 4u);
    EXPECT_EQ(Buffer.VertexCount, 4u);
    for (uint32 i = 0; i < Buffer.VertexCount; i++)
        EXPECT_GE(Buffer.Vertices[i].Position.Z, F) << i;

    // Without the visibility test nothing is dropped or cut.
    Clip(false, true);
    Renderer.DrawPolygon3D(triangle, 3, 0, NULL);
    // Face 1, because the quad from the draw before is still face 0.
    EXPECT_EQ(Buffer.Faces[1].NumVertices, 3u);
}

TEST_F(PolygonAdding, LargePolygonsAreKeptUnlessClippingWouldOverflow) {
    // 20 vertices in a ring at depth 4, the first `near` of them at 0.5.
    auto ring = [](int near) {
        std::vector<VertexAttribute> vertices;
        for (int i = 0; i < 20; i++) {
            // Steps of 18 degrees, so 20 vertices close the circle.
            double a = i * M_PI / 10;
            vertices.push_back(Vertex(0.5 * cos(a), 0.5 * sin(a), i < near ? 0.5 : 4));
        }
        return vertices;
    };
    Clip(true, true);
    std::vector<VertexAttribute> inside = ring(0);
    Renderer.DrawPolygon3D(inside.data(), 20, 0, NULL);
    ASSERT_EQ(Buffer.FaceCount, 1u);
    EXPECT_EQ(Buffer.Faces[0].NumVertices, 20u) << "wholly inside: nothing to clip";

    std::vector<VertexAttribute> crossing = ring(2);
    Renderer.DrawPolygon3D(crossing.data(), 20, 0, NULL);
    // Two neighbouring corners are cut off and two points on the plane come in: 20 - 2 + 2 = 20.
    // The same count passed above because that ring needed no clipping.
    EXPECT_EQ(Buffer.FaceCount, 1u) << "clipped into 20 vertices: dropped";
    EXPECT_EQ(Buffer.VertexCount, 20u);
    // Clipped into 12: kept.
    std::vector<VertexAttribute> half = ring(10);
    Renderer.DrawPolygon3D(half.data(), 20, 0, NULL);
    ASSERT_EQ(Buffer.FaceCount, 2u);
    // Ten corners go and two come in: 20 - 10 + 2 = 12.
    EXPECT_EQ(Buffer.Faces[1].NumVertices, 12u);
}

// The matrix doubles x and then moves by (1, 2, 3): the first vertex (1, 0, 0) lands on (3, 2, 3),
// and the third, (0, 0, 1), on z = 4.
TEST_F(PolygonAdding, VerticesAreTransformedRowByRowAndFacesRecordTheCall) {
    Matrix4x4 model = Translation(1, 2, 3);
    model.Values[0] = 2; // x doubled
    Renderer.ModelMatrix = &model;
    Renderer.DrawMode = DrawMode_POLYGONS_SMOOTH;
    Renderer.FaceCullMode = FaceCull_Back;
    Renderer.CurrentColor = 0xFF808080;
    Graphics::SetBlendColor(1, 1, 1, 0.5f);
    Texture* texture = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2);

    VertexAttribute in[3] = {Vertex(1, 0, 0), Vertex(0, 1, 0), Vertex(0, 0, 1)};
    for (VertexAttribute& v : in) {
        // W is set to 7 only to show that the renderer writes 0 there instead of copying it.
        v.Normal = {0, F, 0, 7};
        v.UV = {F / 2, F / 4};
        v.Color = 0xFFFF0000;
    }
    Buffer.Vertices[1].UV = {123, 456}; // left from before
    // The UV flag is left out although the vertices carry UVs, so the values planted in the buffer
    // must be overwritten with 0, neither kept nor replaced by the given ones.
    Renderer.DrawPolygon3D(in, 3, PolygonRenderer::VertexFlag_NORMALS | PolygonRenderer::VertexFlag_COLORS, texture);
    ASSERT_EQ(Buffer.FaceCount, 1u);
    const VertexAttribute* out = Buffer.Vertices;
    EXPECT_EQ(out[0].Position.X, 3 * F);
    EXPECT_EQ(out[0].Position.Y, 2 * F);
    EXPECT_EQ(out[2].Position.Z, 4 * F);
    EXPECT_EQ(out[0].Position.W, F);
    EXPECT_EQ(out[0].Normal.Y, F) << "no normal matrix: the normal as given";
    EXPECT_EQ(out[0].Normal.W, 0);
    // Red 0xFF times 0x80 gives 0x80, green and blue give 0, and the alpha byte of the result is
    // 0.
    EXPECT_EQ(out[0].Color, 0x800000u) << "the vertex colour times the renderer's";
    EXPECT_EQ(out[1].UV.X, 0) << "no UVs given: none";
    const FaceInfo& face = Buffer.Faces[0];
    EXPECT_EQ(face.DrawMode, (uint32)DrawMode_POLYGONS_SMOOTH);
    EXPECT_EQ(face.CullMode, FaceCull_Back);
    EXPECT_EQ(face.NumVertices, 3u);
    EXPECT_TRUE(face.UseMaterial);
    EXPECT_EQ(face.MaterialTexture, texture);
    // 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(face.Blend.Opacity, 127);

    // Without colours the renderer's colour, with UVs the given ones.
    Renderer.DrawPolygon3D(in, 3, PolygonRenderer::VertexFlag_UVS, NULL);
    // The second draw starts at vertex 3. Its vertices are red, but without the colour flag that
    // is ignored, and without the normal flag the normal is 0.
    EXPECT_EQ(Buffer.Vertices[3].Color, 0xFF808080u);
    EXPECT_EQ(Buffer.Vertices[3].UV.X, F / 2);
    EXPECT_EQ(Buffer.Vertices[3].Normal.Y, 0);
    EXPECT_FALSE(Buffer.Faces[1].UseMaterial);
    // Face 0 still holds this pointer, so the faces must not be used for drawing after this.
    texture->Dispose();
    Memory::Free(texture);
}

// ---------------------------------------------------------------------------
// Tile layers

class LayerAdding : public PolygonAdding {
protected:
    // The sheet is 64 wide with four 16-pixel tiles in a row, so tile t covers u from t/4 to (t +
    // 1)/4. Tile 3 is the empty one and the layer is filled with 0, 1 and 2 only, so every cell
    // draws until a test changes it.
    void SetUp() override {
        PolygonAdding::SetUp();
        Sheet = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 64, 16);
        Sprite.Spritesheets.push_back(Sheet);
        Sprite.Animations.resize(1);
        for (int t = 0; t < 4; t++) {
            AnimFrame frame;
            frame.X = t * 16;
            frame.Width = frame.Height = 16;
            Sprite.Animations[0].Frames.push_back(frame);
        }
        Scene::TileSpriteInfos.assign(4, TileSpriteInfo());
        for (int t = 0; t < 4; t++) {
            Scene::TileSpriteInfos[t].Sprite = &Sprite;
            Scene::TileSpriteInfos[t].FrameIndex = t;
        }
        Scene::TileWidth = Scene::TileHeight = 16;
        Scene::EmptyTile = 3;
        Layer = SceneLayer(3, 2);
        // Both rows read 0, 1, 2, since y * 3 vanishes modulo 3. Rows lie 1 << WidthInBits apart,
        // a power of two, so a cell must not be addressed with a stride of 3.
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 3; x++)
                Layer.Tiles[x + (y << Layer.WidthInBits)] = (uint32)(x + y * 3) % 3;
    }
    // The scene's tile table is static and points at this fixture's sprite, so it is emptied
    // before the fixture goes. The sprite lets go of the sheet before the sheet is freed.
    void TearDown() override {
        Layer.Dispose();
        Sprite.Spritesheets.clear();
        Sprite.Animations.clear();
        Scene::TileSpriteInfos.clear();
        Scene::EmptyTile = 0;
        Sheet->Dispose();
        Memory::Free(Sheet);
        PolygonAdding::TearDown();
    }
    Texture* Sheet = NULL;
    ISprite Sprite;
    SceneLayer Layer;
};

TEST_F(LayerAdding, EachTileIsAQuadInTheXZPlaneAndEmptyTilesAddNothing) {
    Layer.Tiles[1 + (1 << Layer.WidthInBits)] = 3; // the empty tile
    // The flip bit is added to the tile number, which stays 2.
    Layer.Tiles[2] |= TILE_FLIPX_MASK;
    Renderer.DrawSceneLayer3D(&Layer, 0, 0, 3, 2);
    // Six cells less the empty one make five quads of four vertices each.
    EXPECT_EQ(Buffer.VertexCount, 20u);
    ASSERT_EQ(Buffer.FaceCount, 5u);
    const VertexAttribute* v = Buffer.Vertices;
    // The second tile of the first row: columns 16 to 32, rows 0 to 16.
    EXPECT_EQ(v[4].Position.X, 16 * F);
    // Quads follow in row order, so column 1 of the first row starts at vertex 4; vertex 6 is the
    // corner opposite. Layer rows run along z, and y stays 0.
    EXPECT_EQ(v[6].Position.X, 32 * F);
    EXPECT_EQ(v[6].Position.Z, 16 * F);
    EXPECT_EQ(v[6].Position.Y, 0);
    // Tile 1 spans u 0.25 to 0.5 of the sheet; tile 2 is flipped.
    EXPECT_EQ(v[4].UV.X, F / 4);
    EXPECT_EQ(v[5].UV.X, F / 2);
    // Tile 2 covers u 0.5 to 0.75; flipped, its first corner takes 0.75.
    EXPECT_EQ(v[8].UV.X, 3 * F / 4) << "flipped: left and right exchanged";
    EXPECT_EQ(v[9].UV.X, F / 2);
    EXPECT_EQ(Buffer.Faces[0].MaterialTexture, Sheet);
    EXPECT_EQ(Buffer.Faces[4].NumVertices, 4u);
}

// The end column and row are exclusive. From (2, 1) to (9, 9) only the last cell is left, while a
// start at column 3 is already past the layer.
TEST_F(LayerAdding, RectanglesAreCutToTheLayer) {
    struct Case {
        int sx, sy, ex, ey;
        uint32 faces;
    } cases[] = {
        {-5, -5, 50, 50, 6},
        {2, 1, 9, 9, 1},
        {3, 0, 9, 2, 0},
        {-9, -9, -1, -1, 0},
        {2, 2, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Cleared so that the counts belong to this case alone.
        Buffer.Clear();
        Renderer.DrawSceneLayer3D(&Layer, c.sx, c.sy, c.ex, c.ey);
        EXPECT_EQ(Buffer.FaceCount, c.faces) << c.sx << "," << c.sy << " to " << c.ex << "," << c.ey;
        EXPECT_EQ(Buffer.VertexCount, c.faces * 4);
    }
}

// ---------------------------------------------------------------------------
// Models and stored buffers

TEST_F(PolygonAdding, ModelsDrawOnlyAnimationsTheyHave) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    // Null entries make the list longer while index 7 still lies beyond it.
    model->Animations.push_back(NULL);
    model->Animations.push_back(NULL);
    Renderer.DrawModel(model.get(), 7, 0);
    EXPECT_EQ(Buffer.FaceCount, 0u);
    model->Animations.resize(1);
    Renderer.DrawModel(model.get(), 0, 0);
    EXPECT_EQ(Buffer.FaceCount, 1u);

    // A model without animations draws whatever the animation asked.
    for (ModelAnim* animation : model->Animations)
        delete animation;
    // The list holds plain pointers, so the loop above deletes the animations first; clearing
    // alone would leak them.
    model->Animations.clear();
    Renderer.DrawModel(model.get(), 7, 0);
    EXPECT_EQ(Buffer.FaceCount, 2u);
    // An armature it has not got draws nothing.
    Renderer.DrawModelSkinned(model.get(), 0);
    EXPECT_EQ(Buffer.FaceCount, 2u);
}

TEST_F(PolygonAdding, StoredBuffersAreCopiedFaceByFaceWithTheBlendOfTheMoment) {
    // Two hundred point faces: more faces than the face array holds by
    // vertex count.
    VertexBuffer source(4);
    PolygonRenderer filler;
    filler.VertexBuf = &source;
    // Full opacity here and a quarter later, so that the check at the end can tell the source's
    // blend from the current one.
    Graphics::SetBlendColor(1, 1, 1, 1);
    for (int i = 0; i < 200; i++) {
        VertexAttribute point = Vertex(i, 0, 4);
        filler.DrawPolygon3D(&point, 1, 0, NULL);
    }
    Texture* texture = Texture::New(SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 2, 2);
    // Only face 5 gets a texture; its neighbour shows that materials stay with their own face.
    source.Faces[5].SetMaterial(texture);
    ASSERT_EQ(source.FaceCount, 200u);

    Scene3D scene;
    VertexBuffer destination(8);
    scene.Buffer = &destination;
    Matrix4x4 model = Translation(0, 0, 1);
    Renderer.Scene = &scene;
    // VertexBuf is now what is read, and the output goes to the scene's buffer, the reverse of the
    // fixture's setup.
    Renderer.VertexBuf = &source;
    Renderer.ModelMatrix = &model;
    Renderer.DrawMode = DrawMode_POINTS;
    Graphics::SetBlendColor(1, 1, 1, 0.25f);
    Renderer.DrawVertexBuffer();
    ASSERT_EQ(destination.FaceCount, 200u);
    EXPECT_EQ(destination.VertexCount, 200u);
    EXPECT_EQ(destination.Vertices[199].Position.X, 199 * F);
    EXPECT_EQ(destination.Vertices[199].Position.Z, 5 * F);
    EXPECT_EQ(destination.Faces[5].MaterialTexture, texture);
    EXPECT_FALSE(destination.Faces[6].UseMaterial);
    EXPECT_EQ(destination.Faces[0].DrawMode, (uint32)DrawMode_POINTS);
    // 0.25 * 255 = 63.75, cut to 63; the source's blend would give 255.
    EXPECT_EQ(destination.Faces[0].Blend.Opacity, 63) << "the blend of the copy, not of the source";
    // The destination is declared after the scene and so destroyed before it; the scene must not
    // be left pointing at it.
    scene.Buffer = NULL;
    texture->Dispose();
    Memory::Free(texture);
}

} // namespace
