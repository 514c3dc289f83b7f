// The 3D scenes shared by the software and OpenGL tests, and the frame
// comparisons between back ends.

#include "Scenes3D.h"

#include "Models/ModelTestUtils.h"

#include <Engine/Graphics.h>
#include <Engine/Rendering/3D.h>
#include <Engine/Rendering/PolygonRenderer.h>
#include <Engine/ResourceTypes/IModel.h>

#include <cmath>
#include <cstdio>

namespace Scenes3D {

// Only the upper 3 x 3 part is written; the fourth row and column stay those of the identity, so
// the result moves nothing and serves for normals as well as for points.
Matrix4x4 Rotation(float yaw, float pitch) {
    float cy = cosf(yaw), sy = sinf(yaw), cp = cosf(pitch), sp = sinf(pitch);
    // Rows of Rx(pitch) x Ry(yaw): yaw turns x toward z, pitch y toward -z.
    const float rows[3][3] = {
        {cy, 0.0f, sy},
        {sp * sy, cp, -sp * cy},
        {-cp * sy, sp, cp * cy},
    };
    Matrix4x4 m;
    Matrix4x4::Identity(&m);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m.Values[4 * r + c] = rows[r][c];
    return m;
}

// A point p lands at scale x R p + (x, y, z): the scale touches only the 3 x 3 part, so the move
// is in unscaled units.
Matrix4x4 Transform(float yaw, float pitch, float x, float y, float z, float scale) {
    Matrix4x4 m = Rotation(yaw, pitch);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            m.Values[4 * r + c] *= scale;
    // Elements 3, 7 and 11 end the first three rows, which is where the row-by-row reading keeps
    // the move.
    m.Values[3] = x;
    m.Values[7] = y;
    m.Values[11] = z;
    return m;
}

// To 16.16 fixed point, rounded to the nearest step rather than cut off: 0.5 gives 32768 and -1
// gives -65536.
static int64 Fixed(float value) {
    return (int64)lroundf(value * 65536.0f);
}

// Both matrices may be NULL, as DrawCubeFromAMovedCamera passes them; the corners are then handed
// over without a model transform.
void AddCube(float half, const uint32 colors[6], Matrix4x4* model, Matrix4x4* normal) {
    // Outward normal and the "up" of each face as seen from outside; its
    // "right" is normal x up, which with y up and z away from the camera
    // runs to the viewer's right.
    const float faces[6][2][3] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, 0, 1}},
        {{0, 0, 1}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}},
    };
    for (int f = 0; f < 6; f++) {
        const float* n = faces[f][0];
        const float* v = faces[f][1];
        // The cross product of two perpendicular unit axes is a unit axis too, so each corner
        // coordinate below is plus or minus half. For +x, u is (0, 0, 1), and the top left corner
        // at half 1 is (1, 1, -1).
        float u[3] = {n[1] * v[2] - n[2] * v[1], n[2] * v[0] - n[0] * v[2], n[0] * v[1] - n[1] * v[0]};
        // Top left, top right, bottom right, bottom left: clockwise.
        const float signs[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        VertexAttribute corners[4];
        for (int i = 0; i < 4; i++) {
            float p[3];
            for (int k = 0; k < 3; k++)
                p[k] = half * (n[k] + signs[i][0] * u[k] + signs[i][1] * v[k]);
            corners[i] = VertexAttribute();
            // The fourth component is 1.0 in 16.16 for the position, a point, and 0 for the
            // normal, a direction.
            corners[i].Position = {Fixed(p[0]), Fixed(p[1]), Fixed(p[2]), 0x10000};
            // All four corners share the face's normal, so no shading runs round the cube's edges.
            corners[i].Normal = {Fixed(n[0]), Fixed(n[1]), Fixed(n[2]), 0};
            corners[i].Color = colors[f];
        }
        Graphics::DrawPolygon3D(corners, 4, PolygonRenderer::VertexFlag_NORMALS | PolygonRenderer::VertexFlag_COLORS,
            NULL, model, normal);
    }
}

// The scene's settings back to a known start, its buffer emptied.
static Scene3D& Prepare(int index) {
    // The scene is the global one itself, so what callers set through the returned reference takes
    // effect in the draw. Fog settings are not reset here.
    Scene3D& scene = Graphics::Scene3Ds[index];
    scene.DrawMode = 0;
    scene.FaceCullMode = FaceCull_None;
    scene.SetAmbientLighting(0, 0, 0);
    scene.SetDiffuseLighting(0, 0, 0);
    scene.SetSpecularLighting(0, 0, 0);
    Matrix4x4::Identity(&scene.ViewMatrix);
    // The blend colour belongs to the front end, not to the scene, so an earlier tint would
    // otherwise carry over.
    Graphics::SetBlendColor(1, 1, 1, 1);
    Graphics::ClearScene3D(index);
    return scene;
}

