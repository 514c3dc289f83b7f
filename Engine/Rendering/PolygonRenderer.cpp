// The shared 3D front end: the output choice, the vertex transforms, the
// visibility test and frustum clipping, and the adding operations for
// polygons, tile-layer rectangles, models and stored vertex buffers.

#include <Engine/Rendering/PolygonRenderer.h>

#include <Engine/Graphics.h>
#include <Engine/Math/Matrix4x4.h>
#include <Engine/Math/FixedPoint.h>
#include <Engine/Math/Vector.h>
#include <Engine/Rendering/FaceInfo.h>
#include <Engine/Rendering/ModelRenderer.h>
#include <Engine/Rendering/Scene3D.h>
#include <Engine/Rendering/Texture.h>
#include <Engine/Rendering/VertexBuffer.h>
#include <Engine/ResourceTypes/IModel.h>
#include <Engine/ResourceTypes/ISprite.h>
#include <Engine/Scene.h>
#include <Engine/Scene/SceneLayer.h>
#include <Engine/Utilities/ColorUtils.h>

#include <algorithm>
#include <vector>

// Appends transformed polygons to a vertex buffer in one shared sequence: a drawing method
// reserves room, writes its vertices past VertexCount, lets ClipWritten judge or cut them, and
// AddFace then raises the counts. Until that last step the new data lies outside the counts, so a
// dropped polygon needs no undo and the next one overwrites it. SetBuffers or
// SetVertexBufferSource has to choose the buffers first; matrices, colour and clipping flags are
// read from the members at each draw. Models are handed to a ModelRenderer set up from the same
// members.
bool PolygonRenderer::SetBuffers() {
    Scene = NULL;
    VertexBuf = NULL;
    ViewMatrix = NULL;
    ProjectionMatrix = NULL;

    // A bound vertex buffer wins over the scene, and a bad index fails here instead of falling
    // back to the scene. On this path Scene and both scene matrices stay null.
    if (Graphics::CurrentVertexBuffer != Graphics::NO_BINDING) {
        uint32 index = Graphics::CurrentVertexBuffer;
        if (index < Graphics::VertexBuffers.size())
            VertexBuf = Graphics::VertexBuffers[index];
        return VertexBuf != NULL;
    }
    uint32 scene = Graphics::CurrentScene3D;
    if (scene < Graphics::MAX_3D_SCENES && Graphics::Scene3Ds[scene].Initialized &&
        Graphics::Scene3Ds[scene].Buffer) {
        Scene = &Graphics::Scene3Ds[scene];
        VertexBuf = Scene->Buffer;
        ViewMatrix = &Scene->ViewMatrix;
        ProjectionMatrix = &Scene->ProjectionMatrix;
        return true;
    }
    return false;
}

void PolygonRenderer::BuildFrustumPlanes(float nearPlane, float farPlane) {
    // Both normals point into the kept range, so a point between the planes has a distance of zero
    // or more to each. 0x10000 is 1.0 in 16.16; a near plane of 1.5 is stored as 98304.
    Frustum[0].Point = {0, 0, SaturateCast<int64>(nearPlane * 65536.0f), 0};
    Frustum[0].Normal = {0, 0, 0x10000, 0};
    Frustum[1].Point = {0, 0, SaturateCast<int64>(farPlane * 65536.0f), 0};
    Frustum[1].Normal = {0, 0, -0x10000, 0};
    NumFrustumPlanes = 2;
}

// ---------------------------------------------------------------------------
// Transforms

// One output component: row r of the matrix applied to a 16.16 point. The
// sum wraps (a saturated translation plus the products may pass 64 bits).
static inline int64 TransformRow(const float* row, int64 x, int64 y, int64 z) {
    // Each product is narrowed to 32 bits before the sum, so the three together fit easily in 64.
    // With x = 2.0 (131072), row[0] = 0.5 and row[3] = 3, and y and z zero, the product is 65536
    // and the translation 196608, giving 262144, which is 4.0. A float holds 24 significant bits,
    // so raw coordinates above 16777216 (256.0) lose their lowest bits.
    int64 products = (int64)SaturateCast<int32>((float)x * row[0]) + SaturateCast<int32>((float)y * row[1]) +
        SaturateCast<int32>((float)z * row[2]);
    return WrapAdd(SaturateCast<int64>(row[3] * 65536.0f), products);
}

