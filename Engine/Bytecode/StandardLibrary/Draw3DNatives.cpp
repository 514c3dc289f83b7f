// The natives of the Draw3D class. Nothing here draws at once: each native
// binds a collecting target (a vertex buffer, else a 3D scene) or turns its
// arguments into faces that the front end adds to that target, and
// RenderScene draws a scene's faces. Positions, normals and texture
// coordinates travel in 16.16 fixed point; y points up, so a sprite quad
// extends from its position to +x and -y.

#include <Engine/Bytecode/StandardLibrary/MatrixArguments.h>

#include <Engine/Graphics.h>
#include <Engine/Rendering/3D.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/ResourceTypes/Image.h>
#include <Engine/Scene.h>

#include <algorithm>

namespace {

enum {
    VERTEX_NORMALS = 1,
    VERTEX_UVS = 2,
    VERTEX_COLORS = 4,
    WHITE = 0xFFFFFF,
};

const int64 FIXED_ONE = 0x10000;

int64 Fixed(float value) {
    return SaturateCast<int64>((double)value * 65536.0);
}

// A 24.8 frame position from a decimal frame number; a negative frame is
// the first.
uint32 FixedFrame(float frame) {
    return SaturateCast<uint32>((double)frame * 256.0);
}

// The optional model and normal matrices of a native. Each argument that
// is passed and not null must be a 16-number array: a wrong type is
// reported and counts as absent, a wrong size is reported and the native
// draws nothing.
struct Matrices {
    Matrix4x4 Model, Normal;
    bool HasModel = false, HasNormal = false;

