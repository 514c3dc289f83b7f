/*
 * Loads model files of many formats through the engine and compares the outcome with known counts,
 * with poses worked out from the import library's own scene, or with the message logged on
 * refusal. Tests built on the fixture put or link files into the resources, load them by resource
 * path, then inspect the model or the captured log. The plain tests call the importer's static
 * helpers directly. ModelImporter::TimeLimit is shared by all of them, so whoever changes it has
 * to put it back.
 */
#include "Models/ModelTestUtils.h"
#include "ResourceTypes/PackWriter.h"

#include <Engine/ResourceTypes/ModelFormats/ModelImporter.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <map>

namespace {

// Saves the static time limit before each test and restores it afterwards. Without that, a test
// that sets it to 0 would make the imports of later tests in the same process fail.
class Import : public ModelResources {
protected:
    void SetUp() override {
        ModelResources::SetUp();
        SavedLimit = ModelImporter::TimeLimit;
    }
    void TearDown() override {
        ModelImporter::TimeLimit = SavedLimit;
        ModelResources::TearDown();
    }
    // Success is reported through loaded, not by a null return: a failed import can still hand
    // back a model, one without meshes. With saveEngineCopy, a converted .zmdl file is also
    // written beside the source.
    std::unique_ptr<IModel> Load(const char* path, bool* loaded, bool saveEngineCopy = false) {
        return LoadResource(path, loaded, saveEngineCopy);
    }
    // Copies a file of the shared test data into the resources (for the
    // run only).
    void CopyTestData(const std::string& from, const std::string& to) {
        // Images and binary buffers pass through here as well as text; a std::string carries their
        // zero bytes unchanged.
        Put(to, ReadTextFile(TestDataDir() + "/" + from));
    }
    int SavedLimit;
};

// Adds up the bones of every skeleton. A model without an armature counts as 0, because the loop
// condition tests the pointer before it is followed.
uint64 BoneCount(IModel* model) {
    uint64 bones = 0;
    for (uint64 s = 0; model->BaseArmature && s < model->BaseArmature->NumSkeletons; s++)
        bones += model->BaseArmature->Skeletons[s]->NumBones;
    return bones;
}

TEST_F(Import, FilesOfTheLibrarysFormatsLoadWithTheirCounts) {
    SKIP_WITHOUT_TESTDATA("models");
    LinkTestData("t", "models");
    // Expected counts for one file. Indices come in threes, one triple per triangle: a box has 12
    // triangles, hence 36, and its 24 vertices are four for each of six sides.
    struct Case {
        const char* Path;
        size_t Meshes;
        uint64 Vertices, Indices;
        size_t Materials;
        uint64 Bones;
        size_t Animations;
        uint32 Length; // of the first animation, in frames
    };
    const Case cases[] = {
        {"t/obj/box.obj", 1, 24, 36, 2, 0, 0, 0},
        {"t/obj/spider.obj", 19, 1600, 1368 * 3, 6, 0, 0, 0},
        {"t/obj/testline.obj", 1, 8, 0, 2, 0, 0, 0},        // lines only: no faces
        {"t/obj/testmixed.obj", 3, 40, 12 * 3, 2, 0, 0, 0}, // lines and points skipped
        {"t/gltf2/BoxTextured-glTF/BoxTextured.gltf", 1, 24, 36, 2, 0, 0, 0},
        {"t/gltf2/BoxTextured-glTF-Binary/BoxTextured.glb", 1, 24, 36, 2, 0, 0, 0},
        {"t/gltf2/BoxTextured-glTF-Embedded/BoxTextured.gltf", 1, 24, 36, 2, 0, 0, 0},
        {"t/gltf2/IndexOutOfRange/IndexOutOfRange.gltf", 1, 23, 33, 2, 0, 0, 0},
        {"t/gltf2/simple_skin/simple_skin.gltf", 1, 10, 24, 1, 2, 1, 5501},
        {"t/collada/duck.dae", 1, 2737, 4212 * 3, 1, 0, 0, 0},
        {"t/collada/box_nested_animation.dae", 1, 24, 36, 1, 1, 1, 1668},
        {"t/fbx/box.fbx", 1, 24, 36, 1, 0, 0, 0},
        {"t/fbx/spider.fbx", 19, 1616, 1368 * 3, 4, 0, 0, 0},
        {"t/fbx/animation_with_skeleton.fbx", 1, 2464, 2112 * 3, 1, 14, 1, 21},
        {"t/fbx/embedded_ascii/box.FBX", 1, 24, 36, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        bool loaded;
        std::unique_ptr<IModel> model = Load(c.Path, &loaded);
        // A failed load ends the test here, since the checks below would only repeat the failure
        // for a model without content.
        ASSERT_TRUE(loaded) << c.Path;
        // Imported models are posed through nodes and bones. The engine's own format, by contrast,
        // loads with this flag set, as the conversion test shows.
        EXPECT_FALSE(model->UseVertexAnimation) << c.Path;
        EXPECT_EQ(model->Meshes.size(), c.Meshes) << c.Path;
        EXPECT_EQ(model->VertexCount, c.Vertices) << c.Path;
        EXPECT_EQ(model->VertexIndexCount, c.Indices) << c.Path;
        EXPECT_EQ(model->Materials.size(), c.Materials) << c.Path;
        EXPECT_EQ(BoneCount(model.get()), c.Bones) << c.Path;
        // This has to be an ASSERT: the next check reads Animations[0].
        ASSERT_EQ(model->Animations.size(), c.Animations) << c.Path;
        if (c.Animations)
            EXPECT_EQ(model->Animations[0]->Length, c.Length) << c.Path;
        // The armature is there even for files with no bones at all.
        ASSERT_NE(model->BaseArmature, nullptr) << c.Path;
        for (Material* material : model->Materials)
            EXPECT_NE(material->Object, nullptr) << c.Path; // scripts can reach it
    }
}

TEST_F(Import, FilesTheLibraryRefusesFailWithItsReason) {
    SKIP_WITHOUT_TESTDATA("models");
    LinkTestData("t", "models");
    struct Case {
        const char* Path;
        const char* Message;
    };
    const Case cases[] = {
        {"t/gltf2/MissingBin/BoxTextured.gltf", "could not open referenced file"},
        {"t/gltf2/IndexOutOfRange/AllIndicesOutOfRange.gltf", "has no faces"},
        {"t/collada/cube_UTF16LE.dae", "malformed XML"},
        {"t/obj/box_UTF16BE.obj", "Could not load model"}, // no mesh
    };
    for (const Case& c : cases) {
        // A capture for each file keeps the messages of one case from satisfying the next.
        LogCapture log;
        bool loaded;
        Load(c.Path, &loaded);
        EXPECT_FALSE(loaded) << c.Path;
        // Each refusal is expected to log two things: the specific reason and the general line
        // checked below. For the file without a mesh the general line is all that is asked for.
        EXPECT_TRUE(log.Contains(c.Message)) << c.Path << ": " << log.Text();
        EXPECT_TRUE(log.Contains("Could not load model")) << c.Path;
    }
}

// The skinned vertices against the pose the library's own data define:
// each vertex carried by GlobalInverse x node pose x offset of its bones,
// weighted. Node poses at key frame k use each channel's k-th keys (the
// engine plays key i at frame i) composed as the library composes them.
// Keys and vertices are taken at the 16.16 precision the model holds them
// in, so that what is compared is the posing and skinning, not the storage
// (a rotation key off by 1/65536 moves a vertex 450 units out by 0.01).
static float Held(float v) {
    // Takes a float to 16.16 and back. 0.5 becomes 32768 and returns exactly, while 0.3 would be
    // 19660.8, which no integer holds, so it returns slightly changed. The int32 range saturates
    // values beyond about 32768 units.
    return (float)SaturateCast<int32>(v * 65536.0f) / 65536.0f;
}
static aiVector3D Held(const aiVector3D& v) {
    return aiVector3D(Held(v.x), Held(v.y), Held(v.z));
}

// Works out, independently of the engine's posing code, where each skinned vertex should be. Walk
// has to run before Skin, because Skin looks up the node poses that Walk stores. A bone name that
// Walk never met would silently get the identity, the default value of a new map entry.
struct ExpectedPose {
    const aiScene* Scene;
    const aiAnimation* Animation;
    // A key index, not a frame position: the engine is given the same number shifted left by 8.
    uint32 Key;
    // Node name to pose in scene space. Bones refer to nodes by name, so the name is the link
    // between the two.
    std::map<std::string, aiMatrix4x4> Globals;

    void Walk(const aiNode* node, const aiMatrix4x4& parent) {
        // A node that no channel names keeps this transform, and so does every node when Animation
        // is null.
        aiMatrix4x4 local = node->mTransformation;
        for (uint32 c = 0; Animation && c < Animation->mNumChannels; c++) {
            const aiNodeAnim* ch = Animation->mChannels[c];
            if (ch->mNodeName != node->mName)
                continue;
            // Each track wraps by its own number of keys: with two rotation keys, key 3 uses index
            // 1, while a track with a single key stays at index 0. Every track therefore needs at
            // least one key.
            const aiQuaternion& q = ch->mRotationKeys[Key % ch->mNumRotationKeys].mValue;
            // The library's constructor scales first, then rotates, then moves. Its quaternion
            // takes w before x, y and z.
            local = aiMatrix4x4(Held(ch->mScalingKeys[Key % ch->mNumScalingKeys].mValue),
                aiQuaternion(Held(q.w), Held(q.x), Held(q.y), Held(q.z)),
                Held(ch->mPositionKeys[Key % ch->mNumPositionKeys].mValue));
            break;
        }
        // The parent stands on the left because vectors are multiplied from the right: a point
        // goes through the local transform first.
        aiMatrix4x4 global = parent * local;
        Globals[node->mName.C_Str()] = global;
        for (uint32 i = 0; i < node->mNumChildren; i++)
            Walk(node->mChildren[i], global);
    }

    // Blends each vertex from the bones that hold it. A first pass sums the weights per vertex,
    // since they are stored per bone and a share can be known only when all bones have been seen.
    // Vertices without weights stay at the origin.
    std::vector<aiVector3D> Skin(const aiMesh* mesh) {
        aiMatrix4x4 inverse = Scene->mRootNode->mTransformation;
        // Inverse works in place, so it is applied to a copy and the scene keeps its root
        // transform. The root's stored transform is used here, not an animated one.
        inverse.Inverse();
        std::vector<aiVector3D> out(mesh->mNumVertices, aiVector3D(0, 0, 0));
        std::vector<float> totals(mesh->mNumVertices, 0.0f);
        for (uint32 b = 0; b < mesh->mNumBones; b++) {
            for (uint32 w = 0; w < mesh->mBones[b]->mNumWeights; w++)
                totals[mesh->mBones[b]->mWeights[w].mVertexId] += mesh->mBones[b]->mWeights[w].mWeight;
        }
        for (uint32 b = 0; b < mesh->mNumBones; b++) {
            const aiBone* bone = mesh->mBones[b];
            // Read from right to left: the offset matrix takes a mesh vertex into the bone's
            // space, the node pose takes it into the scene, and the inverse removes the root's
            // transform.
            aiMatrix4x4 final = inverse * Globals[bone->mName.C_Str()] * bone->mOffsetMatrix;
            for (uint32 w = 0; w < bone->mNumWeights; w++) {
                uint32 v = bone->mWeights[w].mVertexId;
                // Dividing by the total makes the shares add up to 1: weights of 1 and 3 count as
                // 0.25 and 0.75.
                out[v] += (final * Held(mesh->mVertices[v])) * (bone->mWeights[w].mWeight / totals[v]);
            }
        }
        return out;
    }
};

TEST_F(Import, SkinnedPosesMatchTheLibrarysBoneTransforms) {
    SKIP_WITHOUT_TESTDATA("models");
    LinkTestData("t", "models");
    const char* files[] = {"gltf2/simple_skin/simple_skin.gltf", "fbx/animation_with_skeleton.fbx",
        "collada/box_nested_animation.dae"}; // the last one's root turns Z-up into Y-up
    for (const char* file : files) {
        // The importer owns the scene and frees it when destroyed, so it has to outlive every use
        // of scene and pose in this loop.
        Assimp::Importer importer;
        // Reading with the engine's own flags gives the same meshes and vertex order, which the
        // comparison by index below depends on.
        const aiScene* scene = importer.ReadFile(TestDataDir() + "/models/" + file, ModelImporter::IMPORT_FLAGS);
        ASSERT_NE(scene, nullptr) << file;
        bool loaded;
        std::unique_ptr<IModel> model = Load((std::string("t/") + file).c_str(), &loaded);
        ASSERT_TRUE(loaded) << file;
        for (uint32 key : {0u, 1u, 3u}) {
            // Shifting by 8 leaves the fraction at zero, so a whole key frame is posed and no
            // blending between keys enters the comparison.
            model->Animate(0, key << 8);
            ExpectedPose pose{scene, scene->mAnimations[0], key, {}};
            pose.Walk(scene->mRootNode, aiMatrix4x4());
            // The skinned counter runs apart from m, because Skeletons has entries just for the
            // meshes with bones. If mesh 0 has none, mesh 1 belongs to skeleton 0.
            for (uint32 m = 0, skinned = 0; m < scene->mNumMeshes; m++) {
                const aiMesh* mesh = scene->mMeshes[m];
                if (!mesh->mNumBones)
                    continue;
                Skeleton* skeleton = model->BaseArmature->Skeletons[skinned++];
                std::vector<aiVector3D> expected = pose.Skin(mesh);
                for (uint32 v = 0; v < mesh->mNumVertices; v++) {
                    const Vector3& got = skeleton->TransformedPositions[v];
                    const float values[3] = {got.X / 65536.0f, got.Y / 65536.0f, got.Z / 65536.0f};
                    // Within 1e-4 of the vertex's size (a float of 705 units
                    // holds no finer than 4e-5 itself).
                    float size = std::max({1.0f, fabsf(expected[v].x), fabsf(expected[v].y), fabsf(expected[v].z)});
                    for (int axis = 0; axis < 3; axis++)
                        ASSERT_NEAR(values[axis], expected[v][axis], 1e-4 * size)
                            << file << " key " << key << " vertex " << v << " axis " << axis;
                }
            }
        }
    }
}

// Malformed files on which the library crashes when run in-process: an
// MD5 mesh whose triangle indexes past the vertices, one whose vertex
// indexes past the weights, an MD2 model of no vertices, and a few bytes
// handed in as glTF that fail the library's own assertion.
std::string MD5Mesh(const char* vertex, const char* triangle) {
    // A whole mesh of three vertices, one triangle and one weight, except that the caller supplies
    // the line of vertex 0 and the line of the triangle. Both must bring their own tab and
    // newline, and the counts written here assume exactly one line each.
    return std::string("MD5Version 10\ncommandline \"\"\nnumJoints 1\nnumMeshes 1\n"
                       "joints {\n\t\"root\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n"
                       "mesh {\n\tshader \"x\"\n\tnumverts 3\n")
        + vertex + "\tvert 1 ( 1 0 ) 0 1\n\tvert 2 ( 0 1 ) 0 1\n\tnumtris 1\n" + triangle
        + "\tnumweights 1\n\tweight 0 0 1.0 ( 0 0 0 )\n}\n";
}

// The header's offsets have to agree with what follows. The four magic bytes and sixteen numbers
// take 68 bytes; one texture coordinate of 4 bytes ends at 72, one triangle of 12 at 84, and one
// frame of 40 at 124.
Bytes EmptyMD2() {
    FileBytes f;
    f.Raw("IDP2");
    // version, skin size, frame size, skins, vertices (none), texture
    // coordinates, triangles, GL commands, frames, then the offsets.
    for (int32 v : {8, 8, 8, 40, 0, 0, 1, 1, 0, 1, 68, 68, 72, 84, 124, 124})
        f.I32(v);
    f.U32(0).U32(0).U32(0).U32(0);                    // a texture coordinate and a triangle
    // With no vertices, a frame is just its scale, its translation and its name: 24 + 16 = 40
    // bytes, the frame size given in the header.
    f.F32(1).F32(1).F32(1).F32(0).F32(0).F32(0).Field("f0", 16); // the frame
    f.Field("", 64);
    return f.Data;
}

// The bytes do not begin with "glTF", so they do not count as a binary glTF and its chunk checks
// do not apply to them.
Bytes AssertingGLTF() {
    FileBytes f;
    f.U8(0).U8(0);
    for (int i = 0; i < 9; i++)
        f.U8(0xFF);
    f.U8(0x40).U8(0);
    for (int i = 0; i < 11; i++)
        f.U8(0xFF);
    f.Raw("metric");
    for (int i = 0; i < 32; i++)
        f.U8(0xFF);
    f.U32(0);
    for (int i = 0; i < 7; i++)
        f.U8(0xFF);
    return f.Data;
}

TEST_F(Import, FilesThatCrashTheLibraryFailWithoutTakingTheEngineDown) {
    Put("crash/triangles.md5mesh", MD5Mesh("\tvert 0 ( 0 0 ) 0 1\n", "\ttri 0 0 1 100000000\n"));
    Put("crash/vertices.md5mesh", MD5Mesh("\tvert 0 ( 0 0 ) 100000000 1\n", "\ttri 0 0 1 2\n"));
    Put("crash/empty.md2", EmptyMD2());
    Put("crash/assert.gltf", AssertingGLTF());
    // Loaded last, after the four crashes, to show that the same process can still import.
    Put("good.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    for (const char* path : {"crash/triangles.md5mesh", "crash/vertices.md5mesh", "crash/empty.md2",
             "crash/assert.gltf"}) {
        LogCapture log;
        bool loaded;
        // The model is kept here because a crashed import must leave it present but without
        // meshes.
        std::unique_ptr<IModel> model = Load(path, &loaded);
        EXPECT_FALSE(loaded) << path;
        EXPECT_TRUE(model->Meshes.empty()) << path;
        EXPECT_TRUE(log.Contains("the import library crashed")) << path << ": " << log.Text();
        EXPECT_TRUE(log.Contains("Could not load model")) << path;
    }
    bool loaded;
    std::unique_ptr<IModel> good = Load("good.obj", &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(good->VertexIndexCount, 3u);
}

TEST_F(Import, AnImportPastItsTimeLimitIsEnded) {
    Put("good.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // At 0 even this tiny file runs out of time. The same OBJ loads in the test above, so the
    // limit is what makes it fail. TearDown restores the value.
    ModelImporter::TimeLimit = 0;
    LogCapture log;
    bool loaded;
    Load("good.obj", &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log.Contains("the import took longer than 0 seconds")) << log.Text();
}

// The files a model names are found beside it in the resources, in a
// folder or in a pack, and never outside the game's data.
TEST_F(Import, AGLTFsBuffersAndImagesResolveBesideIt) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/BoxTextured-glTF");
    // The glTF refers to the other two by bare name, so all three go into one folder.
    for (const char* name : {"BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"})
        CopyTestData(std::string("models/gltf2/BoxTextured-glTF/") + name, std::string("Models/Box/") + name);
    bool loaded;
    std::unique_ptr<IModel> model = Load("Models/Box/BoxTextured.gltf", &loaded);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(model->VertexIndexCount, 36u);
    int textured = model->FindMaterial("Texture");
    ASSERT_GE(textured, 0);
    Material* material = model->Materials[textured];
    ASSERT_NE(material->TextureDiffuse, nullptr);
    // The stored name is the full resource path, not the bare name written in the glTF.
    EXPECT_STREQ(material->TextureDiffuseName, "Models/Box/CesiumLogoFlat.png");
}

TEST_F(Import, AGLTFsBuffersAndImagesResolveInAPack) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/BoxTextured-glTF");
    PackWriter pack;
    for (const char* name : {"BoxTextured.gltf", "BoxTextured0.bin", "CesiumLogoFlat.png"})
        pack.Add(std::string("Models/Box/") + name, ReadTextFile(TestDataDir() + "/models/gltf2/BoxTextured-glTF/" + name),
            PackWriter::Compressed);
    ASSERT_TRUE(pack.Write("Data.zavel"));
    // The pack must be written before this call, which switches the resources over to it.
    ResourceManager::Init("Data.zavel");
    // Guards the purpose of the test: with the data folder still in use, the load would say
    // nothing about packs.
    ASSERT_FALSE(ResourceManager::UsingDataFolder);
    bool loaded;
    std::unique_ptr<IModel> model = Load("Models/Box/BoxTextured.gltf", &loaded);
    ASSERT_TRUE(loaded);
    Material* material = model->Materials[model->FindMaterial("Texture")];
    ASSERT_NE(material->TextureDiffuse, nullptr);
    EXPECT_STREQ(material->TextureDiffuseName, "Models/Box/CesiumLogoFlat.png");
}

TEST_F(Import, AnOBJsMaterialLibraryAndImagesResolveInSubfolders) {
    Put("Models/Crate/crate.obj", "mtllib lib/crate.mtl\n"
                                  "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                  "usemtl Wood\nf 1/1 2/2 3/3\nf 2/2 4/4 3/3\n");
    // The image path is taken from the model's folder, not from that of the material file: the
    // texture expected below is Models/Crate/tex/wood.png, without lib.
    Put("Models/Crate/lib/crate.mtl", "newmtl Wood\nKd 1 0.5 0.25\nmap_Kd tex/wood.png\n");
    // The content is no real PNG. The test asks only that the file is found and a texture object
    // is attached.
    Put("Models/Crate/tex/wood.png", "an image");
    bool loaded;
    std::unique_ptr<IModel> model = Load("Models/Crate/crate.obj", &loaded);
    ASSERT_TRUE(loaded);
    int wood = model->FindMaterial("Wood");
    ASSERT_GE(wood, 0);
    Material* material = model->Materials[wood];
    EXPECT_FLOAT_EQ(material->ColorDiffuse[1], 0.5f);
    ASSERT_NE(material->TextureDiffuse, nullptr);
    EXPECT_STREQ(material->TextureDiffuseName, "Models/Crate/tex/wood.png");
    // The mesh has to point at the material by its index in the model's list, the same index that
    // FindMaterial returned.
    EXPECT_EQ(model->Meshes[0]->MaterialIndex, wood);
}

// With the developer's switch on, an imported model is saved again in the
// engine's format beside it, texture names included, and loads back the same.
TEST_F(Import, ConvertedModelsAreSavedInTheEnginesFormat) {
    Put("Models/Crate/crate.obj", "mtllib crate.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                                  "usemtl Wood\nf 1/1 2/2 3/3\n");
    Put("Models/Crate/crate.mtl", "newmtl Wood\nmap_Kd wood.png\n");
    Put("Models/Crate/wood.png", "an image");
    bool loaded;
    std::unique_ptr<IModel> model = Load("Models/Crate/crate.obj", &loaded, true);
    ASSERT_TRUE(loaded);
    std::unique_ptr<IModel> saved = Load("Models/Crate/crate.zmdl", &loaded);
    ASSERT_TRUE(loaded);
    // The saved copy holds vertex frames instead of nodes and bones, so this flag differs from
    // that of a fresh import.
    EXPECT_TRUE(saved->UseVertexAnimation);
    EXPECT_EQ(saved->VertexIndexCount, model->VertexIndexCount);
    ASSERT_EQ(saved->Meshes.size(), model->Meshes.size());
    // Positions are fixed-point integers, so a round trip through the file can be compared bit for
    // bit.
    EXPECT_EQ(memcmp(saved->Meshes[0]->PositionBuffer, model->Meshes[0]->PositionBuffer,
                  model->Meshes[0]->VertexCount * sizeof(Vector3)),
        0);
    int wood = saved->FindMaterial("Wood");
    ASSERT_GE(wood, 0);
    // The saved name is already a full path. Loading must not put the folder in front a second
    // time.
    EXPECT_STREQ(saved->Materials[wood]->TextureDiffuseName, "Models/Crate/wood.png");
}

TEST_F(Import, NamedFilesOutsideTheGamesDataAreNotOpened) {
    SKIP_WITHOUT_TESTDATA("models/gltf2/BoxTextured-glTF");
    std::string gltf = ReadTextFile(TestDataDir() + "/models/gltf2/BoxTextured-glTF/BoxTextured.gltf");
    std::string bin = ReadTextFile(TestDataDir() + "/models/gltf2/BoxTextured-glTF/BoxTextured0.bin");
    // The file exists and holds the right bytes, so a refusal cannot come from a missing or
    // damaged buffer.
    WriteTextFile("outside.bin", bin); // beside "Resources", not in it
    size_t at = gltf.find("BoxTextured0.bin");
    ASSERT_NE(at, std::string::npos);
    // From Resources/Models/Box, three steps up lead just out of Resources. The second name
    // reaches the same file by its absolute path.
    for (const std::string& uri : {std::string("../../../outside.bin"), Dir.Path + "/outside.bin"}) {
        // A fresh copy for each name keeps the offset found above valid; replacing in the original
        // would move or remove the text.
        std::string spoiled = gltf;
        spoiled.replace(at, strlen("BoxTextured0.bin"), uri);
        Put("Models/Box/box.gltf", spoiled);
        LogCapture log;
        bool loaded;
        Load("Models/Box/box.gltf", &loaded);
        EXPECT_FALSE(loaded) << uri;
        EXPECT_TRUE(log.Contains("could not open referenced file")) << uri << ": " << log.Text();
    }
}

TEST_F(Import, VertexColoursAreClampedAndOtherShapesSkipped) {
    // Vertex 1 has colour values outside 0 to 1, and the line from 1 to 4 is the shape that is no
    // triangle.
    Put("colors.obj", "v 0 0 0 2.0 -1.0 0.5\nv 1 0 0 1 1 1\nv 0 1 0 0 0 0\nv 2 2 2 1 1 1\n"
                      "f 1 2 3\nl 1 4\n");
    LogCapture log;
    bool loaded;
    std::unique_ptr<IModel> model = Load("colors.obj", &loaded);
    ASSERT_TRUE(loaded);
    Mesh* triangles = NULL;
    // The line may end up in a mesh of its own without indices, so the mesh is chosen by having
    // some.
    for (Mesh* mesh : model->Meshes) {
        if (mesh->VertexIndexCount)
            triangles = mesh;
    }
    ASSERT_NE(triangles, nullptr);
    ASSERT_NE(triangles->ColorBuffer, nullptr);
    bool clamped = false;
    // 2.0 is clamped to FF, -1.0 to 00, and 0.5 * 255 = 127.5 is cut to 7F. The top byte is masked
    // out, and every vertex is searched so that the test does not depend on their order.
    for (uint32 v = 0; v < triangles->VertexCount; v++)
        clamped |= (triangles->ColorBuffer[v] & 0xFFFFFF) == 0xFF007F;
    EXPECT_TRUE(clamped);
    EXPECT_TRUE(log.Contains("faces that are not triangles skipped")) << log.Text();
    EXPECT_EQ(model->VertexIndexCount, 3u);
}

// A name that already begins with the folder is kept, which lets a resolved name be resolved
// again. A leading "./" or "/" is dropped and backslashes become slashes: "tex\wood.png" in
// Models/Box gives Models/Box/tex/wood.png. Without a folder the name stays as it is.
TEST(ImportNames, ResolveBesideTheModelUnlessAlreadyThere) {
    struct Case {
        const char* Folder;
        const char* Name;
        const char* Resolved;
    };
    const Case cases[] = {
        {"Models/Box", "Models/Box/box.bin", "Models/Box/box.bin"},
        {"Models/Box", "box.bin", "Models/Box/box.bin"},
        {"Models/Box", "./box.bin", "Models/Box/box.bin"},
        {"Models/Box", "/box.bin", "Models/Box/box.bin"},
        {"Models/Box", "tex\\wood.png", "Models/Box/tex/wood.png"},
        {NULL, "box.bin", "box.bin"},
        {"Models", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelImporter::ResolveName(c.Folder, c.Name), c.Resolved) << c.Name;
}


// The demo ships its cube in the engine's format, so that its start needs
// no import: the file is Cube.obj with Cube.mtl as the engine converts them
// (ZAVEL_UPDATE_EXPECTED=1 writes it anew after a change of either).
TEST_F(Import, TheDemosCubeIsItsOBJConvertedToTheEnginesFormat) {
    std::string models = std::string(ZAVEL_SOURCE_DIR) + "/Demo/Resources/Models/";
    Put("Models/Cube.obj", ReadTextFile(models + "Cube.obj"));
    Put("Models/Cube.mtl", ReadTextFile(models + "Cube.mtl"));
    bool loaded;
    // Passing true writes Cube.zmdl beside the OBJ in the test's own resources, not in the demo's
    // folder.
    std::unique_ptr<IModel> model = Load("Models/Cube.obj", &loaded, true);
    ASSERT_TRUE(loaded);
    std::string converted = ReadTextFile("Resources/Models/Cube.zmdl");
    // Must come before the update below, or a conversion that wrote nothing would replace the
    // demo's file with an empty one.
    ASSERT_FALSE(converted.empty());
    // Updating comes before the comparison, so a run that rewrites the file then compares against
    // the new content.
    if (getenv("ZAVEL_UPDATE_EXPECTED"))
        WriteTextFile(models + "Cube.zmdl", converted);
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the failure message.
    EXPECT_TRUE(converted == ReadTextFile(models + "Cube.zmdl")) << "Demo/Resources/Models/Cube.zmdl is not Cube.obj converted";
}


// A binary glTF in the layout the library reads: header, then chunks of
// a length, a type and the bytes.
std::string Glb(uint32 version, uint32 length, const std::vector<std::pair<uint32, std::string>>& chunks) {
    // Copies the number in the machine's byte order, which matches the little-endian format on
    // little-endian machines.
    auto u32 = [](uint32 v) { return std::string((const char*)&v, 4); };
    std::string body;
    for (const auto& chunk : chunks)
        body += u32(chunk.first) + "JSON" + chunk.second;
    return "glTF" + u32(version) + u32(length) + body;
}

TEST(BinaryGLTF, ChunksThatPassTheFilesEndAreFoundBeforeTheImport) {
    std::string json = "{\"asset\":{\"version\":\"2.0\"}}     "; // 32 bytes
    // A whole file is 12 bytes of header, then 8 bytes plus the content for each chunk: 12 + 8 +
    // 32 = 52. The size 0xFFFFFFFF tests the arithmetic, as 20 + 0xFFFFFFFF wraps to 19 in 32 bits
    // and would seem to fit. Version 1 has a fixed header of 20 bytes, for which the builder's
    // first chunk header supplies the last 8.
    struct Case {
        const char* what;
        std::string file;
        bool refused;
    } cases[] = {
        {"one whole chunk", Glb(2, 12 + 8 + 32, {{32, json}}), false},
        {"two whole chunks", Glb(2, 12 + 16 + 36, {{32, json}, {4, "abcd"}}), false},
        {"not a binary glTF", "{\"asset\":{}}", false},
        {"a chunk of 0xFF0002CC bytes", Glb(2, 12 + 8 + 32, {{0xFF0002CC, json}}), true},
        {"a chunk of 0xFFFFFFFF bytes", Glb(2, 12 + 8 + 32, {{0xFFFFFFFF, json}}), true},
        {"a chunk one byte too long", Glb(2, 12 + 8 + 32, {{33, json}}), true},
        {"a header longer than the file", Glb(2, 1 << 20, {{32, json}}), true},
        {"a chunk header cut short", Glb(2, 12 + 8 + 32, {{32, json}}) + "ab", false}, // past the length
        {"a header cut short", std::string("glTF\2\0\0\0", 8), true},
        {"a version 1 scene that fits", Glb(1, 20 + 32, {{32, json}}), false},
        {"a version 1 scene past the end", Glb(1, 20 + 32, {{64, json}}), true},
    };
    for (const Case& c : cases) {
        // Null means that no fault was found; otherwise the result is the reason as text, printed
        // when a case fails.
        const char* fault = ModelImporter::BinaryGLTFFault((const uint8*)c.file.data(), c.file.size());
        EXPECT_EQ(fault != nullptr, c.refused) << c.what << ": " << (fault ? fault : "accepted");
    }
}

TEST(BinaryGLTF, TheImportsTimeLimitFollowsTheFilesSize) {
    int saved = ModelImporter::TimeLimit;
    // A known ceiling for the rows below. They agree with 2 seconds plus one per mebibyte: 3 MiB
    // gives 5, while 200 MiB would give 202 and is held at 120.
    ModelImporter::TimeLimit = 120;
    struct Case {
        uint64 bytes;
        int seconds;
    } cases[] = {{0, 2}, {824, 2}, {(uint64)3 << 20, 5}, {(uint64)200 << 20, 120}};
    for (const Case& c : cases)
        EXPECT_EQ(ModelImporter::TimeLimitFor(c.bytes), c.seconds) << c.bytes;
    ModelImporter::TimeLimit = 0;
    EXPECT_EQ(ModelImporter::TimeLimitFor(1 << 20), 0) << "the ceiling holds";
    // This test does not use the fixture, so it restores the limit by hand. The checks above are
    // EXPECTs, which let a failing run still get here.
    ModelImporter::TimeLimit = saved;
}

TEST_F(Import, ABinaryGLTFWhoseChunkPassesItsEndIsRefusedNamingTheFile) {
    std::string json = "{\"asset\":{\"version\":\"2.0\"}}     "; // 32 bytes
    // The header's length is right for the 52 bytes present; the chunk's own size is what passes
    // the end.
    Put("Models/bad.glb", Glb(2, 12 + 8 + 32, {{0xFF0002CC, json}}));
    LogCapture log;
    bool loaded;
    Load("Models/bad.glb", &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(log.Contains("Couldn't import Models/bad.glb: a binary glTF chunk passes the end of the file"))
        << log.Text();
}

} // namespace
