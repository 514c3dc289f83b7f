/*
 * Checks the records a model keeps in memory: its materials and their names, texture lookup,
 * armature slots and node trees. The material tests lean on the global Material::List, which drops
 * a material once it is deleted, so being listed stands for being alive. The texture test passes
 * in a loader that works through two globals, Tried and Present. Tests that need a skeleton start
 * from MakeSkinnedModel, whose vertex 0 has X 65536 in the bind pose and 3 * 65536 at the
 * animation's second key, so one number tells which pose an armature is in.
 */
#include "Models/ModelTestUtils.h"
#include "Models/SkinnedFixture.h"

#include <Engine/Bytecode/Types.h>

#include <algorithm>

namespace {

Material* NamedMaterial(const char* name) {
    return Material::Create(StringUtils::Duplicate(name));
}

// Compares addresses and never reads through the pointer, so it can be asked about a material that
// has already been deleted.
bool Listed(Material* material) {
    return std::find(Material::List.begin(), Material::List.end(), material) != Material::List.end();
}

TEST(ModelMaterials, UniqueNamesGetCopySuffixesAndNeverMerge) {
    IModel model;
    EXPECT_EQ(model.AddUniqueMaterial(NamedMaterial("Skin")), 0u);
    EXPECT_EQ(model.AddUniqueMaterial(NamedMaterial("Skin")), 1u);
    EXPECT_EQ(model.AddUniqueMaterial(NamedMaterial("Skin")), 2u);
    EXPECT_STREQ(model.Materials[0]->Name, "Skin");
    EXPECT_STREQ(model.Materials[1]->Name, "Skin_copy");
    EXPECT_STREQ(model.Materials[2]->Name, "Skin_copy_copy");
    EXPECT_EQ(model.FindMaterial("Skin_copy"), 1);
    // A name that is already some other material's copy name is passed over.
    model.AddUniqueMaterial(NamedMaterial("Bark_copy"));
    // This one lands at index 4 under its own name. The next finds both "Bark" and "Bark_copy"
    // taken, so at index 5 it gets the suffix twice.
    model.AddUniqueMaterial(NamedMaterial("Bark"));
    model.AddUniqueMaterial(NamedMaterial("Bark"));
    EXPECT_STREQ(model.Materials[5]->Name, "Bark_copy_copy");
    EXPECT_EQ(model.FindMaterial("Missing"), -1);
    EXPECT_EQ(model.FindMaterial(NULL), -1);
    EXPECT_EQ(model.GetAnimationIndex("Missing"), -1);
}

TEST(ModelMaterials, AddMaterialReplacesTheOneOfItsName) {
    IModel model;
    model.AddMaterial(NamedMaterial("A"));
    Material* old = NamedMaterial("B");
    model.AddMaterial(old);
    // Made while the old material is still alive, so the two cannot share an address; otherwise
    // the Listed(old) check below could match the replacement.
    Material* replacement = NamedMaterial("B");
    // The replacement takes over slot 1 instead of being appended, so an index already held for
    // "B" still fits.
    EXPECT_EQ(model.AddMaterial(replacement), 1u);
    EXPECT_EQ(model.Materials.size(), 2u);
    EXPECT_EQ(model.Materials[1], replacement);
    EXPECT_FALSE(Listed(old)); // the replaced one was the model's, and is gone
}

// The model owns the materials its reader made: disposing it deletes them,
// and a script's handle learns that its material is gone instead of
// pointing at freed memory.
TEST(ModelMaterials, DisposingAModelDeletesItsMaterials) {
    IModel* model = new IModel();
    Material* material = NamedMaterial("Skin");
    material->ScriptOwned = true; // a script's, handed to the model
    model->AddUniqueMaterial(material);
    EXPECT_FALSE(material->ScriptOwned);
    // Fetched before the delete, because the material cannot be read afterwards. The handle
    // outlives it and only has its EngineMaterial reset.
    ObjMaterial* handle = material->Object;
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(Listed(material));
    delete model;
    EXPECT_FALSE(Listed(material));
    EXPECT_EQ(handle->EngineMaterial, nullptr);
}

TEST(ModelMaterials, AFreshMaterialIsWhiteAndOpaque) {
    Material material(NULL);
    for (const float* color : {material.ColorDiffuse, material.ColorSpecular, material.ColorAmbient,
             material.ColorEmissive}) {
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(color[i], 1.0f);
    }
    EXPECT_EQ(material.Shininess, 0.0f);
    EXPECT_EQ(material.ShininessStrength, 1.0f);
    EXPECT_EQ(material.Opacity, 1.0f);
    EXPECT_EQ(material.TextureDiffuse, nullptr);
    EXPECT_EQ(material.TextureDiffuseName, nullptr);
}

// Texture lookup through a recording image loader that finds only the
// paths a case names.
std::vector<std::string> Tried;
std::vector<std::string> Present;
// Notes the path before looking it up, so misses count as tries too. A hit carries its path as
// Filename, which shows which candidate won.
Image* RecordingLoader(const char* path) {
    Tried.push_back(path);
    if (std::find(Present.begin(), Present.end(), path) == Present.end())
        return NULL;
    return new Image(path);
}

class TextureLookup : public ::testing::Test {
protected:
    void SetUp() override { Tried.clear(); }
};

TEST_F(TextureLookup, BesideTheModelFirstThenFromTheRoot) {
    struct Case {
        const char* Folder;
        std::vector<std::string> Present;
        const char* Found; // null: none
        // Paths asked for up to and including the hit: at most four beside the model, then four
        // from the root. A null folder leaves the root ones alone, so "Textures/wheel" comes third
        // instead of seventh.
        size_t Tries;
    };
    // Where two paths are present, the earlier candidate wins: "wheel" at try 5 ends the search
    // before "Textures/wheel.png" at try 8. A folder that already ends in a slash must not gain a
    // second one.
    const Case cases[] = {
        {"Models/Car", {"Models/Car/wheel"}, "Models/Car/wheel", 1},
        {"Models/Car", {"Models/Car/wheel.png"}, "Models/Car/wheel.png", 2},
        {"Models/Car", {"Models/Car/Textures/wheel"}, "Models/Car/Textures/wheel", 3},
        {"Models/Car", {"Models/Car/Textures/wheel.png"}, "Models/Car/Textures/wheel.png", 4},
        {"Models/Car", {"wheel", "Textures/wheel.png"}, "wheel", 5},
        {"Models/Car", {"Textures/wheel.png"}, "Textures/wheel.png", 8},
        {"Models/Car/", {"Models/Car/wheel"}, "Models/Car/wheel", 1},
        {"Models/Car", {}, NULL, 8},
        {NULL, {"Textures/wheel"}, "Textures/wheel", 3},
    };
    for (const Case& c : cases) {
        // The loader is a plain function without state of its own, so each case is handed to it
        // through the globals. Tried is emptied as well, or the counts would add up from case to
        // case.
        Present = c.Present;
        Tried.clear();
        Image* image = Material::LoadForModel("wheel", c.Folder, RecordingLoader);
        EXPECT_EQ(Tried.size(), c.Tries) << (c.Found ? c.Found : "none");
        if (c.Found) {
            ASSERT_NE(image, nullptr);
            EXPECT_STREQ(image->Filename, c.Found);
            // The caller holds the sole reference to the image and has to release it.
            EXPECT_EQ(image->References, 1u);
            Material::ReleaseImage(image);
        }
        else
            EXPECT_EQ(image, nullptr);
    }
    Present.clear();
    Tried.clear();
    // With nothing present the search runs to its end, so Tried holds the complete order.
    Material::LoadForModel("wheel", "Models/Car", RecordingLoader);
    const std::vector<std::string> order = {"Models/Car/wheel", "Models/Car/wheel.png", "Models/Car/Textures/wheel",
        "Models/Car/Textures/wheel.png", "wheel", "wheel.png", "Textures/wheel", "Textures/wheel.png"};
    EXPECT_EQ(Tried, order);
    // Without a loader (a model read for its records alone) nothing is tried.
    Tried.clear();
    Present = {"Models/Car/wheel"};
    EXPECT_EQ(Material::LoadForModel("wheel", "Models/Car", NULL), nullptr);
    EXPECT_TRUE(Tried.empty());
    Present.clear();
}

TEST(ModelArmatures, ANewArmatureTakesTheFirstFreeSlotInTheBindPose) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    EXPECT_EQ(model->NewArmature(), 0);
    EXPECT_EQ(model->NewArmature(), 1);
    // Move armature 0 away from the bind pose, then free its slot.
    model->Animate(model->ArmatureList[0], model->Animations[0], 1 << 8);
    // Frame 1 << 8 reaches the key at time 1.0, where the bone has moved two units along X and
    // carries vertex 0 from 1 to 3.
    EXPECT_EQ(model->ArmatureList[0]->Skeletons[0]->TransformedPositions[0].X, 3 * 65536);
    // Leaves a null in the slot and does not shorten the list, so index 1 still names the second
    // armature.
    model->DeleteArmature(0);
    model->DeleteArmature(7); // past the end: nothing
    EXPECT_EQ(model->ArmatureList[0], nullptr);
    EXPECT_EQ(model->NewArmature(), 0);
    // Has to be read from the list again: the earlier skeleton went with the deleted armature.
    Skeleton* skeleton = model->ArmatureList[0]->Skeletons[0];
    EXPECT_EQ(skeleton->TransformedPositions[0].X, 65536);
    // The copy's bones follow its own tree, not the base armature's.
    EXPECT_EQ(skeleton->Bones[0]->GlobalTransform, model->ArmatureList[0]->RootNode->Children[0]->GlobalTransform);
}

