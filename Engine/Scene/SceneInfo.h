#ifndef ENGINE_SCENE_SCENEINFO_H
#define ENGINE_SCENE_SCENEINFO_H

#include <Engine/Includes/Standard.h>
#include <Engine/Utilities/HashMap.h>

#include <string>
#include <unordered_map>
#include <vector>

struct XMLNode;
struct XMLAttributes;

// One scene of the list. Every text (engine-allocated; null is unset) is
// owned by Properties, which also holds the element's other attributes;
// the fields point at the same texts.
struct SceneListEntry {
    char* Name = NULL;
    char* Folder = NULL;
    char* ID = NULL;
    char* Path = NULL;
    char* ResourceFolder = NULL; // also the "spriteFolder" property: one text
    char* Filetype = NULL;
    HashMap<char*>* Properties = NULL;

    // Frees every text once and the map.
    void Dispose();
};

struct SceneListCategory {
    char* Name = NULL; // owned by Properties, as "name"
    std::vector<SceneListEntry> Entries;
    HashMap<char*>* Properties = NULL; // every attribute of the category's elements
    // The index of the first entry of each name, so that neither reading a
    // list of thousands nor a lookup walks the entries.
    std::unordered_map<std::string, int> EntryByName;

    void Dispose();
};

// The game's scene list: named categories of scene entries, read from the
// scene-list document. Category 0 is always "global", which holds the
// scenes listed outside any category. Invalid indices give -1, false, an
// empty text or null; nothing here logs.
class SceneInfo {
public:
    // Never destroyed: the records' texts and maps are freed by Clear and
    // Dispose only, never by a static destructor, which could run after
    // the allocator's own state is gone.
    static std::vector<SceneListCategory>& Categories;
    // The index of the first category of each name.
    static std::unordered_map<std::string, int>& CategoryByName;
    static int NumTotalScenes;

    // Empties the list down to the single category "global", so a list
    // read again holds one "global" and its categories keep their indices.
    static void Init();
    // Appends a category; the pointer lives until the list next grows.
    static SceneListCategory* NewCategory(const char* name);
    // Appends an entry (now owned by the list) to a valid category.
    static void AddEntry(int category, const SceneListEntry& entry);
    // Reads the categories and entries below the document's top element;
    // true when the list holds at least one category.
    static bool Load(XMLNode* top);
    // Frees every category and leaves "global", empty (a game restart).
    static void Dispose();
    // Frees every category and leaves none (exit).
    static void Clear();

    static int NumCategories() { return (int)Categories.size(); }
    static bool IsCategoryValid(int category);
    static bool CategoryHasEntries(int category);
    static bool IsEntryValid(int category, int entry);
    static int GetCategoryID(const char* name);
    // Matches the entry's Name, not its ID.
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

    // The stored text (not a copy), or null when the record is invalid, the
    // key absent or its value unset.
    static char* GetEntryProperty(int category, int entry, const char* key);
    static char* GetCategoryProperty(int category, const char* key);
    static bool HasEntryProperty(int category, int entry, const char* key);
    static bool HasCategoryProperty(int category, const char* key);

    // Puts every attribute whose name the map lacks, in attribute order, as
    // a new text; keys already present keep their values.
    static void FillAttributesHashMap(XMLAttributes* attributes, HashMap<char*>* map);
    static SceneListEntry ParseEntry(XMLNode* node, int index);
};

#endif /* ENGINE_SCENE_SCENEINFO_H */
