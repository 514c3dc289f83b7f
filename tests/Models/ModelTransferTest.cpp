/*
 * Checks that a model survives the trip through ModelTransfer as bytes, and that Read refuses
 * bytes which are damaged or describe an unsound model. Sent builds the skinned fixture, adds a
 * material, lets the test alter the result and writes it out. Read then fills a fresh IModel, and
 * ModelImporter::Finish does what is left to the receiving side, such as loading textures and
 * posing. A refused Read must leave the model empty and no material behind.
 */
#include "Models/ModelTestUtils.h"
#include "Models/SkinnedFixture.h"

#include <Engine/ResourceTypes/ModelFormats/ModelImporter.h>
#include <Engine/ResourceTypes/ModelFormats/ModelTransfer.h>

namespace {

// The converted model as the import process would send it, after a change.
Bytes Sent(const std::function<void(IModel*)>& change) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    Material* material = new Material(StringUtils::Duplicate("Skin"));
    material->TextureDiffuseName = StringUtils::Duplicate("skin.png");
    material->Opacity = 0.5f;
    model->AddUniqueMaterial(material);
    // The material is the first one added, so its index is 0.
    model->Meshes[0]->MaterialIndex = 0;
    // Runs last before writing, so a change can spoil any part of the finished model. The model
    // dies on return and just the bytes go on.
    change(model.get());
    Bytes bytes;
    ModelTransfer::Write(model.get(), &bytes);
    return bytes;
}

TEST(ModelTransfer, AConvertedModelArrivesWhole) {
    Bytes bytes = Sent([](IModel*) {});
    IModel model;
    ASSERT_TRUE(ModelTransfer::Read(bytes.data(), bytes.size(), &model, "m"));
    ASSERT_EQ(model.Materials.size(), 1u);
    EXPECT_STREQ(model.Materials[0]->TextureDiffuseName, "skin.png");
    EXPECT_EQ(model.Materials[0]->Opacity, 0.5f);
    EXPECT_NE(model.Materials[0]->Object, nullptr);
    ASSERT_EQ(model.Meshes.size(), 1u);
    EXPECT_EQ(model.Meshes[0]->PositionBuffer[1].Y, 65536);
    EXPECT_EQ(model.VertexIndexCount, 3u);
    ModelNode* root = model.BaseArmature->RootNode;
    ASSERT_EQ(root->Children.size(), 1u);
    // The tree must point at the receiving model's own mesh, not at a second copy of it.
    EXPECT_EQ(root->Meshes[0], model.Meshes[0]);
    EXPECT_EQ(root->Children[0]->TransformMatrix->Values[7], 1.0f);
    ASSERT_EQ(model.BaseArmature->NumSkeletons, 1u);
    Skeleton* skeleton = model.BaseArmature->Skeletons[0];
    EXPECT_EQ(skeleton->Bones[0]->Weights.size(), 2u);
    // Vertex 1 hangs half on the bone: 32768 of 65536.
    EXPECT_EQ(skeleton->VertexWeights[1], 32768u);
    ASSERT_EQ(model.Animations.size(), 1u);
    NodeAnim* channel = model.Animations[0]->Skeletal->FindChannel("Bone");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->NumPositionKeys, 2u);

    // What this process adds: the pose, skinned from the bind pose.
    ModelImporter::Finish(&model, NULL, Material::LoadImage);
    // Finish clears a texture name whose image cannot be loaded.
    EXPECT_EQ(model.Materials[0]->TextureDiffuseName, nullptr); // no such image
    // The bone and its node share one matrix, so posing the tree moves the bone too.
    EXPECT_EQ(skeleton->Bones[0]->GlobalTransform, root->Children[0]->GlobalTransform);
    EXPECT_EQ(skeleton->TransformedPositions[0].X, 65536);
    model.Animate(0, 1 << 8);
    EXPECT_EQ(skeleton->TransformedPositions[0].X, 3 * 65536);
}

TEST(ModelTransfer, UnsoundModelsAreRefused) {
    struct Case {
        const char* What;
        std::function<void(IModel*)> Spoil;
    };
    // Each case breaks one rule of a model with three vertices and one skeleton: valid vertex
    // numbers are 0 to 2, the only valid skeleton index is 0, and that skeleton must be named by a
    // mesh.
    const Case cases[] = {
        {"a vertex index outside the mesh", [](IModel* m) { m->Meshes[0]->VertexIndexBuffer[2] = 3; }},
        {"a negative vertex index", [](IModel* m) { m->Meshes[0]->VertexIndexBuffer[0] = -1; }},
        {"indices that are not whole faces", [](IModel* m) { m->Meshes[0]->VertexIndexCount = 2; }},
        {"a weight on a vertex outside the mesh",
            [](IModel* m) { m->BaseArmature->Skeletons[0]->Bones[0]->Weights[1].VertexID = 3; }},
        {"a skeleton index past the skeletons", [](IModel* m) { m->Meshes[0]->SkeletonIndex = 1; }},
        {"a skeleton no mesh names", [](IModel* m) { m->Meshes[0]->SkeletonIndex = -1; }},
        {"a tree deeper than the walks allow",
            [](IModel* m) {
                ModelNode* node = m->BaseArmature->RootNode;
                // Runs MAX_DEPTH + 1 times, so the last node sits one level below the deepest one
                // allowed.
                for (int depth = 0; depth <= ModelNode::MAX_DEPTH; depth++) {
                    ModelNode* child = new ModelNode();
                    node->Children.push_back(child);
                    node = child;
                }
            }},
        {"faces of two vertices", [](IModel* m) { m->FaceVertexCount = 2; }},
    };
    for (const Case& c : cases) {
        Bytes bytes = Sent(c.Spoil);
        // Counted once Sent has destroyed its own model and material, so a higher count later
        // could only come from Read.
        size_t listed = Material::List.size();
        LogCapture log;
        IModel model;
        EXPECT_FALSE(ModelTransfer::Read(bytes.data(), bytes.size(), &model, "m")) << c.What;
        EXPECT_TRUE(log.Contains("the import process sent a broken model")) << c.What;
        EXPECT_TRUE(model.Meshes.empty() && model.Materials.empty() && !model.BaseArmature) << c.What;
        // Materials read before the fault was found must be deleted again, not just dropped from
        // the model.
        EXPECT_EQ(Material::List.size(), listed) << c.What;
    }
}

TEST(ModelTransfer, EveryCutAndTrailingBytesAreRefused) {
    Bytes bytes = Sent([](IModel*) {});
    // Starts at 0, so empty input is covered too, and each cut gets a fresh model.
    for (size_t n = 0; n < bytes.size(); n++) {
        LogCapture log;
        IModel model;
        EXPECT_FALSE(ModelTransfer::Read(bytes.data(), n, &model, "m")) << n;
    }
    // The whole model is there again, with one byte too many: Read must end exactly at the last
    // byte.
    bytes.push_back(0);
    LogCapture log;
    IModel model;
    EXPECT_FALSE(ModelTransfer::Read(bytes.data(), bytes.size(), &model, "m"));
}

} // namespace
