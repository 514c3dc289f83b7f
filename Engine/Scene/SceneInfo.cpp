#include <Engine/Scene/SceneInfo.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/TextFormats/XML/XMLParser.h>
#include <Engine/Utilities/StringUtils.h>

std::vector<SceneListCategory> SceneInfo::Categories;
int SceneInfo::NumTotalScenes = 0;

void SceneListEntry::Dispose() {
    Memory::Free(Name);
    Memory::Free(Folder);
    Memory::Free(ID);
    Memory::Free(Path);
    Memory::Free(ResourceFolder);
    Memory::Free(Filetype);
    *this = SceneListEntry();
}

void SceneListCategory::Dispose() {
    for (SceneListEntry& entry : Entries)
        entry.Dispose();
    Entries.clear();
}

void SceneInfo::Init() {
    // A list that is read again starts over: one "global" category, so a
    // category's index stays its place in the document plus one.
    Dispose();
}

SceneListCategory* SceneInfo::NewCategory(const char* name) {
    SceneListCategory category;
    category.Name = name ? name : "";
    Categories.push_back(category);
    return &Categories.back();
}

void SceneInfo::Dispose() {
    for (SceneListCategory& category : Categories)
        category.Dispose();
    Categories.clear();
    NumTotalScenes = 0;
    NewCategory("global");
}

static bool NameIs(XMLNode* node, const char* name) {
    return node->Name.Type == XML_TOKEN_ELEMENT && XMLParser::MatchToken(node->Name, name);
}

// A new text of the attribute's value, or null when it is absent.
static char* GetAttribute(XMLNode* node, const char* name) {
    if (!node->Attributes.Exists(name))
        return NULL;
    return XMLParser::TokenToString(node->Attributes.Get(name));
}

SceneListEntry SceneInfo::ParseEntry(XMLNode* node, int index) {
    SceneListEntry entry;
    entry.Name = GetAttribute(node, "name");
    if (!entry.Name)
        entry.Name = StringUtils::Duplicate("Unknown");
    entry.Folder = GetAttribute(node, "folder");
    entry.Path = GetAttribute(node, "path");
    entry.ResourceFolder = GetAttribute(node, "resourceFolder");
    if (!entry.ResourceFolder && entry.Folder)
        entry.ResourceFolder = StringUtils::Duplicate(entry.Folder);
    char* spriteFolder = GetAttribute(node, "spriteFolder");
    if (spriteFolder) {
        Memory::Free(entry.ResourceFolder);
        entry.ResourceFolder = spriteFolder;
    }
    entry.Filetype = GetAttribute(node, "fileExtension");
    if (!entry.Filetype)
        entry.Filetype = GetAttribute(node, "type");
    entry.ID = GetAttribute(node, "id");
    if (!entry.ID) {
        if (entry.Filetype && strcmp(entry.Filetype, "bin") == 0) {
            char number[16];
            snprintf(number, sizeof number, "%d", index + 1);
            entry.ID = StringUtils::Duplicate(number);
        }
        else {
            entry.ID = StringUtils::Duplicate(entry.Name);
        }
    }
    return entry;
}

bool SceneInfo::Load(XMLNode* top) {
    if (Categories.empty())
        Init();
    if (!top)
        return !Categories.empty();

    int topLevelScenes = 0;
    for (size_t n = 0; n < top->Children.size(); n++) {
        XMLNode* element = top->Children[n];
        if (NameIs(element, "category")) {
            char* name = GetAttribute(element, "name");
            if (!name)
                name = StringUtils::Duplicate("");
            int id = GetCategoryID(name);
            if (id < 0) {
                if (!name[0]) {
                    char numbered[32];
                    snprintf(numbered, sizeof numbered, "Category #%d", (int)n + 1);
                    NewCategory(numbered);
                }
                else {
                    NewCategory(name);
                }
                id = (int)Categories.size() - 1;
            }
            Memory::Free(name);

            for (size_t k = 0; k < element->Children.size(); k++) {
                XMLNode* child = element->Children[k];
                if (NameIs(child, "scene") || NameIs(child, "stage")) {
                    SceneListEntry entry = ParseEntry(child, (int)k);
                    Categories[id].Entries.push_back(entry);
                    NumTotalScenes++;
                }
            }
        }
        else if (NameIs(element, "scene")) {
            Categories[0].Entries.push_back(ParseEntry(element, topLevelScenes));
            NumTotalScenes++;
            topLevelScenes++;
        }
    }
    return !Categories.empty();
}

bool SceneInfo::IsCategoryValid(int category) {
    return category >= 0 && category < (int)Categories.size();
}

bool SceneInfo::CategoryHasEntries(int category) {
    return IsCategoryValid(category) && !Categories[category].Entries.empty();
}

bool SceneInfo::IsEntryValid(int category, int entry) {
    return CategoryHasEntries(category) && entry >= 0 && entry < (int)Categories[category].Entries.size();
}

int SceneInfo::GetCategoryID(const char* name) {
    if (!name)
        return -1;
    for (size_t i = 0; i < Categories.size(); i++) {
        if (Categories[i].Name == name)
            return (int)i;
    }
    return -1;
}

int SceneInfo::GetEntryID(int category, const char* name) {
    if (!name || !IsCategoryValid(category))
        return -1;
    std::vector<SceneListEntry>& entries = Categories[category].Entries;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].Name && strcmp(entries[i].Name, name) == 0)
            return (int)i;
    }
    return -1;
}

int SceneInfo::GetEntryID(const char* categoryName, const char* name) {
    return GetEntryID(GetCategoryID(categoryName), name);
}

static std::string TextOf(const char* text) {
    return text ? text : "";
}

std::string SceneInfo::GetName(int category, int entry) {
    return IsEntryValid(category, entry) ? TextOf(Categories[category].Entries[entry].Name) : "";
}

std::string SceneInfo::GetFolder(int category, int entry) {
    return IsEntryValid(category, entry) ? TextOf(Categories[category].Entries[entry].Folder) : "";
}

std::string SceneInfo::GetID(int category, int entry) {
    return IsEntryValid(category, entry) ? TextOf(Categories[category].Entries[entry].ID) : "";
}

static bool IsBinEntry(const SceneListEntry& entry) {
    return entry.Filetype && strcmp(entry.Filetype, "bin") == 0;
}

std::string SceneInfo::GetParentPath(int category, int entry) {
    if (!IsEntryValid(category, entry))
        return "";
    const SceneListEntry& scene = Categories[category].Entries[entry];
    std::string path = IsBinEntry(scene) ? "Stages/" : "Scenes/";
    if (scene.Folder) {
        path += scene.Folder;
        path += "/";
    }
    return path;
}

std::string SceneInfo::GetFilename(int category, int entry) {
    if (!IsEntryValid(category, entry))
        return "";
    const SceneListEntry& scene = Categories[category].Entries[entry];
    if (scene.Path)
        return scene.Path;
    std::string path = GetParentPath(category, entry);
    if (IsBinEntry(scene))
        path += "Scene";
    path += scene.ID ? scene.ID : TextOf(scene.Name);
    if (scene.Filetype) {
        path += ".";
        path += scene.Filetype;
    }
    return path;
}

std::string SceneInfo::GetTileConfigFilename(int category, int entry) {
    return GetParentPath(category, entry) + "TileConfig.bin";
}
