#ifndef ENGINE_SCENE_SCENEINFO_H
#define ENGINE_SCENE_SCENEINFO_H

#include <Engine/Includes/Standard.h>

#include <string>
#include <vector>

struct XMLNode;

// One scene of the list. Texts are owned (Memory blocks); null is unset.
struct SceneListEntry {
    char* Name = NULL;
    char* Folder = NULL;
    char* ID = NULL;
    char* Path = NULL;
    char* ResourceFolder = NULL;
    char* Filetype = NULL;

    void Dispose();
};

struct SceneListCategory {
    std::string Name;
    std::vector<SceneListEntry> Entries;

    void Dispose();
};

// The game's scene list: named categories of scene entries, read from the
// scene-list document. Category 0 is always "global", which holds the
// scenes listed outside any category. Invalid indices give -1, false or an
// empty text; nothing here logs.
class SceneInfo {
public:
    static std::vector<SceneListCategory> Categories;
    static int NumTotalScenes;

    // Empties the list down to the single category "global".
    static void Init();
    static SceneListCategory* NewCategory(const char* name);
    // Reads the categories and entries below the document's top element;
    // true when the list holds at least one category.
    static bool Load(XMLNode* top);
    static void Dispose();

    static int NumCategories() { return (int)Categories.size(); }
    static bool IsCategoryValid(int category);
    static bool CategoryHasEntries(int category);
    static bool IsEntryValid(int category, int entry);
    static int GetCategoryID(const char* name);
    static int GetEntryID(int category, const char* name);
    static int GetEntryID(const char* categoryName, const char* name);

    static std::string GetName(int category, int entry);
    static std::string GetFolder(int category, int entry);
    static std::string GetID(int category, int entry);
    // "Stages/" for "bin" entries, else "Scenes/"; then the folder and "/".
    static std::string GetParentPath(int category, int entry);
    // The resource path of the entry's scene file.
    static std::string GetFilename(int category, int entry);
    static std::string GetTileConfigFilename(int category, int entry);

    static SceneListEntry ParseEntry(XMLNode* node, int index);
};

#endif /* ENGINE_SCENE_SCENEINFO_H */
