/*
 * Saves models with ZavelModel::Save, loads them again and compares the two, then looks into the
 * saved bytes to check how values are stored. SampleModel builds the usual input and
 * ExpectSameModel does the comparison. The format keeps positions, normals, texture coordinates
 * and colours in four stores shared by all meshes, and meshes refer to store entries by index. The
 * reader's refusals are tested on MinimalFile, a file put together by hand and then damaged at
 * known offsets.
 */
#include "Models/ModelTestUtils.h"

#include <Engine/Hashing/Murmur.h>
#include <Engine/IO/ResourceStream.h>
#include <Engine/ResourceTypes/ModelFormats/ZavelModel.h>
#include <Engine/Utilities/StringUtils.h>

namespace {

// Fills each slot of every frame with a value derived from its number i, so slots differ from one
// another. The seed shifts x and thereby keeps two meshes from sharing positions by chance. The
// caller takes over the new mesh.
Mesh* FilledMesh(const char* name, uint32 vertices, uint32 frames, uint8 flag, int64 seed) {
    Mesh* mesh = new Mesh();
    mesh->Name = StringUtils::Duplicate(name);
    mesh->AllocateBuffers(vertices, frames, flag);
    for (uint32 i = 0; i < vertices * frames; i++) {
        // The cast has to come before the minus sign: i is unsigned, and -i for 1 would be
        // 4294967295 instead of -1.
        mesh->PositionBuffer[i] = {seed + i * 65536, -(int64)i, 3 * 65536};
        // The optional buffers are filled only where the flags had them allocated; otherwise they
        // are null.
        if (mesh->NormalBuffer)
            mesh->NormalBuffer[i] = {0, 65536, (int64)i};
        if (mesh->UVBuffer)
            mesh->UVBuffer[i] = {(int64)i * 100, 65536 - (int64)i};
        if (mesh->ColorBuffer)
            mesh->ColorBuffer[i] = 0x80000000u | (i * 0x10203u);
    }
    return mesh;
}

// Also adds to the model's running total of indices, so it is to be called once for each mesh. The
// end mark behind the last index is not written here, though ExpectSameModel compares it too.
void SetFaces(IModel* model, Mesh* mesh, std::vector<int32> indices) {
    mesh->AllocateIndices((uint32)indices.size());
    for (size_t i = 0; i < indices.size(); i++)
        mesh->VertexIndexBuffer[i] = indices[i];
    model->VertexIndexCount += indices.size();
}

// Two meshes (the second with one vertex of the first's frame 0), three
// materials, two animations.
IModel* SampleModel() {
    IModel* model = new IModel();
    model->UseVertexAnimation = true;
    Mesh* a = FilledMesh("Body", 3, 2, Mesh::HAS_NORMALS | Mesh::HAS_UVS | Mesh::HAS_COLORS, 0);
    a->MaterialIndex = 1;
    // Frame 1 repeats two of frame 0's positions.
    a->PositionBuffer[4] = a->PositionBuffer[1];
    a->PositionBuffer[5] = a->PositionBuffer[2];
    SetFaces(model, a, {0, 1, 2, 2, 1, 0});
    Mesh* b = FilledMesh("Hat", 3, 1, 0, 40 * 65536);
    // Shares one position between the meshes. With the two repeats above, the nine position slots
    // hold six different values, the number the store is later expected to have.
    b->PositionBuffer[0] = a->PositionBuffer[0];
    SetFaces(model, b, {0, 2, 1});
    model->Meshes = {a, b};
    // Three vertices for each mesh; the second frame of "Body" does not count.
    model->VertexCount = 6;

    Material* plain = Material::Create(StringUtils::Duplicate("Plain"));
    Material* red = Material::Create(StringUtils::Duplicate("Red"));
    red->ColorDiffuse[1] = red->ColorDiffuse[2] = 0.5f;
    red->Shininess = 0.5f;
    red->ShininessStrength = 0.25f;
    red->Opacity = 0.5f;
    // Has the same name as the material before it, so AddUniqueMaterial has to rename it to
    // "Red_copy".
    Material* copy = Material::Create(StringUtils::Duplicate("Red"));
    // The order of these calls fixes the indices: "Red" becomes material 1, the one "Body" refers
    // to.
    model->AddUniqueMaterial(plain);
    model->AddUniqueMaterial(red);
    model->AddUniqueMaterial(copy);

    for (const char* name : {"Idle", "Walk"}) {
        ModelAnim* animation = new ModelAnim();
        animation->Name = StringUtils::Duplicate(name);
        // The size before the push is the start frame: "Idle" covers frame 0 and "Walk" frame 1,
        // together the two frames of "Body".
        animation->StartFrame = model->Animations.size();
        animation->Length = 1;
        model->Animations.push_back(animation);
    }
    return model;
}

template <typename T>
void ExpectSameArray(const T* a, const T* b, size_t n, const char* what) {
    // Both arrays may be null, which means that neither mesh has the attribute; only one being
    // null is a failure. A failed ASSERT leaves just this helper, and the caller goes on with its
    // next comparison.
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (a)
        EXPECT_EQ(memcmp(a, b, n * sizeof(T)), 0) << what;
}

// The two sides are not interchangeable: a is the model that was saved and b the one read back.
void ExpectSameModel(IModel* a, IModel* b) {
    EXPECT_EQ(a->VertexCount, b->VertexCount);
    EXPECT_EQ(a->VertexIndexCount, b->VertexIndexCount);
    EXPECT_EQ(a->FaceVertexCount, b->FaceVertexCount);
    EXPECT_TRUE(b->UseVertexAnimation);
    // The sizes are asserted, not just expected, because the loop below indexes both lists by the
    // length of a's.
    ASSERT_EQ(a->Meshes.size(), b->Meshes.size());
    for (size_t m = 0; m < a->Meshes.size(); m++) {
        Mesh* x = a->Meshes[m];
        Mesh* y = b->Meshes[m];
        EXPECT_STREQ(x->Name, y->Name);
        EXPECT_EQ(x->VertexCount, y->VertexCount);
        EXPECT_EQ(x->FrameCount, y->FrameCount);
        // Only the low three flag bits are expected to come back from the file, so other bits of
        // the saved mesh are masked off.
        EXPECT_EQ(x->VertexFlag & 7, y->VertexFlag);
        EXPECT_EQ(x->MaterialIndex, y->MaterialIndex);
        size_t n = (size_t)x->VertexCount * x->FrameCount;
        ExpectSameArray(x->PositionBuffer, y->PositionBuffer, n, "positions");
        ExpectSameArray(x->NormalBuffer, y->NormalBuffer, n, "normals");
        ExpectSameArray(x->UVBuffer, y->UVBuffer, n, "texture coordinates");
        ExpectSameArray(x->ColorBuffer, y->ColorBuffer, n, "colours");
        ASSERT_EQ(x->VertexIndexCount, y->VertexIndexCount);
        // One entry more than the count, to cover the -1 that ends the buffer.
        ExpectSameArray(x->VertexIndexBuffer, y->VertexIndexBuffer, x->VertexIndexCount + 1, "indices");
    }
    ASSERT_EQ(a->Materials.size(), b->Materials.size());
    for (size_t i = 0; i < a->Materials.size(); i++) {
        Material* x = a->Materials[i];
        Material* y = b->Materials[i];
        EXPECT_STREQ(x->Name, y->Name);
        for (int c = 0; c < 4; c++) {
            // Colours travel as bytes: within a step of 1/255.
            EXPECT_NEAR(x->ColorDiffuse[c], y->ColorDiffuse[c], 1.0 / 255);
            EXPECT_NEAR(x->ColorSpecular[c], y->ColorSpecular[c], 1.0 / 255);
        }
        // The sample's 0.5 comes back as 127 / 255, about 0.498, which is within the step allowed.
        EXPECT_NEAR(x->Shininess, y->Shininess, 1.0 / 255);
        EXPECT_NEAR(x->ShininessStrength, y->ShininessStrength, 1.0 / 255);
        EXPECT_NEAR(x->Opacity, y->Opacity, 1.0 / 255);
        EXPECT_STREQ(x->TextureDiffuseName, y->TextureDiffuseName);
    }
    ASSERT_EQ(a->Animations.size(), b->Animations.size());
    for (size_t i = 0; i < a->Animations.size(); i++) {
        EXPECT_STREQ(a->Animations[i]->Name, b->Animations[i]->Name);
        EXPECT_EQ(a->Animations[i]->StartFrame, b->Animations[i]->StartFrame);
        EXPECT_EQ(a->Animations[i]->Length, b->Animations[i]->Length);
    }
}

// Store sizes of a saved file: vertex, normal, texture coordinate, colour.
std::vector<uint32> StoreCounts(const Bytes& file) {
    std::vector<uint32> counts;
    for (int s = 0; s < 4; s++) {
        uint32 offset;
        // Seven bytes come first: four of magic, one of version and two for the mesh count. Then
        // follow the 32-bit offsets, the stores' being the first four. memcpy is used because an
        // offset at byte 7 is not aligned. Each store begins with its own count.
        memcpy(&offset, &file[7 + 4 * s], 4);
        uint32 count;
        memcpy(&count, &file[offset], 4);
        counts.push_back(count);
    }
    return counts;
}

Bytes FileOf(const std::string& path) {
    std::string text = ReadTextFile(path);
    return Bytes(text.begin(), text.end());
}

class ZavelFiles : public ModelResources {};

TEST_F(ZavelFiles, WrittenModelsReadBackEqual) {
    std::unique_ptr<IModel> model(SampleModel());
    // The content is plain text and no picture, yet the loaded material must have its texture
    // object, so loading the model may not depend on decoding the image.
    Put("Models/Car/wheel.png", "not decoded yet");
    model->Materials[1]->TextureDiffuseName = StringUtils::Duplicate("Models/Car/wheel.png");
    // Saved into the folder of the picture, so that the name relative to the model is just
    // "wheel.png".
    ASSERT_TRUE(ZavelModel::Save(model.get(), "./Resources/Models/Car/car.zmdl"));

    bool loaded;
    std::unique_ptr<IModel> back = LoadResource("Models/Car/car.zmdl", &loaded);
    ASSERT_TRUE(loaded);
    ExpectSameModel(model.get(), back.get());
    ASSERT_NE(back->Materials[1]->TextureDiffuse, nullptr);

    // Values repeated across frames and meshes are stored once; the texture
    // name is kept relative to the model's folder.
    Bytes file = FileOf("Resources/Models/Car/car.zmdl");
    EXPECT_EQ(StoreCounts(file)[0], 6u);
    std::string text(file.begin(), file.end());
    // The length of 10 takes in the NUL after the nine characters of the name, which a string made
    // from the bare literal would lose.
    EXPECT_NE(text.find(std::string("wheel.png\0", 10)), std::string::npos);
    EXPECT_EQ(text.find("Models/Car/wheel.png"), std::string::npos);
}

TEST_F(ZavelFiles, MaterialsStoreOnlyWhatDiffersFromTheDefaults) {
    std::unique_ptr<IModel> model(SampleModel());
    ASSERT_TRUE(ZavelModel::Save(model.get(), "./Resources/m.zmdl"));
    Bytes file = FileOf("Resources/m.zmdl");
    uint32 materials;
    // The sixth offset, at 7 + 4 * 5 = 27, leads to the materials. They start with a one-byte
    // count, hence the + 1 below.
    memcpy(&materials, &file[27], 4);
    // "Plain": its name and a zero flags byte.
    std::string plain(file.begin() + materials + 1, file.begin() + materials + 8);
    EXPECT_EQ(plain, std::string("Plain\0\0", 7));
    bool loaded;
    std::unique_ptr<IModel> back = LoadResource("m.zmdl", &loaded);
    ASSERT_TRUE(loaded);
    Material* red = back->Materials[1];
    EXPECT_FLOAT_EQ(red->ColorDiffuse[0], 1.0f);
    // 0.5 * 255 is 127.5, which is stored as 127. Channels left at their default come back as
    // exactly 1.
    EXPECT_FLOAT_EQ(red->ColorDiffuse[1], 127 / 255.0f);
    EXPECT_FLOAT_EQ(red->ColorDiffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(red->ColorSpecular[1], 1.0f);
    EXPECT_STREQ(back->Materials[2]->Name, "Red_copy");
}

// Two different values of one 32-bit hash: each keeps its own store entry.
TEST_F(ZavelFiles, ValuesOfOneHashAreNotMerged) {
    const Vector3 first = {268075575, 177, 7}, second = {206130164, 17920, 7};
    // Checks the premise of the test: if the hash function changed and these two no longer
    // collided, the rest would pass without proving anything.
    ASSERT_EQ(Murmur::EncryptData(&first, sizeof first), Murmur::EncryptData(&second, sizeof second));
    std::unique_ptr<IModel> model(SampleModel());
    Mesh* mesh = model->Meshes[1];
    mesh->PositionBuffer[1] = first;
    mesh->PositionBuffer[2] = second;
    ASSERT_TRUE(ZavelModel::Save(model.get(), "./Resources/m.zmdl"));
    bool loaded;
    std::unique_ptr<IModel> back = LoadResource("m.zmdl", &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(memcmp(&back->Meshes[1]->PositionBuffer[1], &first, sizeof first), 0);
    EXPECT_EQ(memcmp(&back->Meshes[1]->PositionBuffer[2], &second, sizeof second), 0);
}

TEST_F(ZavelFiles, QuadsAreWrittenAsQuads) {
    IModel model;
    model.UseVertexAnimation = true;
    model.FaceVertexCount = 4;
    Mesh* mesh = FilledMesh("Quad", 5, 1, Mesh::HAS_UVS, 0);
    // Eight indices are two faces of four over five vertices. The model has neither materials nor
    // animations, so empty lists must survive the round trip as well.
    SetFaces(&model, mesh, {0, 1, 2, 3, 4, 3, 2, 1});
    model.Meshes.push_back(mesh);
    model.VertexCount = 5;
    ASSERT_TRUE(ZavelModel::Save(&model, "./Resources/q.zmdl"));
    bool loaded;
    std::unique_ptr<IModel> back = LoadResource("q.zmdl", &loaded);
    ASSERT_TRUE(loaded);
    ExpectSameModel(&model, back.get());
}

TEST_F(ZavelFiles, ModelsTheFormatCannotHoldAreRefusedBeforeWriting) {
    struct Case {
        const char* What;
        std::function<void(IModel*)> Spoil;
    };
    // Counts just past what a byte (256) or 16 bits (65536) can hold, and models with nothing to
    // draw. The case of 65536 frames only changes the number while the buffers keep one frame, so
    // the refusal has to come before the buffers are walked.
    const Case cases[] = {
        {"256 materials",
            [](IModel* m) {
                while (m->Materials.size() < 256)
                    m->AddUniqueMaterial(Material::Create(StringUtils::Duplicate("M")));
            }},
        {"a material index of 256", [](IModel* m) { m->Meshes[0]->MaterialIndex = 256; }},
        {"65536 frames", [](IModel* m) { m->Meshes[1]->FrameCount = 65536; }},
        {"no meshes",
            [](IModel* m) {
                // Clearing the list only drops the pointers, so the meshes are deleted first.
                for (Mesh* mesh : m->Meshes)
                    delete mesh;
                m->Meshes.clear();
            }},
        {"a mesh without faces", [](IModel* m) { m->Meshes[1]->VertexIndexCount = 0; }},
        {"faces of five vertices", [](IModel* m) { m->FaceVertexCount = 5; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IModel> model(SampleModel());
        c.Spoil(model.get());
        LogCapture log;
        EXPECT_FALSE(ZavelModel::Save(model.get(), "./Resources/bad.zmdl")) << c.What;
        EXPECT_EQ(log.Errors(), 1) << c.What;
        // access returns 0 for a file that exists, so anything else shows that the refused save
        // left none behind.
        EXPECT_NE(access("Resources/bad.zmdl", F_OK), 0) << c.What;
    }
}

// A minimal file of one mesh of one triangle, with the stores given.
FileBytes MinimalFile(uint32 vertexIndex, uint32 faceIndex) {
    FileBytes f;
    f.Raw("ZMDL").U8(0).U16(1);
    // Room for the seven offsets, which are known only once everything behind them is written and
    // are then patched in.
    for (int i = 0; i < 7; i++)
        f.U32(0);
    size_t vertexStore = f.Size();
    f.U32(1).I64(65536).I64(2 * 65536).I64(3 * 65536);
    // Normals, texture coordinates and colours all point to this one empty store.
    size_t empty = f.Size();
    f.U32(0);
    size_t lists = f.Size();
    f.U8(0).U16(0); // no materials, no animations
    size_t meshes = f.Size();
    // The mesh ends with a vertex count of 3, a face count of 1, a frame count of 1, three store
    // indices and three face indices. Counted from the end of the file, the last face index is at
    // 4 and the vertex count at 34; the tests patch both there.
    f.Text("Mesh").U8(0).U32(3).U32(1).U16(1);
    f.U32(0).U32(0).U32(vertexIndex);
    f.U32(0).U32(1).U32(faceIndex);
    uint32 offsets[7] = {(uint32)vertexStore, (uint32)empty, (uint32)empty, (uint32)empty, (uint32)meshes,
        (uint32)lists, (uint32)lists + 1};
    for (int i = 0; i < 7; i++)
        f.PatchU32(7 + 4 * i, offsets[i]);
    return f;
}

TEST(ZavelReader, StoreIndicesPastTheStoreReadAsZero) {
    bool loaded;
    std::unique_ptr<IModel> model = LoadFromBytes(MinimalFile(9, 2).Data, "m.zmdl", &loaded);
    ASSERT_TRUE(loaded);
    Mesh* mesh = model->Meshes[0];
    // Vertex 1 and vertex 0 use store entry 0. Vertex 2 asks for entry 9 of a store that has one,
    // and gets zeros while the load succeeds; a face index out of range, in contrast, fails the
    // load.
    EXPECT_EQ(mesh->PositionBuffer[0].Y, 2 * 65536);
    EXPECT_EQ(mesh->PositionBuffer[2].Y, 0);
    EXPECT_EQ(model->VertexIndexCount, 3u);
    EXPECT_EQ(mesh->VertexIndexBuffer[3], -1);
}

TEST(ZavelReader, BrokenFilesFailWithTheirReason) {
    struct Case {
        const char* What;
        std::function<void(FileBytes&)> Spoil;
        const char* Message;
    };
    // Byte 4 is the version, byte 5 the low half of the mesh count, 7 the offset of the vertex
    // store and 35 = 7 + 7 * 4 that store's count. 0x40000000 vertices with 4-byte indices come to
    // 2^32 bytes, which would wrap to 0 in 32 bits and seem to fit.
    const Case cases[] = {
        {"magic", [](FileBytes& f) { f.Data[0] = 'X'; }, NULL}, // not this reader's: the importer refuses it
        {"version", [](FileBytes& f) { f.Data[4] = 1; }, "Unsupported Zavel model version!"},
        {"no meshes", [](FileBytes& f) { f.Data[5] = 0; }, "Model has no meshes!"},
        {"face index", [](FileBytes& f) { f.PatchU32(f.Size() - 4, 3); }, "has a vertex index out of range"},
        {"store offset", [](FileBytes& f) { f.PatchU32(7, 100000); }, "lies outside the file"},
        {"store count", [](FileBytes& f) { f.PatchU32(35, 0x7FFFFFFF); }, "runs past the end"},
        {"vertex count", [](FileBytes& f) { f.PatchU32(f.Size() - 34, 0x40000000); }, "runs past the end"},
    };
    for (const Case& c : cases) {
        FileBytes file = MinimalFile(0, 2);
        c.Spoil(file);
        LogCapture log;
        bool loaded;
        std::unique_ptr<IModel> model = LoadFromBytes(file.Data, "m.zmdl", &loaded);
        EXPECT_FALSE(loaded) << c.What;
        EXPECT_TRUE(model->Meshes.empty()) << c.What;
        if (c.Message)
            EXPECT_TRUE(log.Contains(c.Message)) << c.What << ": " << log.Text();
        else
            EXPECT_FALSE(log.Contains("Zavel")) << c.What;
    }
}

TEST(ZavelReader, EveryCutOfAFileFailsCleanly) {
    // Cuts before the magic is whole are not this reader's: such bytes go to
    // the importer, which is tested elsewhere.
    ExpectEveryCutFails(MinimalFile(0, 2).Data, "m.zmdl");
}

} // namespace