// Adds and draws in one go, so callers must finish their scene settings first.
static void DrawCube(Scene3D& scene, int index) {
    const uint32 colors[6] = {0xFFE04020, 0xFF20E040, 0xFF4080FF, 0xFFFFFF40, 0xFFFF40FF, 0xFF40FFFF};
    // At depth 4 a corner, at most 1.74 from the cube's centre, stays in front of the camera
    // whatever the rotation.
    Matrix4x4 model = Transform(0.6f, -0.5f, 0.0f, 0.0f, 4.0f);
    Matrix4x4 normal = Rotation(0.6f, -0.5f);
    AddCube(1.0f, colors, &model, &normal);
    Graphics::DrawScene3D(index, 0);
}

void DrawLitCube(int index) {
    Scene3D& scene = Prepare(index);
    scene.DrawMode = DrawMode_POLYGONS_FLAT;
    scene.FaceCullMode = FaceCull_Back;
    scene.SetAmbientLighting(0.3f, 0.3f, 0.3f);
    scene.SetDiffuseLighting(1.0f, 1.0f, 1.0f);
    DrawCube(scene, index);
}

void DrawCulledCube(int index, int cullMode) {
    Scene3D& scene = Prepare(index);
    scene.FaceCullMode = cullMode;
    DrawCube(scene, index);
}

// With distances 0, 0 and 4 the view matrix equals the model matrix in DrawCube.
void DrawCubeFromAMovedCamera(int index, float right, float up, float away) {
    Scene3D& scene = Prepare(index);
    scene.FaceCullMode = FaceCull_Back;
    // Turned as well as moved, so that a view matrix read in other
    // directions than the model's turns the cube another way too.
    scene.ViewMatrix = Transform(0.6f, -0.5f, right, up, away);
    const uint32 colors[6] = {0xFFE04020, 0xFF20E040, 0xFF4080FF, 0xFFFFFF40, 0xFFFF40FF, 0xFF40FFFF};
    AddCube(1.0f, colors, NULL, NULL);
    Graphics::DrawScene3D(index, 0);
}

void DrawFoggedQuads(int index) {
    Scene3D& scene = Prepare(index);
    // Prepare leaves fog alone, so everything the fog needs is set here.
    scene.SetFogEquation(FogEquation_Linear);
    scene.SetFogStart(0.0f);
    scene.SetFogEnd(1.0f);
    scene.SetFogSmoothness(1.0f);
    scene.SetFogColor(0.75f, 0.75f, 0.75f);
    // Side by side on screen, each farther than the last: a column c at
    // depth z is x = (c - 48) z / 72, a row r is y = (36 - r) z / 72.
    const float depths[4] = {240, 400, 800, 1600};
    const uint32 colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < 4; i++) {
        float z = depths[i];
        // Sizes grow with z to cancel the projection: every quad covers 24 columns and rows 12 to
        // 60. For i = 1, z = 400, left is -24 x 400 / 72 = -133.3, which projects back to column
        // 24.
        float left = (24.0f * i - 48.0f) * z / 72.0f, right = (24.0f * (i + 1) - 48.0f) * z / 72.0f;
        float top = 24.0f * z / 72.0f, bottom = -24.0f * z / 72.0f;
        const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        VertexAttribute quad[4];
        for (int k = 0; k < 4; k++) {
            quad[k] = VertexAttribute();
            quad[k].Position = {Fixed(corners[k][0]), Fixed(corners[k][1]), Fixed(z), 0x10000};
            quad[k].Color = colors[i];
        }
        Graphics::DrawPolygon3D(quad, 4, PolygonRenderer::VertexFlag_COLORS, NULL, NULL, NULL);
    }
    // The quads do not overlap on screen, so neither depth testing nor drawing order matters.
    Graphics::DrawScene3D(index, DrawMode_FOG);
}

void DrawTexturedModel(int index, IModel* model, float yaw) {
    Scene3D& scene = Prepare(index);
    scene.DrawMode = DrawMode_TEXTURED;
    Matrix4x4 matrix = Transform(yaw, -0.45f, 0.0f, 0.0f, 2.0f);
    Matrix4x4 normal = Rotation(yaw, -0.45f);
    Graphics::DrawModel(model, 0, 0, &matrix, &normal);
    // Prepare turned culling off, so the depth test is what hides the model's far side.
    Graphics::DrawScene3D(index, DrawMode_DEPTH_TEST);
}

void DrawSkinnedModel(int index, IModel* model, uint32 frame) {
    Prepare(index);
    // Must follow Prepare, which sets the blend colour back to white.
    Graphics::SetBlendColor(1.0f, 0.5f, 0.0f, 1.0f);
    // The model stands about two units tall from its origin.
    Matrix4x4 matrix = Transform(0.3f, 0.0f, -0.5f, -1.0f, 3.0f);
    Graphics::DrawModel(model, 0, frame, &matrix, NULL);
    Graphics::DrawScene3D(index, DrawMode_DEPTH_TEST);
    // Restored so that later drawing is not tinted orange.
    Graphics::SetBlendColor(1, 1, 1, 1);
}

