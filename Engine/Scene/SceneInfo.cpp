// The scene list: categories and entries read from "SceneConfig.xml", the
// paths built from them, and their free-form properties.
#include <Engine/Scene/SceneInfo.h>

#include <Engine/Diagnostics/Memory.h>
#include <Engine/TextFormats/XML/XMLParser.h>
#include <Engine/Utilities/StringUtils.h>

#include <algorithm>

// Builds the scene list from a parsed XML tree and answers lookups by index or name. Load finds or
// creates a category per category element, and ParseEntry turns scene elements into entries that
// AddEntry appends. Categories and entries each sit in a vector with a map from name to index
// beside it, so the two must change together. Texts belong to the property maps and the record
// fields only point at them, so copying a record copies no text and Dispose must run on one copy
// only. Category 0 has to exist before top-level scenes are added, which Init ensures.
std::vector<SceneListCategory>& SceneInfo::Categories = *new std::vector<SceneListCategory>();
std::unordered_map<std::string, int>& SceneInfo::CategoryByName = *new std::unordered_map<std::string, int>();
int SceneInfo::NumTotalScenes = 0;

// Frees every text of a property map once (two keys may share one text)
// and the map.
static void FreeProperties(HashMap<char*>*& properties) {
    if (!properties)
        return;
    std::vector<char*> texts;
    properties->WithAll([&texts](uint32, char* text) {
        if (text)
            texts.push_back(text);
    });
    // Sorting brings equal pointers together so that unique can drop the repeats. ParseEntry
    // stores one text under both "resourceFolder" and "spriteFolder", and freeing per key would
    // free it twice.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    for (char* text : texts)
        Memory::Free(text);
    delete properties;
    properties = NULL;
}

// The fields point at texts the map owned, so the whole record is reset once they are freed.
void SceneListEntry::Dispose() {
    FreeProperties(Properties);
    *this = SceneListEntry();
}

void SceneListCategory::Dispose() {
    for (SceneListEntry& entry : Entries)
        entry.Dispose();
    Entries.clear();
    EntryByName.clear();
    FreeProperties(Properties);
    Name = NULL;
}

void SceneInfo::Init() {
    Clear();
    NewCategory("global");
}

SceneListCategory* SceneInfo::NewCategory(const char* name) {
    SceneListCategory category;
    category.Name = StringUtils::Duplicate(name ? name : "");
    category.Properties = new HashMap<char*>(NULL, 8);
    category.Properties->Put("name", category.Name);
    // The size before push_back is the new category's index. emplace keeps an existing name, so a
    // later category of the same name is reachable by index only.
    CategoryByName.emplace(category.Name, (int)Categories.size());
    // The list's copy takes over the same name text and map; the local record frees neither when
    // it goes out of scope.
    Categories.push_back(category);
    return &Categories.back();
}

// The category index is not checked here. An entry without a name is stored and counted but gets
// no name lookup.
void SceneInfo::AddEntry(int category, const SceneListEntry& entry) {
    SceneListCategory& into = Categories[category];
    if (entry.Name)
        into.EntryByName.emplace(entry.Name, (int)into.Entries.size());
    into.Entries.push_back(entry);
    NumTotalScenes++;
}

void SceneInfo::Dispose() {
    Init();
}

void SceneInfo::Clear() {
    for (SceneListCategory& category : Categories)
        category.Dispose();
    Categories.clear();
    CategoryByName.clear();
    NumTotalScenes = 0;
}

static bool NameIs(XMLNode* node, const char* name) {
    return node->Name.Type == XML_TOKEN_ELEMENT && XMLParser::MatchToken(node->Name, name);
}

// A new text of the attribute's value, or null when it is absent.
static char* GetAttribute(XMLNode* node, const char* name) {
    // Testing first keeps an absent attribute (null) apart from one that is present but empty.
    if (!node->Attributes.Exists(name))
        return NULL;
    return XMLParser::TokenToString(node->Attributes.Get(name));
}

void SceneInfo::FillAttributesHashMap(XMLAttributes* attributes, HashMap<char*>* map) {
    for (char* key : attributes->KeyVector) {
        // The test comes before TokenToString, so no text is allocated for a key that is already
        // there and would be left without an owner.
        if (!map->Exists(key))
            map->Put(key, XMLParser::TokenToString(attributes->Get(key)));
    }
}