TEST(ModelArmatures, ACopyBorrowsTheMeshesAndLeavesTheBaseAlone) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    int index = model->NewArmature();
    model->Animate(model->ArmatureList[index], model->Animations[0], 1 << 8);
    Skeleton* base = model->BaseArmature->Skeletons[0];
    EXPECT_EQ(base->TransformedPositions[0].X, 65536); // the base kept its pose
    EXPECT_EQ(model->ArmatureList[index]->Skeletons[0]->InputPositions, model->Meshes[0]->PositionBuffer);
    model->DeleteArmature(index);
    EXPECT_EQ(base->InputPositions, model->Meshes[0]->PositionBuffer);
    // Reads the buffer after the copy is gone, which holds only if deleting an armature leaves the
    // mesh's buffers alone.
    EXPECT_EQ(model->Meshes[0]->PositionBuffer[0].X, 65536);
    // The overload that takes an animation index poses the base armature, where the one used above
    // poses the armature it is given.
    model->Animate(0, 1 << 8);
    EXPECT_EQ(base->TransformedPositions[0].X, 3 * 65536);
}

TEST(ModelArmatures, ModelsWithoutABaseArmatureHaveNothingToPose) {
    IModel vertexModel;
    vertexModel.UseVertexAnimation = true;
    EXPECT_EQ(vertexModel.NewArmature(), -1);

    IModel skeletal; // skeletal, but its tree never loaded
    EXPECT_EQ(skeletal.NewArmature(), -1);
    EXPECT_FALSE(skeletal.HasBones());
    ModelAnim animation;
    animation.Skeletal = new SkeletalAnim();
    // These three calls have no expectation of their own; they pass by returning. They meet a null
    // armature, an empty animation list and a missing base armature.
    skeletal.Animate(NULL, &animation, 0);
    skeletal.Animate(0, 0);
    skeletal.Pose();
}