// ---------------------------------------------------------------------------
// Models

TestModels::~TestModels() {
    Clear();
}

// The first call builds the directory and later ones reuse it. The pointer stays owned by Models
// and is valid until Clear.
IModel* TestModels::Load(const std::string& path) {
    if (!Dir) {
        char saved[4096];
        if (!getcwd(saved, sizeof saved))
            return NULL;
        // Kept before the move below, since Clear returns here.
        Saved = saved;
        Dir.reset(new TempDir());
        EXPECT_EQ(chdir(Dir->Path.c_str()), 0);
        // A relative path, so it has to come after the chdir.
        mkdir("Resources", 0777);
        EXPECT_EQ(symlink((TestDataDir() + "/models").c_str(), "Resources/t"), 0);
    }
    bool loaded = false;
    // The entry is kept even if loading fails, and Clear drops it with the rest.
    Models.push_back(LoadResource(("t/" + path).c_str(), &loaded));
    EXPECT_TRUE(loaded) << path;
    return loaded ? Models.back().get() : NULL;
}

// A second call, such as the destructor's after an explicit one, finds nothing left to do. A Load
// after it sets up a new directory.
void TestModels::Clear() {
    Models.clear();
    if (!Dir)
        return;
    ResourceManager::Dispose();
    // Leave the directory before its TempDir goes.
    EXPECT_EQ(chdir(Saved.c_str()), 0);
    Dir.reset();
}

// ---------------------------------------------------------------------------
// Comparisons

static bool IsDrawn(uint32 pixel) {
    // Alpha is ignored, so only a pixel of exactly the background's magenta counts as undrawn; the
    // cube's 0xFFFF40FF face still counts as drawn.
    return (pixel & 0xFFFFFF) != (Background & 0xFFFFFF);
}

int CountDrawn(const ARGBImage& frame) {
    int count = 0;
    for (uint32 pixel : frame.Pixels)
        count += IsDrawn(pixel);
    return count;
}

int SilhouetteDifference(const ARGBImage& a, const ARGBImage& b) {
    int count = 0;
    // Pixels pair up by index, so the frames must have the same width for a pair to be one place.
    for (size_t i = 0; i < a.Pixels.size() && i < b.Pixels.size(); i++)
        count += IsDrawn(a.Pixels[i]) != IsDrawn(b.Pixels[i]);
    return count;
}

// The limit is inclusive and alpha is not compared: 0x80 and 0x84 agree at tolerance 4 but not at
// 3.
static bool ColoursWithin(uint32 a, uint32 b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

// The drawn pixels of a that no pixel of b within one row and column
// matches.
static int Unmatched(const ARGBImage& a, const ARGBImage& b, int tolerance) {
    int count = 0;
    for (int y = 0; y < a.Height; y++) {
        for (int x = 0; x < a.Width; x++) {
            uint32 pixel = a.Pixels[(size_t)y * a.Width + x];
            if (!IsDrawn(pixel))
                continue;
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; dy++) {
                for (int dx = -1; dx <= 1 && !matched; dx++) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= b.Width || ny >= b.Height)
                        continue;
                    uint32 other = b.Pixels[(size_t)ny * b.Width + nx];
                    // The neighbour must be drawn, or a colour close to magenta could match bare
                    // background.
                    matched = IsDrawn(other) && ColoursWithin(pixel, other, tolerance);
                }
            }
            count += !matched;
        }
    }
    return count;
}

int ColourDifference(const ARGBImage& a, const ARGBImage& b, int tolerance) {
    // Frames of different sizes count as differing in every pixel of a.
    if (a.Width != b.Width || a.Height != b.Height)
        return a.Width * a.Height;
    // Both directions are needed: an empty a has nothing unmatched, while the reverse pass counts
    // all that b drew. The larger count is taken, so a pixel wrong in both frames is not counted
    // twice.
    return std::max(Unmatched(a, b, tolerance), Unmatched(b, a, tolerance));
}

std::string Bounds(const ARGBImage& frame) {
    // The corners start crossed, so the first drawn pixel sets all four. An empty 96 x 72 frame
    // keeps them and reads "-96x-72 at (96, 72)".
    int x1 = frame.Width, y1 = frame.Height, x2 = -1, y2 = -1;
    for (int y = 0; y < frame.Height; y++) {
        for (int x = 0; x < frame.Width; x++) {
            if (!IsDrawn(frame.Pixels[(size_t)y * frame.Width + x]))
                continue;
            x1 = std::min(x1, x);
            y1 = std::min(y1, y);
            x2 = std::max(x2, x);
            y2 = std::max(y2, y);
        }
    }
    char text[64];
    // Both ends are inclusive, hence the + 1: columns 10 to 19 are 10 wide.
    snprintf(text, sizeof text, "%dx%d at (%d, %d)", x2 - x1 + 1, y2 - y1 + 1, x1, y1);
    return text;
}

} // namespace Scenes3D