Vector4 PolygonRenderer::TransformPosition(const Matrix4x4* m, int64 x, int64 y, int64 z) {
    const float* e = m->Values;
    // The input has an implied w of 1, which is why the fourth element of each row is added whole.
    // The fourth row supplies the W that CheckPolygonVisible compares X and Y with.
    return {TransformRow(e, x, y, z), TransformRow(e + 4, x, y, z), TransformRow(e + 8, x, y, z),
        TransformRow(e + 12, x, y, z)};
}

Vector4 PolygonRenderer::TransformNormal(const Matrix4x4* n, int64 x, int64 y, int64 z) {
    if (!n)
        return {x, y, z, 0};
    // This is the full position transform, so the fourth element of each matrix row is added to a
    // normal as well; a zero normal stays zero only where those elements are zero.
    return TransformPosition(n, x, y, z);
}

void PolygonRenderer::MakeMVP(Matrix4x4* out) {
    // Without projection the view matrix is withheld along with the projection, not just the
    // latter.
    if (DoProjection)
        Graphics::CalculateMVPMatrix(out, ModelMatrix, ViewMatrix, ProjectionMatrix);
    else
        Graphics::CalculateMVPMatrix(out, ModelMatrix, NULL, NULL);
}

// ---------------------------------------------------------------------------
// Visibility and clipping

bool PolygonRenderer::CheckPolygonVisible(VertexAttribute* vertices, int count) {
    if (count <= 0)
        return false;
    // Each flag survives only while all vertices so far lie beyond that one side. With W = 1.0, a
    // line from X = -2.0 to X = 2.0 clears right at the first vertex and left at the second, so
    // neither side rejects it.
    bool left = true, right = true, above = true, below = true, behind = true;
    for (int i = 0; i < count; i++) {
        const Vector4& p = vertices[i].Position;
        // Wrapping subtraction, because negating the lowest 64-bit value directly would be signed
        // overflow.
        int64 negativeW = WrapSub(0, p.W);
        left = left && p.X < negativeW;
        right = right && p.X > p.W;
        above = above && p.Y < negativeW;
        below = below && p.Y > p.W;
        behind = behind && p.Z <= 0;
    }
    return !(left || right || above || below || behind);
}

int PolygonRenderer::ClipPolygon(PolygonClipBuffer& out, VertexAttribute* vertices, int count) {
    out.NumPoints = 0;
    // The clipper's limit is 16 points, while the check after it accepts 15 at most; callers size
    // their reservations by that.
    out.MaxPoints = 16;
    if (count < 3)
        return 0;
    bool inside = true;
    for (int i = 0; i < count && inside; i++) {
        // A vertex exactly on a plane has distance zero and counts as inside. With no planes built
        // the loop tests nothing and the polygon is kept as it is.
        for (int p = 0; p < NumFrustumPlanes && inside; p++)
            inside = Vector::DistanceToPlane(vertices[i].Position, Frustum[p].Point, Frustum[p].Normal) >= 0;
    }
    if (inside)
        return count;
    int n = Clipper::FrustumClip(&out, Frustum, NumFrustumPlanes, vertices, count);
    // Fewer than three points enclose no area. Too many drop the whole polygon, not just the
    // surplus points.
    if (n < 3 || n > 15)
        return 0;
    out.NumPoints = n;
    return n;
}

void PolygonRenderer::CopyVertices(VertexAttribute* source, VertexAttribute* destination, int count) {
    for (int i = 0; i < count; i++) {
        destination[i].Position = source[i].Position;
        destination[i].Normal = {source[i].Normal.X, source[i].Normal.Y, source[i].Normal.Z, 0};
        destination[i].Color = source[i].Color;
        destination[i].UV = source[i].UV;
    }
}