TEST(ModelNodes, SearchIsDepthFirstAndCopiesStartInTheBindPose) {
    std::unique_ptr<IModel> model(MakeSkinnedModel());
    ModelNode* root = model->BaseArmature->RootNode;
    EXPECT_EQ(root->Search("Bone"), root->Children[0]);
    EXPECT_EQ(root->Search("Root"), root);
    // Names are matched with case, so "bone" does not find "Bone".
    EXPECT_EQ(root->Search("bone"), nullptr);
    EXPECT_EQ(root->Search(NULL), nullptr);

    Matrix4x4 moved = Translation(5, 0, 0);
    // Moves the current pose only; TransformMatrix keeps the bind pose. The copied bone must
    // therefore start at (0, 1, 0) and not at (5, 0, 0).
    Matrix4x4::Copy(root->Children[0]->LocalTransform, &moved);
    std::unique_ptr<ModelNode> copy(root->Copy());
    ModelNode* bone = copy->Children[0];
    EXPECT_EQ(bone->Parent, copy.get());
    EXPECT_TRUE(Matrix4x4::Equals(bone->LocalTransform, root->Children[0]->TransformMatrix));
    EXPECT_TRUE(bone->Meshes.empty());
    // The source root does list a mesh, so this shows that copying a node leaves its mesh list
    // behind.
    EXPECT_TRUE(copy->Meshes.empty());
}

} // namespace
