// The software renderer under hostile drawing arguments: every input is a
// list of drawing calls (shapes, polygons, textures, sprites with frame
// rectangles off their sheet, tile layers with any scroll and scan lines)
// with coordinates, sizes, angles and states taken from the bytes, NaN and
// the float limits included, into a small target whose neighbours the
// address sanitizer watches.

#include "FuzzBytes.h"
#include "FuzzCheck.h"
#include "SoftwareFuzzWorld.h"

#include <Engine/Diagnostics/Log.h>
#include <Engine/Diagnostics/Memory.h>
#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Rendering/Software/PolygonRasterizer.h>
#include <Engine/Rendering/Software/SoftwareRenderer.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>

#include <cmath>
#include <cstring>

namespace {

// A byte picks one of twenty operations and the bytes after it supply the arguments, until the
// input is used up. Some operations draw at once; others change a frame, the layer, the scan
// lines, the fog or the transform, and those changes act on later draws of the same input. Before
// the first operation the shared world is reset. Results are not compared with anything: a failure
// shows as a crash or a sanitizer report.
typedef FuzzBytes Bytes;

// Globals and the sprite's animation point into this object (the view, the sprite, the name
// array), so it must not move or be destroyed while drawing can happen.
struct World : SoftwareFuzzWorld {
    ISprite Sprite;
    char Name[8] = "Fuzz";
    View FuzzView;
    SceneLayer Layer;
    float ViewWidth, ViewHeight;