bool PolygonRenderer::Reserve(VertexBuffer* buf, uint64 vertices, uint64 faces) {
    // The sums are made in 64 bits so that the limit test sees the true totals before they are
    // cast down to 32 bits.
    uint64 needVertices = (uint64)buf->VertexCount + vertices;
    uint64 needFaces = (uint64)buf->FaceCount + faces;
    if (needVertices > UINT32_MAX || needFaces > UINT32_MAX)
        return false;
    // Growing may move the vertex array, so a pointer into buf->Vertices or buf->Faces has to be
    // taken after this method, not kept across it.
    if (needVertices > buf->Capacity && !buf->Resize((uint32)needVertices))
        return false;
    return buf->ReserveFaces((uint32)needFaces);
}

int PolygonRenderer::ClipWritten(VertexBuffer* buf, int count) {
    // The vertices under test lie just past VertexCount; the caller has written them but not yet
    // counted them.
    VertexAttribute* written = buf->Vertices + buf->VertexCount;
    if (!CheckPolygonVisible(written, count))
        return 0;
    if (!ClipPolygons)
        return count;
    PolygonClipBuffer clipped;
    int n = ClipPolygon(clipped, written, count);
    // A kept count with NumPoints still 0 means the polygon was wholly inside and already stands
    // in the buffer. Copying then would overwrite it with clip output that was never produced.
    if (n == 0 || clipped.NumPoints == 0)
        return n;
    // VertexCount does not include the written vertices, so the room asked for is the full n and
    // not n - count. For a quad cut to five points that is five.
    if (n > count && !Reserve(buf, (uint64)n, 0))
        return 0;
    // The destination is worked out afresh, as the reservation above may have moved the array.
    CopyVertices(clipped.Buffer, buf->Vertices + buf->VertexCount, n);
    return n;
}

// A face for the count vertices at the end of buf, which then count.
static void AddFace(VertexBuffer* buf, uint32 count, uint32 drawMode, int32 cullMode) {
    // The caller has already filled the material part of this same record, which is why it must do
    // so before this call: afterwards FaceCount points to the next one.
    FaceInfo& face = buf->Faces[buf->FaceCount];
    face.DrawMode = drawMode;
    face.NumVertices = count;
    // Must be read before VertexCount is raised below, or the face would start after its own
    // vertices.
    face.VerticesStartIndex = buf->VertexCount;
    face.CullMode = cullMode;
    face.Depth = 0;
    // The blend state is taken as it stands when the face is added, so a face stored earlier is
    // not touched by later changes.
    face.SetBlendState(Graphics::GetBlendState());
    buf->VertexCount += count;
    buf->FaceCount++;
}

// ---------------------------------------------------------------------------
// Adding

void PolygonRenderer::DrawPolygon3D(VertexAttribute* vertices, int count, int vertexFlags, Texture* texture) {
    // Room for the face record is reserved here too, which is what lets the record be indexed
    // further down without another check.
    if (!VertexBuf || !vertices || count <= 0 || !Reserve(VertexBuf, (uint64)count, 1))
        return;
    Matrix4x4 mvp;
    MakeMVP(&mvp);

    VertexAttribute* out = VertexBuf->Vertices + VertexBuf->VertexCount;
    int nearCount = 0;
    for (int i = 0; i < count; i++) {
        const VertexAttribute& in = vertices[i];
        out[i].Position = TransformPosition(&mvp, in.Position.X, in.Position.Y, in.Position.Z);
        if (vertexFlags & VertexFlag_NORMALS)
            out[i].Normal = TransformNormal(NormalMatrix, in.Normal.X, in.Normal.Y, in.Normal.Z);
        else
            out[i].Normal = {0, 0, 0, 0};
        out[i].Color = vertexFlags & VertexFlag_COLORS ? ColorUtils::Multiply(in.Color, CurrentColor) : CurrentColor;
        // A buffer grown by Resize holds whatever was there: no UVs are zero.
        out[i].UV = vertexFlags & VertexFlag_UVS ? in.UV : Vector2{0, 0};
        // Counts the vertices at a depth of 1.0 or less, for the test below.
        nearCount += out[i].Position.Z <= 0x10000;
    }

    if (DoClipping) {
        // With no polygon clipper to cut it, a polygon that has even one vertex this near is
        // dropped whole: depths 0.5, 2.0 and 2.0 give a nearCount of 1 and nothing is added.
        if (!ClipPolygons && nearCount > 0)
            return;
        count = ClipWritten(VertexBuf, count);
        if (count == 0)
            return;
    }
    FaceInfo& face = VertexBuf->Faces[VertexBuf->FaceCount];
    face.SetMaterial(texture);
    AddFace(VertexBuf, (uint32)count, DrawMode, FaceCullMode);
}