SceneListEntry SceneInfo::ParseEntry(XMLNode* node, int index) {
    SceneListEntry entry;
    entry.Name = GetAttribute(node, "name");
    if (!entry.Name)
        entry.Name = StringUtils::Duplicate("Unknown");
    entry.Folder = GetAttribute(node, "folder");
    entry.Path = GetAttribute(node, "path");
    entry.ResourceFolder = GetAttribute(node, "resourceFolder");
    // This is a separate copy, not the Folder pointer, because a "spriteFolder" attribute frees
    // ResourceFolder just below and would take Folder with it.
    if (!entry.ResourceFolder && entry.Folder)
        entry.ResourceFolder = StringUtils::Duplicate(entry.Folder);
    char* spriteFolder = GetAttribute(node, "spriteFolder");
    // "spriteFolder" wins over "resourceFolder", which wins over "folder": with folder "A" and
    // spriteFolder "B", the result is "B".
    if (spriteFolder) {
        Memory::Free(entry.ResourceFolder);
        entry.ResourceFolder = spriteFolder;
    }
    entry.Filetype = GetAttribute(node, "fileExtension");
    if (!entry.Filetype)
        entry.Filetype = GetAttribute(node, "type");
    entry.ID = GetAttribute(node, "id");
    if (!entry.ID) {
        // Numbered scene files count from 1, so a "bin" entry at index 0 gets ID "1". Other types
        // fall back to the name.
        if (entry.Filetype && strcmp(entry.Filetype, "bin") == 0) {
            char number[16];
            snprintf(number, sizeof number, "%d", index + 1);
            entry.ID = StringUtils::Duplicate(number);
        }
        else {
            entry.ID = StringUtils::Duplicate(entry.Name);
        }
    }

    // The built-in keys come first, so attributes of the same names do not
    // replace them. "path" goes in only when the entry has one, as it would
    // with the other attributes, but as the field's own text, so that the
    // map owns every text of the entry.
    entry.Properties = new HashMap<char*>(NULL, 8);
    // From here the map owns the texts, and the fields stay valid only as long as it does.
    entry.Properties->Put("name", entry.Name);
    entry.Properties->Put("folder", entry.Folder);
    entry.Properties->Put("id", entry.ID);
    entry.Properties->Put("resourceFolder", entry.ResourceFolder);
    entry.Properties->Put("spriteFolder", entry.ResourceFolder);
    entry.Properties->Put("fileExtension", entry.Filetype);
    if (entry.Path)
        entry.Properties->Put("path", entry.Path);
    FillAttributesHashMap(&node->Attributes, entry.Properties);
    return entry;
}

bool SceneInfo::Load(XMLNode* top) {
    // A list that already has categories is kept, so a further Load adds to it.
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
            // A category element whose name is already known adds its scenes to that category, so
            // one named "global" extends category 0.
            int id = GetCategoryID(name);
            if (id < 0) {
                if (!name[0]) {
                    char numbered[32];
                    // The number is the element's position among all children of the top element,
                    // so an unnamed category that is the third child becomes "Category #3".
                    snprintf(numbered, sizeof numbered, "Category #%d", (int)n + 1);
                    NewCategory(numbered);
                }
                else {
                    NewCategory(name);
                }
                // Taken from the size, not from a name lookup, which would return an earlier
                // category if the numbered name were already in use.
                id = (int)Categories.size() - 1;
            }
            // NewCategory made its own duplicate, so this text is still ours to free.
            Memory::Free(name);
            // "name" is in the map already and keeps its value. For a repeated category, the
            // attributes read first win.
            FillAttributesHashMap(&element->Attributes, Categories[id].Properties);

            for (size_t k = 0; k < element->Children.size(); k++) {
                XMLNode* child = element->Children[k];
                // k counts every child element, so other elements between the scenes also advance
                // the default number of "bin" entries.
                if (NameIs(child, "scene") || NameIs(child, "stage"))
                    AddEntry(id, ParseEntry(child, (int)k));
            }
        }
        else if (NameIs(element, "scene")) {
            // Unlike k above, this index advances for top-level scenes only.
            AddEntry(0, ParseEntry(element, topLevelScenes));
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
    // CategoryHasEntries checks the category's range first, so the vector is not indexed out of
    // bounds.
    return CategoryHasEntries(category) && entry >= 0 && entry < (int)Categories[category].Entries.size();
}

int SceneInfo::GetCategoryID(const char* name) {
    if (!name)
        return -1;
    auto found = CategoryByName.find(name);
    return found == CategoryByName.end() ? -1 : found->second;
}

int SceneInfo::GetEntryID(int category, const char* name) {
    if (!name || !IsCategoryValid(category))
        return -1;
    std::unordered_map<std::string, int>& index = Categories[category].EntryByName;
    auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
}

int SceneInfo::GetEntryID(const char* categoryName, const char* name) {
    // An unknown category name becomes -1, which the other overload rejects, so the result is -1
    // as well.
    return GetEntryID(GetCategoryID(categoryName), name);
}

// Building a std::string from a null pointer is undefined, so unset fields pass through here.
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

// An explicit Path is returned as it stands. Otherwise a "bin" entry with folder "A" and ID "1"
// gives "Stages/A/Scene1.bin", and a "tmx" entry with ID "Title" and no folder gives
// "Scenes/Title.tmx".
std::string SceneInfo::GetFilename(int category, int entry) {
    if (!IsEntryValid(category, entry))
        return "";
    const SceneListEntry& scene = Categories[category].Entries[entry];
    if (scene.Path)
        return scene.Path;
    std::string path = GetParentPath(category, entry);
    if (IsBinEntry(scene))
        path += "Scene";
    // ParseEntry always sets an ID; the name serves entries that reach AddEntry without one.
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

static char* PropertyOf(HashMap<char*>* properties, const char* key) {
    if (!properties || !key)
        return NULL;
    return properties->Get(key);
}

char* SceneInfo::GetEntryProperty(int category, int entry, const char* key) {
    if (!IsEntryValid(category, entry))
        return NULL;
    return PropertyOf(Categories[category].Entries[entry].Properties, key);
}

char* SceneInfo::GetCategoryProperty(int category, const char* key) {
    if (!IsCategoryValid(category))
        return NULL;
    return PropertyOf(Categories[category].Properties, key);
}

// Asks whether the key is there, not whether its value is set.
bool SceneInfo::HasEntryProperty(int category, int entry, const char* key) {
    if (!IsEntryValid(category, entry) || !key)
        return false;
    HashMap<char*>* properties = Categories[category].Entries[entry].Properties;
    return properties && properties->Exists(key);
}

bool SceneInfo::HasCategoryProperty(int category, const char* key) {
    if (!IsCategoryValid(category) || !key)
        return false;
    HashMap<char*>* properties = Categories[category].Properties;
    return properties && properties->Exists(key);
}