    World() {
        Sprite.Spritesheets.push_back(Sheet);
        Sprite.Animations.resize(1);
        Sprite.Animations[0].Name = Name;
        Sprite.Animations[0].Frames.resize(4);
        Graphics::CurrentView = &FuzzView;
        FuzzView.DrawTarget = Target;
        // The engine's own view 0 and the fuzz view share one target, so a draw that goes by
        // either ends up in the same watched pixels.
        Scene::Views[0].DrawTarget = Target;
        Scene::ViewCurrent = 0;

        Scene::TileWidth = Scene::TileHeight = 16;
        Scene::TileCount = 2;
        Scene::EmptyTile = 1;
        Scene::TileSpriteInfos.assign(2, TileSpriteInfo());
        for (TileSpriteInfo& info : Scene::TileSpriteInfos)
            info.Sprite = &Sprite;
        // Tile 1 is also the empty tile here, and it has a frame of its own, so a layer that draws
        // it by mistake would have something to show.
        Scene::TileSpriteInfos[1].FrameIndex = 1;
        Layer = SceneLayer(3, 2);
        // Two zeroed entries make scroll indexes 0 and 1 real; the tests change only the second,
        // leaving the first as a plain reference.
        Layer.ScrollInfos = (ScrollingInfo*)Memory::Calloc(2, sizeof(ScrollingInfo));
        Layer.ScrollInfoCount = 2;
        // Saved because case 13 overwrites the view's size and the reset needs the starting values
        // back.
        ViewWidth = FuzzView.Width;
        ViewHeight = FuzzView.Height;
    }
};


// The signed casts give -128 to 127, so origins and sizes can be negative or reach past the sheet.
void RandomFrame(AnimFrame& frame, Bytes& in) {
    frame.X = (int8)in.Byte();
    frame.Y = (int8)in.Byte();
    frame.Width = (int8)in.Byte();
    frame.Height = (int8)in.Byte();
    frame.OffsetX = (int8)in.Byte();
    frame.OffsetY = (int8)in.Byte();
    // The cast binds before the remainder, so the result is -2 to 2: a byte of 254 is -2 and stays
    // -2, while 5 gives 2. Negative and too large sheet numbers are thus both tried.
    frame.SheetNumber = (int8)in.Byte() % 3;
}

// Serves two callers: case 0 with the input's bytes, and ResetWorld with an empty reader. A state
// added here is therefore reset between inputs too, while one set elsewhere needs its own line in
// ResetWorld.
void RandomState(Bytes& in) {
    Graphics::SetBlendMode(in.Byte() % 7);
    Graphics::SetBlendColor(in.Float(), in.Float(), in.Float(), in.Float());
    Graphics::SetTintEnabled(in.Byte() & 1);
    // Unlike the modes around it, this takes the whole byte, so values outside the known tint
    // modes get through.
    Graphics::SetTintMode(in.Byte());
    Graphics::SetTintColor(in.Float(), in.Float(), in.Float(), in.Float());
    SoftwareRenderer::SetFilter(in.Byte() % 4);
    SoftwareRenderer::SetDotMaskH(in.Byte() & 3);
    SoftwareRenderer::SetDotMaskV(in.Byte() & 3);
    SoftwareRenderer::SetDotMaskOffsetH(in.Int());
    Graphics::TextureBlend = in.Byte() & 1;
    Graphics::UsePalettes = in.Byte() & 1;
    Graphics::UsePaletteIndexLines = in.Byte() & 1;
    Graphics::SetStencilEnabled(in.Byte() & 1);
    Graphics::SetStencilTestFunc(in.Byte() % 9);
    Graphics::SetStencilPassFunc(in.Byte() % 9);
    SoftwareRenderer::UseSpriteDeform = in.Byte() & 1;
    // Only these 30 entries are ever written here, so the same loop is enough to reset them.
    for (int i = 0; i < 30; i++)
        SoftwareRenderer::SpriteDeformBuffer[i] = (int8)in.Byte();
    Graphics::CurrentClip = {(in.Byte() & 1) != 0, in.Float(), in.Float(), in.Float(), in.Float()};
}

// Every input starts from the same world, so a crash the fuzzer finds
// comes back when its input is run alone: the frames, the layer, the scan
// lines, the view, the states and the transform are put back as they were.
void ResetWorld(World& world) {
    // An empty reader hands out the same values on each read, which turns the random setters into
    // reset functions.
    Bytes none = {NULL, 0};
    RandomState(none);
    for (AnimFrame& frame : world.Sprite.Animations[0].Frames)
        RandomFrame(frame, none);
    SceneLayer& layer = world.Layer;
    layer.DrawBehavior = 0;
    layer.Flags = 0;
    layer.OffsetX = 0;
    layer.RelativeY = 0;
    layer.DeformSplitLine = 0;
    layer.DeformOffsetA = 0;
    layer.ScrollInfos[1].RelativeParallax = 0;
    // Must cover the same range that case 13 can write, or an index from one input would scroll
    // the next.
    for (int i = 0; i < 16 * layer.ScrollIndexCount; i++)
        layer.ScrollIndexes[i] = 0;
    // All eight cells, the padding column included, because case 13 can write any of them.
    for (int i = 0; i < 8; i++)
        layer.Tiles[i] = 0;
    layer.UsingCustomScanlineFunction = 0;
    world.FuzzView.X = world.FuzzView.Y = 0.0f;
    world.FuzzView.Width = world.ViewWidth;
    world.FuzzView.Height = world.ViewHeight;
    Scene::Frame = 0;
    Scene::ShowTileCollisionFlag = 0;
    for (int i = 0; i < 32; i++)
        SoftwareRenderer::TileScanLineBuffer[i] = TileScanLine();
    // The other fog settings need no reset: fog is turned on only in case 16, which sets every one
    // of them in the same step.
    PolygonRasterizer::SetDepthTest(false);
    PolygonRasterizer::SetUseDepthBuffer(false);
    PolygonRasterizer::SetUseFog(false);
    Matrix4x4::Identity(Graphics::ModelViewMatrix);
}

// Construction happens once, the reset on each call, so this must be called once per input, before
// any operation; a later call would wipe the state built so far.
World& TheWorld() {
    static World* world = new World();
    ResetWorld(*world);
    return *world;
}

Vector3 RandomPoint(Bytes& in) {
    return {(int64)in.Int(), (int64)in.Int(), (int64)in.Int()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    Bytes in = {data, size};
    ISprite* sprite = &world.Sprite;
    // There is no limit on operations, but each uses at least its selector byte, so the loop ends.
    // One that starts near the end still runs, with the reader's fixed values for whatever is
    // missing.
    while (in.Size) {
        switch (in.Byte() % 20) {
        case 0:
            RandomState(in);
            break;
        case 1:
            Graphics::StrokeLine(in.Float(), in.Float(), in.Float(), in.Float());
            break;
        case 2:
            Graphics::StrokeRectangle(in.Float(), in.Float(), in.Float(), in.Float());
            break;
        case 3:
            Graphics::FillRectangle(in.Float(), in.Float(), in.Float(), in.Float());
            break;
        case 4:
            Graphics::StrokeCircle(in.Float(), in.Float(), in.Float(), in.Float());
            break;
        case 5:
            Graphics::FillCircle(in.Float(), in.Float(), in.Float());
            break;
        case 6:
            Graphics::FillTriangle(in.Float(), in.Float(), in.Float(), in.Float(), in.Float(), in.Float());
            break;
        case 7:
            SoftwareRenderer::FillQuadBlend(in.Float(), in.Float(), in.Float(), in.Float(), in.Float(), in.Float(),
                in.Float(), in.Float(), in.Int(), in.Int(), in.Int(), in.Int());
            break;
        case 8:
            SoftwareRenderer::DrawQuadTextured(world.Sheet, in.Float(), in.Float(), in.Float(), in.Float(),
                in.Float(), in.Float(), in.Float(), in.Float(), in.Int(), in.Int(), in.Int(), in.Int(), in.Float(),
                in.Float(), in.Float(), in.Float(), in.Float(), in.Float(), in.Float(), in.Float());
            break;
        case 9:
            Graphics::DrawTexture(world.Sheet, in.Float(), in.Float(), in.Float(), in.Float(), in.Float(),
                in.Float(), in.Float(), in.Float());
            break;
        // The frame stays changed for later operations. Tiles use the same sprite, so editing
        // frame 1, for example, also alters how tile 1 is drawn.
        case 10: {
            AnimFrame& frame = sprite->Animations[0].Frames[in.Byte() % 4];
            RandomFrame(frame, in);
            break;
        }
        case 11:
            // The animation and frame numbers are kept valid here; the hostile part is the frame's
            // rectangle, the scales and the rotation.
            Graphics::DrawSprite(sprite, 0, in.Byte() % 4, (int8)in.Byte(), (int8)in.Byte(), in.Byte() & 1,
                in.Byte() & 1, in.Float(), in.Float(), in.Float(), (uint32)in.Int());
            break;
        case 12:
            Graphics::DrawSpritePart(sprite, 0, in.Byte() % 4, (int8)in.Byte(), (int8)in.Byte(), (int8)in.Byte(),
                (int8)in.Byte(), (int8)in.Byte(), (int8)in.Byte(), in.Byte() & 1, in.Byte() & 1, in.Float(),
                in.Float(), in.Float(), (uint32)in.Int());
            break;
        case 13: {
            SceneLayer& layer = world.Layer;
            layer.DrawBehavior = in.Byte() % 4;
            layer.Flags = in.Byte() & 7;
            layer.OffsetX = in.Int();
            // Cut to 16 bits, which holds it between -32768 and 32767, while the horizontal offset
            // takes the full int range.
            layer.RelativeY = (int16)in.Int();
            layer.DeformSplitLine = (int8)in.Byte();
            layer.DeformOffsetA = in.Int();
            layer.ScrollInfos[1].RelativeParallax = in.Int();
            // The position is kept inside the table, but the value may be up to 255 although only
            // two scroll infos exist. One index and one cell change per pass and earlier ones
            // stay, so a layer builds up over several passes.
            layer.ScrollIndexes[in.Byte() % (16 * layer.ScrollIndexCount)] = in.Byte();
            layer.Tiles[in.Byte() % 8] = (uint32)in.Int();
            layer.UsingCustomScanlineFunction = in.Byte() & 1;
            world.FuzzView.X = in.Float();
            world.FuzzView.Y = in.Float();
            world.FuzzView.Width = in.Float();
            world.FuzzView.Height = in.Float();
            Scene::Frame = in.Int();
            Scene::ShowTileCollisionFlag = in.Byte() % 4;
            Graphics::DrawSceneLayer(&layer, &world.FuzzView, 0, true);
            break;
        }
        case 14: {
            TileScanLine& line = SoftwareRenderer::TileScanLineBuffer[in.Byte() % 32];
            // Widened before multiplying: 2147483647 * 256 is 549755813632, which would overflow
            // an int.
            line.SrcX = (int64)in.Int() * 256;
            line.SrcY = (int64)in.Int() * 256;
            line.DeltaX = in.Int();
            line.DeltaY = in.Int();
            line.Opacity = in.Byte();
            // Signed, so a tile limit can be zero or negative as well as positive; 255 becomes -1.
            line.MaxHorizontalTiles = (int8)in.Byte();
            line.MaxVerticalTiles = (int8)in.Byte();
            break;
        }
        case 15: {
            // Four points, texture coordinates and colours are read whatever the count turns out
            // to be, so the count byte sits at the same place in the input.
            Vector3 points[4] = {RandomPoint(in), RandomPoint(in), RandomPoint(in), RandomPoint(in)};
            Vector2 uvs[4] = {{in.Int(), in.Int()}, {in.Int(), in.Int()}, {in.Int(), in.Int()}, {in.Int(), in.Int()}};
            int colors[4] = {in.Int(), in.Int(), in.Int(), in.Int()};
            BlendState state = SoftwareRenderer::GetBlendState();
            // When the blend state rules out drawing, the case ends before reading the count and
            // the kind, and those bytes become the next operations.
            if (!SoftwareRenderer::AlterBlendState(state))
                break;
            // From 1 to 4, so single points and lines reach the rasterizer as well as triangles
            // and quads: a byte of 7 gives 4.
            int count = 1 + in.Byte() % 4;
            // The plain forms take one colour for the whole polygon, the Blend forms the array
            // with one per point. Calling the rasterizer directly skips the checks and transforms
            // that the Graphics calls might apply.
            switch (in.Byte() % 8) {
            case 0:
                PolygonRasterizer::DrawShaded(points, colors[0], count, state);
                break;
            case 1:
                PolygonRasterizer::DrawBlendShaded(points, colors, count, state);
                break;
            case 2:
                PolygonRasterizer::DrawDepth(points, colors[0], count, state);
                break;
            case 3:
                PolygonRasterizer::DrawBlendDepth(points, colors, count, state);
                break;
            case 4:
                PolygonRasterizer::DrawAffine(world.Sheet, points, uvs, colors[0], count, state);
                break;
            case 5:
                PolygonRasterizer::DrawBlendAffine(world.Sheet, points, uvs, colors, count, state);
                break;
            case 6:
                PolygonRasterizer::DrawPerspective(world.Sheet, points, uvs, colors[0], count, state);
                break;
            default:
                PolygonRasterizer::DrawBlendPerspective(world.Sheet, points, uvs, colors, count, state);
                break;
            }
            break;
        }
        case 16:
            // These stay in force for the polygons of later passes, until this case comes up again
            // or the next input resets them.
            PolygonRasterizer::SetDepthTest(in.Byte() & 1);
            PolygonRasterizer::SetUseDepthBuffer(in.Byte() & 1);
            PolygonRasterizer::SetUseFog(in.Byte() & 1);
            PolygonRasterizer::SetFogEquation(in.Byte() & 1);
            PolygonRasterizer::SetFogStart(in.Float());
            PolygonRasterizer::SetFogEnd(in.Float());
            PolygonRasterizer::SetFogDensity(in.Float());
            PolygonRasterizer::SetFogSmoothness(in.Float());
            break;
        case 17:
            Graphics::Translate(in.Float(), in.Float(), 0);
            break;
        case 18:
            // Undoes the translations of case 17, so one input can draw both far off and back at
            // the origin.
            Matrix4x4::Identity(Graphics::ModelViewMatrix);
            break;
        // Only 19 arrives here, since 0 to 18 have their own cases.
        default:
            Graphics::Clear();
            break;
        }
    }
    return 0;
}
