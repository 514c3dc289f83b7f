#ifndef TESTS_RENDERING_SCENES3D_H
#define TESTS_RENDERING_SCENES3D_H

// The 3D scenes that the software back end's golden files hold and that
// the OpenGL back end must draw alike: each is built and drawn through the
// front end only, so whichever back end is active draws the same calls.
// The camera sits at the origin looking along +z with y up; a scene's
// picture is Width x Height.

#include "PNGFile.h"
#include "TestUtils.h"

#include <Engine/Math/Matrix4x4.h>
#include <Engine/ResourceTypes/IModel.h>

#include <memory>
#include <string>
#include <vector>


namespace Scenes3D {

const int Width = 96;
const int Height = 72;

// Matrices in the row-by-row reading of the 3D code: the rotation by yaw
// about y and then pitch about x, and that rotation followed by a move.
Matrix4x4 Rotation(float yaw, float pitch);
Matrix4x4 Transform(float yaw, float pitch, float x, float y, float z, float scale = 1.0f);

// A cube of half-size `half`, one colour per face (+x, -x, +y, -y, +z,
// -z), with outward unit normals, its faces running clockwise as seen from
// outside, added to the bound scene.
void AddCube(float half, const uint32 colors[6], Matrix4x4* model, Matrix4x4* normal);

// Each takes 3D scene `index`, sets it up, fills it and draws it; it must
// be bound in the view first (Graphics::BindScene3D), on the back end that
// draws it.
// A cube lit from above with flat faces, back faces culled.
void DrawLitCube(int index);
// The same cube unlit, its faces in their colours, culled by the mode,
// without depth testing: front or back faces alone show which faces a
// back end takes for the front.
void DrawCulledCube(int index, int cullMode);
// The same cube at the origin, unlit and back faces culled, seen through
// a view matrix that turns it as DrawCulledCube's model matrix does and
// moves it right, up and away by the three distances.
void DrawCubeFromAMovedCamera(int index, float right, float up, float away);
// Four quads going away, in linear fog.
void DrawFoggedQuads(int index);
// A model at an angle, textured, depth-tested.
void DrawTexturedModel(int index, IModel* model, float yaw);
// A skinned model posed by its first animation at a frame position.
void DrawSkinnedModel(int index, IModel* model, uint32 frame);

// Models of the shared test data, loaded as a game loads them, from a
// working directory of their own whose "Resources/t" is the data's models
// folder. Clear (before the graphics go, which own the models' textures)
// frees them and returns to the working directory of before.
class TestModels {
public:
    ~TestModels();
    // Null, after a test failure, when it does not load.
    IModel* Load(const std::string& path);
    void Clear();

private:
    std::unique_ptr<TempDir> Dir;
    std::string Saved;
    std::vector<std::unique_ptr<IModel>> Models;
};

// The background laid under every scene, which the comparisons below read
// as not drawn.
const uint32 Background = 0xFFFF00FF;

// Pixels that are not the background (alpha and colour both zero on the
// software target, opaque black in the window).
int CountDrawn(const ARGBImage& frame);
// Pixels drawn in one frame and not in the other.
int SilhouetteDifference(const ARGBImage& a, const ARGBImage& b);
// Drawn pixels of either frame that no drawn pixel of the other within one
// row and column matches to within tolerance in each channel: colours
// that agree but for edges rounded a pixel apart.
int ColourDifference(const ARGBImage& a, const ARGBImage& b, int tolerance);
// "WxH at (x, y)" of the drawn pixels, for messages.
std::string Bounds(const ARGBImage& frame);

} // namespace Scenes3D

#endif /* TESTS_RENDERING_SCENES3D_H */
