/*
 * Runs short bytecode sequences that create a material from script, read and write its properties,
 * and then compares what the script sees with the engine's Material. Each material is a pair, the
 * engine object and a script handle that point at each other, and the tests follow that pair from
 * creation until either the collector or the engine ends it. Image slots are checked through
 * reference counts against a small image list that the fixture installs as the image lookup.
 * Failures are looked for in Reports, which gathers messages until a test clears it.
 */
#include "Bytecode/ScriptRuntimeTestUtils.h"

#include <Engine/ResourceTypes/Image.h>

#include <cmath>

namespace {

// The scene's image list: three images, slot 1 empty. The list holds one
// reference on each image, as the scene does.
std::vector<Image*> SceneImages;

// An index inside the list gives true even for the empty slot, with a NULL image. The texture
// setter thus meets two kinds of miss: index 1 gives true and NULL, while 3 and -1 give false.
bool SceneImageAt(int index, Image** image) {
    if (index < 0 || index >= (int)SceneImages.size())
        return false;
    *image = SceneImages[index];
    return true;
}

class MaterialImplTest : public ScriptRuntimeTest {
protected:
    void SetUp() override {
        ScriptRuntimeTest::SetUp();
        SceneImages = {new Image("a.png"), NULL, new Image("c.png")};
        // The IDs equal the positions in the list, so a slot read back as an integer can be
        // compared with the index that was written.
        SceneImages[0]->ID = 0;
        SceneImages[2]->ID = 2;
        StandardLibrary::ImageAt = SceneImageAt;
    }
    void TearDown() override {
        ScriptRuntimeTest::TearDown(); // materials first: they hold references
        for (Image* image : SceneImages) {
            if (image) {
                // With the materials gone only the list's own reference may be left, so every test
                // of this fixture also checks that its slots gave back what they took. A count of
                // 2 here means that a slot kept its image.
                EXPECT_EQ(image->References, 1u) << image->Filename;
                Material::ReleaseImage(image);
            }
        }
        SceneImages.clear();
    }