namespace {

// What a tile index draws from, gathered once per call.
struct LayerTile {
    Texture* Sheet; // null: the tile draws nothing
    int32 Left, Top, Width, Height;
};

void GatherLayerTiles(std::vector<LayerTile>& tiles) {
    // Every entry starts empty, so a tile without a sprite or without the named frame keeps a null
    // sheet and a zero size.
    tiles.assign(Scene::TileSpriteInfos.size(), LayerTile{NULL, 0, 0, 0, 0});
    for (size_t i = 0; i < tiles.size(); i++) {
        const TileSpriteInfo& info = Scene::TileSpriteInfos[i];
        const AnimFrame* frame = info.Sprite ? info.Sprite->FindFrame(info.AnimationIndex, info.FrameIndex) : NULL;
        if (frame)
            tiles[i] = {info.Sprite->GetSheet(*frame), frame->X, frame->Y, frame->Width, frame->Height};
    }
}

inline void ClampRange(int& from, int& to, int size) {
    // Only the outer ends are cut, so the result can be an empty range, which the caller tests
    // for. For a size of 32, 5..40 becomes 5..32, and 40..50 becomes 40..32.
    if (from < 0)
        from = 0;
    if (to > size)
        to = size;
}

} // namespace

void PolygonRenderer::DrawSceneLayer3D(SceneLayer* layer, int sx, int sy, int ex, int ey) {
    if (!VertexBuf || !layer || !layer->Tiles)
        return;
    // The rectangle is cut to the layer: its tile buffer has no rows or
    // columns beyond.
    ClampRange(sx, ex, layer->Width);
    ClampRange(sy, ey, layer->Height);
    if (sx >= ex || sy >= ey)
        return;

    // Static so that its storage is reused; the contents are rebuilt on each call. The list is
    // shared between calls, so two must not run at once.
    static std::vector<LayerTile> tiles;
    GatherLayerTiles(tiles);
    auto tileAt = [&](int column, int row) -> uint32 {
        // Rows are a power of two apart, which may be wider than the layer. With WidthInBits = 5,
        // column 3 of row 2 is at 3 + 64 = 67.
        return layer->Tiles[column + ((size_t)row << layer->WidthInBits)];
    };
    auto drawn = [&](uint32 word) {
        // The low 24 bits are the tile index; the flip flags are tested on the whole word later.
        // Indices past the gathered list are refused here, so the lookup in the drawing loop stays
        // in range.
        uint32 index = word & 0xFFFFFF;
        return index != (uint32)Scene::EmptyTile && index < tiles.size();
    };
    // The tiles are counted first so that the buffer can grow once for all of them.
    uint64 count = 0;
    for (int row = sy; row < ey; row++)
        for (int column = sx; column < ex; column++)
            count += drawn(tileAt(column, row));
    if (count == 0 || !Reserve(VertexBuf, count * 4, count))
        return;

    Matrix4x4 mvp;
    MakeMVP(&mvp);
    // Widened before the shift, so that a large tile size cannot overflow an int. A tile 16 wide
    // gives 0x100000.
    int64 tw = (int64)Scene::TileWidth << 16, th = (int64)Scene::TileHeight << 16;
    for (int row = sy; row < ey; row++) {
        for (int column = sx; column < ex; column++) {
            uint32 word = tileAt(column, row);
            if (!drawn(word))
                continue;
            const LayerTile& tile = tiles[word & 0xFFFFFF];
            // Clipping may make a quad up to 15 vertices; the count above
            // reserved four.
            if (!Reserve(VertexBuf, 16, 1))
                return;
            VertexAttribute quad[4];
            // Positions are relative to the cut rectangle, so its first tile is at the model's
            // origin. With sx = 3 and tiles 16 wide, column 5 spans x 32 to 48; an sx of -2 has
            // become 0, so column 0 is at x 0.
            int64 c = column - sx, r = row - sy;
            const int64 corners[4][2] = {{c, r}, {c + 1, r}, {c + 1, r + 1}, {c, r + 1}};
            for (int i = 0; i < 4; i++) {
                quad[i].Position = {corners[i][0] * tw, 0, corners[i][1] * th, 0};
                quad[i].Normal = {0, 0, 0, 0};
                quad[i].Color = CurrentColor;
            }
            Graphics::MakeSpritePolygonUVs(quad, (word & TILE_FLIPX_MASK) != 0, (word & TILE_FLIPY_MASK) != 0,
                tile.Sheet, tile.Left, tile.Top, tile.Width, tile.Height);

            // Taken inside the loop and after Reserve, since each tile may move the array and each
            // kept face advances VertexCount.
            VertexAttribute* out = VertexBuf->Vertices + VertexBuf->VertexCount;
            for (int i = 0; i < 4; i++) {
                out[i] = quad[i];
                out[i].Position = TransformPosition(&mvp, quad[i].Position.X, 0, quad[i].Position.Z);
                out[i].Normal = TransformNormal(NormalMatrix, 0, 0, 0);
            }
            int n = DoClipping ? ClipWritten(VertexBuf, 4) : 4;
            if (n == 0)
                continue;
            VertexBuf->Faces[VertexBuf->FaceCount].SetMaterial(tile.Sheet);
            AddFace(VertexBuf, (uint32)n, DrawMode, FaceCullMode);
        }
    }
}

