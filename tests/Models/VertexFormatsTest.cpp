/*
 * Builds small MD3 and RSDK model files byte by byte, loads them from memory and checks the
 * meshes, materials and animations that come out. The builders write coordinates that vary by
 * vertex and frame, so a value read from the wrong place shows as a wrong number. Positions and
 * texture coordinates are expected in fixed point, with 65536 for 1.0, and frame after frame:
 * vertex v of frame f sits at f * vertices + v. The failure tests get one thing wrong at a time
 * and expect a failed load, an empty model and a given text in the log.
 */
#include "Models/ModelTestUtils.h"

namespace {

// One MD3 surface: `frames` frames of the given file-unit vertices (each
// frame moved by its number along the file's x), one shader per name,
// triangles over the vertices in order.
struct MD3Surface {
    std::string Name = "surface";
    uint32 Frames = 1;
    std::vector<std::array<int16, 3>> Vertices = {{64, 128, 192}, {0, 0, 0}, {64, 0, 0}};
    std::vector<uint32> Triangles = {0, 1, 2};
    std::vector<std::string> Shaders;
    uint16 Normal = 0;
};

// The header takes 108 bytes and the surfaces follow at once. No frame or tag records are written,
// so their offsets simply point at the same place. headerFrames is separate from each surface's
// own frame count, which lets a test make the two disagree.
Bytes MD3(int32 version, int32 headerFrames, const std::vector<MD3Surface>& surfaces) {
    FileBytes f;
    f.Raw("IDP3").I32(version).Field("model", 64).I32(0);
    f.I32(headerFrames).I32(0).I32((int32)surfaces.size()).I32(0);
    f.I32(108).I32(108).I32(108).I32(0); // frames, tags, surfaces, end
    for (const MD3Surface& s : surfaces) {
        size_t start = f.Size();
        uint32 vertices = (uint32)s.Vertices.size();
        // Version 2038 holds a set of texture coordinates for each frame, other versions one set
        // for the whole surface.
        uint32 uvFrames = version == 2038 ? s.Frames : 1;
        // Offsets count from the start of the surface. A shader entry takes 68 bytes (a 64-byte
        // name and an int32), an index 4, a texture coordinate 8 and a vertex with its packed
        // normal 8. The default surface, without shaders, gets its triangles at 108, coordinates
        // at 120, positions at 144 and its end at 168.
        uint32 shaders = 108, triangles = shaders + 68 * (uint32)s.Shaders.size();
        uint32 uvs = triangles + 4 * (uint32)s.Triangles.size();
        uint32 xyz = uvs + 8 * vertices * uvFrames, end = xyz + 8 * vertices * s.Frames;
        f.Raw("IDP3").Field(s.Name, 64).I32(0);
        // Triangles holds indices, but the file wants a count of triangles: the default 3 indices
        // are written as 1.
        f.I32(s.Frames).I32((int32)s.Shaders.size()).I32(vertices).I32((int32)s.Triangles.size() / 3);
        f.I32(triangles).I32(shaders).I32(uvs).I32(xyz).I32(end);
        for (const std::string& shader : s.Shaders)
            f.Field(shader, 64).I32(0);
        for (uint32 index : s.Triangles)
            f.U32(index);
        for (uint32 frame = 0; frame < uvFrames; frame++) {
            for (uint32 v = 0; v < vertices; v++)
                f.F32(0.25f * v + frame).F32(0.5f);
        }
        for (uint32 frame = 0; frame < s.Frames; frame++) {
            // 64 file units make one model unit, so each frame moves the surface by exactly 1.0
            // along x.
            for (const auto& v : s.Vertices)
                f.I16((int16)(v[0] + 64 * frame)).I16(v[1]).I16(v[2]).U16(s.Normal);
        }
        // Holds the offsets computed above against the bytes really written, so that a slip in
        // this builder is not mistaken for one in the reader.
        EXPECT_EQ(f.Size() - start, end);
    }
    return f.Data;
}

TEST(MD3Reader, SwapsAxesAndScalesPositionsAndNormals) {
    bool loaded;
    std::unique_ptr<IModel> model = LoadFromBytes(MD3(15, 1, {MD3Surface()}), "m.md3", &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(model->UseVertexAnimation);
    ASSERT_EQ(model->Meshes.size(), 1u);
    Mesh* mesh = model->Meshes[0];
    EXPECT_EQ(mesh->VertexFlag, Mesh::HAS_NORMALS | Mesh::HAS_UVS);
    // The first vertex is (64, 128, 192) in the file. Divided by 64 that is (1, 2, 3), and with y
    // and z exchanged the model gets (1, 3, 2).
    EXPECT_EQ(mesh->PositionBuffer[0].X, 65536);
    EXPECT_EQ(mesh->PositionBuffer[0].Y, 3 * 65536);
    EXPECT_EQ(mesh->PositionBuffer[0].Z, 2 * 65536);
    // A packed normal of 0 points along the file's z, the model's y.
    EXPECT_EQ(mesh->NormalBuffer[0].X, 0);
    EXPECT_EQ(mesh->NormalBuffer[0].Y, 32767);
    EXPECT_EQ(mesh->NormalBuffer[0].Z, 0);
    EXPECT_EQ(mesh->MaterialIndex, -1); // no shader
    EXPECT_EQ(model->VertexIndexCount, 3u);
    // A model of a single frame still gets its one animation.
    ASSERT_EQ(model->Animations.size(), 1u);
    EXPECT_STREQ(model->Animations[0]->Name, "Vertex Animation");
}

TEST(MD3Reader, TextureCoordinatesPerFrameOnlyInVersion2038) {
    MD3Surface surface;
    surface.Frames = 3;
    for (int32 version : {15, 2038}) {
        bool loaded;
        std::unique_ptr<IModel> model = LoadFromBytes(MD3(version, 3, {surface}), "m.md3", &loaded);
        ASSERT_TRUE(loaded) << version;
        Mesh* mesh = model->Meshes[0];
        for (uint32 frame = 0; frame < 3; frame++) {
            // Vertex 1 of the frame. For frame 2 its u is 2.25 * 65536 = 147456 in version 2038,
            // and 0.25 * 65536 = 16384 in version 15, where every frame repeats the one set.
            Vector2 uv = mesh->UVBuffer[frame * 3 + 1];
            EXPECT_EQ(uv.X, (int64)((0.25 + (version == 2038 ? frame : 0)) * 65536)) << version << " " << frame;
            EXPECT_EQ(uv.Y, 32768);
            EXPECT_EQ(mesh->PositionBuffer[frame * 3].X, (1 + frame) * 65536);
        }
    }
}

TEST(MD3Reader, EachSurfaceUsesItsFirstShadersMaterial) {
    MD3Surface a, b, c;
    a.Shaders = {"skin"};
    b.Shaders = {"skin", "other"};
    b.Frames = 12; // more than the header's 10: the animation spans them
    bool loaded;
    std::unique_ptr<IModel> model = LoadFromBytes(MD3(15, 10, {a, b, c}), "m.md3", &loaded);
    ASSERT_TRUE(loaded);
    // Equal shader names are not shared between surfaces: a adds "skin" as material 0, then b adds
    // "skin_copy" as 1 and "other" as 2. So b's first shader is material 1, and c, which names no
    // shader, keeps -1.
    EXPECT_EQ(model->Meshes[0]->MaterialIndex, 0);
    EXPECT_EQ(model->Meshes[1]->MaterialIndex, 1);
    EXPECT_EQ(model->Meshes[2]->MaterialIndex, -1);
    ASSERT_EQ(model->Materials.size(), 3u);
    EXPECT_STREQ(model->Materials[1]->Name, "skin_copy");
    EXPECT_STREQ(model->Materials[2]->Name, "other");
    EXPECT_EQ(model->Animations[0]->Length, 12u);
    // Three meshes of three vertices. Frames do not multiply the count, or b alone would bring 36.
    EXPECT_EQ(model->VertexCount, 9u);
}

TEST(MD3Reader, BrokenFilesFailCleanly) {
    struct Case {
        const char* What;
        std::function<void(Bytes&)> Spoil;
        const char* Message;
    };
    // The version lies at byte 4 and the surface count at 84. The first surface starts at 108,
    // with its vertex count at 80 and its end offset at 104 within it; having no shaders, its
    // first index is at 108 within it. Index 3 is one past the three vertices, and 0x7F in the
    // third byte of the vertex count makes it more than eight million.
    const Case cases[] = {
        {"version", [](Bytes& f) { f[4] = 16; }, "Unknown MD3 model version!"},
        {"no surfaces", [](Bytes& f) { f[84] = 0; }, "MD3 model has no surfaces!"},
        {"surface magic", [](Bytes& f) { f[108] = 'X'; }, "Invalid magic for MD3 surface!"},
        {"index", [](Bytes& f) { f[108 + 108] = 3; }, "vertex index out of range"},
        {"vertex count", [](Bytes& f) { f[108 + 80 + 2] = 0x7F; }, "runs past the end of the file"},
        {"surface count", [](Bytes& f) { f[84] = 0xFF; f[85] = 0xFF; }, "surfaces run past the end"},
        // An end offset of 0 would read the same surface again forever.
        {"end offset", [](Bytes& f) { memset(&f[108 + 104], 0, 4); }, "bad end offset"},
    };
    for (const Case& c : cases) {
        Bytes file = MD3(15, 1, {MD3Surface(), MD3Surface()});
        c.Spoil(file);
        LogCapture log;
        bool loaded;
        std::unique_ptr<IModel> model = LoadFromBytes(file, "m.md3", &loaded);
        EXPECT_FALSE(loaded) << c.What;
        // In the surface count case two sound surfaces precede the failure, and even then no mesh
        // may be left in the model.
        EXPECT_TRUE(model->Meshes.empty()) << c.What;
        EXPECT_TRUE(log.Contains(c.Message)) << c.What << ": " << log.Text();
    }
    ExpectEveryCutFails(MD3(2038, 1, {MD3Surface(), MD3Surface()}), "m.md3");
}

class RealMD3 : public ModelResources {};

TEST_F(RealMD3, ModelsOfTheFormatLoadWithTheirCounts) {
    SKIP_WITHOUT_TESTDATA("models/md3");
    LinkTestData("q3", "models/md3/assimp/q3root");
    LinkTestData("can", "models/md3/assimp");
    struct Case {
        const char* Path;
        size_t Meshes;
        uint64 Vertices, Indices;
        size_t Materials;
        uint32 Frames;
    };
    // Index counts are written as triangles times three: 78 triangles give 234 indices. Vertices
    // and indices are totals over all meshes of the model.
    const Case cases[] = {
        {"can/watercan.md3", 1, 92, 78 * 3, 1, 1},
        {"can/watercan_dmg.md3", 1, 98, 86 * 3, 1, 1},
        {"q3/models/mapobjects/kt_kubalwagon/european_fnt_v2.md3", 5, 703, 678 * 3, 5, 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IModel> model(new IModel(c.Path));
        EXPECT_EQ(model->Meshes.size(), c.Meshes) << c.Path;
        EXPECT_EQ(model->VertexCount, c.Vertices) << c.Path;
        EXPECT_EQ(model->VertexIndexCount, c.Indices) << c.Path;
        EXPECT_EQ(model->Materials.size(), c.Materials) << c.Path;
        ASSERT_EQ(model->Animations.size(), 1u) << c.Path;
        EXPECT_EQ(model->Animations[0]->Length, c.Frames) << c.Path;
    }
    // Shader names are paths from the game's root: found from the resource
    // root once the model's own folder has not got them.
    std::unique_ptr<IModel> wagon(new IModel("q3/models/mapobjects/kt_kubalwagon/european_fnt_v2.md3"));
    EXPECT_STREQ(wagon->Materials[3]->Name, "models/mapobjects/kt_kubalwagon/european_fnt.tga_copy");
}

// An RSDK model of the given face size over `vertices` vertices.
FileBytes RSDK(uint8 flags, uint8 faceSize, uint16 vertices, uint16 frames, const std::vector<uint16>& indices) {
    FileBytes f;
    f.U8(0x4D).U8(0x44).U8(0x4C).U8(0);
    f.U8(flags).U8(faceSize).U16(vertices).U16(frames);
    // Flag 1 stands for normals, 2 for texture coordinates and 4 for colours. Coordinates and
    // colours are written once, before the faces, and serve all frames; positions and normals are
    // written anew in each frame.
    if (flags & 2) {
        for (uint16 v = 0; v < vertices; v++)
            f.F32(v / 4.0f).F32(0.5f);
    }
    if (flags & 4) {
        for (uint16 v = 0; v < vertices; v++)
            f.U32(0xFF000000u | v);
    }
    f.U16((uint16)indices.size());
    for (uint16 index : indices)
        f.U16(index);
    for (uint16 frame = 0; frame < frames; frame++) {
        for (uint16 v = 0; v < vertices; v++) {
            // x is the vertex number and y the frame number, so vertex 3 of frame 1 must come back
            // as (3, 1, -1.5).
            f.F32(v).F32(frame).F32(-1.5f);
            if (flags & 1)
                f.F32(0).F32(1).F32(0);
        }
    }
    return f;
}

TEST(RSDKReader, QuadsAndSharedAttributesAcrossFrames) {
    bool loaded;
    std::unique_ptr<IModel> model = LoadFromBytes(RSDK(7, 4, 4, 2, {0, 1, 2, 3, 3, 2, 1, 0}).Data, "m.bin", &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(model->FaceVertexCount, 4);
    Mesh* mesh = model->Meshes[0];
    EXPECT_STREQ(mesh->Name, "Mesh");
    EXPECT_EQ(mesh->VertexIndexCount, 8u);
    // The index buffer has one entry more than its count, and that entry holds -1 as an end mark.
    EXPECT_EQ(mesh->VertexIndexBuffer[8], -1);
    // Vertex 2 has u = 2 / 4 = 0.5, which is 32768 in fixed point.
    EXPECT_EQ(mesh->UVBuffer[4 + 2].X, 32768); // frame 1 has frame 0's coordinates
    EXPECT_EQ(mesh->ColorBuffer[4 + 3], 0xFF000003u);
    EXPECT_EQ(mesh->PositionBuffer[4 + 3].X, 3 * 65536);
    EXPECT_EQ(mesh->PositionBuffer[4 + 3].Y, 65536);
    EXPECT_EQ(mesh->PositionBuffer[4 + 3].Z, -98304);
    EXPECT_EQ(mesh->NormalBuffer[5].Y, 65536);
    EXPECT_EQ(model->Animations[0]->Length, 2u);
}

// Indices and counts are unsigned: a model of more than 32767 vertices is
// addressed whole.
TEST(RSDKReader, IndicesPast32767ReachTheirVertices) {
    bool loaded;
    std::unique_ptr<IModel> model = LoadFromBytes(RSDK(0, 3, 40000, 1, {0, 39999, 32768}).Data, "m.bin", &loaded);
    ASSERT_TRUE(loaded);
    // Taken as signed 16-bit numbers, 39999 would become -25537 and 32768 would become -32768.
    EXPECT_EQ(model->Meshes[0]->VertexIndexBuffer[1], 39999);
    EXPECT_EQ(model->Meshes[0]->VertexIndexBuffer[2], 32768);
}

TEST(RSDKReader, BrokenFilesFailCleanly) {
    struct Case {
        const char* What;
        FileBytes File;
        const char* Message;
    };
    // Each file is wrong in one respect only. The face size case has five indices, a whole face of
    // five, so the size itself must be what is refused; the partial face case has four indices for
    // triangles; index 3 is one past the last of three vertices.
    const Case cases[] = {
        {"face size", RSDK(0, 5, 3, 1, {0, 1, 2, 0, 1}), "faces of 5 vertices"},
        {"partial face", RSDK(0, 3, 3, 1, {0, 1, 2, 0}), "are not whole faces"},
        {"index", RSDK(0, 3, 3, 1, {0, 1, 3}), "vertex index out of range"},
        {"no frames", RSDK(0, 3, 3, 0, {0, 1, 2}), "no vertices or frames"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        bool loaded;
        std::unique_ptr<IModel> model = LoadFromBytes(c.File.Data, "m.bin", &loaded);
        EXPECT_FALSE(loaded) << c.What;
        EXPECT_TRUE(model->Meshes.empty()) << c.What;
        EXPECT_TRUE(log.Contains(c.Message)) << c.What << ": " << log.Text();
    }
    ExpectEveryCutFails(RSDK(7, 3, 3, 2, {0, 1, 2}).Data, "m.bin");
}

} // namespace
