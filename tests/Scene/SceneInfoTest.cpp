/*
 * Feeds small XML documents to SceneInfo and checks the categories, entries and properties it
 * keeps. The fixture's Load turns text into a stream, parses it and hands the top element to
 * SceneInfo::Load; the tests then query the result through SceneInfo's static functions. That
 * state is shared by the whole process, so SetUp runs Init before each test and TearDown clears it
 * afterwards. Index 0 is the "global" category, which takes scenes placed outside a category, so
 * categories named in a document start at 1.
 */
#include "LogCapture.h"

#include <Engine/Diagnostics/Memory.h>
#include <Engine/IO/MemoryStream.h>
#include <Engine/Scene/SceneInfo.h>
#include <Engine/TextFormats/XML/XMLParser.h>

#include <string>

namespace {

// The scene list read from a document, as start-up hands it over.
class SceneList : public ::testing::Test {
protected:
    void SetUp() override { SceneInfo::Init(); }
    // Tracking is switched off here because the test that turns it on never does so itself, and a
    // failed assertion there must not leave it on for later tests.
    void TearDown() override {
        SceneInfo::Clear();
        Memory::IsTracking = false;
    }
    // Returns void because ASSERT_NE needs it; a failed parse leaves this helper only, and the
    // calling test goes on. The document is freed at the end, so whatever the tests read later has
    // to be SceneInfo's own copy.
    static void Load(const std::string& xml) {
        MemoryStream* stream = MemoryStream::New((void*)xml.data(), xml.size());
        XMLNode* document = XMLParser::ParseFromStream((Stream*)stream);
        stream->Close();
        ASSERT_NE(document, nullptr);
        XMLNode* top = NULL;
        // Children that are not elements are passed over; with several elements the last one would
        // win.
        for (XMLNode* child : document->Children)
            if (child->Name.Type == XML_TOKEN_ELEMENT)
                top = child;
        EXPECT_TRUE(SceneInfo::Load(top));
        XMLParser::Free(document);
    }
    static const SceneListEntry& Entry(int category, int entry) {
        return SceneInfo::Categories[category].Entries[entry];
    }
    // Null becomes "(null)" because a std::string must not be built from a null pointer, and so
    // that a table can hold absent values as plain text.
    static std::string Property(int category, int entry, const char* key) {
        const char* value = SceneInfo::GetEntryProperty(category, entry, key);
        return value ? value : "(null)";
    }
};

TEST_F(SceneList, CategoriesOfOneNameAreOne) {
    Load(R"(<scenes>
  <category name="Zone" music="a.ogg"><scene name="One"/></category>
  <scene name="Loose"/>
  <category name="Zone" music="b.ogg" boss="yes"><scene name="Two"/></category>
</scenes>)");
    // Global plus one merged Zone. "Loose" stands between the two Zone elements yet goes to
    // category 0, and "Two" follows "One" in category 1.
    ASSERT_EQ(SceneInfo::NumCategories(), 2);
    EXPECT_EQ(SceneInfo::GetCategoryID("Zone"), 1);
    EXPECT_EQ(SceneInfo::GetName(1, 0), "One");
    EXPECT_EQ(SceneInfo::GetName(1, 1), "Two");
    EXPECT_STREQ(SceneInfo::GetCategoryProperty(1, "music"), "a.ogg") << "the first element's keys stay";
    EXPECT_STREQ(SceneInfo::GetCategoryProperty(1, "boss"), "yes");
    EXPECT_STREQ(SceneInfo::GetCategoryProperty(1, "name"), "Zone");
    EXPECT_EQ(SceneInfo::GetName(0, 0), "Loose");
    EXPECT_EQ(SceneInfo::NumTotalScenes, 3);
}

TEST_F(SceneList, UnnamedCategoriesAreNumberedByTheirPlace) {
    Load(R"(<scenes><scene name="A"/><stage name="B"/><category><scene/></category><category/></scenes>)");
    // The number is the 1-based place among the top-level elements, not the category index: the
    // scene is 1, the stage 2, so the two categories are 3 and 4 while their indexes are 1 and 2.
    EXPECT_EQ(SceneInfo::GetCategoryID("Category #3"), 1);
    EXPECT_EQ(SceneInfo::GetCategoryID("Category #4"), 2);
    EXPECT_EQ(SceneInfo::GetName(1, 0), "Unknown");
    EXPECT_EQ(SceneInfo::Categories[0].Entries.size(), 1u) << "a top-level stage is not a scene";
}

TEST_F(SceneList, EntryFieldsAndTheirDefaults) {
    Load(R"(<scenes><category name="C">
  <scene name="Bin1" fileExtension="bin"/>
  <note/>
  <stage name="Bin2" type="bin"/>
  <scene name="Both" fileExtension="tmx" type="bin"/>
  <scene name="Sprites" spriteFolder="Art"/>
  <scene name="Copied" folder="Zone1"/>
  <scene name="Act1" id="5" resourceFolder="Res" spriteFolder="Spr"/>
</category></scenes>)");
    // With file type "bin" a missing id becomes the child's 1-based place; otherwise it becomes
    // the name. fileExtension wins over type, and spriteFolder over resourceFolder; with neither
    // of those two, resourceFolder takes the value of folder.
    struct Case {
        int entry;
        const char *id, *filetype, *folder, *resourceFolder;
    } cases[] = {
        {0, "1", "bin", "(null)", "(null)"},
        {1, "3", "bin", "(null)", "(null)"}, // the third child, the note counted
        {2, "Both", "tmx", "(null)", "(null)"},
        {3, "Sprites", "(null)", "(null)", "Art"},
        {4, "Copied", "(null)", "Zone1", "Zone1"},
        {5, "5", "(null)", "(null)", "Spr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SceneInfo::GetName(1, c.entry));
        EXPECT_EQ(Property(1, c.entry, "id"), c.id);
        EXPECT_EQ(Property(1, c.entry, "fileExtension"), c.filetype);
        EXPECT_EQ(Property(1, c.entry, "folder"), c.folder);
        EXPECT_EQ(Property(1, c.entry, "resourceFolder"), c.resourceFolder);
        // Both keys must give the same text, whichever of the two attributes the scene had.
        EXPECT_EQ(Property(1, c.entry, "spriteFolder"), c.resourceFolder);
        EXPECT_TRUE(SceneInfo::HasEntryProperty(1, c.entry, "folder")) << "built-in keys are always there";
    }
    EXPECT_EQ(Property(1, 2, "type"), "bin") << "other attributes join under their names";
    // Both fields read "Zone1", so this can only hold by comparing addresses.
    EXPECT_EQ(Entry(1, 4).ResourceFolder == Entry(1, 4).Folder, false) << "a copy, not the same text";
    // The result is the index within the category, which here happens to equal the id attribute;
    // the next check tells the two apart.
    EXPECT_EQ(SceneInfo::GetEntryID(1, "Act1"), 5);
    EXPECT_EQ(SceneInfo::GetEntryID(1, "5"), -1) << "names are matched, not IDs";
    EXPECT_EQ(SceneInfo::GetEntryID("C", "Copied"), 4);
    EXPECT_EQ(SceneInfo::GetEntryID("D", "Copied"), -1);
}

TEST_F(SceneList, PropertiesOfInvalidRecordsAreNull) {
    Load(R"(<scenes><scene name="A" path="Custom/A.zscn" music="m"/></scenes>)");
    EXPECT_EQ(Property(0, 0, "path"), "Custom/A.zscn");
    EXPECT_EQ(Property(0, 0, "music"), "m");
    EXPECT_FALSE(SceneInfo::HasEntryProperty(0, 0, "resource"));
    // The list has one category with one entry, so entry 1, category 1 and category -1 are all out
    // of range and must give null or false.
    EXPECT_EQ(SceneInfo::GetEntryProperty(0, 1, "name"), nullptr);
    EXPECT_EQ(SceneInfo::GetEntryProperty(1, 0, "name"), nullptr);
    EXPECT_FALSE(SceneInfo::HasEntryProperty(-1, 0, "name"));
    EXPECT_FALSE(SceneInfo::HasCategoryProperty(1, "name"));
    EXPECT_TRUE(SceneInfo::HasCategoryProperty(0, "name"));
    EXPECT_EQ(SceneInfo::GetCategoryProperty(0, NULL), nullptr);
    // Category 3 does not exist, so the default file name comes back.
    EXPECT_EQ(SceneInfo::GetTileConfigFilename(3, 0), "TileConfig.bin");
}

// Every text of a record is owned once by its properties, shared ones
// (resourceFolder and spriteFolder) included: disposing frees them all,
// each once.
TEST_F(SceneList, DisposingFreesEveryTextOnce) {
    // Turned on after SetUp has run Init, so the baseline is taken before any text of this list is
    // made.
    Memory::IsTracking = true;
    size_t before = Memory::TrackedMemory.size();
    Load(R"(<scenes>
  <scene name="A" folder="F" resourceFolder="R" path="P" type="t" extra="x"/>
  <scene name="B" folder="F" spriteFolder="S" resourceFolder="R"/>
  <category name="C" x="1"><scene name="D" folder="F"/></category>
</scenes>)");
    SceneInfo::Dispose();
    // Dispose leaves an empty global category in place; Clear below releases the rest before the
    // count is compared. TearDown then calls Clear a second time, which must do no harm.
    EXPECT_TRUE(SceneInfo::IsCategoryValid(0));
    EXPECT_FALSE(SceneInfo::CategoryHasEntries(0));
    EXPECT_EQ(SceneInfo::NumCategories(), 1);
    EXPECT_EQ(SceneInfo::NumTotalScenes, 0);
    SceneInfo::Clear();
    EXPECT_EQ(Memory::TrackedMemory.size(), before) << "every text and map made since is gone";
}

TEST_F(SceneList, ReadingTheListAgainKeepsOneGlobal) {
    const char* list = R"(<scenes><category name="A"><scene name="S"/></category></scenes>)";
    Load(list);
    // Init runs again with no Clear in between. A second global would make the count 3.
    SceneInfo::Init();
    Load(list);
    EXPECT_EQ(SceneInfo::NumCategories(), 2);
    EXPECT_STREQ(SceneInfo::Categories[0].Name, "global");
    EXPECT_EQ(SceneInfo::GetCategoryID("A"), 1);
}

TEST_F(SceneList, LookupsFindTheFirstOfANameAndForgetADisposedList) {
    // Enough categories that a search over them all would show: each one
    // is found by its name in one step, here and while the list is read.
    std::string xml = "<scenes>";
    for (int i = 0; i < 20000; i++)
        xml += "<category name=\"C" + std::to_string(i) + "\"><scene name=\"S\"/></category>";
    xml += "<category name=\"Twice\"><scene name=\"A\" id=\"1\"/><scene name=\"B\"/><scene name=\"A\" id=\"2\"/></category>";
    xml += "</scenes>";
    Load(xml);
    // Global, C0 to C19999 and Twice: category C(i) sits at index i + 1, which puts Twice at
    // 20001.
    ASSERT_EQ(SceneInfo::NumCategories(), 20002);
    // An unknown category gives -1 for its entries too, and "S" is not found in global although
    // 20000 other categories have one.
    struct Case {
        const char* category;
        const char* entry;
        int categoryID, entryID;
    } cases[] = {
        {"global", "S", 0, -1},
        {"C0", "S", 1, 0},
        {"C19999", "S", 20000, 0},
        {"Twice", "A", 20001, 0}, // the first of two entries named A
        {"Twice", "B", 20001, 1},
        {"Twice", "C", 20001, -1},
        {"c0", "S", -1, -1}, // names match exactly
        {"C20000", "S", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneInfo::GetCategoryID(c.category), c.categoryID) << c.category;
        EXPECT_EQ(SceneInfo::GetEntryID(c.category, c.entry), c.entryID) << c.category << "/" << c.entry;
    }
    // The name lookup has to be emptied with the list, or "C0" would still lead to index 1, which
    // is gone. Loading again without Init must then give C0 that index anew.
    SceneInfo::Dispose();
    EXPECT_EQ(SceneInfo::GetCategoryID("C0"), -1);
    EXPECT_EQ(SceneInfo::GetCategoryID("global"), 0);
    Load(R"(<scenes><category name="C0"><scene name="S"/></category></scenes>)");
    EXPECT_EQ(SceneInfo::GetEntryID("C0", "S"), 0);
    EXPECT_EQ(SceneInfo::GetCategoryID("C0"), 1);
}

} // namespace