void PolygonRenderer::DrawModel(IModel* model, uint16 animation, uint32 frame) {
    if (!VertexBuf || !model)
        return;
    // A model without animations accepts any index. Otherwise one past the end draws nothing,
    // before the model renderer could replace it with the last.
    if (!model->Animations.empty() && animation >= model->Animations.size())
        return;
    DrawModelWith(model, animation, frame, NULL);
}

void PolygonRenderer::DrawModelSkinned(IModel* model, uint16 armature) {
    if (!VertexBuf || !model)
        return;
    // Such a model is not posed by an armature, so the argument is ignored and the first frame of
    // the first animation is drawn.
    if (model->UseVertexAnimation) {
        DrawModel(model, 0, 0);
        return;
    }
    if (armature >= model->ArmatureList.size() || !model->ArmatureList[armature])
        return;
    DrawModelWith(model, 0, 0, model->ArmatureList[armature]);
}

void PolygonRenderer::DrawModelWith(IModel* model, uint16 animation, uint32 frame, Armature* armature) {
    // Room for every unclipped vertex and face of the walk at once.
    uint64 faces = model->VertexIndexCount / (model->FaceVertexCount ? model->FaceVertexCount : 1) + 1;
    // The face count is an estimate rounded up by one: 36 indices in triangles reserve 13. A
    // FaceVertexCount of zero is taken as one to avoid dividing by zero.
    if (!Reserve(VertexBuf, model->VertexIndexCount, faces))
        return;
    // Made after the reservation because its cursors point into the buffer's arrays. The settings
    // follow, since construction starts without clipping or an armature.
    ModelRenderer renderer(this);
    // Draw and cull modes come from the scene, not from this object's own members; with a vertex
    // buffer as the output there is no scene and both are 0.
    renderer.DrawMode = Scene ? Scene->DrawMode : 0;
    renderer.FaceCullMode = (uint8)(Scene ? Scene->FaceCullMode : 0);
    renderer.CurrentColor = CurrentColor;
    renderer.DoProjection = DoProjection;
    renderer.ClipFaces = DoProjection;
    renderer.SetMatrices(ModelMatrix, ViewMatrix, ProjectionMatrix, NormalMatrix);
    renderer.DrawArmature = armature;
    renderer.DrawModel(model, animation, frame);
}

