// The software 3D path under hostile input: every input is a list of
// calls (scene settings and binding, polygons of up to 20 vertices with
// any coordinates and matrices, tile-layer rectangles, copies of a stored
// buffer, faces whose vertex counts run past the buffer, and scene draws
// in every draw mode), into a small target whose neighbours the address
// sanitizer watches. Whatever a scene holds, drawing it must stay inside
// its buffers and leave it as it was.

#include "FuzzBytes.h"
#include "FuzzCheck.h"
#include "SoftwareFuzzWorld.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Scene/View.h>

#include <cstring>
#include <vector>

namespace {

// Each pass of the loop reads one byte to pick an operation and further bytes for its arguments.
// The settings, polygon and copy operations fill scene 0, and the draw operation renders it into
// the small target. The world is built at the first input and kept, so the scene, the stored
// buffer and the bindings are put in a known state before the loop starts. Order matters within an
// input: a draw sees what the operations before it left behind.
typedef FuzzBytes Bytes;

// Engine globals hold pointers into this object: the current view, and the sprite of each tile. It
// must therefore stay at one address for as long as drawing goes on.
struct World : SoftwareFuzzWorld {
    ISprite Sprite;
    View FuzzView;
    SceneLayer Layer;
    VertexBuffer* Stored;

    World() {
        Sprite.Spritesheets.push_back(Sheet);
        Sprite.Animations.resize(1);
        Sprite.Animations[0].Frames.resize(2);
        Sprite.Animations[0].Frames[1].Width = 200; // past the sheet
        FuzzView.Width = 40;
        FuzzView.Height = 30;
        FuzzView.DrawTarget = Target;
        Graphics::CurrentView = &FuzzView;

        Scene::TileWidth = Scene::TileHeight = 16;
        Scene::EmptyTile = 1;
        Scene::TileSpriteInfos.assign(3, TileSpriteInfo());
        for (TileSpriteInfo& info : Scene::TileSpriteInfos)
            info.Sprite = &Sprite;
        // Tile 2 takes frame 1, the one wider than its sheet, so a layer cell that names tile 2
        // asks for texels beyond the sheet's edge.
        Scene::TileSpriteInfos[2].FrameIndex = 1;
        Layer = SceneLayer(3, 2);

        Graphics::InitScene3D(0, 8);
        Stored = new VertexBuffer(4);
        Graphics::VertexBuffers.push_back(Stored);
    }
};

World& TheWorld() {
    // Built once, because the constructor also appends to the global buffer list; a second run
    // would add another stored buffer. Being a pointer, it is not destroyed at exit.
    static World* world = new World();
    return *world;
}

// Starts from identity and overwrites up to four cells. The bound is read afresh at each test: a
// byte of 7 gives 2, so cell 0 of the loop is done, and a following 5 gives 0, which ends it.
Matrix4x4 RandomMatrix(Bytes& in) {
    Matrix4x4 m;
    Matrix4x4::Identity(&m);
    for (int i = 0; i < in.Byte() % 5; i++)
        m.Values[in.Byte() % 16] = in.Float();
    return m;
}

void RandomScene(Scene3D& scene, Bytes& in) {
    // The full 32 bits are kept, so mode flags occur in combinations that no caller would choose.
    scene.DrawMode = (uint32)in.Int();
    scene.FaceCullMode = in.Byte() % 4;
    scene.FOV = in.Float();
    scene.NearClippingPlane = in.Float();
    scene.FarClippingPlane = in.Float();
    scene.ClipPolygons = in.Byte() & 1;
    scene.SetAmbientLighting(in.Float(), in.Float(), in.Float());
    scene.SetDiffuseLighting(in.Float(), in.Float(), in.Float());
    scene.SetSpecularLighting(in.Float(), in.Float(), in.Float());
    scene.SetFogEquation((FogEquation)(in.Byte() % 2));
    scene.SetFogStart(in.Float());
    scene.SetFogEnd(in.Float());
    scene.SetFogDensity(in.Float());
    scene.SetFogSmoothness(in.Float());
    scene.SetFogColor(in.Float(), in.Float(), in.Float());
    if (in.Byte() & 1) {
        Matrix4x4 m = RandomMatrix(in);
        scene.SetCustomProjectionMatrix(&m);
    }
    else {
        scene.SetCustomProjectionMatrix(NULL);
    }
}

// What a scene draw must leave as it was.
struct Snapshot {
    uint32 Vertices, Faces;
    std::vector<uint32> Colors, Modes;
    // The face loop also stops at the capacity, so a count beyond it cannot make the snapshot
    // itself read outside the array. The count is still compared as it stands. Positions and
    // normals are not recorded.
    explicit Snapshot(VertexBuffer* b) : Vertices(b->VertexCount), Faces(b->FaceCount) {
        for (uint32 i = 0; i < b->VertexCount; i++)
            Colors.push_back(b->Vertices[i].Color);
        for (uint32 i = 0; i < b->FaceCount && i < b->FaceCapacity; i++)
            Modes.push_back(b->Faces[i].DrawMode);
    }
    bool operator==(const Snapshot& o) const {
        return Vertices == o.Vertices && Faces == o.Faces && Colors == o.Colors && Modes == o.Modes;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    Bytes in = {data, size};
    Scene3D& scene = Graphics::Scene3Ds[0];
    Graphics::ClearScene3D(0);
    world.Stored->Clear();
    Graphics::CurrentScene3D = 0;
    // With no vertex buffer bound and scene 0 current, polygons go into the scene until case 5
    // binds the stored buffer.
    Graphics::CurrentVertexBuffer = Graphics::NO_BINDING;
    int ops = 0;
    // The limit bounds the time for one input, since each polygon adds to what later draws must
    // process. A step uses at least its selector byte, so short inputs end sooner.
    while (in.Size && ops++ < 64) {
        switch (in.Byte() % 10) {
        case 0:
            RandomScene(scene, in);
            Graphics::BindScene3D(0);
            break;
        case 1: {
            VertexAttribute vertices[20];
            // Gives 0 to 20, which the array just holds: a byte of 41 leaves 20. Zero vertices is
            // passed on as well.
            int count = in.Byte() % 21;
            for (int i = 0; i < count; i++) {
                // A braced list is evaluated left to right, so these reads take their bytes in the
                // written order.
                vertices[i].Position = {in.Fixed(), in.Fixed(), in.Fixed(), in.Fixed()};
                vertices[i].Normal = {in.Fixed(), in.Fixed(), in.Fixed(), 0};
                vertices[i].UV = {in.Fixed(), in.Fixed()};
                vertices[i].Color = (uint32)in.Int();
            }
            Matrix4x4 model = RandomMatrix(in), normal = RandomMatrix(in);
            // One flag covers both matrices: the call gets the pair or neither. They are read
            // before it, so it does not change how many bytes they use.
            bool matrices = in.Byte() & 1;
            Graphics::DrawPolygon3D(vertices, count, in.Byte() & 7, in.Byte() & 1 ? world.Sheet : NULL,
                matrices ? &model : NULL, matrices ? &normal : NULL);
            break;
        }
        case 2: {
            // A face that claims vertices the buffer may not have.
            VertexBuffer* buffer = scene.Buffer;
            // The count test also guards the remainder below, which would divide by zero for a
            // scene without faces.
            if (buffer && buffer->FaceCount)
                buffer->Faces[in.Byte() % buffer->FaceCount].NumVertices = (uint32)in.Int() % 40;
            break;
        }
        case 3: {
            // Taken before the draw, so that a count, vertex colour or face mode left altered
            // fails the comparison.
            Snapshot before(scene.Buffer);
            uint32 mode = (uint32)in.Int();
            Graphics::DrawScene3D(0, mode);
            FUZZ_CHECK(Snapshot(scene.Buffer) == before);
            break;
        }
        case 4:
            Graphics::ClearScene3D(0);
            break;
        case 5:
            // Into the stored buffer, then copied into the scene.
            Graphics::BindVertexBuffer(0);
            {
                VertexAttribute triangle[3] = {};
                for (VertexAttribute& v : triangle)
                    v.Position = {in.Fixed(), in.Fixed(), in.Fixed(), 0};
                Graphics::DrawPolygon3D(triangle, 3, 0, NULL, NULL, NULL);
            }
            // Unbinding must come before the copy and the next operations, or later polygons would
            // land in the stored buffer instead of the scene.
            Graphics::UnbindVertexBuffer();
            {
                Matrix4x4 model = RandomMatrix(in);
                // The index runs from 0 to 2 while the triangle went into buffer 0, so the call
                // does not always name the buffer just filled.
                Graphics::DrawVertexBuffer(in.Byte() % 3, &model, NULL);
            }
            break;
        case 6: {
            // The 3 by 2 layer has rows padded to 4 cells, so 4 * 2 = 8 cells can be written,
            // padding included.
            world.Layer.Tiles[in.Byte() % 8] = (uint32)in.Int();
            Matrix4x4 model = RandomMatrix(in);
            // The signed bytes let the rectangle begin before the layer, end beyond it or run
            // backwards.
            Graphics::DrawSceneLayer3D(&world.Layer, (int8)in.Byte(), (int8)in.Byte(), (int8)in.Byte(),
                (int8)in.Byte(), &model, NULL);
            break;
        }
        case 7:
            Graphics::TextureBlend = in.Byte() & 1;
            Graphics::UseTinting = in.Byte() & 1;
            Graphics::SetBlendColor(in.Float(), in.Float(), in.Float(), in.Float());
            Graphics::SetBlendMode(in.Byte() % 7);
            Graphics::PreferredPixelFormat = in.Byte() & 1 ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
            break;
        case 8:
            world.FuzzView.X = in.Float();
            world.FuzzView.Y = in.Float();
            world.FuzzView.Width = in.Float();
            world.FuzzView.Height = in.Float();
            break;
        default:
            // The comparison yields a real bool; a braced list does not accept an int there, as
            // that would be a narrowing conversion.
            Graphics::CurrentClip = {(in.Byte() & 1) != 0, in.Float(), in.Float(), in.Float(), in.Float()};
            break;
        }
    }
    return 0;
}
