// The natives of the SceneList class: categories and entries of the scene
// list by index or by name, their attributes, and an entry's scene path (for
// Scene.Load). They only read the list, and report nothing of their own:
// what names nothing gives null, an empty string, -1, 0 or false.

#include <Engine/Bytecode/StandardLibrary/Natives.h>

#include <Engine/Scene/SceneInfo.h>

namespace {

// A category argument: an integer (tag 1 only; a linked integer counts as
// a name and is refused by the string getter) is the index, unchecked; a
// string the first category of that name, or -1.
int32 CategoryArgument(VMValue* args, int index, uint32 threadID) {
    if (IS_INTEGER(args[index]))
        return AS_INTEGER(args[index]);
    return SceneInfo::GetCategoryID(LOCAL::GetString(args, index, threadID));
}

// An entry argument of the category, the same way: an index, or the first
// entry of that name in the category, or -1.
int32 EntryArgument(VMValue* args, int index, int32 category, uint32 threadID) {
    if (IS_INTEGER(args[index]))
        return AS_INTEGER(args[index]);
    return SceneInfo::GetEntryID(category, LOCAL::GetString(args, index, threadID));
}

// The category and entry of the first two arguments; false when a name
// named nothing.
bool EntryArguments(VMValue* args, uint32 threadID, int32& category, int32& entry) {
    category = CategoryArgument(args, 0, threadID);
    if (category == -1 && !IS_INTEGER(args[0]))
        return false;
    entry = EntryArgument(args, 1, category, threadID);
    return !(entry == -1 && !IS_INTEGER(args[1]));
}

} // namespace

// SceneList.Get(category, entry): the entry's scene path; empty for an
// index pair that names no entry, null for a name that names nothing.
VMValue SceneList_Get(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 category, entry;
    if (!EntryArguments(args, threadID, category, entry))
        return NULL_VAL;
    return LOCAL::ReturnString(SceneInfo::GetFilename(category, entry));
}

// SceneList.GetEntryID(category, entry): by names only.
VMValue SceneList_GetEntryID(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    char* category = LOCAL::GetString(args, 0, threadID);
    char* entry = LOCAL::GetString(args, 1, threadID);
    if (!category || !entry)
        return NULL_VAL;
    return INTEGER_VAL(SceneInfo::GetEntryID(category, entry));
}

// SceneList.GetCategoryID(category)
VMValue SceneList_GetCategoryID(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    char* category = LOCAL::GetString(args, 0, threadID);
    if (!category)
        return NULL_VAL;
    return INTEGER_VAL(SceneInfo::GetCategoryID(category));
}

// SceneList.GetEntryName(category, entry): the entry index is an integer,
// read before the category.
VMValue SceneList_GetEntryName(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 entry = LOCAL::GetInteger(args, 1, threadID);
    int32 category = CategoryArgument(args, 0, threadID);
    if (!SceneInfo::IsEntryValid(category, entry))
        return NULL_VAL;
    return LOCAL::ReturnString(SceneInfo::GetName(category, entry));
}

// SceneList.GetCategoryName(category): by index only.
VMValue SceneList_GetCategoryName(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(1);
    int32 category = LOCAL::GetInteger(args, 0, threadID);
    if (!SceneInfo::IsCategoryValid(category))
        return NULL_VAL;
    return LOCAL::ReturnString(SceneInfo::Categories[category].Name);
}

// SceneList.GetEntryProperty(category, entry, name): the attribute's text,
// or null.
VMValue SceneList_GetEntryProperty(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    int32 category, entry;
    if (!EntryArguments(args, threadID, category, entry))
        return NULL_VAL;
    char* name = LOCAL::GetString(args, 2, threadID);
    if (!name)
        return NULL_VAL;
    return LOCAL::ReturnString(SceneInfo::GetEntryProperty(category, entry, name));
}

// SceneList.GetCategoryProperty(category, name)
VMValue SceneList_GetCategoryProperty(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 category = CategoryArgument(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    if (!name)
        return NULL_VAL;
    return LOCAL::ReturnString(SceneInfo::GetCategoryProperty(category, name));
}

// SceneList.HasEntryProperty(category, entry, name)
VMValue SceneList_HasEntryProperty(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(3);
    int32 category, entry;
    if (!EntryArguments(args, threadID, category, entry))
        return INTEGER_VAL(0);
    char* name = LOCAL::GetString(args, 2, threadID);
    return INTEGER_VAL(name && SceneInfo::HasEntryProperty(category, entry, name));
}

// SceneList.HasCategoryProperty(category, name)
VMValue SceneList_HasCategoryProperty(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(2);
    int32 category = CategoryArgument(args, 0, threadID);
    char* name = LOCAL::GetString(args, 1, threadID);
    return INTEGER_VAL(name && SceneInfo::HasCategoryProperty(category, name));
}

// SceneList.GetCategoryCount()
VMValue SceneList_GetCategoryCount(int argCount, VMValue* args, uint32 threadID) {
    CHECK_ARGCOUNT(0);
    return INTEGER_VAL(SceneInfo::NumCategories());
}

// SceneList.GetSceneCount([category, ...]): every entry of the list, or of
// the one category (0 for none); further arguments are not read.
VMValue SceneList_GetSceneCount(int argCount, VMValue* args, uint32 threadID) {
    if (argCount == 0)
        return INTEGER_VAL(SceneInfo::NumTotalScenes);
    int32 category = CategoryArgument(args, 0, threadID);
    if (!SceneInfo::IsCategoryValid(category))
        return INTEGER_VAL(0);
    return INTEGER_VAL((int32)SceneInfo::Categories[category].Entries.size());
}