bool PolygonRenderer::SetVertexBufferSource(uint32 index) {
    uint32 sceneIndex = Graphics::CurrentScene3D;
    if (sceneIndex >= Graphics::MAX_3D_SCENES || index >= Graphics::MAX_VERTEX_BUFFERS ||
        index >= Graphics::VertexBuffers.size())
        return false;
    Scene3D& scene = Graphics::Scene3Ds[sceneIndex];
    VertexBuffer* source = Graphics::VertexBuffers[index];
    if (!scene.Initialized || !scene.Buffer || !source || !source->FaceCount || !source->VertexCount)
        return false;
    // Assigned only after all the checks, so a failure leaves the earlier binding whole. VertexBuf
    // is now the source, so DrawPolygon3D and the other adding methods would write into it until
    // SetBuffers is called again.
    Scene = &scene;
    VertexBuf = source;
    ViewMatrix = &scene.ViewMatrix;
    ProjectionMatrix = &scene.ProjectionMatrix;
    DrawMode = scene.DrawMode;
    FaceCullMode = scene.FaceCullMode;
    return true;
}

void PolygonRenderer::DrawVertexBuffer() {
    VertexBuffer* source = VertexBuf;
    VertexBuffer* destination = Scene ? Scene->Buffer : NULL;
    // A buffer cannot be appended to itself: growing it could move the vertices and faces being
    // read.
    if (!source || !destination || source == destination)
        return;
    uint64 total = (uint64)destination->VertexCount + source->VertexCount;
    // The extra 256 vertices leave slack for points that clipping adds, so that the loop seldom
    // has to grow the buffer.
    if (total > destination->Capacity && !Reserve(destination, source->VertexCount + 256, 0))
        return;
    if (!Reserve(destination, 0, source->FaceCount))
        return;

    Matrix4x4 mvp;
    MakeMVP(&mvp);
    uint32 faces = std::min(source->FaceCount, source->FaceCapacity);
    // Source faces are taken to use their vertices one after another; VerticesStartIndex is not
    // consulted. Faces of 4, 3 and 4 vertices start at 0, 4 and 7. The start moves on for skipped
    // faces too, so those after them keep their place.
    uint64 start = 0;
    for (uint32 f = 0; f < faces; f++) {
        const FaceInfo& in = source->Faces[f];
        uint32 count = in.NumVertices;
        uint64 first = start;
        start += count;
        // A face whose vertices run past the source's is not copied.
        if (count == 0 || first + count > source->VertexCount)
            continue;
        // Covers the unclipped face as well as the 15 points a clipped one may have. If memory
        // runs out here, the faces already added stay.
        if (!Reserve(destination, count + 16, 1))
            return;
        VertexAttribute* out = destination->Vertices + destination->VertexCount;
        for (uint32 i = 0; i < count; i++) {
            const VertexAttribute& v = source->Vertices[first + i];
            out[i].Position = TransformPosition(&mvp, v.Position.X, v.Position.Y, v.Position.Z);
            out[i].Normal = TransformNormal(NormalMatrix, v.Normal.X, v.Normal.Y, v.Normal.Z);
            // Stored colours pass through as they are; CurrentColor tints polygons, not stored
            // buffers.
            out[i].Color = v.Color;
            out[i].UV = v.UV;
        }
        int n = DoClipping ? ClipWritten(destination, (int)count) : (int)count;
        if (n == 0)
            continue;
        FaceInfo& face = destination->Faces[destination->FaceCount];
        // Written for every face, because the record may hold values from an earlier use.
        // Blending, draw mode and cull mode are not copied from the source but set by AddFace from
        // the current state.
        face.UseMaterial = in.UseMaterial;
        if (in.UseMaterial) {
            memcpy(face.MaterialSpecular, in.MaterialSpecular, sizeof face.MaterialSpecular);
            memcpy(face.MaterialAmbient, in.MaterialAmbient, sizeof face.MaterialAmbient);
            memcpy(face.MaterialDiffuse, in.MaterialDiffuse, sizeof face.MaterialDiffuse);
            face.MaterialTexture = in.MaterialTexture;
        }
        AddFace(destination, (uint32)n, DrawMode, FaceCullMode);
    }
}

int PolygonRenderer::FaceSortFunction(const void* a, const void* b) {
    int32 depthA = ((const FaceInfo*)a)->Depth;
    int32 depthB = ((const FaceInfo*)b)->Depth;
    // Depths 5 and 9 give 1 - 0 = 1, so the 9 is placed first. Equal depths give 0, and qsort
    // promises no order between those.
    return (depthB > depthA) - (depthB < depthA);
}
