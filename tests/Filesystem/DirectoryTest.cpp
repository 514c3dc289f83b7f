/*
 * Runs the Directory functions on real trees built in temporary folders. The listing tests move
 * the process into such a folder, so the paths they pass and expect are short and relative, and
 * they must move back afterwards. Listings come as vectors of C strings that the caller frees;
 * Take turns them into std::string lists that can be compared. The remaining tests cover creating
 * folders, the working directory, a very deep tree and the sort order.
 */
#include "TestUtils.h"

#include <Engine/Filesystem/Directory.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Copies each name, then frees it, so a list can be taken only once and its entries must come from
// malloc or strdup.
static std::vector<std::string> Take(std::vector<char*> list) {
    std::vector<std::string> names;
    for (char* entry : list) {
        names.push_back(entry);
        free(entry);
    }
    return names;
}

typedef std::vector<std::string> Names;

// Every listing test runs twice: with the types the listing gives, and as
// on a file system whose listings give every entry an unknown type.
class Listings : public ::testing::TestWithParam<bool> {
protected:
    // The old working directory is read before the change, as TearDown needs it. The flag is
    // global and selects the mode for the whole test.
    void SetUp() override {
        ASSERT_NE(getcwd(Saved, sizeof Saved), nullptr);
        ASSERT_EQ(chdir(Dir.Path.c_str()), 0);
        Directory::IgnoreListedEntryTypes = GetParam();
    }
    // Tests outside this fixture use the same flag, so it goes back to false. The process leaves
    // the folder while Dir still exists, since members are destroyed after TearDown.
    void TearDown() override {
        Directory::IgnoreListedEntryTypes = false;
        ASSERT_EQ(chdir(Saved), 0);
    }
    void Folder(const char* path) { ASSERT_EQ(mkdir(path, 0777), 0) << path; }
    void FileAt(const char* path) { WriteTextFile(path, "x"); }
    TempDir Dir;
    char Saved[4096];
};

TEST_P(Listings, FilesAreSortedOverEveryLevel) {
    Folder("Scripts");
    Folder("Scripts/sub");
    FileAt("Scripts/b.zsl");
    FileAt("Scripts/a.zsl");
    FileAt("Scripts/notes.txt");
    FileAt("Scripts/sub/c.zsl");
    FileAt("Scripts/sub/A.zsl");
    // Whole paths are compared by byte: "b.zsl" comes before "sub/" and "A.zsl" before "c.zsl", as
    // capitals precede small letters in ASCII.
    EXPECT_EQ(Take(Directory::GetFiles("Scripts", "*.zsl", true)),
        Names({"Scripts/a.zsl", "Scripts/b.zsl", "Scripts/sub/A.zsl", "Scripts/sub/c.zsl"}));
    EXPECT_EQ(Take(Directory::GetFiles("Scripts", "*.zsl", false)), Names({"Scripts/a.zsl", "Scripts/b.zsl"}));
    // One character, a dot, then anything: notes.txt has five characters before its dot and stays
    // out.
    EXPECT_EQ(Take(Directory::GetFiles("Scripts", "?.*", false)),
        Names({"Scripts/a.zsl", "Scripts/b.zsl"}));
    // The separator is added even after a trailing slash, hence the double one.
    EXPECT_EQ(Take(Directory::GetFiles("Scripts/", "a*", false)), Names({"Scripts//a.zsl"}));
}

TEST_P(Listings, GetFilesSortsWhatTheListAlreadyHeld) {
    Folder("F");
    FileAt("F/m");
    // Made with strdup because Take frees old and new entries alike. The sort covers both: 'F'
    // comes before 'a'.
    std::vector<char*> list = {strdup("z"), strdup("a")};
    Directory::GetFiles(&list, "F", "*", false);
    EXPECT_EQ(Take(list), Names({"F/m", "a", "z"}));

    // A missing folder adds nothing, yet the entries already held are still sorted.
    list = {strdup("z"), strdup("a")};
    Directory::GetFiles(&list, "Missing", "*", true);
    EXPECT_EQ(Take(list), Names({"a", "z"}));
}

TEST_P(Listings, LinksCountAsFilesAndAreNotFollowed) {
    Folder("L");
    Folder("L/real");
    FileAt("L/real/f");
    ASSERT_EQ(symlink("real", "L/link"), 0);
    // This link leads from L/real back to L, so a search that followed it would go round in
    // circles.
    ASSERT_EQ(symlink("..", "L/real/loop"), 0);
    EXPECT_EQ(Take(Directory::GetFiles("L", "*", true)), Names({"L/link", "L/real/f", "L/real/loop"}));
    EXPECT_EQ(Take(Directory::GetDirectories("L", "*", true)), Names({"L/real"}));
}