    // `Material(name)` run as a script runs it.
    VMValue NewScriptMaterial(VMValue name) {
        return RunCode([&](Assembler& code) { code.Named(OP_GET_GLOBAL, "Material").Constant(name).Op(OP_NEW).U8(1); });
    }
    // The object reaches the code through a global that is gone again
    // afterwards, so that no constant of the code keeps it alive.
    VMValue WithSubject(VMValue object, const std::function<void(Assembler&)>& body) {
        // The body starts with the object on top of the stack. Once the global is removed, a
        // handle held only in a C++ variable is not kept alive by it, so a test that collects
        // garbage and still needs the handle must root it under a global of its own.
        ScriptManager::Globals->Put("subject", object);
        VMValue result = RunCode([&](Assembler& code) {
            code.Named(OP_GET_GLOBAL, "subject");
            body(code);
        });
        ScriptManager::Globals->Remove("subject");
        return result;
    }
    VMValue Get(VMValue object, const char* property) {
        return WithSubject(object, [&](Assembler& code) { code.Named(OP_GET_PROPERTY, property); });
    }
    void Set(VMValue object, const char* property, VMValue value) {
        // The object lies below the value when the property is set. The result is dropped, so a
        // refused write shows only in Reports and in the unchanged material.
        WithSubject(object, [&](Assembler& code) { code.Constant(value).Named(OP_SET_PROPERTY, property); });
    }
    int Has(VMValue object, const char* property) {
        return AS_INTEGER(WithSubject(object, [&](Assembler& code) { code.Named(OP_HAS_PROPERTY, property); }));
    }
    // Walks the collector's list of all objects, which finds a surplus or leftover handle that
    // Material::List could not show.
    static size_t CountHandles() {
        size_t count = 0;
        for (Obj* object = GarbageCollector::RootObject; object; object = object->Next)
            count += object->Type == OBJ_MATERIAL;
        return count;
    }
};

TEST_F(MaterialImplTest, ScriptMaterialHasOneHandleAndTheDefaults) {
    VMValue handle = NewScriptMaterial(Str("Wood"));
    ASSERT_TRUE(IS_MATERIAL(handle));
    ASSERT_EQ(Material::List.size(), (size_t)1);
    Material* material = Material::List[0];
    EXPECT_EQ(AS_MATERIAL(handle)->EngineMaterial, material);
    // Both directions of the link are checked, then that no second handle was made along the way.
    EXPECT_EQ(material->Object, AS_MATERIAL(handle));
    EXPECT_EQ(CountHandles(), (size_t)1);
    EXPECT_TRUE(material->ScriptOwned);
    EXPECT_STREQ(material->Name, "Wood");
    EXPECT_EQ(AS_OBJECT(handle)->Class, MaterialImpl::Class);
    for (const char* channel : {"DiffuseRed", "SpecularGreen", "AmbientAlpha"}) {
        VMValue value = Get(handle, channel);
        ASSERT_TRUE(IS_DECIMAL(value)) << channel;
        EXPECT_EQ(AS_DECIMAL(value), 1.0f) << channel;
    }
    for (const char* slot : {"DiffuseTexture", "SpecularTexture", "AmbientTexture"})
        EXPECT_TRUE(IS_NULL(Get(handle, slot))) << slot;
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MaterialImplTest, TheInitializerNeedsOneStringName) {
    // Wrong count: an error and a null result; the material made for it is
    // the collector's to end.
    EXPECT_TRUE(IS_NULL(RunCode([](Assembler& code) { code.Named(OP_GET_GLOBAL, "Material").Op(OP_NEW).U8(0); })));
    // The counts include the new object itself: no script arguments are reported as 1, and the
    // name, the first script argument, is called argument 2 below.
    EXPECT_TRUE(Reported("Expected 2 arguments but got 1."));
    GarbageCollector::Collect();
    EXPECT_TRUE(Material::List.empty());

    // A name that is no string: the type error, and the material stays
    // unnamed; its Name reads as null.
    Reports.clear();
    VMValue handle = NewScriptMaterial(INTEGER_VAL(5));
    ASSERT_TRUE(IS_MATERIAL(handle));
    EXPECT_TRUE(Reported("Expected argument 2 to be of type String instead of Integer."));
    EXPECT_EQ(AS_MATERIAL(handle)->EngineMaterial->Name, nullptr);
    EXPECT_TRUE(IS_NULL(Get(handle, "Name")));
}

TEST_F(MaterialImplTest, ColourChannelsTakeNumbersAsDecimals) {
    VMValue handle = NewScriptMaterial(Str("m"));
    Material* material = AS_MATERIAL(handle)->EngineMaterial;
    struct Case {
        const char* Property;
        VMValue Written;
        // Points into the engine material, so the stored number is checked apart from the getter,
        // which is read afterwards.
        float* Channel;
        float Expected;
        const char* Error;
    };
    // Numbers are stored without clamping: 2 becomes 2.0 and -0.25 stays negative. The refused
    // string leaves its channel at the default 1.0.
    const Case cases[] = {
        {"DiffuseRed", INTEGER_VAL(0), &material->ColorDiffuse[0], 0.0f, NULL},
        {"DiffuseAlpha", DECIMAL_VAL(0.5f), &material->ColorDiffuse[3], 0.5f, NULL},
        {"SpecularBlue", INTEGER_VAL(2), &material->ColorSpecular[2], 2.0f, NULL},
        {"AmbientGreen", DECIMAL_VAL(-0.25f), &material->ColorAmbient[1], -0.25f, NULL},
        {"DiffuseGreen", Str("red"), &material->ColorDiffuse[1], 1.0f,
            "Expected value to be of type Decimal; value was of type String."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Property);
        Reports.clear();
        Set(handle, c.Property, c.Written);
        EXPECT_EQ(*c.Channel, c.Expected);
        VMValue read = Get(handle, c.Property);
        ASSERT_TRUE(IS_DECIMAL(read));
        EXPECT_EQ(AS_DECIMAL(read), c.Expected);
        if (c.Error)
            EXPECT_TRUE(Reported(c.Error));
        else
            EXPECT_TRUE(Reports.empty());
    }
}

TEST_F(MaterialImplTest, TextureSlotsHoldOneReferenceOnTheirImage) {
    VMValue handle = NewScriptMaterial(Str("m"));
    Material* material = AS_MATERIAL(handle)->EngineMaterial;
    Image* first = SceneImages[0];
    Image* third = SceneImages[2];

    Set(handle, "DiffuseTexture", DECIMAL_VAL(2.7f)); // truncated to image 2
    EXPECT_EQ(material->TextureDiffuse, third);
    // One reference is the scene list's and one is the slot's.
    EXPECT_EQ(third->References, 2u);
    EXPECT_EQ(AS_INTEGER(Get(handle, "DiffuseTexture")), 2);

    Set(handle, "DiffuseTexture", INTEGER_VAL(2)); // the same image again
    // Writing the image already held must leave the count at 2: a missing release would give 3, a
    // missing new reference 1.
    EXPECT_EQ(third->References, 2u);

    Set(handle, "DiffuseTexture", INTEGER_VAL(0)); // another: the old one is let go
    EXPECT_EQ(material->TextureDiffuse, first);
    EXPECT_EQ(first->References, 2u);
    EXPECT_EQ(third->References, 1u);

    struct Refused {
        VMValue Index;
        const char* Error;
    };
    const Refused refusals[] = {
        {INTEGER_VAL(1), "Image index \"1\" is not valid!"}, // empty scene slot
        {INTEGER_VAL(3), "Image index \"3\" is not valid!"},
        {INTEGER_VAL(-1), "Image index \"-1\" is not valid!"},
        {Str("a.png"), "Expected value to be of type Integer; value was of type String."},
    };
    for (const Refused& r : refusals) {
        Reports.clear();
        // A refused index must leave the old image in place, so the slot may not be emptied before
        // the new value has been accepted.
        Set(handle, "DiffuseTexture", r.Index);
        EXPECT_TRUE(Reported(r.Error)) << r.Error;
        EXPECT_EQ(material->TextureDiffuse, first); // kept
    }

    // Null is the valid way to empty a slot, unlike a bad index, and gives the reference back: the
    // count falls from 2 to 1.
    Set(handle, "DiffuseTexture", NULL_VAL);
    EXPECT_EQ(material->TextureDiffuse, nullptr);
    EXPECT_EQ(first->References, 1u);
    EXPECT_TRUE(IS_NULL(Get(handle, "DiffuseTexture")));
    Set(handle, "DiffuseTexture", NULL_VAL); // empty stays empty
    EXPECT_EQ(first->References, 1u);
}

TEST_F(MaterialImplTest, NameIsReadOnlyAndReadAsANewString) {
    VMValue handle = NewScriptMaterial(Str("Wood"));
    VMValue first = Get(handle, "Name");
    VMValue second = Get(handle, "Name");
    ASSERT_TRUE(IS_STRING(first));
    EXPECT_STREQ(AS_CSTRING(first), "Wood");
    // Two reads give equal text in different objects, so names must be compared by their
    // characters and not by identity.
    EXPECT_NE(AS_OBJECT(first), AS_OBJECT(second));
    Set(handle, "Name", Str("Stone"));
    EXPECT_TRUE(Reported("Field cannot be written to!"));
    EXPECT_STREQ(AS_MATERIAL(handle)->EngineMaterial->Name, "Wood");
}

TEST_F(MaterialImplTest, HasAnswersForTheProperties) {
    VMValue handle = NewScriptMaterial(Str("m"));
    EXPECT_EQ(Has(handle, "DiffuseTexture"), 1);
    EXPECT_EQ(Has(handle, "Name"), 1);
    EXPECT_EQ(Has(handle, "Shininess"), 0);
    // The existence test stores nothing and allocates nothing.
    size_t before = CountObjectsForTest();
    // A NULL result pointer asks only whether the property exists. Name is the telling case, since
    // really reading it would allocate a string and raise the object count.
    EXPECT_TRUE(MaterialImpl::VM_PropertyGet(AS_OBJECT(handle), MaterialImpl::Hash_Name, NULL, 0));
    EXPECT_EQ(CountObjectsForTest(), before);
    EXPECT_TRUE(Reports.empty());
}

TEST_F(MaterialImplTest, UnknownPropertiesAreNeitherReadNorStoredOnTheClass) {
    VMValue handle = NewScriptMaterial(Str("m"));
    EXPECT_TRUE(IS_NULL(Get(handle, "Shininess")));
    EXPECT_TRUE(Reported("Could not find \"Shininess\" in object!"));
    Reports.clear();
    Set(handle, "Shininess", INTEGER_VAL(3));
    EXPECT_TRUE(Reported("on a value of type Material."));
    // A field stored on the class would be visible through every material, which is why a second
    // material is asked for the name as well.
    EXPECT_EQ(MaterialImpl::Class->Fields->Count, 0);
    EXPECT_EQ(Has(NewScriptMaterial(Str("other")), "Shininess"), 0);
}

TEST_F(MaterialImplTest, TheClassItselfIsNotReadAsAMaterial) {
    // `Material.DiffuseRed` reaches the hooks with the class as the object.
    VMValue klass = OBJECT_VAL(MaterialImpl::Class);
    // The object here is an ObjClass and has no EngineMaterial to read, so the hooks must tell it
    // apart from a handle first. The message then speaks of a class and not of an invalid
    // material.
    EXPECT_TRUE(IS_NULL(Get(klass, "DiffuseRed")));
    EXPECT_TRUE(Reported("Could not find \"DiffuseRed\" in class!"));
    EXPECT_FALSE(Reported("Material is no longer valid!"));
    EXPECT_EQ(Has(klass, "DiffuseRed"), 0);
    // A static field of the class is an ordinary one.
    Set(klass, "Count", INTEGER_VAL(4));
    EXPECT_EQ(AS_INTEGER(Get(klass, "Count")), 4);
}

// ---------------------------------------------------------------- life cycle

TEST_F(MaterialImplTest, ACollectedScriptMaterialEndsWithItsImageReferences) {
    VMValue handle = NewScriptMaterial(Str("Wood"));
    Set(handle, "DiffuseTexture", INTEGER_VAL(0));
    Set(handle, "AmbientTexture", INTEGER_VAL(0));
    // An image no scene list holds, whose only reference is the slot: it
    // ends with the material (the leak check sees it otherwise).
    Image* loose = new Image("loose.png");
    Material* material = AS_MATERIAL(handle)->EngineMaterial;
    // Assigned directly, past the setter, so no reference is added: the one the image was created
    // with becomes the slot's.
    material->TextureSpecular = loose;
    // The list holds one reference and the diffuse and ambient slots one each, even though both
    // show the same image.
    EXPECT_EQ(SceneImages[0]->References, 3u);

    ScriptManager::Globals->Put("keep", handle);
    GarbageCollector::Collect();
    EXPECT_EQ(Material::List.size(), (size_t)1); // still held

    ScriptManager::Globals->Remove("keep");
    GarbageCollector::Collect();
    EXPECT_TRUE(Material::List.empty());
    EXPECT_EQ(CountHandles(), (size_t)0);
    EXPECT_EQ(SceneImages[0]->References, 1u);
}

TEST_F(MaterialImplTest, AHandleOfADestroyedMaterialIsNoLongerValid) {
    Material* material = Material::Create(StringUtils::Duplicate("Steel"));
    VMValue handle = OBJECT_VAL(material->Object);
    // Engine code that fills a slot directly must take the reference itself, because the
    // material's end releases one for each filled slot.
    material->TextureDiffuse = SceneImages[0]->AddRef();
    ScriptManager::Globals->Put("held", handle);

    delete material; // the engine ends it, as a model does with its own
    EXPECT_TRUE(Material::List.empty());
    // The handle outlives its material while a script holds it, so its pointer must be cleared;
    // later reads and writes test it and report instead of reaching freed memory.
    EXPECT_EQ(AS_MATERIAL(handle)->EngineMaterial, nullptr);
    EXPECT_EQ(SceneImages[0]->References, 1u);

    EXPECT_TRUE(IS_NULL(Get(handle, "DiffuseRed")));
    EXPECT_TRUE(Reported("Material is no longer valid!"));
    Reports.clear();
    Set(handle, "DiffuseRed", INTEGER_VAL(0));
    EXPECT_TRUE(Reported("Material is no longer valid!"));
    // The failed write must not fall back to storing DiffuseRed as a field of the class.
    EXPECT_EQ(MaterialImpl::Class->Fields->Count, 0);

    ScriptManager::Globals->Remove("held");
    GarbageCollector::Collect(); // the bare handle goes; nothing else is touched
    EXPECT_EQ(CountHandles(), (size_t)0);
}

TEST_F(MaterialImplTest, AnEngineMaterialKeepsItsHandleThroughCollections) {
    Material* material = Material::Create(NULL);
    ObjMaterial* handle = material->Object;
    // No global holds this handle, yet it must survive, because the living engine material still
    // points at it. A material made by a script ends in the same situation.
    GarbageCollector::Collect();
    ASSERT_EQ(Material::List.size(), (size_t)1);
    EXPECT_EQ(material->Object, handle);
    EXPECT_TRUE(OnObjectList((Obj*)handle));
    EXPECT_EQ(handle->EngineMaterial, material);
    delete material;
    // With the material deleted nothing needs the handle any more, so the next collection takes
    // it.
    GarbageCollector::Collect();
    EXPECT_EQ(CountHandles(), (size_t)0);
}

} // namespace