    Matrix4x4* ModelOrNull() { return HasModel ? &Model : NULL; }
    Matrix4x4* NormalOrNull() { return HasNormal ? &Normal : NULL; }
};

bool ReadMatrix(VMValue* args, int argCount, int index, Matrix4x4* out, bool* present, uint32 threadID) {
    *present = false;
    if (index >= argCount || IS_NULL(args[index]))
        return true;
    ObjArray* array = MatrixArguments::Array(args, index, threadID);
    if (!array)
        return true;
    if (!MatrixArguments::Read(array, out, threadID))
        return false;
    *present = true;
    return true;
}

// The pair from `index` on; false when one of them refuses drawing.
bool ReadMatrices(VMValue* args, int argCount, int index, Matrices* out, uint32 threadID) {
    bool model = ReadMatrix(args, argCount, index, &out->Model, &out->HasModel, threadID);
    bool normal = ReadMatrix(args, argCount, index + 1, &out->Normal, &out->HasNormal, threadID);
    return model && normal;
}

void AddFaces(VertexAttribute* vertices, int count, int flags, Texture* texture, Matrices& matrices) {
    Graphics::DrawPolygon3D(vertices, count, flags, texture, matrices.ModelOrNull(), matrices.NormalOrNull());
}

// Vertex i's position from the three decimals at first + 3i; its normal
// and texture coordinates zero.
void ReadPositions(VertexAttribute* vertices, int count, VMValue* args, int first, uint32 threadID) {
    for (int i = 0; i < count; i++) {
        VertexAttribute& v = vertices[i];
        v.Position.X = Fixed(LOCAL::GetDecimal(args, first + i * 3, threadID));
        v.Position.Y = Fixed(LOCAL::GetDecimal(args, first + i * 3 + 1, threadID));
        v.Position.Z = Fixed(LOCAL::GetDecimal(args, first + i * 3 + 2, threadID));
        v.Position.W = 0;
        v.Normal = {0, 0, 0, 0};
        v.UV = {0, 0};
    }
}

// Colours from `first` on, each white when not passed or null.
void ReadColors(VertexAttribute* vertices, int count, VMValue* args, int argCount, int first, uint32 threadID) {
    for (int i = 0; i < count; i++) {
        int index = first + i;
        bool given = index < argCount && !IS_NULL(args[index]);
        vertices[i].Color = given ? (uint32)LOCAL::GetInteger(args, index, threadID) : (uint32)WHITE;
    }
}

// Texture coordinates from `first` on, u and v per vertex; a missing or
// null one keeps the corner of the whole texture that the vertex has.
void ReadUVs(VertexAttribute* vertices, int count, VMValue* args, int argCount, int first, uint32 threadID) {
    static const int64 corners[4][2] = {{0, 0}, {FIXED_ONE, 0}, {FIXED_ONE, FIXED_ONE}, {0, FIXED_ONE}};
    for (int i = 0; i < count; i++) {
        vertices[i].UV = {corners[i][0], corners[i][1]};
        int u = first + i * 2, v = u + 1;
        if (u >= argCount)
            continue;
        if (!IS_NULL(args[u]))
            vertices[i].UV.X = Fixed(LOCAL::GetDecimal(args, u, threadID));
        if (v < argCount && !IS_NULL(args[v]))
            vertices[i].UV.Y = Fixed(LOCAL::GetDecimal(args, v, threadID));
    }
}

// Triangle, Quad and their textured forms: [image,] count positions
// [, count colours [, count u, v pairs (textured)] [, model [, normal]]].
VMValue AddPolygon(int argCount, VMValue* args, uint32 threadID, int count, bool textured) {
    int first = textured ? 1 : 0;
    CHECK_AT_LEAST_ARGCOUNT(first + count * 3);
    Image* image = textured ? LOCAL::GetImage(args, 0, threadID) : NULL;
    VertexAttribute vertices[4];
    ReadPositions(vertices, count, args, first, threadID);
    int next = first + count * 3;
    ReadColors(vertices, count, args, argCount, next, threadID);
    next += count;
    if (textured) {
        ReadUVs(vertices, count, args, argCount, next, threadID);
        next += count * 2;
    }
    Matrices matrices;
    if (!ReadMatrices(args, argCount, next, &matrices, threadID))
        return NULL_VAL;
    if (!textured) {
        AddFaces(vertices, count, VERTEX_COLORS, NULL, matrices);
        return NULL_VAL;
    }
    if (image)
        AddFaces(vertices, count, VERTEX_UVS | VERTEX_COLORS, image->ImageTexture, matrices);
    return NULL_VAL;
}

// A frame of a sprite and the sheet it is cut from.
struct FrameSource {
    const AnimFrame* Frame = NULL;
    Texture* Sheet = NULL;
};

// The checked frame of a sprite argument; false (reported by the range
// check, or quietly for no sprite) when it does not exist.
bool SpriteFrame(ISprite* sprite, int32 animation, int32 frame, FrameSource* out) {
    if (Graphics::SpriteRangeCheck(sprite, animation, frame))
        return false;
    out->Frame = &sprite->Animations[animation].Frames[frame];
    out->Sheet = sprite->GetSheet(*out->Frame);
    return true;
}

// The frame that draws a tile ID. An ID past the tiles, a tile without a
// sprite, or an entry whose animation or frame its sprite lacks (tile
// animation data can point anywhere) draws nothing, without a report: the
// script passed a tile, not the frame.
bool TileFrame(int32 tileID, FrameSource* out) {
    if ((uint32)tileID >= Scene::TileSpriteInfos.size())
        return false;
    const TileSpriteInfo& info = Scene::TileSpriteInfos[(uint32)tileID];
    ISprite* sprite = info.Sprite;
    if (!sprite || info.AnimationIndex < 0 || (size_t)info.AnimationIndex >= sprite->Animations.size())
        return false;
    const Animation& animation = sprite->Animations[info.AnimationIndex];
    if (info.FrameIndex < 0 || (size_t)info.FrameIndex >= animation.Frames.size())
        return false;
    out->Frame = &animation.Frames[info.FrameIndex];
    out->Sheet = sprite->GetSheet(*out->Frame);
    return true;
}

// SpritePoints and TilePoints once the frame is known: the four corners
// from `first` on, in argument order the frame's top-left, top-right,
// bottom-right and bottom-left, then colours and the matrices.
VMValue AddFramePoints(int argCount, VMValue* args, uint32 threadID, const FrameSource& source, int flipX,
    int flipY, int first) {
    VertexAttribute vertices[4];
    ReadPositions(vertices, 4, args, first, threadID);
    ReadColors(vertices, 4, args, argCount, first + 12, threadID);
    Matrices matrices;
    if (!ReadMatrices(args, argCount, first + 16, &matrices, threadID))
        return NULL_VAL;
    const AnimFrame& frame = *source.Frame;
    Graphics::MakeSpritePolygonUVs(vertices, flipX, flipY, source.Sheet, frame.X, frame.Y, frame.Width,
        frame.Height);
    AddFaces(vertices, 4, VERTEX_UVS | VERTEX_COLORS, source.Sheet, matrices);
    return NULL_VAL;
}

// A flat rectangle of a texture at (x, y, z), without pivot or flips.
VMValue AddImageRectangle(int argCount, VMValue* args, uint32 threadID, bool part) {
    CHECK_AT_LEAST_ARGCOUNT(part ? 8 : 4);
    Image* image = LOCAL::GetImage(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = LOCAL::GetDecimal(args, 3, threadID);
    int32 rect[4] = {0, 0, 0, 0};
    if (part) {
        for (int i = 0; i < 4; i++)
            rect[i] = SaturateCast<int32>(LOCAL::GetDecimal(args, 4 + i, threadID));
    }
    Matrices matrices;
    if (!ReadMatrices(args, argCount, part ? 8 : 4, &matrices, threadID) || !image)
        return NULL_VAL;
    Texture* texture = image->ImageTexture;
    if (!part && texture) {
        rect[2] = (int32)texture->Width;
        rect[3] = (int32)texture->Height;
    }
    VertexAttribute vertices[4];
    Graphics::MakeSpritePolygon(vertices, x, y, z, 0, 0, 1.0f, 1.0f, texture, rect[0], rect[1], rect[2], rect[3]);
    AddFaces(vertices, 4, VERTEX_NORMALS | VERTEX_UVS, texture, matrices);
    return NULL_VAL;
}

// A sprite frame (or a part of its sheet) as a quad at (x, y, z), moved by
// the frame's pivot.
VMValue AddSpriteQuad(int argCount, VMValue* args, uint32 threadID, bool part) {
    int flips = part ? 10 : 6;
    CHECK_AT_LEAST_ARGCOUNT(flips + 2);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    int32 frameIndex = LOCAL::GetInteger(args, 2, threadID);
    float x = LOCAL::GetDecimal(args, 3, threadID);
    float y = LOCAL::GetDecimal(args, 4, threadID);
    float z = LOCAL::GetDecimal(args, 5, threadID);
    int32 rect[4] = {0, 0, 0, 0};
    if (part) {
        for (int i = 0; i < 4; i++)
            rect[i] = SaturateCast<int32>(LOCAL::GetDecimal(args, 6 + i, threadID));
    }
    int32 flipX = LOCAL::GetInteger(args, flips, threadID);
    int32 flipY = LOCAL::GetInteger(args, flips + 1, threadID);
    float scaleX = LOCAL::GetOptionalDecimal(args, argCount, flips + 2, 1.0f, threadID);
    float scaleY = LOCAL::GetOptionalDecimal(args, argCount, flips + 3, 1.0f, threadID);
    Matrices matrices;
    if (!ReadMatrices(args, argCount, flips + 4, &matrices, threadID))
        return NULL_VAL;

    FrameSource source;
    if (!SpriteFrame(sprite, animation, frameIndex, &source))
        return NULL_VAL;
    if (part && (rect[2] < 1 || rect[3] < 1))
        return NULL_VAL;
    const AnimFrame& frame = *source.Frame;
    if (!part) {
        rect[0] = frame.X;
        rect[1] = frame.Y;
        rect[2] = frame.Width;
        rect[3] = frame.Height;
    }
    x += frame.OffsetX * scaleX;
    y -= frame.OffsetY * scaleY;
    VertexAttribute vertices[4];
    Graphics::MakeSpritePolygon(vertices, x, y, z, flipX, flipY, scaleX, scaleY, source.Sheet, rect[0], rect[1],
        rect[2], rect[3]);
    AddFaces(vertices, 4, VERTEX_UVS, source.Sheet, matrices);
    return NULL_VAL;
}

// The layer of a layer argument, or null after "Layer index %d out of
// range.".
SceneLayer* LayerOf(int32 layer, uint32 threadID) {
    if (!LOCAL::CheckRange(RANGE_LAYER_INDEX, layer, 0, (int32)Scene::Layers.size() - 1, threadID))
        return NULL;
    return &Scene::Layers[layer];
}

} // namespace

VMValue Draw3D_BindVertexBuffer(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    uint32 index = (uint32)LOCAL::GetInteger(args, 0, threadID);
    if (index >= Graphics::MAX_VERTEX_BUFFERS) {
        THROW_ERROR("Vertex index %d out of range. (%d - %d)", (int32)index, 0, Graphics::MAX_VERTEX_BUFFERS - 1);
        return NULL_VAL;
    }
    Graphics::BindVertexBuffer(index);
    return NULL_VAL;
}

VMValue Draw3D_UnbindVertexBuffer(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    Graphics::UnbindVertexBuffer();
    return NULL_VAL;
}

VMValue Draw3D_BindScene(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 scene = LOCAL::GetInteger(args, 0, threadID);
    if (LOCAL::CheckRange(RANGE_SCENE3D, scene, 0, Graphics::MAX_3D_SCENES - 1, threadID))
        Graphics::BindScene3D((uint32)scene);
    return NULL_VAL;
}

// drawMode is a sum of the DrawMode_ constants.
VMValue Draw3D_RenderScene(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    int32 scene = LOCAL::GetInteger(args, 0, threadID);
    int32 drawMode = LOCAL::GetOptionalInteger(args, argCount, 1, 0, threadID);
    if (LOCAL::CheckRange(RANGE_SCENE3D, scene, 0, Graphics::MAX_3D_SCENES - 1, threadID))
        Graphics::DrawScene3D((uint32)scene, (uint32)drawMode);
    return NULL_VAL;
}

// The frame is a decimal: 1.5 is halfway from frame 1 to frame 2.
VMValue Draw3D_Model(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(5);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    uint16 animation = (uint16)LOCAL::GetInteger(args, 1, threadID);
    float frame = LOCAL::GetDecimal(args, 2, threadID);
    Matrices matrices;
    if (!ReadMatrices(args, argCount, 3, &matrices, threadID) || !model)
        return NULL_VAL;
    Graphics::DrawModel(model, animation, FixedFrame(frame), matrices.ModelOrNull(), matrices.NormalOrNull());
    return NULL_VAL;
}

VMValue Draw3D_ModelSkinned(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(4);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    uint16 armature = (uint16)LOCAL::GetInteger(args, 1, threadID);
    Matrices matrices;
    if (!ReadMatrices(args, argCount, 2, &matrices, threadID) || !model)
        return NULL_VAL;
    Graphics::DrawModelSkinned(model, armature, matrices.ModelOrNull(), matrices.NormalOrNull());
    return NULL_VAL;
}

// The model turned about its own origin by all three angles (radians),
// scaled evenly and drawn with its origin at (x, y); its normals turn with
// it. The matrices are in the order scripts build them (translation in
// elements 3, 7 and 11), which is the order the 3D renderers read; the
// rotation comes first, so a turning model spins in place.
VMValue Draw3D_ModelSimple(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(9);
    IModel* model = LOCAL::GetModel(args, 0, threadID);
    uint16 animation = (uint16)LOCAL::GetInteger(args, 1, threadID);
    float frame = LOCAL::GetDecimal(args, 2, threadID);
    float x = LOCAL::GetDecimal(args, 3, threadID);
    float y = LOCAL::GetDecimal(args, 4, threadID);
    float scale = LOCAL::GetDecimal(args, 5, threadID);
    float rotationX = LOCAL::GetDecimal(args, 6, threadID);
    float rotationY = LOCAL::GetDecimal(args, 7, threadID);
    float rotationZ = LOCAL::GetDecimal(args, 8, threadID);
    if (!model)
        return NULL_VAL;
    Matrix4x4 placement, rotation, modelMatrix;
    Matrix4x4::IdentityScale(&placement, scale, scale, scale);
    placement.Values[3] = x;
    placement.Values[7] = y;
    Matrix4x4::IdentityRotationXYZ(&rotation, rotationX, rotationY, rotationZ);
    // Transforms by the rotation first, then by the placement.
    Matrix4x4::Multiply(&modelMatrix, &rotation, &placement);
    Graphics::DrawModel(model, animation, FixedFrame(frame), &modelMatrix, &rotation);
    return NULL_VAL;
}

VMValue Draw3D_Triangle(int argCount, VMValue* args, uint32 threadID) {
    return AddPolygon(argCount, args, threadID, 3, false);
}

VMValue Draw3D_Quad(int argCount, VMValue* args, uint32 threadID) {
    return AddPolygon(argCount, args, threadID, 4, false);
}

VMValue Draw3D_TriangleTextured(int argCount, VMValue* args, uint32 threadID) {
    return AddPolygon(argCount, args, threadID, 3, true);
}

VMValue Draw3D_QuadTextured(int argCount, VMValue* args, uint32 threadID) {
    return AddPolygon(argCount, args, threadID, 4, true);
}

VMValue Draw3D_Sprite(int argCount, VMValue* args, uint32 threadID) {
    return AddSpriteQuad(argCount, args, threadID, false);
}

// The part rectangle is in sheet pixels, not relative to the frame.
VMValue Draw3D_SpritePart(int argCount, VMValue* args, uint32 threadID) {
    return AddSpriteQuad(argCount, args, threadID, true);
}

VMValue Draw3D_Image(int argCount, VMValue* args, uint32 threadID) {
    return AddImageRectangle(argCount, args, threadID, false);
}

VMValue Draw3D_ImagePart(int argCount, VMValue* args, uint32 threadID) {
    return AddImageRectangle(argCount, args, threadID, true);
}

// The tile's frame with its top-left corner at exactly (x, y): tiles have
// no pivot.
VMValue Draw3D_Tile(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(6);
    int32 tileID = LOCAL::GetInteger(args, 0, threadID);
    float x = LOCAL::GetDecimal(args, 1, threadID);
    float y = LOCAL::GetDecimal(args, 2, threadID);
    float z = LOCAL::GetDecimal(args, 3, threadID);
    int32 flipX = LOCAL::GetInteger(args, 4, threadID);
    int32 flipY = LOCAL::GetInteger(args, 5, threadID);
    Matrices matrices;
    FrameSource source;
    if (!ReadMatrices(args, argCount, 6, &matrices, threadID) || !TileFrame(tileID, &source))
        return NULL_VAL;
    const AnimFrame& frame = *source.Frame;
    VertexAttribute vertices[4];
    Graphics::MakeSpritePolygon(vertices, x, y, z, flipX, flipY, 1.0f, 1.0f, source.Sheet, frame.X, frame.Y,
        frame.Width, frame.Height);
    AddFaces(vertices, 4, VERTEX_UVS, source.Sheet, matrices);
    return NULL_VAL;
}

VMValue Draw3D_SpritePoints(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(17);
    ISprite* sprite = LOCAL::GetSprite(args, 0, threadID);
    int32 animation = LOCAL::GetInteger(args, 1, threadID);
    int32 frame = LOCAL::GetInteger(args, 2, threadID);
    FrameSource source;
    if (!SpriteFrame(sprite, animation, frame, &source))
        return NULL_VAL;
    int32 flipX = LOCAL::GetInteger(args, 3, threadID);
    int32 flipY = LOCAL::GetInteger(args, 4, threadID);
    return AddFramePoints(argCount, args, threadID, source, flipX, flipY, 5);
}

VMValue Draw3D_TilePoints(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(15);
    FrameSource source;
    if (!TileFrame(LOCAL::GetInteger(args, 0, threadID), &source))
        return NULL_VAL;
    int32 flipX = LOCAL::GetInteger(args, 1, threadID);
    int32 flipY = LOCAL::GetInteger(args, 2, threadID);
    return AddFramePoints(argCount, args, threadID, source, flipX, flipY, 3);
}

VMValue Draw3D_SceneLayer(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    Matrices matrices;
    if (!ReadMatrices(args, argCount, 1, &matrices, threadID))
        return NULL_VAL;
    SceneLayer* layer = LayerOf(index, threadID);
    if (layer)
        Graphics::DrawSceneLayer3D(layer, 0, 0, layer->Width, layer->Height, matrices.ModelOrNull(),
            matrices.NormalOrNull());
    return NULL_VAL;
}

// The rectangle is in tiles; it is cut to the layer, and one that holds
// no tile draws nothing.
VMValue Draw3D_SceneLayerPart(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(5);
    int32 index = LOCAL::GetInteger(args, 0, threadID);
    int32 sx = SaturateCast<int32>(LOCAL::GetDecimal(args, 1, threadID));
    int32 sy = SaturateCast<int32>(LOCAL::GetDecimal(args, 2, threadID));
    int32 ex = SaturateCast<int32>(LOCAL::GetDecimal(args, 3, threadID));
    int32 ey = SaturateCast<int32>(LOCAL::GetDecimal(args, 4, threadID));
    Matrices matrices;
    if (!ReadMatrices(args, argCount, 5, &matrices, threadID))
        return NULL_VAL;
    SceneLayer* layer = LayerOf(index, threadID);
    if (!layer || ex <= 0 || ey <= 0)
        return NULL_VAL;
    sx = std::max(sx, 0);
    sy = std::max(sy, 0);
    ex = std::min(ex, layer->Width);
    ey = std::min(ey, layer->Height);
    if (sx < ex && sy < ey)
        Graphics::DrawSceneLayer3D(layer, sx, sy, ex, ey, matrices.ModelOrNull(), matrices.NormalOrNull());
    return NULL_VAL;
}

// A number of 2048 or more, negative ones included, is ignored quietly.
VMValue Draw3D_VertexBuffer(int argCount, VMValue* args, uint32 threadID) {
    CHECK_AT_LEAST_ARGCOUNT(1);
    uint32 index = (uint32)LOCAL::GetInteger(args, 0, threadID);
    if (index >= Graphics::MAX_VERTEX_BUFFERS)
        return NULL_VAL;
    Matrices matrices;
    if (ReadMatrices(args, argCount, 1, &matrices, threadID))
        Graphics::DrawVertexBuffer(index, matrices.ModelOrNull(), matrices.NormalOrNull());
    return NULL_VAL;
}