TEST_P(Listings, DirectoriesComeParentsFirstWithoutFiles) {
    Folder("A");
    Folder("A/x");
    Folder("A/x/y");
    FileAt("A/file");
    FileAt("A/x/file");
    EXPECT_EQ(Take(Directory::GetDirectories("A", "*", true)), Names({"A/x", "A/x/y"}));
    EXPECT_EQ(Take(Directory::GetDirectories("A", "*", false)), Names({"A/x"}));
}

TEST_P(Listings, DirectoriesThatDoNotMatchAreStillSearched) {
    Folder("A");
    Folder("A/y");
    Folder("A/y/x1");
    Folder("A/x2");
    Folder("A/x2/z");
    // A/y fails the pattern but its child x1 is still found, while A/x2/z is searched and left
    // out.
    Names found = Take(Directory::GetDirectories("A", "x*", true));
    // Sorted here so that the check does not rest on the order of the listing.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, Names({"A/x2", "A/y/x1"}));
    EXPECT_EQ(Take(Directory::GetDirectories("Missing", "*", true)), Names());
}

INSTANTIATE_TEST_SUITE_P(EntryTypes, Listings, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) {
        return std::string(info.param ? "UnknownTypes" : "ListedTypes");
    });

TEST(Directory, ExistsAndCreate) {
    TempDir dir;
    std::string folder = dir.File("made");
    EXPECT_FALSE(Directory::Exists(folder.c_str()));
    EXPECT_TRUE(Directory::Create(folder.c_str()));
    EXPECT_TRUE(Directory::Exists(folder.c_str()));
    EXPECT_FALSE(Directory::Create(folder.c_str()));
    // Create makes one level only: the parent "no" does not exist.
    EXPECT_FALSE(Directory::Create(dir.File("no/parent").c_str()));
    WriteTextFile(dir.File("plain"), "x");
    EXPECT_FALSE(Directory::Exists(dir.File("plain").c_str()));
    EXPECT_FALSE(Directory::Exists(NULL));
}

TEST(Directory, GetCurrentWorkingDirectory) {
    char expected[4096];
    ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
    char buffer[4096];
    EXPECT_TRUE(Directory::GetCurrentWorkingDirectory(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, expected);
    // Two bytes hold one character and the closing zero, enough for "/" alone.
    char tiny[2];
    EXPECT_FALSE(Directory::GetCurrentWorkingDirectory(tiny, sizeof tiny));
}

// A tree as deep as the listing's path limit allows: the search must not
// need a page of stack per level to get to the bottom.
TEST(Directory, DeepestTreeIsSearchedToTheBottom) {
    TempDir dir;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.Path.c_str()), 0);
    const int depth = 2040; // "a/a/.../a" stays under 4096 bytes
    for (int level = 0; level < depth; level++) {
        // Each level is made from inside its parent, so the temporary folder's own path never adds
        // to the length: 2040 times "a/" is 4080 bytes, plus "f".
        ASSERT_EQ(mkdir("a", 0777), 0) << level;
        ASSERT_EQ(chdir("a"), 0) << level;
    }
    WriteTextFile("f", "x");
    ASSERT_EQ(chdir(dir.Path.c_str()), 0);

    std::string bottom;
    for (int level = 0; level < depth; level++)
        bottom += "a/";
    EXPECT_EQ(Take(Directory::GetFiles("a", "f", true)), Names({bottom + "f"}));
    // The starting folder is not part of its own listing, so 2040 levels give 2039 names.
    EXPECT_EQ(Take(Directory::GetDirectories("a", "a", true)).size(), (size_t)(depth - 1));
    ASSERT_EQ(chdir(saved), 0);
}

TEST(Directory, CompareFunctionIsByteWise) {
    // Equal texts must compare false, as a strict order for sorting requires. The byte 0xC3 must
    // count as unsigned: as a negative char it would sort before 'a'.
    char upper[] = "B", lower[] = "a", parent[] = "a", child[] = "a/b", high[] = "\xC3\xA9";
    EXPECT_TRUE(Directory::CompareFunction(upper, lower));
    EXPECT_FALSE(Directory::CompareFunction(lower, upper));
    EXPECT_TRUE(Directory::CompareFunction(parent, child));
    EXPECT_FALSE(Directory::CompareFunction(parent, lower));
    EXPECT_TRUE(Directory::CompareFunction(lower, high));
}

} // namespace
